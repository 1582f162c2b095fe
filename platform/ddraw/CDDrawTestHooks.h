// Fault injection for the software DirectDraw layer, for tests: the display
// mode (32-bit RGB unless a test sets another), the next call of a kind
// failing with a chosen result, and every surface lost at once. A mode change
// makes the surfaces of the old mode lost too, and the primary surface report
// the wrong mode. Process-wide; thread-safe (one mutex). Reset() restores the
// defaults.
#pragma once

#include <cstdint>

#include "platform/ddraw/DDrawTypes.h"

enum class DDrawCall {
    CreateDirectDraw,
    SetCooperativeLevel,
    GetDisplayMode,
    CreateSurface,
    CreateClipper,
    SetHWnd,
    SetClipper,
    Lock,
    Blt,
    GetDC,
    Count
};

enum class DDrawMode {
    Rgb32,
    Rgb24,
    Rgb565,
    Rgb555,
    Palette8,  // not RGB
};

class CDDrawTestHooks {
public:
    static void Reset();

    // The next call of this kind answers hr instead of doing its work.
    static void FailNext(DDrawCall call, HRESULT hr);
    // Answers the injected failure for this call, once, or DD_OK.
    static HRESULT Consume(DDrawCall call);

    // Every surface that exists now is lost until it is restored.
    static void LoseSurfaces();
    static uint64_t LossEpoch();

    // Changes the display mode; surfaces made before are lost for good.
    static void SetDisplayMode(DDrawMode mode);
    static DDrawMode DisplayMode();
    static uint64_t ModeEpoch();
};

// The pixel format a mode reports, and its bytes per pixel.
DDPIXELFORMAT PixelFormatOf(DDrawMode mode);
int BytesPerPixelOf(DDrawMode mode);
