// The registry of window handles the DirectDraw layer draws into. A handle is
// an opaque key: a window widget registers its surface and gets a fresh key;
// a handle no widget registered is drawn into memory once a test gives it a
// place on the screen. Nothing here ever turns a handle into a widget.
// Process-wide; thread-safe (one mutex around the map).
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw/CWindowSurface.h"

class CDDrawWindows {
public:
    static HWND Register(std::shared_ptr<CWindowSurface> surface);
    static void Unregister(HWND window);

    // The window's surface, or null for a handle nobody registered or placed.
    static std::shared_ptr<CWindowSurface> Find(HWND window);
    // Every known window, for blits onto the screen.
    static std::vector<std::shared_ptr<CWindowSurface>> All();

    // Tests: places a window without a widget on the screen (made at first
    // use; a widget's handle is left alone) and gives its memory surface.
    static std::shared_ptr<CWindowSurface> PlaceMemoryWindow(HWND window, const RECT& screen);
    static void ForgetMemoryWindows();
};

// The client area from (0, 0); false for an unknown window.
bool GetClientRect(HWND window, RECT* rect);
// Client coordinates to screen coordinates; false for an unknown window.
bool ClientToScreen(HWND window, POINT* point);
