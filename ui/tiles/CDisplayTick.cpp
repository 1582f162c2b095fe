// The tile window's OSD refresh tick, its handling of the display's
// notifications, keyboard navigation and the keys passed to the parent.
#include "ui/tiles/CDisplay.h"

#include "backup/CFileGroup.h"
#include "backup/TimeZone.h"
#include "display/CCustomOsd.h"
#include "display/CWindowMessageEvent.h"
#include "playback/IViewerCore.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdio>

namespace {

// These are the codes VirtualKey produces, here in decimal: 37 is 0x25. The four arrows are
// consecutive, which the range test in OnDisplayNotify relies on.
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDown = 40;
constexpr uint32_t kKeyEnd = 35;
constexpr uint32_t kKeyHome = 36;
constexpr uint32_t kKeyDelete = 46;

// Keys released over the tiles that the main view handles elsewhere.
bool IsIgnoredKeyUp(uint32_t key)
{
    switch (key) {
    // By VirtualKey's table these are Tab, Space, Page Up, Page Down, Print, the digits 1 to 4 and
    // keypad plus. Only the release is dropped here; the press still goes through SendToParent.
    case 9: case 32: case 33: case 34: case 44: case 49: case 50: case 51: case 52: case 107: return true;
    default: return false;
    }
}

std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

std::string TitleOf(const CFileGroup& group)
{
    // Device "A", channel "B" and extra title "C" give "A_B - C"; without an extra title it is
    // "A_B".
    std::string title = group.GetDeviceName() + "_" + Utf8(group.GetChannelTitle());
    const std::string extra = group.GetExtraTitle();
    if (!extra.empty())
        title += " - " + extra;
    return title;
}

}  // namespace

void CDisplay::OnTimer(uint32_t id)
{
    if (id != kOsdTimer)
        return;
    // Shared by all tiles of one tick, so at most one of them reports its time to the owner. It
    // starts again as false on the next tick.
    bool reported = false;
    for (int32_t i = 0; i < kTileCount; ++i)
        RefreshTileOsd(i, &reported);
}

void CDisplay::ShowDateTime(CCustomOsd& panel, LocalSeconds shown)
{
    // Without a time the calendar stays empty, so no 1970 date shows.
    panel.SetDateTime(shown != 0 ? SecondsToCalendar(shown) : std::tm{});
}

void CDisplay::RefreshTileOsd(int32_t tile, bool* reported)
{
    // Loaded once, so the whole pass works with the same group even if the slot is changed
    // meanwhile.
    CFileGroup* group = m_groups[tile].load();
    RECT picture{};
    m_display.GetPictureRect(tile, &picture);
    // A tile with no picture area has nothing to draw on, so its panel is left alone.
    if (RectWidth(picture) <= 0 || RectHeight(picture) <= 0)
        return;
    SIZE size{};
    m_display.GetPictureSize(tile, &size);
    // Until the tile has a picture size the panel keeps its last texts; the change test at the end
    // still runs.
    if (size.cx > 0 && size.cy > 0) {
        std::string title, info, label;
        std::u16string text;
        // 0 is "none".
        LocalSeconds shown = 0;
        FrameTime shown2 = 0;
        if (group) {
            title = TitleOf(*group);
            // Safe to repeat on every tick, because the display returns early when the setting has
            // not changed.
            m_display.SetKeepAspect(tile, group->GetKeepAspect());
            if (!group->GetNoVideoNow()) {
                shown = m_display.GetTileFrameTime(tile);
                shown2 = m_display.GetTileFrameTime2(tile);
            } else {
                // Clears the stored times so that the last frame's time does not come back later;
                // shown stays 0 and the panel's date goes empty.
                m_display.SetTileFrameTimes(tile, 0, 0);
            }
            if (shown2 != 0)
                group->GetMetaText(shown2, &label, &text);
            // Without an owner the default stream has no codec name, so the info line is empty.
            const StreamInfo stream = m_owner ? m_owner->GetStreamInfo(group->GetId()) : StreamInfo{};
            if (!stream.videoCodec.empty()) {
                char line[160];
                // Codec names are cut to 63 characters each. With two 32-bit numbers of up to 11
                // characters and the punctuation, the longest line is 153 characters plus the
                // terminator, which fits in 160. A typical line reads "H264(1920x1080), AAC".
                std::snprintf(line, sizeof(line), "%.63s(%dx%d), %.63s", stream.videoCodec.c_str(), stream.width,
                              stream.height, stream.audioCodec.c_str());
                info = line;
            }
        }
        m_shownTime = shown;
        m_shownTime2 = shown2;
        if (CCustomOsd* panel = m_panels[tile].get()) {
            panel->SetTitle(title);
            ShowDateTime(*panel, shown);
            panel->SetInfoLine(info);
            panel->SetMetaLines(label, Utf8(text));
            // The lowest tile with a panel and a time wins: if tile 0 has no time but 1 and 2 do,
            // tile 1 reports and 2 stays silent.
            if (m_owner && shown != 0 && !*reported) {
                m_owner->SetCurrentTime(shown, shown2, group->GetId());
                *reported = true;
            }
        }
    }
    // The OSD layer is drawn again only when what the panel shows changed,
    // so a paused window draws nothing.
    if (CCustomOsd* panel = m_panels[tile].get(); panel && panel->TakeChanged())
        m_display.InvalidateOsd(tile);
}

void CDisplay::OnDisplayNotify(const DisplayNotify& record)
{
    switch (record.code) {
    case kNotifySelectionChanged:
        if (m_owner)
            m_owner->SelectTile(record.tile, 1);
        break;
    case kNotifyKeyDown:
        // Arrow presses move the selection and are not passed on from here; every other press is
        // sent to the parent.
        if (record.key >= kKeyLeft && record.key <= kKeyDown)
            OnArrowKey(record.key);
        else
            SendToParent(WM_KEYDOWN, record.key, record.keyData);
        break;
    case kNotifyKeyUp:
        OnKeyUp(record);
        break;
    case kNotifyWheel:
        if (m_owner)
            m_owner->FisheyeMouseWheel(record.wheelSteps, record.quadrant, record.x, record.y);
        break;
    case kNotifyLeftButtonUp:
        if (m_owner)
            m_owner->FisheyeMouseUp(record.x, record.y);
        break;
    case kNotifyLeftButtonDown:
        if (m_owner)
            m_owner->FisheyeMouseDown(record.x, record.y);
        break;
    case kNotifyMouseMove:
        if (m_owner)
            m_owner->FisheyeMouseMove(record.x, record.y);
        break;
    default:
        break;
    }
}

void CDisplay::OnKeyUp(const DisplayNotify& record)
{
    if (IsIgnoredKeyUp(record.key))
        return;
    // Home, End and Delete are used up here on release. Arrow releases are not in any of these
    // tests, so they do go to the parent, unlike their presses.
    if (record.key == kKeyEnd || record.key == kKeyHome) {
        m_display.SetDragZoomMode(0, 1);
        return;
    }
    if (record.key == kKeyDelete) {
        if (m_owner)
            m_owner->RemoveSelectedChannel();
        return;
    }
    SendToParent(WM_KEYUP, record.key, record.keyData);
}

void CDisplay::OnArrowKey(uint32_t key)
{
    if (m_display.GetLayout() == 0)
        return;
    const int s = m_display.GetSelectedTile();
    int columns = 0;
    int rows = 0;
    m_display.GetLayoutGrid(&columns, &rows);
    const int n = m_display.GetLayoutTileCount();
    // The grid values stay 0 when the display has no renderer; leaving here also keeps the
    // remainders below from dividing by zero.
    if (columns <= 0 || rows <= 0 || n <= 0)
        return;
    int next = s;
    // Tiles are numbered row by row and each direction wraps. In a 3 x 3 grid Left from 0 goes to
    // 8 and Right from 8 to 0. Up from 1 gives 2 * 3 + 1 = 7, and Down from 7 gives 10 % 3 = 1, so
    // vertical moves keep their column.
    switch (key) {
    case kKeyLeft: next = s - 1 < 0 ? n - 1 : s - 1; break;
    case kKeyRight: next = s + 1 >= n ? 0 : s + 1; break;
    case kKeyUp: next = s - columns < 0 ? (rows - 1) * columns + s % columns : s - columns; break;
    case kKeyDown: next = s + columns >= n ? (s + columns) % columns : s + columns; break;
    default: return;
    }
    m_display.SelectTile(next);
}

void CDisplay::SendToParent(uint32_t message, uint32_t key, uint32_t keyData)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // Sent synchronously, so the event can live on the stack and the parent has handled the key
    // when this returns.
    CWindowMessageEvent event(message, key, static_cast<intptr_t>(keyData));
    QCoreApplication::sendEvent(parent, &event);
}

// Every key that reaches the tiles is also posted to the parent window.
bool CDisplay::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && parentWidget()) {
        uint32_t key = 0;
        uint32_t data = 0;
        // The cast is valid because only key presses and releases get past the type test.
        KeyMessageOf(*static_cast<QKeyEvent*>(event), press, &key, &data);
        // This is a copy for the parent, handled later from the event queue, which deletes it. The
        // key event itself is not consumed: the base filter's result is returned, so it still
        // reaches the watched object.
        QCoreApplication::postEvent(parentWidget(),
                                    new CWindowMessageEvent(press ? WM_KEYDOWN : WM_KEYUP, key,
                                                            static_cast<intptr_t>(data)));
    }
    return QWidget::eventFilter(watched, event);
}
