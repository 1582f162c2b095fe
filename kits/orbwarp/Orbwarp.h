// Stand-in for the camera maker's Orbwarp fisheye library: the calls of its
// namespace Fisheye. A handle keeps a view mode and nine pan/tilt/zoom
// entries; DrawMemory draws a plain scale of the input into the output
// (through Orbcore's scaler). It does not dewarp and does not steer: mouse
// events are only logged and the wheel is never taken. Every call is logged
// (OrbwarpTestControl.h). Calls on one handle are not thread-safe; different
// handles may be used from different threads.
#pragma once

#include "kits/record/KitExport.h"

namespace Fisheye {

// Orbwarp's view modes: the whole picture, then the ceiling (or ground) and
// the wall layouts.
enum VIEWMODE : int {
    VIEWMODE_ORIGINAL = 0,
    VIEWMODE_CEILING_PANORAMA = 1,
    VIEWMODE_CEILING_DOUBLE_PANORAMA = 2,
    VIEWMODE_CEILING_ORIGINAL_3 = 3,
    VIEWMODE_CEILING_QUAD = 4,
    VIEWMODE_CEILING_LAYOUT_A = 5,
    VIEWMODE_CEILING_LAYOUT_B = 6,
    VIEWMODE_WALL_PANORAMA = 7,
    VIEWMODE_WALL_ORIGINAL_3 = 8,
    VIEWMODE_WALL_QUAD = 9,
    VIEWMODE_WALL_LAYOUT_A = 10,
    VIEWMODE_WALL_LAYOUT_B = 11,
};

enum MOUSEEVENT : int {
    MOUSEEVENT_NONE = 0,
    MOUSEEVENT_LBUTTON_UP = 1,
    MOUSEEVENT_LBUTTON_DOUBLE = 2,
    MOUSEEVENT_MOVE = 3,
};

constexpr int kPtzEntries = 9;

// Makes a handle (null on failure); the text is not used.
KIT_API bool InitFisheye(void*& handle, const char* text);
// Releases the handle and sets it to null.
KIT_API void DestroyFisheye(void*& handle);
KIT_API bool ChangeViewMode(void* handle, VIEWMODE mode);
// Index 0 to 8.
KIT_API bool SetPtzPosition(void* handle, int index, float pan, float tilt, float zoom);
KIT_API bool GetPtzPosition(void* handle, int index, float& pan, float& tilt, float& zoom);
KIT_API bool MouseEvent(void* handle, MOUSEEVENT event, short x, short y);
// Always false: the stand-in does not steer.
KIT_API bool MouseWheel(void* handle, short steps, short x, short y);
// False for a null handle or picture, or sizes below 1.
KIT_API bool DrawMemory(void* handle, int viewW, int viewH, int inW, int inH, void* in, int outW,
                        int outH, void* out, int flag);

}  // namespace Fisheye
