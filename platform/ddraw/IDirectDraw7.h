// The DirectDraw object of the software layer: cooperative level, display
// mode (from the test hooks; 32-bit RGB by default), and the factory of
// surfaces and clippers. Reference counted; thread-safe (its state is set
// once and read under its mutex; surfaces guard themselves).
#pragma once

#include <mutex>

#include "platform/core/IUnknown.h"
#include "platform/ddraw/DDrawTypes.h"

class IDirectDrawSurface7;
class IDirectDrawClipper;

class IDirectDraw7 : public IUnknown {
public:
    HRESULT SetCooperativeLevel(HWND window, uint32_t flags);
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc);
    // A primary surface (DDSCAPS_PRIMARYSURFACE) or an offscreen-plain one of
    // dwWidth x dwHeight in the display's format.
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer);
    HRESULT CreateClipper(uint32_t flags, IDirectDrawClipper** clipper, IUnknown* outer);

    // Tests: the cooperative level as set.
    uint32_t CooperativeFlags() const;
    HWND CooperativeWindow() const;

private:
    friend HRESULT DirectDrawCreateEx(const GUID*, void**, const IID&, IUnknown*);
    IDirectDraw7() = default;

    mutable std::mutex m_mutex;
    HWND m_window = nullptr;
    uint32_t m_flags = 0;
};

// Makes the DirectDraw object for the default display (device null).
HRESULT DirectDrawCreateEx(const GUID* device, void** directDraw, const IID& iid, IUnknown* outer);

// Display size that GetDisplayMode reports.
constexpr int kDDrawScreenWidth = 1920;
constexpr int kDDrawScreenHeight = 1080;
