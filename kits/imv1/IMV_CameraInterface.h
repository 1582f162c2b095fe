// Stand-in for the IMV1 panomorph-lens kit: the class and the picture record
// its callers use. It keeps the lens, camera position, view type, zoom limits
// and the positions of the four kit views (zoom held within the limits), checks
// its arguments and answers 0 or a non-zero code; Update draws a plain scale
// of the input picture into the output. It does not dewarp. Every call is
// logged (Imv1TestControl.h). One object per caller; an object is not
// thread-safe, different objects may be used from different threads.
#pragma once

#include <array>
#include <cstdint>

#include "kits/record/KitExport.h"

// A picture: its size, the frame inside it that the kit reads or writes, and
// its pixels (32 bits each, rows without padding).
struct IMV_Buffer {
    int32_t width;
    int32_t height;
    int32_t frameX;
    int32_t frameY;
    int32_t frameWidth;
    int32_t frameHeight;
    void* data;
};

enum IMV_Result : unsigned {
    IMV_OK = 0,
    IMV_BAD_ARGUMENT = 1,
    IMV_BAD_VIEW = 2,
    IMV_BAD_COLOR_FORMAT = 3,
    IMV_BAD_PICTURE = 4,
    IMV_NOT_READY = 5,
    IMV_REFUSED = 6,
};

constexpr unsigned IMV_COLOR_BGRA32 = 5;
constexpr int IMV_VIEW_COUNT = 4;

class KIT_API IMV_CameraInterface {
public:
    IMV_CameraInterface();
    ~IMV_CameraInterface();
    IMV_CameraInterface(const IMV_CameraInterface&) = delete;
    IMV_CameraInterface& operator=(const IMV_CameraInterface&) = delete;

    unsigned SetLens(const char* lens);
    unsigned SetCameraPosition(int position);
    unsigned SetViewType(int viewType);
    unsigned SetZoomLimits(float minZoom, float maxZoom);
    // mode 0 absolute, 1 relative; view 1 to 4.
    unsigned SetPosition(float* pan, float* tilt, float* zoom, int mode, int view);
    unsigned GetPosition(float* pan, float* tilt, float* zoom, int view);
    unsigned SetVideoParams(IMV_Buffer* in, IMV_Buffer* out, unsigned colorFormat, int viewType,
                            int position);
    unsigned Update();

private:
    struct Position {
        float pan, tilt, zoom;
    };
    float LimitZoom(float zoom) const;

    std::array<char, 6> m_lens{};
    int m_position = 1;
    int m_viewType = 0;
    float m_minZoom = 1;
    float m_maxZoom = 180;
    std::array<Position, IMV_VIEW_COUNT> m_views{};
    IMV_Buffer m_in{};
    IMV_Buffer m_out{};
    bool m_ready = false;
};
