// Draws the pictures of engine ports with DirectDraw. One renderer serves the
// ports of one parent window; each port (index 0-31) has a decode surface in
// system memory at the picture's size and an offscreen surface at its
// destination size. A picture is copied into the decode surface, stretched
// onto the offscreen surface, outlined with the rectangle items there, and
// blitted into the port's window on the primary surface. Lost surfaces and
// size changes are repaired on the fly. An index outside 0-31 is ignored.
//
// Threads: ports may draw from different threads. Each port's entries are
// guarded by its port lock (held through every per-port operation; a locked
// decode buffer is handed to the caller between the lock and unlock calls);
// the primary surface and the DirectDraw object by the renderer lock. Order:
// port lock, then renderer lock.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "media/engine/CVideoRenderer.h"
#include "media/engine/PixelFormatCode.h"
#include "platform/ddraw/DDrawTypes.h"

class IDirectDraw7;
class IDirectDrawSurface7;
class QImage;

class CD2DVideoRenderer : public CVideoRenderer {
public:
    static constexpr int kPorts = 32;

    explicit CD2DVideoRenderer(HWND parentWindow);
    ~CD2DVideoRenderer() override;

    int Init() override;
    void Release() override;
    int GetPixelFormat() override { return m_pixelFormat.load(); }

    HWND ParentWindow() const { return m_parent; }

    void SetPortWindow(HWND window, int port);
    void SetDestRect(int left, int top, int right, int bottom, int port);

    int CreateFrontSurface();
    int DetectPixelFormat();
    int CreateDecodeSurface(int width, int height, int port);
    int CreateOffscreenSurface(int width, int height, int port);

    void* LockDecodeSurfaceBuffer(int width, int height, int port, int* pitch);
    void UnlockDecodeSurfaceBuffer(int port);
    int DrawDecodedImage(const uint8_t* bytes, int count, int width, int height, int port);
    int DrawOffscreenImage(int port);
    void DrawRect(int port, int x, int y, int width, int height, int penWidth, uint32_t colour);
    int DrawFrontSurface(int port);
    void Fill(uint32_t colour, int port);
    int DrawImage(const QImage* bitmap, int anchor, int x, int y, int width, int height,
                  int sourceLeft, int sourceTop, int sourceRight, int sourceBottom,
                  uint32_t fillColour, int port);

    // Tests: a port's surfaces and flags as they stand.
    IDirectDrawSurface7* DecodeSurface(int port);
    IDirectDrawSurface7* OffscreenSurface(int port);
    bool ImageShown(int port);
    bool Filled(int port);

private:
    struct Port {
        std::recursive_mutex lock;
        bool imageShown = true;
        bool filled = true;
        HWND window = nullptr;
        IDirectDrawSurface7* decode = nullptr;
        int decodeWidth = 0;
        int decodeHeight = 0;
        IDirectDrawSurface7* offscreen = nullptr;
        int offscreenWidth = 0;
        int offscreenHeight = 0;
        RECT dest{};
    };

    Port* PortAt(int port);
    // Locks the decode surface at (width, height), re-made when its size
    // differs; port lock held.
    HRESULT LockDecode(Port& p, int width, int height, int port, DDSURFACEDESC2& desc);
    // A locked decode surface too small for the rows is unlocked, released
    // and logged; port lock held.
    bool RefuseUndersized(Port& p, const DDSURFACEDESC2& desc, int64_t rowBytes, int height);
    // Offscreen surface into the port window's screen rectangle; renderer
    // lock held.
    HRESULT BlitToWindowLocked(Port& p);
    void FillSurface(IDirectDrawSurface7* surface, uint32_t value);

    const HWND m_parent;
    std::atomic<int32_t> m_pixelFormat{kPixelFormatUnknown};
    std::recursive_mutex m_lock;  // renderer lock
    IDirectDraw7* m_dd = nullptr;
    IDirectDrawSurface7* m_primary = nullptr;
    std::array<Port, kPorts> m_ports;
};
