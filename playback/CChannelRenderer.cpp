/*
 * Draws one channel's decoded frames into its tile. Each turn pops a frame from the stream, moves
 * its planes into m_current under m_pictureLock and, if it is due, renders a working copy of that
 * picture: planar as it is, converted to BGRA, or dewarped through the Warplens table. The last
 * picture stays in m_current, so redraws and GetPicture work without a new frame. Where both locks
 * are needed, m_pictureLock is taken before m_dewarpLock. A zero strides[0] in m_current means
 * that there is no picture.
 */
#include "playback/CChannelRenderer.h"

#include <algorithm>
#include <cstring>

#include "media/engine/Vidrune.h"
#include "platform/core/WinTime.h"
#include "platform/core/CAutoLock.h"
#include "playback/CMediaStream.h"
#include "playback/DeinterlaceLuma.h"
#include "playback/ITileDisplay.h"
#include "playback/IViewerCore.h"

namespace {

// Format codes the pictures point at; static so copies outlive the worker.
const int32_t kPlanarFormatCode = kPictureFormatPlanar;
const int32_t kPackedFormatCode = kPictureFormatBgra;
constexpr int kDestinationBgra = 28;
constexpr uint32_t kRenderInterval = 30;
constexpr uint32_t kStopWait = 3000;
// A backstop only: pushes, redraw requests and stops wake the thread.
constexpr uint32_t kIdleWaitMs = 50;
// Warplens sizes beyond this are taken as a fault of the library.
constexpr int kMaxDewarpSide = 16384;

std::atomic<ITileDisplay*> s_display{nullptr};
std::atomic<const WarplensTable*> s_warplens{nullptr};
// Shared by all renderers: once a display refuses planar pictures for one channel, the others
// convert as well.
std::atomic<bool> s_convertToBgra{false};

int32_t RoundUpEven(int32_t v) { return v + (v & 1); }

// Never shrinks, so a buffer may be larger than the picture in it, and bytes are cleared only when
// it grows. Callers must work out the picture's size themselves.
void Grow(std::vector<uint8_t>& buffer, size_t bytes)
{
    if (buffer.size() < bytes)
        buffer.assign(bytes, 0);
}

void MakePacked(VideoPicture* p, uint8_t* plane, int32_t width, int32_t height)
{
    p->planes[0] = plane;
    p->planes[1] = p->planes[2] = nullptr;
    // For packed pictures this is the size of the whole picture, not of a row: 640 x 360 gives
    // 921600. GetPicture relies on it as a byte count. At the largest side allowed, 16384 x 16384
    // x 4 is 2^30, which still fits an int32_t.
    p->strides[0] = width * height * 4;
    p->strides[1] = p->strides[2] = 0;
    p->width = p->aspectWidth = width;
    p->height = p->aspectHeight = height;
    p->format = &kPackedFormatCode;
}

uint8_t* CopyBytes(const uint8_t* source, size_t bytes)
{
    if (!source || bytes == 0)
        return nullptr;
    uint8_t* copy = new uint8_t[bytes];
    std::memcpy(copy, source, bytes);
    return copy;
}

}  // namespace

void CChannelRenderer::SetTileDisplay(ITileDisplay* display) { s_display = display; }
void CChannelRenderer::SetWarplens(const WarplensTable* table) { s_warplens = table; }
bool CChannelRenderer::GetConvertToBgra() { return s_convertToBgra.load(); }
void CChannelRenderer::ResetConvertToBgra() { s_convertToBgra = false; }
const WarplensTable* CChannelRenderer::GetWarplensTable() { return s_warplens.load(); }
ITileDisplay* CChannelRenderer::GetTileDisplay() { return s_display.load(); }

// Lens 3 gives 2 and lens 5 gives 4; a lens outside 0 to 9 gives 0.
int32_t CChannelRenderer::CameraTypeOfLens(int32_t lens)
{
    static const int32_t kTypes[] = {0, 0, 1, 2, 0, 4, 5, 6, 7, 8};
    return lens >= 0 && lens < 10 ? kTypes[lens] : 0;
}

int32_t CChannelRenderer::MountTypeOf(int32_t mount)
{
    return mount >= 1 && mount <= 3 ? mount : 2;
}

int32_t CChannelRenderer::ViewModeOf(int32_t viewCode)
{
    // The order is not straight through: code 5 gives 3, but 6 gives 5 and 7 gives 4.
    static const int32_t kModes[] = {0, 1, 2, 3, 5, 4, 6, 7, 8};  // codes 2 to 10
    return viewCode >= 2 && viewCode <= 10 ? kModes[viewCode - 2] : 0;
}

bool CChannelRenderer::CropsForDewarp(int32_t lens, int32_t width, int32_t height)
{
    if (lens == 1)
        // The crop takes a square of the picture's height from width / 8 on;
        // where that square does not fit, the picture goes uncropped.
        return width != height && int64_t(width) / 8 + height <= width;
    if (lens == 0)
        return (width == 2944 && height == 2208) || (width == 4000 && height == 3000);
    return false;
}

CChannelRenderer::CChannelRenderer(CMediaStream* stream, IViewerCore* viewer, bool manual)
    : m_manual(manual), m_stream(stream), m_viewer(viewer)
{
    m_current.format = &kPlanarFormatCode;
}

CChannelRenderer::~CChannelRenderer()
{
    // The thread must have ended before the handle goes, since a turn may be drawing with it.
    Stop(INFINITE);
    const WarplensTable* table = s_warplens.load();
    if (m_handle && table && table->FISHEYE_term)
        table->FISHEYE_term(m_handle);
    m_handle = nullptr;
}

void CChannelRenderer::Start(int32_t run)
{
    if (m_manual) {
        // No thread exists in this mode; the flag is only recorded and turns are made through
        // RunTurn.
        m_manualRun = run != 0;
        return;
    }
    if (run) {
        if (!IsRunning())
            CThreadLauncher::Start();
    } else {
        Stop(kStopWait);
    }
}

void CChannelRenderer::SetTile(int32_t tile)
{
    // TakeTurn reads m_tile without the lock, while rendering uses the copy in m_current, which
    // changes only between pictures.
    m_tile = tile;
    CAutoLock guard(m_pictureLock);
    m_current.tile = tile;
}

uint32_t CChannelRenderer::ElapsedSinceRender() const
{
    const uint32_t last = m_lastRender.load();
    // Zero stands for "nothing drawn yet". The unsigned difference survives the clock's wrap: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    return last == 0 ? 0 : timeGetTime() - last;
}

void CChannelRenderer::Run()
{
    while (IsRunning()) {
        if (TakeTurn() == TurnResult::kIdle)
            m_wake.Wait(IdleWait());
    }
}

uint32_t CChannelRenderer::IdleWait() const
{
    if (!m_dragging.load() && !m_redrawPending.load())
        return kIdleWaitMs;
    // A pending redraw is drawn once 30 ms have passed since the last one.
    const uint32_t elapsed = ElapsedSinceRender();
    // 12 ms after the last picture the wait is 18 ms; when the redraw is already due it is 1 ms.
    return elapsed >= kRenderInterval ? 1 : kRenderInterval - elapsed;
}

void CChannelRenderer::RequestRedraw()
{
    // Set before the wake, so that the woken thread finds the request.
    m_redrawPending = 1;
    m_wake.Set();
}

// Moves the planes out of the frame instead of copying them, which frees the previous picture's.
// m_current.planes are bare pointers into m_currentPlanes, so the caller must hold m_pictureLock
// while both change.
void CChannelRenderer::TakeFrame(CMediaFrame& f)
{
    const FrameInfo& info = f.GetInfo();
    m_videoCodec = info.codec;
    m_current.width = info.width;
    m_current.height = info.height;
    m_current.format = &kPlanarFormatCode;
    m_current.frameTime1 = info.recorderLocalTime;
    m_current.frameTime2 = info.time;
    m_current.pixelFormat = f.GetPictureValue();
    for (int i = 0; i < 3; ++i) {
        int32_t stride = 0;
        m_currentPlanes[i] = f.DetachPlane(i, &stride);
        m_current.planes[i] = m_currentPlanes[i].get();
        // A missing plane gets stride 0, which for the first plane marks the picture as absent.
        m_current.strides[i] = m_currentPlanes[i] ? stride : 0;
    }
}

void CChannelRenderer::RunTurn()
{
    // A frame passed over is followed by the next turn at once.
    if (TakeTurn() != TurnResult::kPassedOver)
        Sleep(1);
}

// Handles at most one frame. Only kIdle lets Run wait; after kTaken or kPassedOver it takes the
// next turn at once, so a backlog is worked off without sleeping.
CChannelRenderer::TurnResult CChannelRenderer::TakeTurn()
{
    std::unique_ptr<CMediaFrame> f = m_stream->PopFrame();
    if (!f) {
        if (m_dragging.load() || m_redrawPending.load()) {
            // Not forced, so it draws only from 30 ms after the last picture. The request is
            // cleared only when something was drawn; one that comes too early stays pending, and
            // IdleWait times the next try.
            if (RenderPicture(0, int32_t(ElapsedSinceRender()))) {
                m_redrawPending = 0;
                m_lastRender = timeGetTime();
            }
        }
        return TurnResult::kIdle;
    }
    const FrameInfo& info = f->GetInfo();
    if (!f->HasPayload() || info.width == 0 || info.height == 0)
        return TurnResult::kTaken;
    if (m_tile.load() == -1 || info.streamType != STREAM_TYPE_VIDEO)
        return TurnResult::kPassedOver;
    // In skip mode only key frames and forced frames get through.
    if (m_stream->GetSkipMode() && info.kind != FRAME_KIND_KEY && !f->IsForced())
        return TurnResult::kPassedOver;

    // Held over both the take and the drawing, so no other thread sees half a picture.
    // RenderPicture locks it again, which needs a lock its owner may re-enter.
    m_pictureLock.Lock();
    TakeFrame(*f);
    bool draw;
    if (f->GetSkipLevel() <= 0) {
        // With a backlog, drawing is held to one picture in 30 ms: with five frames queued and 12
        // ms gone, this one is not drawn, but it still becomes m_current.
        draw = m_stream->GetQueueCount() < 2 || ElapsedSinceRender() >= kRenderInterval;
    } else {
        ITileDisplay* display = s_display.load();
        // Frames with a skip level are drawn, except a forced one whose time the tile already
        // shows.
        draw = !(f->IsForced() && display &&
                 display->GetTileFrameTime(m_tile.load()) == m_current.frameTime1);
    }
    if (draw) {
        if (m_deinterlace.load())
            DeinterlaceLuma(m_current.planes[0], m_current.strides[0], m_current.height);
        RenderPicture(1, int32_t(ElapsedSinceRender()));
        m_lastRender = timeGetTime();
    }
    if (m_lastTime1 != m_current.frameTime1) {
        // Updated for frames that were not drawn as well.
        m_lastTime1 = m_current.frameTime1;
        m_lastTime2 = m_current.frameTime2;
    }
    m_pictureLock.Unlock();
    return TurnResult::kTaken;
}

// Returns 1 when a picture was drawn. An unforced call less than 30 ms after the last one does
// nothing; force skips that test.
int32_t CChannelRenderer::RenderPicture(int32_t force, int32_t elapsed)
{
    if (!force && elapsed < int32_t(kRenderInterval))
        return 0;
    bool showOverview = false;
    bool retry = false;
    m_pictureLock.Lock();
    const bool drawn = RenderLocked(force, elapsed, &showOverview, &retry);
    m_pictureLock.Unlock();
    // The toolbar is told outside the picture lock (and posts to its thread).
    if (showOverview && m_viewer)
        m_viewer->SetDewarpView(2);
    if (retry)
        return RenderPicture(force, elapsed);
    return drawn ? 1 : 0;
}

bool CChannelRenderer::RenderLocked(int32_t, int32_t, bool* showOverview, bool* retry)
{
    m_current.aspectWidth = m_current.width;
    m_current.aspectHeight = m_current.height;
    // A shallow copy: its planes point into this renderer's buffers, so it is good only while
    // m_pictureLock is held. m_current stays planar whatever is done to p.
    VideoPicture p = m_current;
    if (m_current.strides[0] == 0)
        return false;
    // A view beyond 2 needs a lens; without one the view falls back to 2 and the caller tells the
    // viewer.
    if (m_viewCode.load() > 2 && m_lensId.load() == 0) {
        *showOverview = true;
        m_viewCode = 2;
    }
    bool packed = false;
    if (m_lensId.load() > 0 && m_recordedView.load() != 1 && m_viewCode.load() > 2) {
        CAutoLock dewarp(m_dewarpLock);
        // On failure p is unchanged, and the picture is shown undewarped.
        packed = DewarpInto(&p);
    } else if (s_convertToBgra.load()) {
        if (ConvertToBgra(p, p.width, p.height, false)) {
            MakePacked(&p, m_convert.data(), p.width, p.height);
            packed = true;
        }
    }
    ITileDisplay* display = s_display.load();
    if (display) {
        // The whole picture is the starting value, set before the display fills in the tile's
        // zoom.
        p.zoomX = p.zoomY = 0;
        p.zoomWidth = p.zoomHeight = 1.0;
        display->GetTileZoomRect(p.tile, &p);
        if (display->RenderFrame(p) == kRenderPlanarRefused && !packed &&
            !s_convertToBgra.load()) {
            s_convertToBgra = true;
            *retry = true;
            return false;
        }
    }
    if (m_viewer && p.tile == m_viewer->GetSelectedTile()) {
        // Only the selected tile feeds the zoom picture, so a view change stays flagged until this
        // tile is the selected one.
        m_viewer->PushZoomPicture(p, m_viewChanged.load());
        m_viewChanged = 0;
    }
    return true;
}

// Scales and converts into m_convert, which the plain and the dewarp path share; each call
// overwrites the last result. Sides outside 1 to 16384 are refused before memory is taken.
bool CChannelRenderer::ConvertToBgra(const VideoPicture& source, int32_t width, int32_t height,
                                     bool crop)
{
    if (width <= 0 || height <= 0 || width > kMaxDewarpSide || height > kMaxDewarpSide)
        return false;
    Grow(m_convert, size_t(width) * size_t(height) * 4);
    m_convertWidth = width;
    YuvPlanes planes{source.planes[0], source.planes[1], source.planes[2],
                     source.strides[0], source.strides[1], source.strides[2]};
    // Taken after Grow, which may have moved the buffer.
    uint8_t* dest = m_convert.data();
    const int result =
        crop ? Vidrune_convert_yuv_image_crop(source.width, source.height, &planes,
                                              source.pixelFormat, width, height, &dest,
                                              kDestinationBgra)
             : Vidrune_convert_yuv_image(source.width, source.height, &planes, source.pixelFormat,
                                         width, height, &dest, kDestinationBgra);
    return result == 0;
}

void CChannelRenderer::MakeHandle()
{
    const WarplensTable* table = s_warplens.load();
    // An existing handle is kept as it is: lens, mount and view are read here only when one is
    // made.
    if (m_handle || !table || !table->FISHEYE_init)
        return;
    m_handle = table->FISHEYE_init(CameraTypeOfLens(m_lensId.load()));
    if (m_handle && table->FISHEYE_SetViewMode)
        table->FISHEYE_SetViewMode(m_handle, MountTypeOf(m_mount.load()),
                                   ViewModeOf(m_viewCode.load()));
}

// The library is asked for two sizes to suit the tile: the input it wants and the output it will
// give. The picture is converted to the first, drawn into m_dewarpBuffer at the second, and p is
// then pointed at that buffer. Called with m_dewarpLock held; p is changed only on success.
bool CChannelRenderer::DewarpInto(VideoPicture* p)
{
    MakeHandle();
    const WarplensTable* table = s_warplens.load();
    ITileDisplay* display = s_display.load();
    if (!m_handle || !table || !table->FISHEYE_GetOutputResolution || !table->FISHEYE_Draw ||
        !display)
        return false;
    const TileRect rect = display->GetTileRect(p->tile);
    // A tile 641 wide counts as 642.
    const int32_t tileWidth = RoundUpEven(rect.right - rect.left);
    const int32_t tileHeight = RoundUpEven(rect.bottom - rect.top);
    int inW = 0, inH = 0, outW = 0, outH = 0;
    table->FISHEYE_GetOutputResolution(m_handle, tileWidth, tileHeight, p->width, p->height, &inW,
                                       &inH, &outW, &outH);
    if (outW <= 0 || outH <= 0 || outW > kMaxDewarpSide || outH > kMaxDewarpSide)
        return false;
    const bool crop = CropsForDewarp(m_lensId.load(), p->width, p->height);
    if (!ConvertToBgra(*p, inW, inH, crop))
        return false;
    const size_t outBytes = size_t(outW) * size_t(outH) * 4;
    Grow(m_dewarpBuffer, outBytes);
    // Grow clears only new memory, so without this the previous picture would remain wherever the
    // library does not draw.
    std::fill(m_dewarpBuffer.begin(), m_dewarpBuffer.begin() + ptrdiff_t(outBytes), 0);
    table->FISHEYE_Draw(m_handle, tileWidth, tileHeight, inW, inH, m_convert.data(), &outW, &outH,
                        m_dewarpBuffer.data(), -1);
    const int32_t tile = p->tile;
    MakePacked(p, m_dewarpBuffer.data(), outW, outH);
    // Kept for GetPicture, which copies the buffer under the same lock.
    m_dewarp = *p;
    m_dewarp.tile = tile;
    return true;
}

void CChannelRenderer::Redraw()
{
    if (!m_viewer)
        return;
    const int32_t command = m_viewer->GetLastCommand();
    // Only a dewarped view is drawn again here, and at once, since force skips the interval.
    if ((command == 2 || command == 1) && m_recordedView.load() != 1 && m_viewCode.load() > 2)
        RenderPicture(1, 0);
}

// Hands out a deep copy, so the caller can use it after the locks are gone. The first branch is
// the exact opposite of RenderLocked's dewarp test; the two must change together.
VideoPictureCopy CChannelRenderer::GetPicture()
{
    CAutoLock picture(m_pictureLock);
    if (m_current.strides[0] == 0)
        return nullptr;
    VideoPictureCopy copy(new VideoPicture());
    if (m_lensId.load() < 1 || m_recordedView.load() == 1 || m_viewCode.load() < 3) {
        *copy = m_current;
        // 4:2:0 chroma has (height + 1) / 2 rows: an odd last luma row has its own.
        const size_t chromaRows = size_t(std::max(0, m_current.height) + 1) / 2;
        const size_t rows[3] = {size_t(std::max(0, m_current.height)), chromaRows, chromaRows};
        for (int i = 0; i < 3; ++i) {
            copy->planes[i] =
                CopyBytes(m_current.planes[i], size_t(std::max(0, m_current.strides[i])) * rows[i]);
        }
        return copy;
    }
    CAutoLock dewarp(m_dewarpLock);
    if (m_dewarp.width <= 0 || m_dewarp.height <= 0 || m_dewarpBuffer.empty())
        return nullptr;
    copy->tile = m_current.tile;
    // Called with no plane just to set size and format; strides[0] then says how many bytes to
    // copy.
    MakePacked(copy.get(), nullptr, m_dewarp.width, m_dewarp.height);
    copy->planes[0] = CopyBytes(m_dewarpBuffer.data(), size_t(copy->strides[0]));
    return copy;
}

CodecFlag CChannelRenderer::GetVideoCodec()
{
    CAutoLock guard(m_pictureLock);
    return m_videoCodec;
}

void CChannelRenderer::DropLastPicture()
{
    CAutoLock guard(m_pictureLock);
    for (int i = 0; i < 3; ++i) {
        m_currentPlanes[i].reset();
        m_current.planes[i] = nullptr;
        // Once the first stride is 0, renders and GetPicture find no picture; width and height
        // keep their values.
        m_current.strides[i] = 0;
    }
}

void CChannelRenderer::ClearTile()
{
    ITileDisplay* display = s_display.load();
    const int32_t tile = m_tile.load();
    if (!display || tile == -1)
        return;
    // Dropped before the tile is cleared, so that a pending redraw cannot paint the old picture
    // back.
    DropLastPicture();
    display->SetTileText(tile, "");
    display->ClearTile(tile);
    display->SetKeepAspect(tile, 0);
}

void CChannelRenderer::ResetTileFrameTime()
{
    ITileDisplay* display = s_display.load();
    const int32_t tile = m_tile.load();
    if (display && tile != -1)
        display->ResetTileFrameTime(tile);
}

int32_t CChannelRenderer::GetWidth()
{
    CAutoLock guard(m_pictureLock);
    return m_current.width;
}

int32_t CChannelRenderer::GetHeight()
{
    CAutoLock guard(m_pictureLock);
    return m_current.height;
}

// Returns 0 and leaves *lens alone when there is no picture or m_recordedView is 1. Otherwise
// *lens is written even when it is 0, and the result says whether a lens is set.
int32_t CChannelRenderer::GetDewarpLens(int32_t* lens)
{
    CAutoLock guard(m_pictureLock);
    if (m_current.strides[0] == 0 || m_recordedView.load() == 1)
        return 0;
    if (lens)
        *lens = m_lensId.load();
    return m_lensId.load() != 0 ? 1 : 0;
}
