// The records and numbers the tile display reports with: the notification
// record sent or posted with WM_DISPLAYLIB_NOTIFY, its codes, and the error
// codes posted with WM_DISPLAYLIB_ERROR. Plain data, no locking.
#pragma once

#include <cstdint>

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_DISPLAYLIB_NOTIFY = WM_USER + 400;
constexpr uint32_t WM_DISPLAYLIB_ERROR = WM_USER + 401;

// The window messages the display turns into notifications (and hands to
// its message hook first), under their usual numbers.
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;

enum DisplayNotifyCode : int32_t {
    kNotifyRightButtonUp = 100,
    kNotifyLayoutApplied = 101,
    kNotifySelectionChanged = 102,
    kNotifyKeyDown = 103,
    kNotifyKeyUp = 104,
    kNotifyDoubleClick = 105,
    kNotifyWheel = 106,
    kNotifyLeftButtonUp = 108,
    kNotifyLeftButtonDown = 109,
    kNotifyMouseMove = 110,
};

enum DisplayLibError : int32_t {
    kErrorResize = -1017,
    kErrorPackedWithoutDevice = -1018,
    kErrorSurfaceDeviceLost = -1019,
    kErrorSurfaceOutOfMemory = -1020,
    kErrorDeviceCreate = -1022,
    kErrorDirect3D = -1023,
    kErrorWindowCreate = -1024,
};

struct DisplayNotify {
    void* window = nullptr;  // the display's widget
    int32_t code = 0;
    int32_t tile = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t layout = 0;
    uint32_t key = 0;
    uint32_t keyData = 0;
    int16_t wheelSteps = 0;
    int16_t quadrant = 0;
};
