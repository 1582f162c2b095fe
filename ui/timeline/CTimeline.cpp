// CTimeline: the window and zoom, rows and segments, the cursor, paging,
// scrolling and the mouse. Painting is in CTimelinePaint.cpp.
#include "ui/timeline/CTimeline.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <ctime>

#include "backup/TimeZone.h"
#include "display/CWindowMessageEvent.h"
#include "platform/core/WinTime.h"
#include "viewer/IDialogRunner.h"
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

// Seconds shown at each zoom level. From level 6 on the minute step can be shorter than the span,
// as with 36 minutes aligned to 30, so neighbouring aligned windows may overlap.
constexpr int64_t kSpans[CTimeline::kZoomLevels] = {86400, 43200, 21600, 10800, 7200, 3600,
                                                    2160,  1440,  720,   360,   120,  60};
// Levels 1-4 round the hour, 6-10 the minute, to these multiples.
constexpr int kHourSteps[6] = {0, 12, 6, 3, 2, 1};
// The zeros are placeholders: WindowStart takes the hour branch up to level 5, so it does not
// divide by them.
constexpr int kMinuteSteps[CTimeline::kZoomLevels] = {0, 0, 0, 0, 0, 0, 30, 20, 10, 5, 2, 1};
constexpr int64_t kDay = 86400;
constexpr int kCursorImage = 142;

bool SameDay(int64_t a, int64_t b)
{
    const std::tm x = SecondsToCalendar(a);
    const std::tm y = SecondsToCalendar(b);
    return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

// The window end is exclusive but the segment end is inclusive: a segment ending exactly at the
// window start still overlaps, one beginning at the window end does not.
bool Overlaps(const TimelineSegment& s, int64_t start, int64_t end)
{
    return s.begin < end && s.end >= start;
}

}  // namespace

CTimeline::CTimeline(int divisions, int labelHeight, QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    SetRulerDivisions(divisions);
    m_labelHeight = labelHeight;
    m_rulerFont.setFamily("Arial");
    m_rulerFont.setPixelSize(11);
    m_rulerFont.setWeight(QFont::Normal);
    m_textFont = m_rulerFont;
    m_cursorImage = LoadSkinBitmap(kCursorImage);
    // Until a time is set, the cursor stands at the computer's present local time and the window
    // covers that day.
    m_cursor = PcLocalTime(TimeNow(), true);
    SetWindow(WindowStart(m_cursor, 0));
}

int64_t CTimeline::SpanOfLevel(int level)
{
    return level >= 0 && level < kZoomLevels ? kSpans[level] : 0;
}

// Rounds down to the level's step and drops the seconds. For 14:47:30, level 3 gives 14 - 14 % 3 =
// 12, so 12:00, and level 6 gives 47 - 47 % 30 = 30, so 14:30. An unknown level returns t
// unaligned.
int64_t CTimeline::WindowStart(int64_t t, int level)
{
    if (level < 0 || level >= kZoomLevels)
        return t;
    const std::tm c = SecondsToCalendar(t);
    int hour = c.tm_hour;
    int minute = 0;
    if (level == 0)
        hour = 0;
    else if (level <= 5)
        hour -= hour % kHourSteps[level];
    else
        minute = c.tm_min - c.tm_min % kMinuteSteps[level];
    return CalendarToSeconds(0, minute, hour, c.tm_mday, c.tm_mon, c.tm_year);
}

int64_t CTimeline::PcLocalTime(int64_t t, bool dst)
{
    const time_t when = time_t(t);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return t < 0 ? 0 : t;
    // tm_gmtoff includes daylight saving where it is in force.
    const int64_t daylight = local.tm_isdst > 0 ? 3600 : 0;
    // Standard time comes first, and the hour is added back only on request: with an offset of
    // 7200 in summer, the result is t + 3600 without dst and t + 7200 with it.
    int64_t result = t + int64_t(local.tm_gmtoff) - daylight;
    if (dst)
        result += daylight;
    return result < 0 ? 0 : result;
}

// Span reads m_zoom, so a caller that changes the level must do so before calling this, or the
// window gets the old length.
void CTimeline::SetWindow(int64_t start)
{
    m_windowStart = start;
    m_windowEnd = start + Span();
}

int CTimeline::XOfTime(int64_t t) const
{
    const int64_t span = Span();
    if (span <= 0)
        return m_left;
    // Seconds times pixels overflows 32 bits at wide windows.
    const int64_t x = int64_t(m_left) + (t - m_windowStart) * int64_t(m_width) / span;
    // Times far outside the window are held to half the int range, which leaves room for further
    // pixel arithmetic without overflow.
    return int(std::clamp<int64_t>(x, INT_MIN / 2, INT_MAX / 2));
}

void CTimeline::UpdateCursorX() { m_cursorX = XOfTime(m_cursor); }

// The inverse of XOfTime, to whole pixels: with a left edge of 122, a width of 960 and the 24-hour
// window, x = 602 gives 480 * 86400 / 960 = 43200 seconds, noon, and one pixel is 90 seconds.
int64_t CTimeline::TimeAtX(int x) const
{
    // A client narrower than the label width has no time area.
    if (m_width <= 0)
        return m_windowStart;
    return m_windowStart + int64_t(x - m_left) * Span() / m_width;
}

// Asks for the button's own hidden flag rather than isVisible, which would also be false while a
// parent window is not shown.
bool CTimeline::IsVisibleButton(const QWidget* button) const
{
    return button && !button->isHidden();
}

// Paging stays within one day. The back button goes at a window starting at midnight, the forward
// one when a minute past the window end is already another day, and both at level 0, where the
// window is the whole day.
void CTimeline::UpdatePageButtons()
{
    if (!m_pageForward || !m_pageBack)
        return;
    if (m_zoom == 0) {
        m_pageBack->setVisible(false);
        m_pageForward->setVisible(false);
        return;
    }
    const std::tm start = SecondsToCalendar(m_windowStart);
    m_pageBack->setVisible(start.tm_hour != 0 || start.tm_min != 0 || start.tm_sec != 0);
    m_pageForward->setVisible(SameDay(m_windowEnd + 60, m_windowStart));
}

void CTimeline::Layout()
{
    const int width = this->width() - m_labelWidth - 1;
    m_width = width > 0 ? width : 0;
    UpdateCursorX();
    const int rowsHeight = height() - m_top - 15;
    m_visibleRows = rowsHeight > 0 ? rowsHeight / m_rowHeight : 0;
    // A partly fitting row counts as visible when there is a row to fill it: a height of 100
    // leaves 71 pixels, so 5 full rows of 12, and 6 if there are more than 5 rows.
    if (rowsHeight > 0 && rowsHeight % m_rowHeight != 0 && m_visibleRows < m_rowCount)
        ++m_visibleRows;
    if (m_visibleRows >= m_rowCount)
        m_topRow = 0;
    if (m_pageForward && m_pageBack) {
        m_pageForward->setVisible(m_rowCount > 0);
        m_pageBack->setVisible(m_rowCount > 0);
    }
    UpdatePageButtons();
}

void CTimeline::resizeEvent(QResizeEvent*) { Layout(); }

// ---- Rows and segments ----

void CTimeline::SetRowCount(int32_t rows)
{
    // Only the count changes; segments already stored in m_rows stay. With a count of 0,
    // GetSelectedRow returns -1.
    m_rowCount = std::clamp(rows, 0, kMaxRows);
    m_selectedRow = 0;
    Layout();
    update();
}

void CTimeline::SelectRow(int32_t row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_selectedRow = row;
    update();
}

int32_t CTimeline::GetSelectedRow() const
{
    return m_selectedRow >= 0 && m_selectedRow < m_rowCount ? m_selectedRow : -1;
}

void CTimeline::SetTopRow(int32_t row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    m_topRow = row;
    update();
}

const std::vector<TimelineSegment>& CTimeline::ShownSegments(int row) const
{
    // The result is a reference, so an unknown row needs an empty list that outlives the call.
    static const std::vector<TimelineSegment> none;
    return row >= 0 && row < kMaxRows ? m_rows[size_t(row)].shown : none;
}

bool CTimeline::AcceptRange(int32_t row, int64_t begin, int64_t end)
{
    // Channel ids reach 63; rows beyond the table are not ours to draw.
    if (row < 0 || row >= kMaxRows)
        return false;
    // A range of zero length passes. The row was tested first, so a bad row is dropped without a
    // box.
    if (end < begin) {
        if (m_dialogs)
            m_dialogs->ShowMessageBox("Date input is invalid", "Timeline", 0);
        return false;
    }
    return true;
}

void CTimeline::AddSegment(int32_t row, int32_t type, int64_t begin, int64_t end, int32_t extra)
{
    if (!AcceptRange(row, begin, end))
        return;
    Row& r = m_rows[size_t(row)];
    // The first segment of any row goes back to the whole-day window of its begin, whatever the
    // zoom was. The cursor time is left alone, so only its x is recomputed.
    if (r.all.empty()) {
        m_zoom = 0;
        SetWindow(WindowStart(begin, 0));
        UpdateCursorX();
        UpdatePageButtons();
    }
    const TimelineSegment segment{type, begin, end, extra, {}};
    r.all.push_back(segment);
    constexpr int32_t kShownTypes = 255;
    // Only types with a bit set in the low byte are shown: 257 is, 256 is kept in all alone.
    // Paging, the cursor limits and HasSegments read shown.
    if (type & kShownTypes)
        r.shown.push_back(segment);
    update();
}

void CTimeline::SetDstRange(int32_t row, int64_t begin, int64_t end)
{
    if (!AcceptRange(row, begin, end))
        return;
    Row& r = m_rows[size_t(row)];
    if (!r.dst)
        r.dst = TimelineSegment{};
    r.dst->begin = begin;
    r.dst->end = end;
    update();
}

// AddSegment appends without sorting, so this belongs after a batch of additions. Segments with
// equal begins keep the order in which they were added.
void CTimeline::UpdateRowRanges()
{
    // Overlapping spans stay as added; only the drawing order matters.
    for (Row& r : m_rows)
        std::stable_sort(r.shown.begin(), r.shown.end(),
                         [](const TimelineSegment& a, const TimelineSegment& b) {
                             return a.begin < b.begin;
                         });
    update();
}

bool CTimeline::HasSegments() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return !r.shown.empty(); });
}

void CTimeline::SetSpeedText(const std::string& text)
{
    m_speedText = text;
    update();
}

// ---- Zoom ----

void CTimeline::ApplyZoom(int level)
{
    // The level is set before the window because its length depends on it. The new window is
    // aligned around the cursor, not around the middle of the old window.
    m_zoom = level;
    SetWindow(WindowStart(m_cursor, m_zoom));
    UpdateCursorX();
    UpdatePageButtons();
    update();
}

int CTimeline::ZoomIn()
{
    if (m_zoom < kZoomLevels - 1)
        ApplyZoom(m_zoom + 1);
    return m_zoom;
}

int CTimeline::ZoomOut()
{
    if (m_zoom > 0)
        ApplyZoom(m_zoom - 1);
    return m_zoom;
}

void CTimeline::SetZoom(int level)
{
    // Levels outside the span table are refused.
    if (level < 0 || level >= kZoomLevels)
        return;
    ApplyZoom(level);
}

void CTimeline::SetLeftMargin(int margin)
{
    if (margin < 0 || margin > 999)
        return;
    // Both change together: m_left places the time area and m_labelWidth is what Layout takes off
    // the width, so the right edge stays put.
    m_left = margin;
    m_labelWidth = margin;
    Layout();
    update();
}

void CTimeline::SetRulerDivisions(int divisions)
{
    // At least one tick: the tick step divides the span by it.
    m_divisions = std::clamp(divisions, 1, 24);
    // One label for two ticks: the default 60 is clamped to 24 and gives 12 labels, while a single
    // division still gets one.
    m_labels = std::max(m_divisions / 2, 1);
    update();
}

void CTimeline::SetPageButtons(QWidget* pageForward, QWidget* pageBack)
{
    m_pageForward = pageForward;
    m_pageBack = pageBack;
    UpdatePageButtons();
}

// ---- Cursor and paging ----

const CTimeline::Row& CTimeline::CurrentRow() const
{
    // With no valid selection row 0 stands in, so the reference is always good.
    const int row = GetSelectedRow();
    return m_rows[size_t(row < 0 ? 0 : row)];
}

// Limits the cursor to the stretch from the first to the last recording in the window; gaps
// between them are not skipped. In 06:00-12:00 with 07:00-08:00 and 10:00-13:00, a cursor at 06:30
// moves to 07:00 and one at 09:00 stays.
void CTimeline::KeepCursorInRecordings(const Row& row)
{
    bool any = false;
    int64_t earliest = 0;
    int64_t latest = 0;
    for (const TimelineSegment& s : row.shown) {
        if (!Overlaps(s, m_windowStart, m_windowEnd))
            continue;
        const int64_t begin = std::max(s.begin, m_windowStart);
        earliest = any ? std::min(earliest, begin) : begin;
        latest = any ? std::max(latest, s.end) : s.end;
        any = true;
    }
    if (!any)
        return;
    // The window end is exclusive, so a recording running past it holds the cursor at the last
    // second inside.
    latest = std::min(latest, m_windowEnd - 1);
    if (m_cursor < earliest)
        m_cursor = earliest;
    else if (latest < m_cursor)
        m_cursor = latest;
}

void CTimeline::SetCurrentTime(LocalSeconds t, int32_t page)
{
    // Times arriving during a drag are dropped, or playback would pull the cursor from under the
    // mouse.
    if (m_dragging || t < kDay || t == m_cursor)
        return;
    // Only a change of day realigns the window here. A time outside it on the same day is left to
    // the steps below, and the test must run before m_cursor takes the new value.
    if ((t < m_windowStart || t >= m_windowEnd) && !SameDay(t, m_cursor))
        SetWindow(WindowStart(t, m_zoom));
    m_cursor = t;
    const Row& row = CurrentRow();
    if (!row.shown.empty() && !page) {
        KeepCursorInRecordings(row);
    } else if (m_cursor < m_windowStart) {
        // The page command moves the window and picks the cursor itself, replacing t. It is still
        // subject to the repeat rule and to the button being shown.
        if (IsVisibleButton(m_pageBack))
            OnCommand(kCommandPagePrev);
    } else if (m_cursor >= m_windowEnd) {
        if (IsVisibleButton(m_pageForward))
            OnCommand(kCommandPageNext);
    }
    UpdateCursorX();
    update();
}

bool CTimeline::AcceptPageCommand()
{
    const uint32_t now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x64 is 356
    // ms. A refused command does not restart the wait.
    if (m_lastPageTime && now - *m_lastPageTime < kPageRepeatMs)
        return false;
    m_lastPageTime = now;
    return true;
}

void CTimeline::PageForward()
{
    // Only a page back holds off the next command.
    m_lastPageTime.reset();
    if (!IsVisibleButton(m_pageForward))
        return;
    // Moves by the span without realigning: at level 6, 14:30 is followed by 15:06.
    SetWindow(m_windowStart + Span());
    const Row& row = CurrentRow();
    m_savedTime = m_cursor;
    bool startsBefore = false;
    std::optional<int64_t> earliest;
    for (const TimelineSegment& s : row.shown) {
        if (s.begin <= m_windowStart)
            startsBefore = true;
        else if (s.begin < m_windowEnd && (!earliest || s.begin < *earliest))
            earliest = s.begin;
    }
    // With segments beginning at 10:20 and 10:40 in a new window of 10:00-11:00, the cursor goes
    // to 10:20; with none, it goes to 10:00.
    m_cursor = startsBefore || !earliest ? m_windowStart : *earliest;
}

void CTimeline::PageBack()
{
    if (!IsVisibleButton(m_pageBack))
        return;
    SetWindow(m_windowStart - Span());
    const Row& row = CurrentRow();
    bool covered = false;
    std::optional<int64_t> latestInside;
    std::optional<int64_t> latestOverlapping;
    for (const TimelineSegment& s : row.shown) {
        if (s.begin <= m_windowStart && s.end >= m_windowEnd - 1)
            covered = true;
        const bool beginsInside = s.begin >= m_windowStart && s.begin < m_windowEnd;
        const bool endsInside = s.end >= m_windowStart && s.end < m_windowEnd;
        if ((beginsInside || endsInside) && (!latestInside || s.end > *latestInside))
            latestInside = s.end;
        if (Overlaps(s, m_windowStart, m_windowEnd) &&
            (!latestOverlapping || s.end > *latestOverlapping))
            latestOverlapping = s.end;
    }
    // The cursor lands on the latest recorded second of the new window. For 09:00-10:00, a
    // recording across all of it first gives 10:00, which the limit below turns into 09:59:59; one
    // ending at 09:40 gives 09:40; with none, a later cursor drops to 09:00.
    if (covered)
        m_cursor = m_windowEnd;
    else if (latestInside)
        m_cursor = *latestInside;
    const int64_t last =
        latestOverlapping ? std::min(*latestOverlapping, m_windowEnd - 1) : m_windowStart;
    if (last < m_cursor) {
        m_savedTime = m_cursor;
        m_cursor = last;
    }
}

void CTimeline::OnCommand(int id)
{
    // Commands 100 to 227 stand for rows 0 to 127; SelectRow ignores those beyond the row count.
    if (id >= kCommandFirstRow && id <= kCommandLastRow) {
        setFocus();
        SelectRow(id - kCommandFirstRow);
        return;
    }
    if (id != kCommandPageNext && id != kCommandPagePrev)
        return;
    if (!AcceptPageCommand())
        return;
    if (id == kCommandPageNext)
        PageForward();
    else
        PageBack();
    UpdateCursorX();
    UpdatePageButtons();
    update();
}

bool CTimeline::event(QEvent* e)
{
    if (e->type() == CWindowMessageEvent::EventType()) {
        const auto* message = static_cast<CWindowMessageEvent*>(e);
        // The command id is in the low 16 bits of WParam. Other window messages are swallowed too,
        // since the event is reported as handled.
        if (message->Message() == WM_COMMAND)
            OnCommand(int(message->WParam() & 0xFFFF));
        return true;
    }
    return QWidget::event(e);
}

// ---- Scrolling ----

void CTimeline::OnVScroll(int code, int position)
{
    const int v = m_visibleRows;
    // The highest allowed top row: with 20 rows and 6 visible it is 14, so a page down from 10
    // stops there. When more rows fit than exist it is negative, and the check after the switch
    // then refuses every scroll.
    const int m = m_rowCount - v;
    int top = 0;
    switch (code) {
    case SB_LINEUP:
        top = m_topRow - 1 < 0 ? m_topRow : m_topRow - 1;
        break;
    case SB_LINEDOWN:
        top = std::min(m_topRow + 1, m);
        break;
    case SB_PAGEUP:
        top = std::max(m_topRow - v, 0);
        break;
    case SB_PAGEDOWN:
        top = std::min(m_topRow + v, m);
        break;
    case SB_THUMBTRACK:
        top = std::min(position, m);
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = m;
        break;
    default:
        return;
    }
    if (top < 0 || top > m)
        return;
    m_topRow = top;
    Layout();
    update();
}

// Accepted without effect, so the wheel event does not travel on to the parent.
void CTimeline::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- Mouse ----

int CTimeline::RowAt(int y) const
{
    if (y < m_top || y >= m_top + m_visibleRows * m_rowHeight)
        return -1;
    // With the top row at 5, y = 40 gives 5 + (40 - 14) / 12 = 7.
    const int row = m_topRow + (y - m_top) / m_rowHeight;
    return row < m_rowCount && row < kMaxRows ? row : -1;
}

void CTimeline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    // Kept before the press moves the cursor, because the release passes it to Seek as the time
    // before the drag.
    m_savedTime = m_cursor;
    const bool overTime = x >= m_left && x <= m_left + m_width;
    const int row = RowAt(y);
    if (overTime && row >= 0) {
        m_cursorX = x;
        m_cursor = TimeAtX(x);
        m_dragging = true;
        SelectRow(row);
    } else if (row >= 0 && x < m_left) {
        // A press on the labels only selects the row. A press on the ruler above the rows starts a
        // drag and keeps the selection.
        SelectRow(row);
    } else if (overTime && y >= 0 && y < m_top) {
        m_cursorX = x;
        m_cursor = TimeAtX(x);
        m_dragging = true;
    }
    setFocus();
    update();
}

void CTimeline::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int x = event->position().toPoint().x();
    // Outside the time area the cursor keeps its last place inside.
    if (x < m_left || x > m_left + m_width - 1)
        return;
    m_cursorX = x;
    m_cursor = TimeAtX(x);
    update();
}

void CTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // Cleared before Seek, since SetCurrentTime ignores times while it is set.
    m_dragging = false;
    const int row = GetSelectedRow();
    // With no row there is no seek, and the cursor stays where the drag left it. The same holds
    // when the parent is not the playback bar.
    if (row >= 0) {
        UpdateCursorX();
        if (auto* bar = qobject_cast<CPlaybackDlg*>(parentWidget()))
            bar->Seek(row, m_cursor, m_savedTime);
    }
    update();
}

// QWidget's default would treat a double click as another press and start a second drag.
void CTimeline::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CTimeline::focusInEvent(QFocusEvent*) { update(); }

void CTimeline::focusOutEvent(QFocusEvent*) { update(); }
