/*
 * Keeps the state behind opaque fisheye handles and logs the calls made on them. InitFisheye
 * allocates the state, the view mode and position calls check their arguments and then store or
 * read it, and DestroyFisheye frees it. Drawing needs a live handle but uses neither the mode nor
 * the positions. The call record, the armed failures and the live count are shared by all handles,
 * and the test controls at the end reach them.
 */
#include "kits/orbwarp/Orbwarp.h"

#include <array>
#include <atomic>
#include <cmath>
#include <new>

#include "kits/orbwarp/OrbcoreScaler.h"
#include "kits/orbwarp/OrbwarpTestControl.h"
#include "kits/record/CKitCallRecord.h"
#include "kits/record/CKitCountdown.h"

namespace {

struct PtzEntry {
    float pan = 0, tilt = 0, zoom = 0;
};

// What a handle points at.
struct OrbwarpState {
    Fisheye::VIEWMODE mode = Fisheye::VIEWMODE_ORIGINAL;
    std::array<PtzEntry, Fisheye::kPtzEntries> entries{};
};

CKitCountdown g_failInit;
std::atomic<int> g_liveHandles{0};

CKitCallRecord& Record()
{
    static CKitCallRecord record("Orbwarp");
    return record;
}

// Only casts: callers check for null first, and the handle must come from InitFisheye and not yet
// be destroyed.
OrbwarpState* StateOf(void* handle)
{
    return static_cast<OrbwarpState*>(handle);
}

bool ValidIndex(int index)
{
    return index >= 0 && index < Fisheye::kPtzEntries;
}

// A log text without the sign of a negative zero.
double Shown(float v)
{
    // Adding 0.0 turns -0.0 into +0.0, so %g prints "0" and not "-0"; other values stay the same.
    return double(v) + 0.0;
}

}  // namespace

namespace Fisheye {

bool InitFisheye(void*& handle, const char*)
{
    // The old value is overwritten, not released, so a live handle must be destroyed first.
    handle = nullptr;
    if (g_failInit.Take()) {
        Record().Add("InitFisheye failed");
        return false;
    }
    // The nothrow form gives null when memory runs out, so the caller gets false and no exception.
    handle = new (std::nothrow) OrbwarpState;
    if (!handle) {
        Record().Add("InitFisheye failed");
        return false;
    }
    ++g_liveHandles;
    Record().Add("InitFisheye");
    return true;
}

void DestroyFisheye(void*& handle)
{
    // Logged before the null check, so a test also sees a destroy without a handle.
    Record().Add("DestroyFisheye%s", handle ? "" : " (null)");
    if (!handle)
        return;
    delete StateOf(handle);
    handle = nullptr;
    --g_liveHandles;
}

bool ChangeViewMode(void* handle, VIEWMODE mode)
{
    Record().Add("ChangeViewMode %d", int(mode));
    // An enum argument can carry any cast integer, so the range is checked; a refused mode leaves
    // the old one in place.
    if (!handle || mode < VIEWMODE_ORIGINAL || mode > VIEWMODE_WALL_LAYOUT_B)
        return false;
    StateOf(handle)->mode = mode;
    return true;
}

bool SetPtzPosition(void* handle, int index, float pan, float tilt, float zoom)
{
    Record().Add("SetPtzPosition %d %g,%g,%g", index, Shown(pan), Shown(tilt), Shown(zoom));
    // One bad value refuses the whole call and the entry keeps its old position. Infinity and NaN
    // are refused, but there is no limit on finite values.
    if (!handle || !ValidIndex(index) || !std::isfinite(pan) || !std::isfinite(tilt) ||
        !std::isfinite(zoom))
        return false;
    StateOf(handle)->entries[size_t(index)] = {pan, tilt, zoom};
    return true;
}

bool GetPtzPosition(void* handle, int index, float& pan, float& tilt, float& zoom)
{
    Record().Add("GetPtzPosition %d", index);
    // On failure the three outputs are left untouched.
    if (!handle || !ValidIndex(index))
        return false;
    const PtzEntry& e = StateOf(handle)->entries[size_t(index)];
    pan = e.pan;
    tilt = e.tilt;
    zoom = e.zoom;
    return true;
}

bool MouseEvent(void* handle, MOUSEEVENT event, short x, short y)
{
    Record().Add("MouseEvent %d %d,%d", int(event), x, y);
    return handle != nullptr;
}

bool MouseWheel(void*, short steps, short x, short y)
{
    Record().Add("MouseWheel %d %d,%d", steps, x, y);
    return false;
}

bool DrawMemory(void* handle, int viewW, int viewH, int inW, int inH, void* in, int outW, int outH,
                void* out, int flag)
{
    Record().Add("DrawMemory %dx%d %dx%d %dx%d %d", viewW, viewH, inW, inH, outW, outH, flag);
    // The view size and the flag are only logged; the scale runs from the input size to the output
    // size.
    return handle && Orbcore::ScalePicture(in, inW, inH, out, outW, outH);
}

}  // namespace Fisheye

namespace orbwarp_test {

void SetRecording(bool on)
{
    Record().SetRecording(on);
}
std::vector<std::string> TakeCalls()
{
    return Record().Take();
}
void FailInit(int times)
{
    g_failInit.Arm(times);
}
int LiveHandles()
{
    return g_liveHandles.load();
}

}  // namespace orbwarp_test
