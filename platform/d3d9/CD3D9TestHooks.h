// Fault injection and observation for the software Direct3D layer, for tests:
// Direct3D missing, 9Ex missing, the next call of a kind failing with a chosen
// result, every device lost at once, the pitch alignment of new surfaces, and
// a log of sprite, line and font draws. Process-wide; thread-safe (one mutex).
// Reset() restores the defaults (everything available, alignment 64, no log).
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <string>
#include <vector>

enum class D3D9Call {
    CreateDirect3D,
    GetDeviceCaps,
    GetAdapterDisplayMode,
    CreateDevice,
    Reset,
    CreateTexture,
    GetSurfaceLevel,
    CreateOffscreenPlainSurface,
    CreateVertexBuffer,
    LockRect,
    StretchRect,
    ColorFill,
    GetSwapChain,
    GetDesc,
    CreateSprite,
    CreateLine,
    CreateFont,
    Present,
    Count
};

class CD3D9TestHooks {
public:
    static void Reset();

    static void SetDirect3DAvailable(bool available);
    static bool Direct3DAvailable();
    static void SetExAvailable(bool available);
    static bool ExAvailable();

    // The next call of this kind answers hr instead of doing its work.
    static void FailNext(D3D9Call call, HRESULT hr);
    // Answers the injected failure for this call, once, or S_OK.
    static HRESULT Consume(D3D9Call call);

    // Every device that exists now reports itself lost at its next check.
    static void LoseDevices();
    static uint64_t LossEpoch();

    static void SetPitchAlignment(uint32_t bytes);
    static uint32_t PitchAlignment();

    static void StartDrawLog();
    static void LogDraw(const std::string& line);
    // Whether draws are logged now (a font line costs a font lookup).
    static bool DrawLogOn();
    static std::vector<std::string> TakeDrawLog();
};
