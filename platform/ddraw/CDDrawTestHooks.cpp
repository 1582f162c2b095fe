/*
 * Keeps one process-wide set of test settings. Injected failures and surface loss are passed to a
 * CInjectedFaults object, while the display mode and its epoch sit beside it under the mutex. The
 * epoch rises with each real change of mode, so a caller that remembers an earlier value can tell
 * that the mode has changed since.
 */
#include "platform/ddraw/CDDrawTestHooks.h"

#include "platform/core/CInjectedFaults.h"

#include <mutex>

namespace {

struct HookState {
    std::mutex mutex;
    CInjectedFaults faults{static_cast<size_t>(DDrawCall::Count)};
    uint64_t modeEpoch = 0;
    DDrawMode mode = DDrawMode::Rgb32;
};

HookState& State()
{
    // A local static is built once, on first use, even when several threads arrive together.
    static HookState state;
    return state;
}

}  // namespace

void CDDrawTestHooks::Reset()
{
    HookState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.faults.Clear();
    // The epoch moves forward here and is not set back to zero, or a value remembered from an
    // earlier mode could match again. A reset while already in Rgb32 leaves it alone.
    if (s.mode != DDrawMode::Rgb32) {
        s.mode = DDrawMode::Rgb32;
        ++s.modeEpoch;
    }
}

void CDDrawTestHooks::FailNext(DDrawCall call, HRESULT hr)
{
    State().faults.FailNext(static_cast<size_t>(call), hr);
}

HRESULT CDDrawTestHooks::Consume(DDrawCall call)
{
    return State().faults.Consume(static_cast<size_t>(call));
}

void CDDrawTestHooks::LoseSurfaces() { State().faults.Lose(); }

uint64_t CDDrawTestHooks::LossEpoch() { return State().faults.LossEpoch(); }

void CDDrawTestHooks::SetDisplayMode(DDrawMode mode)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Setting the current mode again is no change: Rgb565 twice in a row raises the epoch once.
    if (State().mode == mode)
        return;
    State().mode = mode;
    ++State().modeEpoch;
}

DDrawMode CDDrawTestHooks::DisplayMode()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().mode;
}

uint64_t CDDrawTestHooks::ModeEpoch()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().modeEpoch;
}

DDPIXELFORMAT PixelFormatOf(DDrawMode mode)
{
    DDPIXELFORMAT pf;
    pf.dwFlags = DDPF_RGB;
    switch (mode) {
        case DDrawMode::Rgb32:
            pf.dwRGBBitCount = 32;
            pf.dwRBitMask = 0xFF0000;
            pf.dwGBitMask = 0xFF00;
            pf.dwBBitMask = 0xFF;
            break;
        case DDrawMode::Rgb24:
            pf.dwRGBBitCount = 24;
            pf.dwRBitMask = 0xFF0000;
            pf.dwGBitMask = 0xFF00;
            pf.dwBBitMask = 0xFF;
            break;
        case DDrawMode::Rgb565:
            pf.dwRGBBitCount = 16;
            pf.dwRBitMask = 0xF800;
            pf.dwGBitMask = 0x7E0;
            pf.dwBBitMask = 0x1F;
            break;
        case DDrawMode::Rgb555:
            pf.dwRGBBitCount = 16;
            pf.dwRBitMask = 0x7C00;
            pf.dwGBitMask = 0x3E0;
            pf.dwBBitMask = 0x1F;
            break;
        case DDrawMode::Palette8:
            // Replaces the RGB flag set above; the masks are left as constructed, since a palette
            // index has no colour fields.
            pf.dwFlags = DDPF_PALETTEINDEXED8;
            pf.dwRGBBitCount = 8;
            break;
    }
    return pf;
}

int BytesPerPixelOf(DDrawMode mode)
{
    // Rgb555 uses 15 colour bits but reports 16, so it gives 2 like Rgb565.
    return static_cast<int>(PixelFormatOf(mode).dwRGBBitCount / 8);
}
