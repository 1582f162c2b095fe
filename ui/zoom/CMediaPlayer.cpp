// Life, the picture path and painting of the zoom view; the zoom geometry,
// the frame drag and the keys are in CMediaPlayerZoom.cpp.
#include "ui/zoom/CMediaPlayer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <climits>
#include <memory>
#include <new>

#include "display/CWindowMessageEvent.h"
#include "media/engine/Vidrune.h"
#include "platform/core/CAutoLock.h"
#include "ui/zoom/CDigitalZoomDlg.h"
#include "ui/zoom/IZoomViewer.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

constexpr uint32_t kTurnRestMs = 300;
constexpr int kPlaceholderId = 228;
constexpr int kBannerId = 303;
constexpr COLORREF kEmptyColour = RGB(31, 31, 31);
constexpr int kAnchorCentre = 4;
constexpr int kYuv420p = 0;  // FFmpeg's planar 4:2:0
constexpr int kBgra = 28;    // FFmpeg's packed BGRA

// Puts both sizes into one value that a single atomic can hold, so no thread sees the width of one
// picture with the height of another. 1920 x 1080 becomes 1920 in the high half and 1080 in the
// low. The cast to unsigned keeps a negative height from spilling into the width.
uint64_t PackSize(int32_t width, int32_t height)
{
    return (uint64_t(uint32_t(width)) << 32) | uint32_t(height);
}

}  // namespace

CMediaPlayer::CMediaPlayer(bool manual) : m_manual(manual)
{
    setFocusPolicy(Qt::ClickFocus);
}

// The thread runs on this object's members, so it has to end before they are destroyed.
CMediaPlayer::~CMediaPlayer() { ReleasePort(); }

void CMediaPlayer::ReleasePort()
{
    // The thread draws on the port: it goes first.
    Stop(0xFFFFFFFF);
    // The exchange leaves null behind, so a second call, such as the destructor's after an
    // explicit release, destroys nothing.
    CMedia* port = m_port.exchange(nullptr);
    if (port)
        Vidrune_destroy(port);
}

bool CMediaPlayer::CreateView(IZoomViewer* viewer, int /*templateId*/, CDigitalZoomDlg* panel)
{
    m_viewer = viewer;
    m_panel = panel;
    m_placeholder = LoadSkinBitmap(kPlaceholderId);
    m_banner = LoadSkinBitmap(kBannerId);
    // The parent is set before the handle is taken, because in Qt a new parent can change the
    // native window.
    setParent(panel);
    CMedia* port = Vidrune_create(Handle(), panel ? panel->Handle() : Handle());
    if (port) {
        m_frameItem = Vidrune_add_osd_rect(port, 0, 0, 0, 0, 0, 0, 0);
        Vidrune_set_dest_rect(port, 0, 0, width(), height());
    }
    // Stored after the port has been set up, as other methods start drawing once they find it
    // here.
    m_port = port;
    return port != nullptr;
}

// The waiting state is set before Invalidate so that the placeholder is what gets drawn. Calling
// it again changes the tile but starts no second thread. A manual view starts none, and its
// pictures are drawn when RunTurn is called.
void CMediaPlayer::StartPreview(int32_t tile)
{
    m_state = kStateWaiting;
    m_previewTile = tile;
    Invalidate();
    if (!m_manual && m_port.load() && !IsRunning())
        Start();
}

void CMediaPlayer::PushPicture(const VideoPicture& picture, int32_t force)
{
    // Nothing is drawn on the caller's thread; the picture waits in the queue for RunTurn.
    m_queue.Push(picture, force, m_previewTile.load());
}

void CMediaPlayer::Run()
{
    while (IsRunning()) {
        m_wake.Wait(kTurnRestMs);
        // Asked again because the wait may have ended through WakeForStop; without this one more
        // picture would be drawn during a stop.
        if (!IsRunning())
            break;
        if (!RunTurn())
            m_wake.Wait(1);
    }
}

void CMediaPlayer::WakeForStop()
{
    m_wake.Set();
}

// Returns true when a picture was taken and handed to drawing. With no tile (-1) or no port the
// queue is left untouched.
bool CMediaPlayer::RunTurn()
{
    if (m_previewTile.load() == -1 || !m_port.load())
        return false;
    VideoPictureCopy copy = m_queue.Take();
    if (!copy)
        return false;
    // Set before drawing, so that an erase on the user-interface thread no longer paints the
    // placeholder over the picture.
    m_state = kStateDrawn;
    // The view's copies carry no pixel format of their own: always 4:2:0.
    DrawPicture(*copy, kYuv420p);
    return true;
}

void CMediaPlayer::DrawNow(const VideoPicture* picture)
{
    if (!picture || picture->strides[0] <= 0)
        return;
    // Drops waiting pictures, which are older and would otherwise replace this one on the next
    // turn.
    m_queue.Clear();
    m_state = kStateDrawn;
    DrawPicture(*picture, picture->pixelFormat);
}

void CMediaPlayer::DrawPicture(const VideoPicture& picture, int32_t pixelFormat)
{
    CMedia* port = m_port.load();
    if (picture.strides[0] <= 0 || picture.width <= 0 || picture.height <= 0)
        return;
    RequestPictureSize(picture.width, picture.height);
    // BGRA goes to the engine as it is; other formats are converted below.
    if (picture.format && *picture.format == kPictureFormatBgra) {
        CAutoLock render(m_renderLock);
        Vidrune_draw_image(port, picture.planes[0], picture.strides[0], picture.width,
                           picture.height);
        return;
    }
    // Computed in 64 bits because the engine takes the size as an int: 1920 x 1080 gives 8294400,
    // and a picture above INT_MAX is dropped.
    const int64_t bytes = int64_t{picture.width} * picture.height * 4;
    if (bytes > INT_MAX)
        return;
    // When memory runs out the picture is skipped, instead of an exception leaving the drawing
    // thread.
    std::unique_ptr<uint8_t[]> bgra(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!bgra)
        return;
    YuvPlanes planes{picture.planes[0], picture.planes[1], picture.planes[2],
                     picture.strides[0], picture.strides[1], picture.strides[2]};
    uint8_t* dest = bgra.get();
    if (Vidrune_convert_yuv_image(picture.width, picture.height, &planes, pixelFormat,
                                  picture.width, picture.height, &dest, kBgra) != 0)
        return;
    // The lock keeps the drawing thread and the user-interface thread from using the port
    // together. It is taken after the conversion, so painting does not wait for that work.
    CAutoLock render(m_renderLock);
    Vidrune_draw_image(port, bgra.get(), int(bytes), picture.width, picture.height);
}

void CMediaPlayer::RequestPictureSize(int32_t width, int32_t height)
{
    if (QThread::currentThread() == thread()) {
        SetPictureSize(width, height);
        return;
    }
    const uint64_t size = PackSize(width, height);
    // A stream of equal pictures posts one call, at its first picture; the rest find their size
    // already requested.
    if (m_requestedSize.exchange(size) == size)
        return;
    // Widgets move on their own thread only; a view that is gone drops the
    // call. The latest size asked for wins (the user-interface thread may have
    // drawn a picture of its own since).
    QMetaObject::invokeMethod(
        this,
        [this] {
            const uint64_t latest = m_requestedSize.load();
            SetPictureSize(int32_t(latest >> 32), int32_t(uint32_t(latest)));
        },
        Qt::QueuedConnection);
}

void CMediaPlayer::SetPictureSize(int32_t width, int32_t height)
{
    // Recorded here as well, so that after a picture of another size drawn on this thread, a
    // worker's next picture counts as a change and asks for its layout again.
    m_requestedSize = PackSize(width, height);
    if (RectWidth(m_pictureRect) == width && RectHeight(m_pictureRect) == height)
        return;
    m_pictureRect = RECT{0, 0, width, height};
    if (m_panel)
        LayoutView(m_pictureRect, m_panel->ViewArea());
}

// ---- Painting ----

void CMediaPlayer::Redraw()
{
    CMedia* port = m_port.load();
    if (!port)
        return;
    CAutoLock render(m_renderLock);
    Vidrune_redraw_image(port);
}

void CMediaPlayer::EraseBackground()
{
    CMedia* port = m_port.load();
    switch (m_state.load()) {
        case kStateWaiting:
            if (port && !m_placeholder.isNull()) {
                CAutoLock render(m_renderLock);
                Vidrune_draw_image_region(port, &m_placeholder, kAnchorCentre, 0, 0, 85, 58, 9, 9,
                                          85, 58, kEmptyColour);
            }
            break;
        case kStateDrawn:
            Redraw();
            break;
        default:
            break;  // drawn by paintEvent
    }
}

void CMediaPlayer::PaintPicture()
{
    // While playing, the thread draws.
    const int32_t command = m_viewer ? m_viewer->GetLastCommand() : 0;
    // Without a viewer the command counts as 0 and nothing is redrawn.
    if ((command == 1 || command == 2) && m_previewTile.load() >= 0)
        Redraw();
}

// The first two calls draw on the port at once, outside Qt's painting; update() schedules
// paintEvent, which the banner state depends on.
void CMediaPlayer::Invalidate()
{
    EraseBackground();
    PaintPicture();
    update();
}

bool CMediaPlayer::event(QEvent* event)
{
    if (event->type() == CWindowMessageEvent::EventType()) {
        if (static_cast<CWindowMessageEvent*>(event)->Message() == WM_ZOOMVIEW_REDRAW) {
            Redraw();
            Invalidate();
        }
        return true;
    }
    return CDDrawWindow::event(event);
}

void CMediaPlayer::paintEvent(QPaintEvent* event)
{
    // Once a preview has started the base class does the painting; the grey ground and the banner
    // belong to the state before it.
    if (m_state.load() != kStateNothing) {
        CDDrawWindow::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(31, 31, 31));
    if (!m_banner.isNull())
        painter.drawImage(QPoint((width() - m_banner.width()) / 2,
                                 (height() - m_banner.height()) / 2),
                          m_banner);
}

void CMediaPlayer::resizeEvent(QResizeEvent* event)
{
    CDDrawWindow::resizeEvent(event);
    Vidrune_set_dest_rect(m_port.load(), 0, 0, width(), height());
    // Posted instead of drawn here, so the redraw comes through event() after the current resize
    // has been handled.
    PostWindowMessage(this, WM_ZOOMVIEW_REDRAW, 0, 0);
}

void CMediaPlayer::showEvent(QShowEvent* event)
{
    CDDrawWindow::showEvent(event);
    Invalidate();
}
