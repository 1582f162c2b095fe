// The drawing operations of the DirectDraw renderer: picture copy, stretch,
// rectangle items, window blit, fill and bitmap placement.
#include <QImage>
#include <algorithm>
#include <climits>
#include <cstring>

#include "media/engine/CD2DVideoRenderer.h"
#include "media/engine/VidruneTypes.h"
#include "platform/core/DebugSink.h"
#include "platform/ddraw/CDDrawWindows.h"
#include "platform/ddraw/IDirectDraw7.h"
#include "platform/ddraw/IDirectDrawSurface7.h"

namespace {

constexpr size_t kErrorText = 128;
constexpr COLORREF kItemInnerColour = 0xED9919;  // RGB(25, 153, 237)

// The window's client area in screen coordinates; empty for a window that is
// on no screen.
RECT WindowScreenRect(HWND window)
{
    RECT client{};
    POINT origin;
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return RECT{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. An
    // origin of 100,50 with a 640 x 480 client area gives 100,50 to 740,530.
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

// Worked out in 64 bits so that a large width can't wrap. A width of 100 at 4 bytes per pixel
// gives 400.
int64_t RowBytes(int width, int32_t format)
{
    return int64_t{width} * BytesPerPixel(format);
}

// Rectangle edges are summed in 64 bits and saturated here. 2147483000 + 1000 becomes 2147483647
// instead of wrapping to a negative edge.
int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

struct Span {
    int64_t low, high;
};

// One axis of a bitmap's place: at the start, centred or at the end of an
// extent (halves are integer divisions).
Span Place(int64_t pos, int64_t size, int64_t extent, int where)
{
    switch (where) {
        case 0:
            return {pos, pos + size};
        case 1:
            return {pos + extent / 2 - size / 2, pos + extent / 2 + size / 2};
        default:
            return {pos + extent - size, pos + extent};
    }
}

// The results that make DrawFrontSurface rebuild its surfaces. Other failures go back to the
// caller as a plain surface error, with nothing rebuilt.
bool IsLossOrMode(HRESULT hr)
{
    return hr == DDERR_SURFACELOST || hr == DDERR_WRONGMODE || hr == DDERR_UNSUPPORTEDMODE ||
           hr == DDERR_GENERIC;
}

}  // namespace

HRESULT CD2DVideoRenderer::LockDecode(Port& p, int width, int height, int port,
                                      DDSURFACEDESC2& desc)
{
    // Only a change of size re-makes the surface here. If it is missing at an unchanged size, the
    // call reports a lost surface and the callers create it for a later picture.
    if (width != p.decodeWidth || height != p.decodeHeight)
        CreateDecodeSurface(width, height, port);
    if (!p.decode)
        return DDERR_SURFACELOST;
    return p.decode->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
}

bool CD2DVideoRenderer::RefuseUndersized(Port& p, const DDSURFACEDESC2& desc, int64_t rowBytes,
                                         int height)
{
    // The pitch may be larger than a row but not smaller. A row size below 1, as from a width of
    // zero, is refused too. The unsigned surface height is widened first so that a negative height
    // compares correctly.
    if (desc.lPitch >= rowBytes && int64_t{desc.dwHeight} >= height && rowBytes >= 1)
        return false;
    p.decode->Unlock(nullptr);
    SafeRelease(p.decode);
    // Zeroed sizes make the next LockDecode with a real picture size create the surface again.
    p.decodeWidth = p.decodeHeight = 0;
    platform::DebugPrintf(
        kErrorText, "[Vidrune3] LockDecodeSurfaceBuffer -> Size Error (Pitch:%d, Stride:%d)\n",
        desc.lPitch, ClampToInt(rowBytes));
    return true;
}

// On success the surface stays locked after the return, and the caller must end with
// UnlockDecodeSurfaceBuffer. Rows have to be stepped by the returned pitch, which can be larger
// than width times bytes per pixel. A null result leaves nothing to unlock.
void* CD2DVideoRenderer::LockDecodeSurfaceBuffer(int width, int height, int port, int* pitch)
{
    Port* p = PortAt(port);
    if (!p)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    const int64_t rowBytes = RowBytes(width, GetPixelFormat());
    DDSURFACEDESC2 desc;
    const HRESULT hr = LockDecode(*p, width, height, port, desc);
    if (SUCCEEDED(hr)) {
        if (RefuseUndersized(*p, desc, rowBytes, height))
            return nullptr;
        // The flags are cleared at the lock, before the caller has written its rows. From here
        // DrawOffscreenImage stretches the decode surface again and DrawRect draws its items.
        p->imageShown = false;
        p->filled = false;
        if (pitch)
            *pitch = desc.lPitch;
        return desc.lpSurface;
    }
    // The new surface serves a later call. This one still returns null, so the caller loses the
    // current picture.
    if (!p->decode || hr == DDERR_SURFACELOST)
        CreateDecodeSurface(width, height, port);
    platform::DebugPrintf(
        kErrorText,
        "[Vidrune3] LockDecodeSurfaceBuffer -> DecodeBuffer is NULL or Lock Failed (hr:0x%X)\n",
        static_cast<unsigned>(hr));
    return nullptr;
}

void CD2DVideoRenderer::UnlockDecodeSurfaceBuffer(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    if (p->decode)
        p->decode->Unlock(nullptr);
}

int CD2DVideoRenderer::DrawDecodedImage(const uint8_t* bytes, int count, int width, int height,
                                        int port)
{
    if (!bytes || count < 1)
        return VIDRUNE_ERR_NO_PICTURE_BUFFER;
    Port* p = PortAt(port);
    if (!p)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    const int64_t rowBytes = RowBytes(width, GetPixelFormat());
    // The rows are read one after another from the caller's bytes: fewer
    // bytes than that is no picture of this size.
    if (rowBytes > 0 && height > 0 && int64_t{count} < rowBytes * height)
        return VIDRUNE_ERR_NO_PICTURE_BUFFER;
    DDSURFACEDESC2 desc;
    const HRESULT hr = LockDecode(*p, width, height, port, desc);
    if (SUCCEEDED(hr)) {
        if (RefuseUndersized(*p, desc, rowBytes, height))
            return VIDRUNE_ERR_SURFACE_TOO_SMALL;
        auto* out = static_cast<uint8_t*>(desc.lpSurface);
        // Source rows are packed and surface rows are a pitch apart, so one copy of the whole
        // picture would skew it. With 400-byte rows and a pitch of 512, row 3 is read at 1200 and
        // written at 1536.
        for (int y = 0; y < height; ++y)
            std::memcpy(out + static_cast<size_t>(y) * static_cast<size_t>(desc.lPitch),
                        bytes + static_cast<size_t>(y) * static_cast<size_t>(rowBytes),
                        static_cast<size_t>(rowBytes));
        p->decode->Unlock(nullptr);
        p->imageShown = false;
        p->filled = false;
        return VIDRUNE_OK;
    }
    // Other errors keep the surfaces. A lost or missing one is re-made below along with the
    // offscreen surface, and this picture is not copied.
    if (p->decode && hr != DDERR_SURFACELOST)
        return VIDRUNE_ERR_SURFACE;
    CreateDecodeSurface(width, height, port);
    CreateOffscreenSurface(p->offscreenWidth, p->offscreenHeight, port);
    return VIDRUNE_ERR_SURFACES_RESTORED;
}

int CD2DVideoRenderer::DrawOffscreenImage(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    const int width = RectWidth(p->dest);
    const int height = RectHeight(p->dest);
    if (!p->offscreen && !CreateOffscreenSurface(width, height, port))
        return VIDRUNE_ERR_SURFACE;
    // While a placed bitmap is showing, stretching the decode surface would paint over it. That is
    // no error, so the caller can go on to the window blit.
    if (p->imageShown || !p->decode)
        return VIDRUNE_OK;
    // Null rectangles mean both whole surfaces, so the blit itself scales the picture to the
    // destination size.
    const HRESULT hr = p->offscreen->Blt(nullptr, p->decode, nullptr, DDBLT_WAIT, nullptr);
    if (SUCCEEDED(hr))
        return VIDRUNE_OK;
    platform::DebugPrintf(kErrorText, "[Vidrune3] Surface Lost - Decode -> Offscreen! (hr:0x%X)\n",
                          static_cast<unsigned>(hr));
    if (!p->offscreen || hr == DDERR_SURFACELOST) {
        CreateOffscreenSurface(width, height, port);
        return VIDRUNE_ERR_SURFACES_RESTORED;
    }
    return VIDRUNE_ERR_SURFACE;
}

void CD2DVideoRenderer::DrawRect(int port, int x, int y, int width, int height, int, uint32_t)
{
    Port* p = PortAt(port);
    if (!p)
        return;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    // Items belong to a decoded picture: none are drawn over a fill or a placed bitmap.
    if (!p->offscreen || p->imageShown || p->filled)
        return;
    const RECT outer{x, y, ClampToInt(int64_t{x} + width), ClampToInt(int64_t{y} + height)};
    HDC dc = nullptr;
    if (FAILED(p->offscreen->GetDC(&dc)))
        return;
    SetBkMode(dc, TRANSPARENT);
    // The item's own colour and pen width are not used: every item is drawn
    // as a black frame with the blue one inside it.
    FrameRect(dc, &outer, RGB(0, 0, 0));
    // The inner frame is one pixel in on each side. A 10 x 10 item at 5,5 has its black frame from
    // 5 to 15 and the blue one from 6 to 14.
    if (width > 1 && height > 1) {
        const RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
        FrameRect(dc, &inner, kItemInnerColour);
    }
    // DirectDraw keeps the surface locked while its DC is out, so it must go back before the next
    // blit.
    p->offscreen->ReleaseDC(dc);
}

HRESULT CD2DVideoRenderer::BlitToWindowLocked(Port& p)
{
    RECT screen = WindowScreenRect(p.window);
    // A missing primary is answered as a lost one, which leads DrawFrontSurface into its rebuild.
    if (!m_primary)
        return DDERR_SURFACELOST;
    return m_primary->Blt(&screen, p.offscreen, nullptr, DDBLT_WAIT, nullptr);
}

int CD2DVideoRenderer::DrawFrontSurface(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    const int width = RectWidth(p->dest);
    const int height = RectHeight(p->dest);
    if (width <= 0 || height <= 0)
        return VIDRUNE_ERR_EMPTY_DEST_RECT;
    if (p->offscreen && p->offscreenWidth == width && p->offscreenHeight == height) {
        // Held through the rebuild as well, because the primary surface is shared by the ports.
        std::lock_guard<std::recursive_mutex> rendererLock(m_lock);
        const HRESULT hr = BlitToWindowLocked(*p);
        if (SUCCEEDED(hr))
            return VIDRUNE_OK;
        platform::DebugPrintf(kErrorText,
                              "[Vidrune3] Surface Lost - Offscreen -> Front! (hr:0x%X)\n",
                              static_cast<unsigned>(hr));
        if (m_primary && !IsLossOrMode(hr))
            return VIDRUNE_ERR_SURFACE;
        // This port's surfaces are re-made only once the primary exists again.
        if (CreateFrontSurface()) {
            CreateDecodeSurface(p->decodeWidth, p->decodeHeight, port);
            CreateOffscreenSurface(p->offscreenWidth, p->offscreenHeight, port);
        }
        return VIDRUNE_ERR_SURFACES_RESTORED;
    }
    platform::DebugPrintf(
        kErrorText,
        "[Vidrune3] Window Size is Changed ( (%d, %d) -> (%d, %d) ) - Recreate Offscreen and OSD "
        "Surface!\n",
        p->offscreenWidth, p->offscreenHeight, width, height);
    // Nothing is blitted on this call. The new surface has to be drawn before the next one shows
    // it.
    CreateOffscreenSurface(width, height, port);
    return VIDRUNE_ERR_SURFACE;
}

void CD2DVideoRenderer::Fill(uint32_t colour, int port)
{
    Port* p = PortAt(port);
    if (!p)
        return;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    if (!p->offscreen)
        CreateOffscreenSurface(RectWidth(p->dest), RectHeight(p->dest), port);
    const uint32_t value = FillValueFor(colour, GetPixelFormat());
    // The decode surface is filled too, so a later stretch from it shows the colour and not the
    // old picture.
    FillSurface(p->decode, value);
    FillSurface(p->offscreen, value);
    p->filled = true;
    if (!p->offscreen)
        return;
    std::lock_guard<std::recursive_mutex> rendererLock(m_lock);
    BlitToWindowLocked(*p);  // a failure shows on the next draw
}

int CD2DVideoRenderer::DrawImage(const QImage* bitmap, int anchor, int x, int y, int width,
                                 int height, int, int, int, int, uint32_t fillColour, int port)
{
    Port* p = PortAt(port);
    if (!p)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    const int destWidth = RectWidth(p->dest);
    const int destHeight = RectHeight(p->dest);
    // The size must match before placing: the anchors are measured from it, and DrawFrontSurface
    // blits only at the destination size.
    if (!p->offscreen || p->offscreenWidth != destWidth || p->offscreenHeight != destHeight)
        CreateOffscreenSurface(destWidth, destHeight, port);
    if (!p->offscreen)
        return VIDRUNE_ERR_SURFACE;

    // Checked before the fill, so a bad anchor or a null bitmap leaves the offscreen contents
    // alone.
    if (anchor < 0 || anchor > 8)
        return VIDRUNE_ERR_BAD_SIZE;
    if (!bitmap)
        return VIDRUNE_ERR_BAD_ARGUMENT;
    // Anchors 0-8 read as a 3 x 3 grid: column left, centre, right; row top,
    // middle, bottom.
    const Span across = Place(x, width, p->offscreenWidth, anchor % 3);
    const Span down = Place(y, height, p->offscreenHeight, anchor / 3);

    // The whole surface is filled first, so the area around the bitmap has the fill colour and no
    // rest of a picture.
    FillSurface(p->offscreen, FillValueFor(fillColour, GetPixelFormat()));
    HDC dc = nullptr;
    if (FAILED(p->offscreen->GetDC(&dc))) {
        CreateOffscreenSurface(destWidth, destHeight, port);
        return VIDRUNE_OK;
    }
    BitBlt(dc,
           RECT{ClampToInt(across.low), ClampToInt(down.low), ClampToInt(across.high),
                ClampToInt(down.high)},
           *bitmap);
    p->offscreen->ReleaseDC(dc);
    // Keeps DrawOffscreenImage from covering the bitmap until the next decoded picture clears the
    // flag.
    p->imageShown = true;
    p->filled = false;
    // The port lock is taken again inside, which works because it is recursive.
    return DrawFrontSurface(port);
}
