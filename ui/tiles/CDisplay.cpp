// Creation and destruction, the display's callbacks, the OSD drawing pass,
// the tile operations and the zoom rectangles of the main view's tile window.
#include "ui/tiles/CDisplay.h"

#include "backup/CFileGroup.h"
#include "display/CCustomOsd.h"
#include "display/CWindowMessageEvent.h"
#include "platform/d3d9/ID3DXSprite.h"
#include "platform/resource/WinResource.h"
#include "playback/IViewerCore.h"
#include "playback/VideoPicture.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimerEvent>

#include <cmath>

namespace {

// The Windows style bits WS_CHILD, WS_VISIBLE and WS_CLIPCHILDREN combined.
constexpr uint32_t kChildVisibleClipChildren = 0x52000000u;
constexpr int32_t kNoDataBitmap = 228;
constexpr int32_t kBannerBitmap = 303;
// Fonts 0-2: the size classes of the title, time and info line; 3-13: the
// meta lines, "Courier New" -4 up to -14.
constexpr int kClassFonts[] = {-10, -13, -16};
constexpr int kFirstMetaFont = 3;
constexpr int kLastMetaFont = 13;
constexpr int32_t kFontWeight = 8;

CDisplay* UserOf(void* user) { return static_cast<CDisplay*>(user); }

HRESULT DeviceCreated(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC* desc, void* user)
{
    // RegisterResources loads its bitmaps from this module, so device creation fails without one.
    if (!AfxGetResourceHandle())
        return E_FAIL;
    return UserOf(user)->OnDeviceCreated(device, sprite, desc);
}

void DeviceDestroyed(void* user) { UserOf(user)->OnDeviceDestroyed(); }

void DeviceLost(void* user) { UserOf(user)->OnDeviceLost(); }

HRESULT DeviceReset(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC* desc, void* user)
{
    UserOf(user)->OnDeviceReset(device, sprite, desc);
    return S_OK;
}

void OsdDraw(const OsdDrawContext* context)
{
    if (context && context->user)
        UserOf(context->user)->OnFrameRender(context);
}

int MessageHook(CDisplayLib* window, uint32_t message, uintptr_t wParam, intptr_t lParam, void* user)
{
    return user ? UserOf(user)->HandleHookMessage(window, message, wParam, lParam) : 0;
}

// In a layout other than 0 the tile is opened alone; in layout 0 the click point goes to the
// fisheye handling instead.
void DoubleClick(int tile, void* user, int x, int y)
{
    CDisplay* display = UserOf(user);
    IViewerCore* owner = display ? display->GetOwner() : nullptr;
    if (!owner)
        return;
    if (owner->GetLayout() != 0)
        owner->OpenSingleView(tile);
    else
        owner->FisheyeDoubleClick(x, y);
}

}  // namespace

CDisplay::CDisplay(IViewerCore* owner) : m_owner(owner)
{
    setFocusPolicy(Qt::NoFocus);
}

// Destroy runs in the body, while the panels, file groups and zoom rectangles that the callbacks
// read still exist. Leaving it to the member destructors would end m_groups and m_zoom first, as
// they are declared after m_display.
CDisplay::~CDisplay()
{
    StopOsdTimer();
    // The renderer's thread calls back into this object until it stops.
    m_display.removeEventFilter(this);
    m_display.Destroy();
}

// Must come before CreateDisplayWindow, which refuses to work until m_hasWindow is set. The panels
// and callbacks are in place before the display's own window is made, so the first device and
// frame callbacks find them ready.
bool CDisplay::Create(QWidget* parent)
{
    if (m_hasWindow)
        return false;
    setParent(parent);
    for (int i = 0; i < kTileCount; ++i) {
        m_panels[i] = std::make_unique<CCustomOsd>(&m_resources, this, i, this, m_owner);
        m_panels[i]->SetDisplay(this);
        m_panels[i]->SetTileIndex(i);
    }
    m_display.SetCallbackUser(this);
    m_display.SetDeviceCreatedCallback(DeviceCreated);
    m_display.SetDeviceDestroyedCallback(DeviceDestroyed);
    m_display.SetOsdDrawCallback(OsdDraw);
    m_display.SetDeviceResetCallback(DeviceReset);
    m_display.SetDeviceLostCallback(DeviceLost);
    m_display.SetMessageHook(MessageHook);
    m_display.SetDoubleClickCallback(DoubleClick);
    m_display.installEventFilter(this);
    m_hasWindow = true;
    StartOsdTimer();
    return true;
}

bool CDisplay::CreateDisplayWindow(int32_t tileCount, const RECT* rect, int32_t layout)
{
    if (!m_hasWindow)
        return false;
    // A later call keeps the existing window with its geometry and layout, and only stores the new
    // tile count, the bound SelectTile checks against.
    if (!m_display.HasWindow()) {
        m_display.Create(static_cast<uint32_t>(tileCount), kChildVisibleClipChildren, rect, AfxGetResourceHandle(),
                         this, 0);
        m_display.setGeometry(0, 0, width(), height());
        m_display.SetLayout(layout);
    }
    m_tileCount = tileCount;
    return true;
}

void CDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The display is a child placed by hand, with no Qt layout to size it, so it has to follow
    // each resize here.
    m_display.setGeometry(0, 0, event->size().width(), event->size().height());
    m_display.show();
    m_display.raise();
}

CCustomOsd* CDisplay::Panel(int32_t tile) const { return InRange(tile) ? m_panels[tile].get() : nullptr; }

// The caller holds the resource lock. Fonts must be added in this order, because their position in
// the list is the number described beside the constants: index 3 gets height -4 and index 13 gets
// -14.
void CDisplay::RegisterResources()
{
    // Plain mode re-creates the device after a loss: the lists must not grow.
    if (m_resources.TextureCount() == 0) {
        HINSTANCE module = AfxGetResourceHandle();
        m_resources.AddTexture(kNoDataBitmap, "BITMAP", module, 0);
        m_resources.AddTexture(kBannerBitmap, "BITMAP", module, 0);
    }
    if (m_resources.FontCount() == 0) {
        for (int height : kClassFonts)
            m_resources.AddFont("Verdana", height, kFontWeight, 0);
        for (int i = kFirstMetaFont; i <= kLastMetaFont; ++i)
            m_resources.AddFont("Courier New", -(i + 1), kFontWeight, 0);
    }
}

HRESULT CDisplay::OnDeviceCreated(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC*)
{
    // One lock covers the new device and the registration, so OnFrameRender cannot draw between
    // the two with half-filled lists.
    m_resources.Lock();
    m_resources.SetDevice(device, sprite);
    RegisterResources();
    m_resources.Unlock();
    return S_OK;
}

void CDisplay::OnDeviceDestroyed() { m_resources.ReleaseDevice(); }

void CDisplay::OnDeviceLost() { m_resources.LoseDevice(); }

void CDisplay::OnDeviceReset(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC*)
{
    m_resources.ResetDevice(device, sprite);
}

int CDisplay::HandleHookMessage(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

// Runs on the renderer's thread and holds the resource lock for the whole pass, so a device change
// that takes this lock waits until the panels are drawn. Both ways out must unlock, and a Begin
// must be matched by its End, which is why the device and sprite are tested before Begin.
void CDisplay::OnFrameRender(const OsdDrawContext* context)
{
    m_resources.Lock();
    ID3DXSprite* sprite = m_resources.GetSprite();
    if (!m_resources.GetDevice() || !sprite) {
        m_resources.Unlock();
        return;
    }
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    for (int i = 0; i < kTileCount; ++i) {
        RECT r{};
        // A tile off the current page has an empty rectangle: nothing to draw.
        if (!m_panels[i] || !m_display.GetTileRect(i, &r) || IsRectEmpty(r))
            continue;
        // The time of the picture the renderer is about to present, not of
        // the one the window's last tick saw: in fast play the two differ.
        // Clearing it stays the tick's (no video now, no channel): such a
        // tile gets no pictures, so its frame time stays 0.
        if (const LocalSeconds shown = m_display.GetTileFrameTime(i); shown != 0 && m_groups[i].load())
            ShowDateTime(*m_panels[i], shown);
        // The rectangle and target are handed over anew for each frame, before Update draws, since
        // a layout change or resize moves the tile and the surface belongs to this context.
        m_panels[i]->SetRect(r);
        m_panels[i]->SetTargetSurface(context->surface);
        m_panels[i]->Update(0.f);
    }
    sprite->End();
    m_resources.Unlock();
}

// The bound is the current tile count, not the panel count: with 4 tiles, tile 4 answers -1 and
// the selection stays as it was.
int CDisplay::SelectTile(int32_t tile)
{
    if (tile < 0 || tile >= m_tileCount)
        return -1;
    m_display.SelectTile(tile);
    return tile;
}

int CDisplay::GetSelectedTile() const { return m_display.GetSelectedTile(); }

void CDisplay::FlashTile(int32_t tile) { m_display.FlashTile(tile); }

void CDisplay::SetLayout(int32_t layout)
{
    // Read before the layout changes and selected again at the end, so the user's tile survives
    // the switch.
    const int selected = m_display.GetSelectedTile();
    m_display.SetLayout(layout);
    // Called for its side effect, not its result: a layout number it does not know is replaced by
    // layout 8.
    GetTilesPerLayout();
    m_display.SelectTile(selected);
}

// Not a plain getter: an unknown layout, such as 3, switches the display to layout 8 and answers
// 16.
int CDisplay::GetTilesPerLayout()
{
    switch (m_display.GetLayout()) {
    case 0: return 1;
    case 1: return 4;
    case 5: return 9;
    case 6: return 12;
    case 8: return 16;
    case 15: return 64;
    case 16: return 6;
    default: m_display.SetLayout(8); return 16;
    }
}

// Stores the pointer without taking ownership, so the caller must keep the group alive while it is
// set, as render workers may fetch it through GetTileFileGroup. A group sets the title and the
// keep-aspect flag; null empties the title, info and meta lines but leaves the flag alone.
void CDisplay::SetTileFileGroup(int32_t tile, CFileGroup* group)
{
    if (!InRange(tile))
        return;
    m_groups[tile] = group;
    CCustomOsd* panel = m_panels[tile].get();
    if (group) {
        if (panel)
            panel->SetTitle(group->GetDeviceName() + "_" + QString::fromStdU16String(group->GetChannelTitle()).toStdString());
        m_display.SetKeepAspect(tile, group->GetKeepAspect());
    } else if (panel) {
        panel->SetTitle({});
        panel->SetInfoLine({});
        panel->SetMetaLines({}, {});
    }
}

CFileGroup* CDisplay::GetTileFileGroup(int32_t tile) const { return InRange(tile) ? m_groups[tile].load() : nullptr; }

int CDisplay::GetTileKeepAspect(int32_t tile) const { return m_display.GetKeepAspect(tile); }

void CDisplay::GetTileZoomRect(int32_t tile, double* x, double* y, double* w, double* h, int32_t* percent) const
{
    // Starts as the whole picture, which is therefore the answer for a tile out of range. The copy
    // under the lock keeps the five values from one write together.
    ZoomRect zoom;
    if (InRange(tile)) {
        std::lock_guard<std::mutex> guard(m_zoomLock);
        zoom = m_zoom[tile];
    }
    *x = zoom.x;
    *y = zoom.y;
    *w = zoom.w;
    *h = zoom.h;
    *percent = zoom.percent;
}

void CDisplay::GetZoomRect(double* x, double* y, double* w, double* h, int32_t* percent) const
{
    // No selection (-1) answers the whole picture.
    GetTileZoomRect(GetSelectedTile(), x, y, w, h, percent);
}

// Keeps the zoom as fractions of the picture and gives the display the same area in pixels. The
// tile must be in range, as both callers check before they call.
void CDisplay::ApplyZoom(int32_t tile, const ZoomRect& zoom)
{
    {
        // The lock covers only the store and is released before the display is called, so
        // m_zoomLock is never held during display work.
        std::lock_guard<std::mutex> guard(m_zoomLock);
        m_zoom[tile] = zoom;
    }
    // The whole picture switches the display's zoom off, so no pixel rectangle is needed.
    if (zoom.IsWhole()) {
        m_display.SetZoomRect(tile, 0, nullptr);
        return;
    }
    RECT picture{};
    m_display.GetPictureRect(tile, &picture);
    const double width = RectWidth(picture);
    const double height = RectHeight(picture);
    RECT pixels;
    // Adding 0.5 before truncating rounds to the nearest pixel. With the picture's left at 100 and
    // its width 640, x 0.25 gives 160 + 100 = 260, and w 0.5 gives a right edge of 320 + 260 =
    // 580. Right and bottom build on the rounded left and top, so the pixel size depends on w and
    // h alone and does not jitter as the zoom is moved.
    pixels.left = static_cast<int32_t>(std::trunc(zoom.x * width + 0.5)) + picture.left;
    pixels.right = static_cast<int32_t>(std::trunc(zoom.w * width + 0.5)) + pixels.left;
    pixels.top = static_cast<int32_t>(std::trunc(zoom.y * height + 0.5)) + picture.top;
    pixels.bottom = static_cast<int32_t>(std::trunc(zoom.h * height + 0.5)) + pixels.top;
    m_display.SetZoomRect(tile, 1, &pixels);
}

int CDisplay::SetZoomRect(double x, double y, double w, double h, int32_t percent)
{
    const int tile = GetSelectedTile();
    if (!InRange(tile))
        return 0;
    ApplyZoom(tile, ZoomRect{x, y, w, h, percent});
    // The display's own answer is passed on, so 0 need not mean that no tile was selected.
    return m_display.RefreshTile(tile);
}

void CDisplay::SetTileZoomRect(int32_t tile, double x, double y, double w, double h, int32_t percent)
{
    if (!InRange(tile))
        return;
    ApplyZoom(tile, ZoomRect{x, y, w, h, percent});
    m_display.RefreshTile(tile);
}

void CDisplay::StartOsdTimer()
{
    // An id of 0 means no timer. Starting a second one would overwrite the first id, and that
    // timer could no longer be killed.
    if (m_osdTimerId == 0)
        m_osdTimerId = startTimer(kOsdPeriodMs);
}

void CDisplay::StopOsdTimer()
{
    if (m_osdTimerId != 0) {
        killTimer(m_osdTimerId);
        // Cleared so that StartOsdTimer can start again and timerEvent matches no stale id.
        m_osdTimerId = 0;
    }
}

void CDisplay::timerEvent(QTimerEvent* event)
{
    // Qt picks the running timer's id, while OnTimer expects the fixed kOsdTimer, so the one is
    // translated into the other here.
    if (m_osdTimerId != 0 && event->timerId() == m_osdTimerId)
        OnTimer(kOsdTimer);
    QWidget::timerEvent(event);
}

bool CDisplay::event(QEvent* event)
{
    // The type test makes the cast below valid. Events of this type end here even when the message
    // is another one or carries no record; the rest go to QWidget.
    if (event->type() == CWindowMessageEvent::EventType()) {
        const auto* message = static_cast<CWindowMessageEvent*>(event);
        if (message->Message() == WM_DISPLAYLIB_NOTIFY && message->Notify())
            OnDisplayNotify(*message->Notify());
        return true;
    }
    return QWidget::event(event);
}

// ITileDisplay

LocalSeconds CDisplay::GetTileFrameTime(int32_t tile) { return m_display.GetTileFrameTime(tile); }

// Fills the picture's four zoom fields through the locked overload, so a worker gets values from a
// single write; the percent is dropped.
void CDisplay::GetTileZoomRect(int32_t tile, VideoPicture* picture)
{
    int32_t percent = 0;
    GetTileZoomRect(tile, &picture->zoomX, &picture->zoomY, &picture->zoomWidth, &picture->zoomHeight, &percent);
}

// Null clears the text. The OSD is invalidated as well, because its layer is redrawn only on a
// change and the new text would otherwise not show at once.
void CDisplay::SetTileText(int32_t tile, const char* text)
{
    if (CCustomOsd* panel = Panel(tile))
        panel->SetFreeText(text ? text : "");
    m_display.InvalidateOsd(tile);
}

TileRect CDisplay::GetTileRect(int32_t tile)
{
    // Zeroed first, so a query that writes nothing answers an empty rectangle.
    RECT r{};
    m_display.GetTileRect(tile, &r);
    return {r.left, r.top, r.right, r.bottom};
}

void CDisplay::ClearTile(int32_t tile) { m_display.ClearTile(tile); }

void CDisplay::ResetTileFrameTime(int32_t tile) { m_display.ResetTileFrameTime(tile); }

void CDisplay::SetKeepAspect(int32_t tile, int32_t on) { m_display.SetKeepAspect(tile, on); }

// The leading :: picks the free function; without it the name would find this member, which does
// not take these arguments.
int32_t CDisplay::RenderFrame(const VideoPicture& picture) { return ::RenderFrame(&picture, &m_display); }
