// The Warplens dewarping functions as one table of pointers: the library is
// bound at run time by the user-interface side, and tests install a fake.
// A null member means the library lacks that function. The table is read by
// render workers under their dewarp lock; install it before the first render.
#pragma once

#include <cstdint>

using FISHEYE_HANDLE = void*;

struct WarplensPosition {
    double pan;
    double tilt;
    double zoom;
};

// Same layout as the library's position list: a count and nine entries.
struct WarplensPtzList {
    int32_t count;
    WarplensPosition entries[9];
};

constexpr int32_t kWarplensMaxPositions = 9;

struct WarplensTable {
    bool (*FISHEYE_IsResolution)(int width, int height, int* sizeClass) = nullptr;
    FISHEYE_HANDLE (*FISHEYE_init)(int cameraType) = nullptr;
    void (*FISHEYE_term)(FISHEYE_HANDLE handle) = nullptr;
    int (*FISHEYE_SetViewMode)(FISHEYE_HANDLE handle, int mount, int view) = nullptr;
    void (*FISHEYE_SetPosition)(FISHEYE_HANDLE handle, const WarplensPtzList* list) = nullptr;
    void (*FISHEYE_GetPosition)(FISHEYE_HANDLE handle, WarplensPtzList* list) = nullptr;
    void (*FISHEYE_MouseEvent)(FISHEYE_HANDLE handle, int event, short x, short y, int left,
                               int top, int right, int bottom) = nullptr;
    bool (*FISHEYE_MouseWheel)(FISHEYE_HANDLE handle, short steps, short x, short y, int left,
                               int top, int right, int bottom) = nullptr;
    void (*FISHEYE_GetOutputResolution)(FISHEYE_HANDLE handle, int viewW, int viewH, int videoW,
                                        int videoH, int* inW, int* inH, int* outW,
                                        int* outH) = nullptr;
    bool (*FISHEYE_Draw)(FISHEYE_HANDLE handle, int viewW, int viewH, int inW, int inH, void* in,
                         int* outW, int* outH, void* out, int flag) = nullptr;
};
