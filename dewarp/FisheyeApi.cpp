// The ten plain functions of the library. Each forwards to the handle's back
// end; nothing thrown inside ever crosses this edge.
#include "dewarp/ImmervisionFisheye.h"
#include "dewarp/MarlFisheye.h"
#include "dewarp/ToveFisheye.h"
#include "dewarp/Warplens.h"
#include "dewarp/fisheyeInterface.h"

#include <new>

namespace {

fisheyeInterface* Backend(FISHEYE_HANDLE handle) { return static_cast<fisheyeInterface*>(handle); }

// The type of fallback fixes R, and the call's result is converted to it. A null handle and an
// exception both give the fallback, so a caller cannot tell the two apart.
template <typename R, typename F>
R Guard(FISHEYE_HANDLE handle, R fallback, F&& call) {
    if (!handle) return fallback;
    try {
        return call(*Backend(handle));
    } catch (...) {
        return fallback;
    }
}

// Guard needs a value to return, so the void call is wrapped in a lambda that returns a dummy 0.
template <typename F>
void GuardVoid(FISHEYE_HANDLE handle, F&& call) {
    Guard(handle, 0, [&](fisheyeInterface& b) {
        call(b);
        return 0;
    });
}

struct ResolutionClass {
    int width, height, sizeClass;
};

// Class 0 is also what a square picture gets, without being listed here.
constexpr ResolutionClass kResolutions[] = {
    {2560, 1920, 0}, {2944, 2208, 0}, {4000, 3000, 0}, {2560, 2048, 1},
    {640, 480, 2},   {640, 360, 2},   {720, 480, 2},   {800, 600, 2},
    {1024, 768, 2},  {1280, 720, 2},  {1280, 960, 2},  {1280, 1024, 2},
    {1600, 1200, 2}, {1920, 1080, 2}, {2048, 1536, 2},
};

}  // namespace

extern "C" {

// Equal sides are accepted at once as class 0; other sizes must match a table row in both numbers,
// so 1280 x 960 gives 2 and 1280 x 961 is refused. sizeClass may be null and is left untouched on
// refusal.
bool FISHEYE_IsResolution(int width, int height, int* sizeClass) {
    int found = -1;
    if (width == height) {
        found = 0;
    } else {
        for (const ResolutionClass& r : kResolutions)
            if (r.width == width && r.height == height) found = r.sizeClass;
    }
    if (found < 0) return false;
    if (sizeClass) *sizeClass = found;
    return true;
}

// A type outside 1, 2 and 4 to 8 is not an error: 0, 3, 9 or a negative number gets MarlFisheye.
// Null comes back only when a constructor or the allocation throws. The caller owns the handle and
// gives it up through FISHEYE_term.
FISHEYE_HANDLE FISHEYE_init(int cameraType) {
    try {
        // Held as the base pointer, because Backend casts the handle back to exactly this type.
        fisheyeInterface* backend = nullptr;
        if (cameraType == 1 || cameraType == 2)
            backend = new ToveFisheye(cameraType);
        else if (cameraType >= 4 && cameraType <= 8)
            backend = new ImmervisionFisheye(cameraType);
        else
            backend = new MarlFisheye;
        return backend;
    } catch (...) {
        return nullptr;
    }
}

// A null handle or an exception gives -1.
int FISHEYE_SetViewMode(FISHEYE_HANDLE handle, int mount, int view) {
    return Guard(handle, -1, [&](fisheyeInterface& b) { return b.SetViewMode(mount, view); });
}

void FISHEYE_SetPosition(FISHEYE_HANDLE handle, const PTZ_LIST* list) {
    GuardVoid(handle, [&](fisheyeInterface& b) { b.SetPosition(list); });
}

void FISHEYE_GetPosition(FISHEYE_HANDLE handle, PTZ_LIST* list) {
    GuardVoid(handle, [&](fisheyeInterface& b) { b.GetPosition(list); });
}

void FISHEYE_MouseEvent(FISHEYE_HANDLE handle, int event, short x, short y, int left, int top,
                        int right, int bottom) {
    GuardVoid(handle, [&](fisheyeInterface& b) { b.MouseEvent(event, x, y, {left, top, right, bottom}); });
}

bool FISHEYE_MouseWheel(FISHEYE_HANDLE handle, short steps, short x, short y, int left, int top,
                        int right, int bottom) {
    return Guard(handle, false, [&](fisheyeInterface& b) {
        return b.MouseWheel(steps, x, y, {left, top, right, bottom});
    });
}

void FISHEYE_GetOutputResolution(FISHEYE_HANDLE handle, int viewW, int viewH, int videoW,
                                 int videoH, int* inW, int* inH, int* outW, int* outH) {
    GuardVoid(handle, [&](fisheyeInterface& b) {
        b.GetOutputResolution(viewW, viewH, videoW, videoH, inW, inH, outW, outH);
    });
}

bool FISHEYE_Draw(FISHEYE_HANDLE handle, int viewW, int viewH, int inW, int inH, void* in,
                  int* outW, int* outH, void* out, int flag) {
    return Guard(handle, false, [&](fisheyeInterface& b) {
        return b.Draw(viewW, viewH, inW, inH, in, outW, outH, out, flag);
    });
}

// Null is ignored. The delete goes through the interface to the back end's own destructor, and the
// handle must not be used afterwards.
void FISHEYE_term(FISHEYE_HANDLE handle) {
    if (!handle) return;
    try {
        delete Backend(handle);
    } catch (...) {
    }
}

}  // extern "C"
