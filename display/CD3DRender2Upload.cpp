// Picture upload into the tiles' surfaces and the OSD layer of the renderer.
#include "display/CD3DRender2.h"

#include "platform/core/DebugSink.h"
#include "platform/core/WinTime.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/core/CAutoLock.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr D3DCOLOR kLetterboxColour = 0xFF000000u;
// The shortest time between OSD redraws, unless a frame time has changed.
constexpr uint32_t kOsdRedrawIntervalMs = 90;

struct PackedFormat {
    D3DFORMAT surface;
    uint32_t bytesPerPixel;
};

// Any code not listed is treated as YUY2, so an unknown format is not rejected here.
PackedFormat PackedFormatFor(int32_t code)
{
    switch (code) {
    case kPictureRgb24:
        return {D3DFMT_R8G8B8, 3};
    case kPictureRgb555:
        return {D3DFMT_X1R5G5B5, 2};
    case kPictureRgb565:
        return {D3DFMT_R5G6B5, 2};
    case kPictureBgra:
        return {D3DFMT_X8R8G8B8, 4};
    default:
        return {D3DFMT_YUY2, 2};
    }
}

// The picture must hold what its size says it holds before anything is read.
bool PlanesFit(const VideoPicture& p, bool planar, uint32_t bytesPerPixel)
{
    // The signs are tested before the casts, as a negative size would turn into a huge unsigned
    // one.
    if (p.width <= 0 || p.height <= 0 || static_cast<uint32_t>(p.width) > kD3D9MaxSurfaceEdge ||
        static_cast<uint32_t>(p.height) > kD3D9MaxSurfaceEdge || !p.planes[0])
        return false;
    if (!planar) {
        // For packed pictures strides[0] is compared with the bytes of the whole picture, not of
        // one row: 704 by 576 at 2 bytes needs 811,008.
        const int64_t bytes = static_cast<int64_t>(p.width) * p.height * bytesPerPixel;
        return p.strides[0] >= bytes;
    }
    // Odd widths round up, so a picture 705 wide needs 353 chroma bytes per row.
    const int32_t chromaWidth = (p.width + 1) / 2;
    return p.planes[1] && p.planes[2] && p.strides[0] >= p.width && p.strides[1] >= chromaWidth &&
           p.strides[2] >= chromaWidth;
}

// rowBytes must not exceed the stride or the pitch. The callers limit it to the smaller of the
// two, so the padding of a wider surface row stays untouched.
void CopyRows(uint8_t* destination, size_t destinationPitch, const uint8_t* source, size_t sourceStride,
              size_t rowBytes, uint32_t rows)
{
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(destination + r * destinationPitch, source + r * sourceStride, rowBytes);
}

}  // namespace

int CD3DRender2::UploadFrame(const VideoPicture* picture)
{
    if (!picture || !picture->format)
        return -1;
    if (*picture->format == kPictureYv12) {
        const int result = UploadPlanarFrame(picture);
        // Only -12, a planar surface that could not be created or locked, is passed on as it is.
        // Other planar failures become -1, and a packed picture gives 0 whatever its upload
        // returned.
        return result == -12 ? -12 : (result < 0 ? -1 : 0);
    }
    UploadPackedFrame(picture);
    return 0;
}

int CD3DRender2::UploadPackedFrame(const VideoPicture* picture) { return UploadTile(picture, false); }

int CD3DRender2::UploadPlanarFrame(const VideoPicture* picture) { return UploadTile(picture, true); }

// Copies the picture into the tile's own surface, then stretches that into the tile's place on the
// composite. The surface stays behind so that RefreshTile can draw the picture again without a new
// upload.
int CD3DRender2::UploadTile(const VideoPicture* picture, bool planar)
{
    if (!picture || !picture->format)
        return -1;
    const VideoPicture& p = *picture;
    const int32_t code = planar ? kPictureYv12 : *p.format;
    const PackedFormat format = planar ? PackedFormat{D3DFMT_YV12, 1} : PackedFormatFor(code);
    if (!ValidTile(p.tile) || !m_running || !PlanesFit(p, planar, format.bytesPerPixel))
        return -1;
    const auto w = static_cast<uint32_t>(p.width);
    const auto h = static_cast<uint32_t>(p.height);
    TileState& tile = m_tiles[p.tile];
    // The render cycle samples the composite, then draws the OSD from the
    // tiles' frame times: holding its lock here keeps a picture and its time
    // in the same presented frame (renderer lock before tile lock).
    CAutoLock lock(m_lock);
    CAutoLock tileLock(tile.lock);
    // A tile of the page whose cell is still empty (the window has no size
    // yet: a set opens before it is shown) keeps the picture, and the first
    // layout with a size draws it, as it redraws every kept picture. A tile
    // off the page takes none.
    const bool placed = !IsRectEmpty(tile.tileRect);
    if (!placed && !tile.onPage)
        return -1;
    // A surface's format is fixed when it is created, so a new format clears the size to force the
    // branch below to replace it.
    if (tile.formatCode != code)
        tile.width = tile.height = 0;
    IDirect3DDevice9* device = m_pd3dDevice;
    if (!device) {
        if (!planar)
            PostError(kErrorPackedWithoutDevice);
        return -1;
    }
    // Aspect and zoom are taken from the picture only when the surface is replaced. Later pictures
    // of the same size and format leave a zoom set through SetZoomSource in place.
    if (!tile.surface || tile.width != w || tile.height != h) {
        const bool hadPicture = tile.surface != nullptr;
        // A copy, because ComputeAspectRect overwrites the rectangle before the two are compared.
        const RECT fitBefore = tile.aspectRect;
        // Released before the new one is requested, so the two need not fit in video memory
        // together.
        SafeRelease(tile.surface);
        const HRESULT hr = device->CreateOffscreenPlainSurface(w, h, format.surface, D3DPOOL_DEFAULT, &tile.surface,
                                                               nullptr);
        if (FAILED(hr) || !tile.surface) {
            // With no surface the next picture tries again, even if its size matches the one still
            // stored.
            tile.surface = nullptr;
            if (planar)
                return -12;
            if (hr == D3DERR_OUTOFVIDEOMEMORY)
                PostError(kErrorSurfaceOutOfMemory);
            else if (hr == D3DERR_DEVICELOST)
                PostError(kErrorSurfaceDeviceLost);
            return -1;
        }
        tile.width = w;
        tile.height = h;
        tile.aspectWidth = p.aspectWidth;
        tile.aspectHeight = p.aspectHeight;
        tile.formatCode = code;
        // Needs the new size and aspect values stored above, and must run before the zoom, which
        // is measured in this rectangle.
        ComputeAspectRect(p.tile);
        // A picture of another shape (a panorama band after the whole
        // picture) leaves bars where the last one was: they are cleared, or
        // they would keep its last frame.
        const RECT& fit = tile.aspectRect;
        if (placed && hadPicture && tile.keepAspect && m_pCompositeSurface &&
            (fit.left != fitBefore.left || fit.top != fitBefore.top || fit.right != fitBefore.right ||
             fit.bottom != fitBefore.bottom))
            device->ColorFill(m_pCompositeSurface, &tile.tileRect, kLetterboxColour);
        const double zoom[4] = {p.zoomX, p.zoomY, p.zoomWidth, p.zoomHeight};
        if (placed) {
            ApplyPictureZoom(p.tile, zoom);
        } else {
            tile.zoomPending = true;
            std::copy(zoom, zoom + 4, tile.pendingZoom);
        }
    }
    D3DLOCKED_RECT locked;
    if (FAILED(tile.surface->LockRect(&locked, nullptr, 0)))
        return planar ? -12 : -1;
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    const auto pitch = static_cast<size_t>(locked.Pitch);
    if (planar) {
        // In YV12 each chroma row takes half the luma pitch, and V comes before U. With pitch 704
        // and height 576, V starts at byte 405,504 and U at 506,880.
        const size_t half = pitch / 2;
        CopyRows(bits, pitch, p.planes[0], static_cast<size_t>(p.strides[0]),
                 std::min<size_t>(static_cast<size_t>(p.strides[0]), pitch), h);
        uint8_t* v = bits + pitch * h;
        CopyRows(v, half, p.planes[1], static_cast<size_t>(p.strides[1]),
                 std::min<size_t>(static_cast<size_t>(p.strides[1]), half), h / 2);
        uint8_t* u = v + half * (h / 2);
        CopyRows(u, half, p.planes[2], static_cast<size_t>(p.strides[2]),
                 std::min<size_t>(static_cast<size_t>(p.strides[2]), half), h / 2);
    } else {
        const size_t row = static_cast<size_t>(w) * format.bytesPerPixel;
        CopyRows(bits, pitch, p.planes[0], row, std::min(row, pitch), h);
    }
    // Direct3D cannot stretch from a surface that is still locked, so this comes before
    // StretchRect.
    tile.surface->UnlockRect();
    // The picture stays in its surface for the first layout with a size. Its times are not noted,
    // since it is not on the composite yet.
    if (!placed)
        return 0;
    NoteTileFrameTimes(tile, p.frameTime1, p.frameTime2);
    const RECT whole{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const RECT source = tile.zoomOn ? tile.zoomSource : whole;
    const bool keep = tile.keepAspect != 0;
    const HRESULT hr = device->StretchRect(tile.surface, &source, m_pCompositeSurface,
                                           keep ? &tile.aspectRect : &tile.tileRect, D3DTEXF_LINEAR);
    if (FAILED(hr)) {
        if (!planar && !keep)
            platform::DebugPrintf(2048, "[%d] Displaying Error\n", p.tile);
        // Dropping the surface makes the next picture create a new one. The upload still answers
        // 0.
        SafeRelease(tile.surface);
    }
    MarkSceneDirty();
    return 0;
}

// The zoom values are fractions of the frame: left, top, width, height. The result is a window
// rectangle, which SetZoomSource then converts to picture pixels.
void CD3DRender2::ApplyPictureZoom(int32_t index, const double zoom[4])
{
    // Written as a negated test so that NaN also counts as having no zoom.
    if (!(zoom[2] > 0 && zoom[3] > 0)) {
        // A picture without a zoom rectangle shows whole.
        SetZoomSource(index, 0, nullptr);
        return;
    }
    RECT frame{};
    GetPictureRect(index, &frame);
    const auto nearest = [](double v) { return static_cast<int32_t>(v + 0.5); };
    RECT rect;
    // For a frame from 100 to 500, a left of 0.25 gives 200 and a width of 0.5 puts the right edge
    // at 400.
    rect.left = nearest(zoom[0] * RectWidth(frame)) + frame.left;
    rect.top = nearest(zoom[1] * RectHeight(frame)) + frame.top;
    rect.right = rect.left + nearest(zoom[2] * RectWidth(frame));
    rect.bottom = rect.top + nearest(zoom[3] * RectHeight(frame));
    SetZoomSource(index, 1, &rect);
}

// Draws the kept picture again, for instance after ApplyLayout has cleared the composite. Answers
// -1 for a tile without a cell, otherwise 0, even if the stretch fails.
int CD3DRender2::RefreshTile(int32_t index)
{
    if (!ValidTile(index))
        return -1;
    TileState& tile = m_tiles[index];
    {
        CAutoLock tileLock(tile.lock);
        if (IsRectEmpty(tile.tileRect))
            return -1;
        IDirect3DDevice9* device = m_pd3dDevice;
        if (device) {
            const RECT whole{0, 0, static_cast<int32_t>(tile.width), static_cast<int32_t>(tile.height)};
            const RECT source = tile.zoomOn ? tile.zoomSource : whole;
            const bool keep = tile.keepAspect != 0;
            // The stretch covers only the fitted rectangle, so the bars around it have to be
            // filled separately.
            if (keep && m_pCompositeSurface)
                device->ColorFill(m_pCompositeSurface, &tile.tileRect, kLetterboxColour);
            const HRESULT hr = device->StretchRect(tile.surface, &source, m_pCompositeSurface,
                                                   keep ? &tile.aspectRect : &tile.tileRect, D3DTEXF_LINEAR);
            if (FAILED(hr) && tile.surface)
                SafeRelease(tile.surface);
        }
    }
    MarkSceneDirty();
    MarkOsdDirty();
    return 0;
}

void CD3DRender2::SetBrightnessContrast(int brightness, int contrast)
{
    // Percent to factor: 50 becomes 0.5.
    m_brightness = static_cast<float>(brightness) * 0.01f;
    m_contrast = static_cast<float>(contrast) * 0.01f;
}

void CD3DRender2::InvalidateOsd(int32_t)
{
    CAutoLock lock(m_lock);
    MarkOsdDirty();
}

bool CD3DRender2::OsdRedrawDue() const
{
    // The unsigned difference stays right when the tick count wraps round to zero.
    return m_osdTimesChanged != 0 || GetTickCount() - m_lastOsdRedraw >= kOsdRedrawIntervalMs;
}

// Set before the composite is marked changed: a cycle that presents the
// picture draws the OSD with its time, never the time before it.
void CD3DRender2::NoteTileFrameTimes(TileState& tile, LocalSeconds time1, FrameTime time2)
{
    // Compared before the new times overwrite the old ones. Equal times do not force a redraw
    // ahead of the interval.
    const bool same = tile.frameTime1 == time1 && tile.frameTime2 == time2;
    tile.frameTime1 = time1;
    tile.frameTime2 = time2;
    if (same)
        return;
    m_osdTimesChanged = 1;
    MarkOsdDirty();
}

// Returns 0 when no redraw is due and 1 otherwise, including when there is no device or OSD
// surface to draw on.
int CD3DRender2::RedrawOsd()
{
    if (!OsdRedrawDue())
        return 0;
    // Cleared before drawing starts, so a time that changes from here on raises it again and
    // brings another redraw.
    m_osdTimesChanged = 0;
    m_lastOsdRedraw = GetTickCount();
    CAutoLock lock(m_lock);
    if (!m_pd3dDevice || !m_pOsdSurface)
        return 1;
    IDirect3DSurface9* previous = nullptr;
    // GetRenderTarget adds a reference, which is released once the target has been put back.
    m_pd3dDevice->GetRenderTarget(0, &previous);
    m_pd3dDevice->SetRenderTarget(0, m_pOsdSurface);
    // Inside the render thread's scene this begin fails; only a scene begun
    // here is ended here.
    const bool ownScene = SUCCEEDED(m_pd3dDevice->BeginScene());
    // Zero is fully transparent, so the last OSD is wiped before anything new is drawn.
    m_pd3dDevice->ColorFill(m_pOsdSurface, nullptr, 0);
    if (m_pOnOsdDraw) {
        OsdDrawContext context;
        context.device = m_pd3dDevice;
        context.sprite = m_pSprite;
        context.surface = m_pOsdSurface;
        context.tile = -1;
        context.rect = &m_clientRect;
        context.user = m_callbackUser;
        m_pOnOsdDraw(&context);
    }
    // After the callback, so grid, selection and flashing lie on top of what it drew.
    DrawGrid(1);
    if (ownScene)
        m_pd3dDevice->EndScene();
    if (previous) {
        m_pd3dDevice->SetRenderTarget(0, previous);
        previous->Release();
    }
    return 1;
}
