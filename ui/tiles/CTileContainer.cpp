// The tile container's window, its layout engine and group buttons, and the
// forwarders of the viewer controller's tile requests.
#include "ui/tiles/CTileContainer.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "backup/CFileGroup.h"
#include "display/CWindowMessageEvent.h"
#include "ui/controls/CScrollButton.h"
#include "ui/tiles/ITileContainerViewer.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

// A page is a run of consecutive tiles, and group g, counted from 1, stands for page g. With 6
// tiles per page, 16 tiles need 3 buttons and the last page is short.
struct LayoutPages {
    int32_t id;
    int32_t tilesPerPage;
    int32_t buttons;
};

// Layout 8 shows every tile and has no group buttons.
constexpr LayoutPages kLayouts[] = {
    {0, 1, 16}, {1, 4, 4}, {16, 6, 3}, {5, 9, 2}, {6, 12, 2}, {8, 16, 0},
};

// Ids are not indices, so the table is searched. Null means the id is no layout, which the callers
// test before using the row.
const LayoutPages* FindLayout(int32_t id)
{
    for (const LayoutPages& layout : kLayouts)
        if (layout.id == id)
            return &layout;
    return nullptr;
}

// Virtual-key codes as they arrive in the WParam of WM_KEYDOWN. Qt numbers Return and Escape
// differently, so keyPressEvent has its own list of the same keys; change both together.
constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
constexpr int kKeyEscape = 27;

// The container's template size, 317 x 181 dialog units.
constexpr int kTemplateWidth = 317 * 6 / 4;
// Integer division drops the fraction: 1902 / 4 gives a width of 475 pixels and 2353 / 8 a height
// of 294.
constexpr int kTemplateHeight = 181 * 13 / 8;

}  // namespace

// A null viewer is accepted: the tile window then gets no owner, and the layout and group code
// tests m_viewer before calling it.
CTileContainer::CTileContainer(ITileContainerViewer* viewer, QWidget* parent)
    : QWidget(parent), m_viewer(viewer), m_display(viewer ? viewer->GetDisplayOwner() : nullptr)
{
    resize(kTemplateWidth, kTemplateHeight);
}

CTileContainer::~CTileContainer() = default;

// Runs no layout itself: the buttons stay hidden and no tile counts as visible until SetLayout is
// called. A resize in between already places and shows the buttons of the current layout.
bool CTileContainer::Create(QWidget* parent)
{
    if (m_created)
        return false;
    if (parent != parentWidget())
        setParent(parent);
    for (int32_t g = 1; g <= kGroupButtons; ++g) {
        auto* button = new CScrollButton(this);
        SetControlId(button, kFirstGroupControl + g - 1);
        button->SetText(QString::number(g));
        // Keys stay with the container (Enter, Space and Escape are swallowed).
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        // g is captured by value, so each button keeps its own group number after the loop has
        // moved on.
        connect(button, &CScrollButton::clicked, this, [this, g] { OnGroupButton(g); });
        m_buttons[size_t(g - 1)] = button;
    }
    m_display.setWindowTitle(QStringLiteral("Display"));
    if (!m_display.Create(this))
        return false;
    SetControlId(&m_display, kDisplayControl);
    const QRect client = rect();
    // A RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
    // pixel itself. For a width of 475 this gives 475, not 474.
    const RECT area{client.left(), client.top(), client.left() + client.width(),
                    client.top() + client.height()};
    m_display.setGeometry(client);
    m_display.show();
    m_display.CreateDisplayWindow(kTileCount, &area, 0);
    // RunLayout returns at once until this is set, because it dereferences the buttons made above.
    m_created = true;
    // The strip belongs to the buttons from the start, not from the first resize.
    m_display.setGeometry(0, 0, std::max(0, width() - kStripWidth), height());
    return true;
}

// ---- Layouts and groups ----

int32_t CTileContainer::GroupButtonsOf(int32_t layoutId)
{
    const LayoutPages* layout = FindLayout(layoutId);
    // Zero is a real layout without buttons and -1 an unknown id; RunLayout places buttons only
    // for counts above zero.
    return layout ? layout->buttons : -1;
}

// The range is emptied first, so an unknown layout or a group without tiles leaves first == end,
// and callers loop over nothing.
void CTileContainer::GroupTiles(int32_t layoutId, int32_t group, int32_t* first, int32_t* end)
{
    *first = 0;
    *end = 0;
    const LayoutPages* layout = FindLayout(layoutId);
    if (!layout)
        return;
    if (layout->buttons == 0) {
        *end = kTileCount;
        return;
    }
    // A group past the layout's last page has no tiles: no index beyond 15.
    const int64_t from = (int64_t(group) - 1) * layout->tilesPerPage;
    // Layout 16, group 3: from is 2 * 6 = 12 and the end is cut from 18 to 16, so the page shows
    // tiles 12 to 15. The 64-bit arithmetic keeps a very large group number from overflowing.
    const int64_t to = std::min<int64_t>(from + layout->tilesPerPage, kTileCount);
    // Group 0 gives a negative start. Group 17 of the one-tile layout starts at 16, which equals
    // the cut end, so it is empty too.
    if (from < 0 || from >= to)
        return;
    *first = int32_t(from);
    *end = int32_t(to);
}

// The group is stored unchecked. One past the layout's pages shows no tile and checks no button,
// except in layout 8, which ignores the group for its tiles.
void CTileContainer::SetLayout(int32_t layoutId, int32_t group)
{
    m_layout = layoutId;
    m_group = group;
    m_display.SetLayout(layoutId);
    RunLayout(true);
}

void CTileContainer::PlaceGroupButtons(int32_t count)
{
    const QRect client = rect();
    const int top = client.top();
    const int right = client.left() + client.width();
    const int64_t height = client.height();
    for (int32_t k = 0; k < count; ++k) {
        // Each edge is computed from the full height, so rounding does not add up from button to
        // button. With height 294 and 4 buttons the tops are 0, 73, 147 and 220, and the first
        // button ends at 71, leaving a gap of 2 pixels.
        const int y0 = top + int(k * height / count);
        const int y1 =
            k == count - 1 ? top + int(height) - 2 : top + int((k + 1) * height / count) - 2;
        CScrollButton* button = m_buttons[size_t(k)];
        // With many buttons in a low window the gap can exceed the button's share, so the height
        // is held at zero.
        button->setGeometry(right - kStripWidth, y0, kStripWidth, std::max(0, y1 - y0));
        button->update();
        button->show();
    }
}

// A full run rebuilds button checks and tile visibility from m_layout and m_group, then reports
// the channels to the viewer. A partial run, used on resize, only places the buttons and checks
// the current one again.
void CTileContainer::RunLayout(bool full)
{
    if (!m_created)
        return;
    if (full) {
        // The previous layout may have had more buttons: going from layout 0 to layout 1 must
        // remove buttons 5 to 16.
        for (CScrollButton* button : m_buttons) {
            button->SetCheck(false);
            button->hide();
        }
        m_visible.fill(0);
    }
    const int32_t count = GroupButtonsOf(m_layout);
    if (count > 0)
        PlaceGroupButtons(count);
    if (full) {
        int32_t first = 0;
        int32_t end = 0;
        GroupTiles(m_layout, m_group, &first, &end);
        for (int32_t i = first; i < end; ++i) m_visible[size_t(i)] = 1;
    }
    if (count > 0 && m_group >= 1 && m_group <= count)
        m_buttons[size_t(m_group - 1)]->SetCheck(true);
    if (!full)
        return;
    // Ids are gathered for hidden tiles as well; the visible flags passed beside them tell the two
    // apart.
    std::array<int32_t, kTileCount> ids{};
    bool anyChannel = false;
    for (int32_t i = 0; i < kTileCount; ++i) {
        ids[size_t(i)] = GetTileChannel(i);
        anyChannel = anyChannel || ids[size_t(i)] != -1;
    }
    // With no channel on any tile the viewer is not called.
    if (anyChannel && m_viewer)
        m_viewer->ApplyTileChannels(m_visible.data(), ids.data(), kTileCount, m_display.GetShownTime());
}

// Moves the selection onto the page about to be shown, and leaves it alone when it is already
// there. It runs before SetLayout changes m_group, so it works from the group passed in.
void CTileContainer::SelectInRange(int32_t group)
{
    int32_t first = 0;
    int32_t end = 0;
    GroupTiles(m_layout, group, &first, &end);
    if (first >= end || !m_viewer)
        return;
    const int32_t last = end - 1;
    const int32_t selected = m_viewer->GetSelectedTile();
    bool outside = false;
    // The end groups test one bound only. A selected value of -1 therefore stays as it is for
    // group 1 but counts as outside for later groups.
    if (group == 1)
        outside = selected > last;
    else if (group == GroupButtonsOf(m_layout))
        outside = selected < first;
    else
        outside = selected < first || selected > last;
    if (!outside)
        return;
    // The first tile of the page that has a channel wins; on an empty page the page's first tile
    // is taken. For tiles 6 to 11 with channels on 8 and 9, the pick is 8.
    int32_t pick = first;
    for (int32_t i = first; i < end; ++i) {
        if (GetTileChannel(i) != -1) {
            pick = i;
            break;
        }
    }
    m_viewer->SelectTile(pick, 1);
}

// Needs Create to have run, since the button is dereferenced. A press on the checked button does
// nothing, as its page is already shown.
void CTileContainer::OnGroupButton(int32_t group)
{
    if (group < 1 || group > kGroupButtons || m_buttons[size_t(group - 1)]->GetCheck())
        return;
    const bool single = m_layout == 0;
    // In the one-tile layout group g is tile g - 1. Groups 1 to 4 select it before the layout run
    // and groups 5 to 16 after it, so a press selects once either way.
    if (single && group <= 4 && m_viewer)
        m_viewer->SelectTile(group - 1, 1);
    if (!single)
        SelectInRange(group);
    SetLayout(m_layout, group);
    if (single && group > 4 && m_viewer)
        m_viewer->SelectTile(group - 1, 1);
    if (group <= 4)
        update();
}

void CTileContainer::ShowSingleTile(int32_t tile)
{
    if (tile < 0 || tile >= kTileCount)
        return;
    SetLayout(0, tile + 1);
    // The layout run has just checked this button, so the press stops there.
    OnGroupButton(tile + 1);
}

void CTileContainer::ShowTileGroup(int32_t tile)
{
    if (tile < 0 || tile >= kTileCount)
        return;
    const LayoutPages* layout = FindLayout(m_layout);
    if (!layout || layout->buttons == 0)
        return;
    // Tile 13 with 6 tiles per page: 13 / 6 + 1 is group 3.
    OnGroupButton(tile / layout->tilesPerPage + 1);
}

CScrollButton* CTileContainer::GroupButton(int32_t group) const
{
    return group >= 1 && group <= kGroupButtons ? m_buttons[size_t(group - 1)] : nullptr;
}

// ---- Tiles ----

int32_t CTileContainer::GetSelectedTile() const
{
    // Only indices above the last tile are turned into -1; negative values pass through unchanged.
    const int tile = m_display.GetSelectedChannel();
    return tile > kTileCount - 1 ? -1 : tile;
}

void CTileContainer::SelectTile(int32_t tile, int32_t)
{
    m_display.SelectTile(tile);
}

// The range test comes first, so the tile window is never asked about an index outside 0 to 15.
int32_t CTileContainer::HasTileStream(int32_t tile) const
{
    return tile >= 0 && tile < kTileCount && m_display.GetTileFileGroup(tile) ? 1 : 0;
}

int32_t CTileContainer::GetTileChannel(int32_t tile) const
{
    const CFileGroup* group =
        tile >= 0 && tile < kTileCount ? m_display.GetTileFileGroup(tile) : nullptr;
    return group ? group->GetId() : -1;
}

int32_t CTileContainer::IsTileVisible(int32_t tile) const
{
    // The flag dates from the last full layout run; giving a tile a stream or clearing it does not
    // change it.
    return tile >= 0 && tile < kTileCount ? m_visible[size_t(tile)] : 0;
}

void CTileContainer::SetTileStream(CFileGroup* group, int32_t tile)
{
    m_display.SetTileFileGroup(tile, group);
}

void CTileContainer::ClearTileStream(int32_t tile)
{
    m_display.SetTileFileGroup(tile, nullptr);
}

void CTileContainer::FlashTile(int32_t tile)
{
    m_display.FlashTile(tile);
}

void CTileContainer::Capture() { RunSnapshot(true); }

void CTileContainer::Print() { RunSnapshot(false); }

void CTileContainer::RunSnapshot(bool capture)
{
    const int32_t tile = m_display.GetSelectedChannel();
    if (!HasTileStream(tile))
        return;
    // Read before the task starts, so the snapshot keeps this time even if the tile moves on
    // meanwhile.
    const LocalSeconds frameTime = m_display.GetTileFrameTime(tile);
    const CFileGroup* group = m_display.GetTileFileGroup(tile);
    if (!group)
        return;
    const SnapshotChannel channel = SnapshotChannel::Of(*group);
    const QString workFolder = QString::fromStdString(m_viewer->GetWorkFolder());
    // The picture is not fetched here but when the task calls this, for the tile that was selected
    // at the start.
    auto copyPicture = [this, tile] { return m_viewer->GetTilePicture(tile); };
    CSnapshotTask task(this, m_dialogs, m_snapshotHooks);
    if (capture)
        task.Capture(channel, frameTime, workFolder, copyPicture);
    else
        task.Print(channel, frameTime, workFolder, copyPicture);
}

void CTileContainer::DestroyDisplay()
{
    if (!m_display.HasWindow())
        return;
    // The controller frees the groups next: no tile may keep pointing at one.
    m_display.StopOsdTimer();
    // Once the tiles are empty, a later layout run finds only -1 ids and no longer calls the
    // viewer.
    for (int32_t i = 0; i < kTileCount; ++i) m_display.SetTileFileGroup(i, nullptr);
    m_display.GetDisplayLib()->Destroy();
    m_display.hide();
}

void CTileContainer::GetZoomRect(double* x, double* y, double* w, double* h, int32_t* percent) const
{
    m_display.GetZoomRect(x, y, w, h, percent);
}

void CTileContainer::SetZoomRect(double x, double y, double w, double h, int32_t percent)
{
    m_display.SetZoomRect(x, y, w, h, percent);
}

void CTileContainer::ResetZoomRects()
{
    for (int32_t i = 0; i < kTileCount; ++i) m_display.SetTileZoomRect(i, 0, 0, 1, 1, 100);
}

void CTileContainer::StartDisplayTimer()
{
    m_display.StartOsdTimer();
}

void CTileContainer::StopDisplayTimer()
{
    m_display.StopOsdTimer();
}

int32_t CTileContainer::GetBrightness() const
{
    int brightness = 0;
    int contrast = 0;
    const_cast<CDisplay&>(m_display).GetDisplayLib()->GetBrightnessContrast(&brightness, &contrast);
    return brightness;
}

int32_t CTileContainer::GetContrast() const
{
    int brightness = 0;
    int contrast = 0;
    const_cast<CDisplay&>(m_display).GetDisplayLib()->GetBrightnessContrast(&brightness, &contrast);
    return contrast;
}

void CTileContainer::SetBrightness(int32_t value)
{
    CDisplayLib* lib = m_display.GetDisplayLib();
    int brightness = 0;
    int contrast = 0;
    // The library takes both values in one call, so the current contrast is read first and written
    // back unchanged.
    lib->GetBrightnessContrast(&brightness, &contrast);
    lib->SetBrightnessContrast(value, contrast);
}

void CTileContainer::SetContrast(int32_t value)
{
    CDisplayLib* lib = m_display.GetDisplayLib();
    int brightness = 0;
    int contrast = 0;
    lib->GetBrightnessContrast(&brightness, &contrast);
    lib->SetBrightnessContrast(brightness, value);
}

// ---- Window ----

void CTileContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A width of 475 leaves 464 pixels for the tiles; a window narrower than the strip leaves
    // zero, not a negative width.
    if (m_display.HasWindow())
        m_display.setGeometry(0, 0, std::max(0, width() - kStripWidth), height());
    RunLayout(false);
}

void CTileContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage strip = LoadSkinBitmap(kStripBitmap);
    const QRect area(width() - kStripWidth, 0, kStripWidth, height());
    if (strip.isNull())
        painter.fillRect(area, Qt::black);
    else
        painter.drawImage(area, strip);
}

bool CTileContainer::IsSwallowedKey(int key)
{
    return key == kKeyEnter || key == kKeySpace || key == kKeyEscape;
}

void CTileContainer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            // Everything else is the main window's.
            event->ignore();
    }
}

bool CTileContainer::event(QEvent* event)
{
    if (event->type() == CWindowMessageEvent::EventType()) {
        // Keys the tile window passes up.
        const auto* message = static_cast<CWindowMessageEvent*>(event);
        const bool keyDown = message->Message() == WM_KEYDOWN;
        // Only the key-down of these three is held back; their key-up is still passed on to the
        // parent.
        if (keyDown && IsSwallowedKey(int(message->WParam())))
            return true;
        if ((keyDown || message->Message() == WM_KEYUP) && parentWidget())
            PostWindowMessage(parentWidget(), message->Message(), message->WParam(),
                              message->LParam());
        // Window messages end here whether or not they were passed on; other events take Qt's
        // normal path.
        return true;
    }
    return QWidget::event(event);
}
