/*
 * Maps window handles to shared surfaces. Register adds widget entries under fresh keys, and
 * PlaceMemoryWindow adds memory entries under keys the caller picks. Lookups return shared
 * pointers, so a surface stays alive for its holder even after its entry is erased. The coordinate
 * functions at the end work from Find and the surface's screen rectangle.
 */
#include "platform/ddraw/CDDrawWindows.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace {

struct Entry {
    std::shared_ptr<CWindowSurface> surface;
    // True for entries made by Register; it keeps PlaceMemoryWindow from moving them and
    // ForgetMemoryWindows from erasing them.
    bool widget = false;
};

struct Registry {
    std::mutex mutex;
    std::map<HWND, Entry> windows;
    // Widget keys come from a range tests do not pick by hand.
    uintptr_t nextKey = 0x7F000000u;
};

Registry& Windows()
{
    static Registry registry;
    return registry;
}

}  // namespace

HWND CDDrawWindows::Register(std::shared_ptr<CWindowSurface> surface)
{
    Registry& r = Windows();
    std::lock_guard<std::mutex> lock(r.mutex);
    HWND key = nullptr;
    // Steps past keys a hand-placed window already holds; the first one tried is 0x7F000010.
    // Unregister does not wind nextKey back, so a stale handle does not match the next window
    // registered.
    do {
        r.nextKey += 0x10;
        key = reinterpret_cast<HWND>(r.nextKey);
    } while (r.windows.count(key));
    r.windows[key] = Entry{std::move(surface), true};
    return key;
}

void CDDrawWindows::Unregister(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    Windows().windows.erase(window);
}

std::shared_ptr<CWindowSurface> CDDrawWindows::Find(HWND window)
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    auto it = Windows().windows.find(window);
    return it == Windows().windows.end() ? nullptr : it->second.surface;
}

std::vector<std::shared_ptr<CWindowSurface>> CDDrawWindows::All()
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    std::vector<std::shared_ptr<CWindowSurface>> out;
    for (auto& [key, entry] : Windows().windows) out.push_back(entry.surface);
    return out;
}

std::shared_ptr<CWindowSurface> CDDrawWindows::PlaceMemoryWindow(HWND window, const RECT& screen)
{
    std::shared_ptr<CWindowSurface> surface;
    {
        std::lock_guard<std::mutex> lock(Windows().mutex);
        // An unknown handle gets an empty entry here, with widget false and no surface, which is
        // filled in below.
        Entry& entry = Windows().windows[window];
        if (entry.widget)
            return entry.surface;
        if (!entry.surface)
            entry.surface = std::make_shared<CWindowSurface>();
        surface = entry.surface;
    }
    // Runs after the registry mutex is released, so the surface's own code is not called under it.
    surface->SetScreenRect(screen);
    return surface;
}

void CDDrawWindows::ForgetMemoryWindows()
{
    std::lock_guard<std::mutex> lock(Windows().mutex);
    std::erase_if(Windows().windows, [](const auto& item) { return !item.second.widget; });
}

bool GetClientRect(HWND window, RECT* rect)
{
    const std::shared_ptr<CWindowSurface> surface = CDDrawWindows::Find(window);
    if (!surface || !rect)
        return false;
    // A window spanning 100 to 420 across the screen has a client area from 0 to 320.
    const RECT screen = surface->ScreenRect();
    *rect = RECT{0, 0, RectWidth(screen), RectHeight(screen)};
    return true;
}

bool ClientToScreen(HWND window, POINT* point)
{
    const std::shared_ptr<CWindowSurface> surface = CDDrawWindows::Find(window);
    if (!surface || !point)
        return false;
    const RECT screen = surface->ScreenRect();
    // With the window at (100, 50), client point (5, 5) becomes (105, 55).
    point->x += screen.left;
    point->y += screen.top;
    return true;
}
