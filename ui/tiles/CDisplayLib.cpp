// Creation, destruction, errors, painting and the forwarders of the display.
#include "ui/tiles/CDisplayLib.h"

#include "display/CWindowMessageEvent.h"
#include "platform/core/DebugSink.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>

namespace {
// The widget geometry, the present target and m_width/m_height all start from this one number, so
// they agree until the first real resize.
constexpr int kCreateSize = 100;
}

CDisplayLib::CDisplayLib()
{
    // Promises Qt that paintEvent covers every pixel, so Qt erases no background first. paintEvent
    // must therefore go on filling the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt delivers move events only while a button is held, and mouseMoveEvent
    // would send no plain hover moves to the parent.
    setMouseTracking(true);
    // Frames arrive on the render thread; the repaint is queued to the GUI
    // thread, and skipped once the widget is gone.
    QPointer<CDisplayLib> self(this);
    m_present.SetOnPresented([self] {
        // The application object is the context because the widget may already be gone when the
        // render thread gets here. The pointer is tested inside the queued call, on the GUI
        // thread, where widgets live and die.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->update();
            },
            Qt::QueuedConnection);
    });
}

CDisplayLib::~CDisplayLib()
{
    // Members are destroyed in reverse order of declaration, which would take m_present before
    // m_renderer. The renderer holds a pointer to m_present from Start, so Destroy() drops the
    // renderer of a live window first.
    Destroy();
    m_present.SetOnPresented(nullptr);
}

// The style and rectangle arguments are ignored. On failure the method returns false and the code
// can be read from LastError(); no event reaches the parent, because PostError posts only once
// m_hasWindow is true.
bool CDisplayLib::Create(uint32_t tileCount, uint32_t, const RECT*, void* instance, QWidget* parent,
                         uint32_t value)
{
    m_instance = instance;
    m_tileCount = tileCount;
    m_value = value;
    setParent(parent);
    m_parentObject = parent;
    setGeometry(0, 0, kCreateSize, kCreateSize);
    // Set directly because Qt holds back the resize event of a hidden widget until it is shown,
    // and OnCreate starts the renderer on this target before that.
    m_present.SetClientSize(kCreateSize, kCreateSize);
    if (OnCreate() != 0) {
        PostError(kErrorWindowCreate);
        return false;
    }
    // Set only after the renderer has started, since this flag opens the way for posted events and
    // for renderer resizes.
    m_hasWindow = true;
    // setParent hides a widget, so it has to be shown explicitly even if it was visible before.
    show();
    update();
    return true;
}

int CDisplayLib::OnCreate()
{
    // The hook's answer is ignored here, so a hook can observe the creation but not stop it.
    Hooked(0x0001 /* WM_CREATE */, 0, 0);
    if (!m_renderer) {
        // Callbacks and settings given before Create exist only in the members until now. They are
        // handed over before Start so that they are in place when the renderer begins to work.
        m_renderer = std::make_unique<CD3DRender2>();
        m_renderer->SetExModeSetting(m_exMode);
        m_renderer->SetOwner(this);
        m_renderer->SetCallbackUser(m_callbackUser);
        m_renderer->SetDeviceCreatedCallback(m_onCreated);
        m_renderer->SetDeviceDestroyedCallback(m_onDestroyed);
        m_renderer->SetDeviceLostCallback(m_onLost);
        m_renderer->SetDeviceResetCallback(m_onReset);
        m_renderer->SetOsdDrawCallback(m_onOsdDraw);
    }
    // With no primary screen the renderer is started with a screen size of 0 x 0.
    QSize screen(0, 0);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->size();
    if (!m_renderer->Start(&m_present, m_tileCount, static_cast<uint32_t>(screen.width()),
                           static_cast<uint32_t>(screen.height()), 0)) {
        PostError(kErrorWindowCreate);
        return -1;
    }
    // resizeEvent compares against these, so the 100 x 100 event that comes with the first show is
    // not passed to the renderer a second time.
    m_width = kCreateSize;
    m_height = kCreateSize;
    m_renderer->SetWindowSize(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    return 0;
}

void CDisplayLib::Destroy()
{
    // The exchange lets one call through: after an explicit Destroy the destructor's call finds
    // false and returns. Clearing the flag before the teardown also stops PostError and PostNotify
    // from posting while the renderer is being released.
    if (!m_hasWindow.exchange(false))
        return;
    hide();
    if (m_renderer) {
        m_renderer->ReleaseResources(0);
        m_renderer.reset();
    }
    m_instance = nullptr;
    // With a count of 0 RenderFrame refuses every picture, since any unsigned tile number is at
    // least 0. The callback members are kept, so a later Create hands them to the new renderer.
    m_tileCount = 0;
    OutputDebugStringA(" CDisplayLib::Destroy()...\n");
}

void CDisplayLib::PostError(int32_t code)
{
    // The code is stored even when nothing is posted, so LastError() also covers failures during
    // creation.
    m_lastError = code;
    if (m_hasWindow && m_parentObject)
        QCoreApplication::postEvent(m_parentObject,
                                    new CWindowMessageEvent(WM_DISPLAYLIB_ERROR, 0, static_cast<intptr_t>(code)));
}

void CDisplayLib::PostNotify(const DisplayNotify& record)
{
    // Posted rather than sent because this may run on a render thread: the parent handles it later
    // on its own thread, and the event queue owns and deletes the event. Input records go through
    // Send, which is synchronous.
    if (m_hasWindow && m_parentObject)
        QCoreApplication::postEvent(m_parentObject, new CWindowMessageEvent(WM_DISPLAYLIB_NOTIFY, record));
}

void CDisplayLib::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The frame is drawn unscaled from the top left corner, so whatever it does not cover, or the
    // whole widget when there is no frame, stays black.
    painter.fillRect(rect(), Qt::black);
    m_present.PaintFrame([&](const QImage& frame) {
        if (!frame.isNull())
            painter.drawImage(QPoint(0, 0), frame);
    });
}

void CDisplayLib::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // The present target follows the widget before the hook is asked, so it has the new size even
    // when the hook takes the message.
    m_present.SetClientSize(size.width(), size.height());
    // A nonzero answer leaves m_width and m_height as they were, and the renderer is not told of
    // the new size.
    if (Hooked(WM_WINDOWPOSCHANGED, 0, 0))
        return;
    if (!m_hasWindow || !m_renderer || (size.width() == m_width && size.height() == m_height))
        return;
    m_width = size.width();
    m_height = size.height();
    m_renderer->SetWindowSize(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
}

// Like the other callback setters, this keeps the pointer for a renderer created later and also
// passes it to one that already runs, so it may be called before or after Create.
void CDisplayLib::SetDeviceCreatedCallback(DeviceCreatedCallback fn)
{
    m_onCreated = fn;
    if (m_renderer)
        m_renderer->SetDeviceCreatedCallback(fn);
}

void CDisplayLib::SetDeviceDestroyedCallback(DeviceEventCallback fn)
{
    m_onDestroyed = fn;
    if (m_renderer)
        m_renderer->SetDeviceDestroyedCallback(fn);
}

void CDisplayLib::SetDeviceLostCallback(DeviceEventCallback fn)
{
    m_onLost = fn;
    if (m_renderer)
        m_renderer->SetDeviceLostCallback(fn);
}

void CDisplayLib::SetDeviceResetCallback(DeviceResetCallback fn)
{
    m_onReset = fn;
    if (m_renderer)
        m_renderer->SetDeviceResetCallback(fn);
}

void CDisplayLib::SetOsdDrawCallback(OsdDrawCallback fn)
{
    m_onOsdDraw = fn;
    if (m_renderer)
        m_renderer->SetOsdDrawCallback(fn);
}

void CDisplayLib::SetCallbackUser(void* user)
{
    // The same pointer is also given to the message hook and to the double-click callback, so one
    // value serves them all.
    m_callbackUser = user;
    if (m_renderer)
        m_renderer->SetCallbackUser(user);
}

void CDisplayLib::SetLayout(int32_t layout)
{
    // The layout is not remembered here: a call made before the renderer exists has no effect.
    if (!m_renderer)
        return;
    m_renderer->ApplyLayout(layout);
    m_renderer->SetWindowSize(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
}

int CDisplayLib::GetLayout() const { return m_renderer ? m_renderer->GetLayout() : -1; }

int CDisplayLib::GetLayoutTileCount() const
{
    return m_renderer ? m_renderer->GetLayoutTileCount() : -1;
}

void CDisplayLib::GetLayoutGrid(int* columns, int* rows) const
{
    // Without a renderer the outputs are left untouched, so callers should initialise them, as
    // OnArrowKey does with 0.
    if (m_renderer)
        m_renderer->GetLayoutGrid(columns, rows);
}

int CDisplayLib::SelectTile(int32_t tile) { return m_renderer ? m_renderer->SelectTile(tile) : -1; }

int CDisplayLib::GetSelectedTile() const { return m_renderer ? m_renderer->GetSelectedTile() : -1; }

void CDisplayLib::FlashTile(int32_t tile)
{
    if (m_renderer)
        m_renderer->FlashTile(tile);
}

int CDisplayLib::GetTileRect(int32_t tile, RECT* rect)
{
    // Returns 0 without a renderer and does not write to rect, so a caller that skips the result
    // should pass a zeroed rectangle.
    return m_renderer ? m_renderer->GetTileRect(tile, rect) : 0;
}

int CDisplayLib::GetPictureRect(int32_t tile, RECT* rect)
{
    return m_renderer ? m_renderer->GetPictureRect(tile, rect) : 0;
}

void CDisplayLib::SetKeepAspect(int32_t tile, int keep)
{
    // Compared as truth values, so 1 and 2 count as the same setting. RefreshTileOsd calls this on
    // every tick, and without the early return each tick would refresh the tile.
    if (!m_renderer || (keep != 0) == (m_renderer->GetKeepAspect(tile) != 0))
        return;
    m_renderer->SetKeepAspect(tile, keep);
    m_renderer->RefreshTile(tile);
}

int CDisplayLib::GetKeepAspect(int32_t tile) const
{
    return m_renderer ? m_renderer->GetKeepAspect(tile) : 0;
}

void CDisplayLib::SetZoomRect(int32_t tile, int on, const RECT* rect)
{
    // An empty or inverted rectangle from the caller chooses nothing; the
    // zoom flag still applies.
    if (rect && (rect->right <= rect->left || rect->bottom <= rect->top))
        rect = nullptr;
    if (m_renderer)
        m_renderer->SetZoomSource(tile, on, rect);
}

void CDisplayLib::SetDragZoomMode(int32_t tile, int on)
{
    if (!m_renderer)
        return;
    m_renderer->SetDragZoomMode(tile, on);
    // Leaving the mode also ends the zoom and empties the drag rectangle, so an old selection
    // cannot be applied by a later button release. Entering the mode leaves any zoom alone.
    if (!on) {
        m_renderer->SetZoomSource(tile, 0, nullptr);
        m_dragRect = RECT{};
        m_renderer->RefreshTile(tile);
    }
}

int CDisplayLib::GetPictureSize(int32_t tile, SIZE* size)
{
    return m_renderer ? m_renderer->GetPictureSize(tile, size) : 0;
}

int CDisplayLib::RefreshTile(int32_t tile)
{
    if (m_renderer)
        m_renderer->RefreshTile(tile);
    return 0;
}

void CDisplayLib::ClearTile(int32_t tile)
{
    if (m_renderer)
        m_renderer->ClearTile(tile);
}

void CDisplayLib::ResetTileFrameTime(int32_t tile)
{
    if (m_renderer)
        m_renderer->ResetTileFrameTime(tile);
}

void CDisplayLib::SetTileFrameTimes(int32_t tile, LocalSeconds time1, FrameTime time2)
{
    if (m_renderer)
        m_renderer->SetTileFrameTimes(tile, time1, time2);
}

LocalSeconds CDisplayLib::GetTileFrameTime(int32_t tile) const
{
    return m_renderer ? m_renderer->GetTileFrameTime(tile) : 0;
}

FrameTime CDisplayLib::GetTileFrameTime2(int32_t tile) const
{
    return m_renderer ? m_renderer->GetTileFrameTime2(tile) : 0;
}

void CDisplayLib::InvalidateOsd(int32_t tile)
{
    if (m_renderer)
        m_renderer->InvalidateOsd(tile);
}

void CDisplayLib::SetBrightnessContrast(int brightness, int contrast)
{
    // Each value is checked by itself and an out-of-range one keeps its previous setting: (150,
    // 20) changes only the contrast.
    if (brightness >= -100 && brightness <= 100)
        m_brightness = brightness;
    if (contrast >= -100 && contrast <= 100)
        m_contrast = contrast;
    if (m_renderer)
        m_renderer->SetBrightnessContrast(m_brightness, m_contrast);
}

void CDisplayLib::GetBrightnessContrast(int* brightness, int* contrast) const
{
    if (brightness)
        *brightness = m_brightness;
    if (contrast)
        *contrast = m_contrast;
}

int RenderFrame(const VideoPicture* picture, CDisplayLib* display)
{
    if (!picture || !display)
        return -1;
    // The cast also rejects negative tiles: -1 becomes 0xFFFFFFFF, which is not below the tile
    // count.
    if (static_cast<uint32_t>(picture->tile) >= display->m_tileCount)
        return -1;
    // Other kinds are skipped without an error: the result is 0 and the tile's frame times stay as
    // they are.
    if (picture->kind != 0 && picture->kind != 1 && picture->kind != 3)
        return 0;
    CD3DRender2* renderer = display->m_renderer.get();
    if (!renderer)
        return -1;
    const int result = renderer->UploadFrame(picture);
    // The times are stored whatever UploadFrame returned; its result goes back to the caller
    // unchanged.
    renderer->SetTileFrameTimes(picture->tile, picture->frameTime1, picture->frameTime2);
    return result;
}
