// A clipper: the window whose client area limits blits onto the primary
// surface it is attached to. Reference counted; thread-safe (atomic handle).
#pragma once

#include <atomic>

#include "platform/core/IUnknown.h"
#include "platform/ddraw/DDrawTypes.h"

class IDirectDrawClipper : public IUnknown {
public:
    static IDirectDrawClipper* Create() { return new IDirectDrawClipper(); }

    HRESULT SetHWnd(uint32_t flags, HWND window);
    HRESULT GetHWnd(HWND* window);

private:
    IDirectDrawClipper() = default;

    std::atomic<HWND> m_window{nullptr};
};
