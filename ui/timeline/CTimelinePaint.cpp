// CTimeline: painting into an off-screen image (background, ruler, rows with
// their segments and daylight-saving marks, ticks, cursor and its text).
#include <QPainter>
#include <algorithm>
#include <ctime>

#include "backup/TimeZone.h"
#include "ui/timeline/CTimeline.h"

namespace {

const QColor kBackground(118, 118, 118);
const QColor kRowBand(93, 93, 93);
const QColor kFrame(65, 65, 65);
const QColor kTick(49, 49, 49);
const QColor kSegment(158, 213, 255);
const QColor kCursorText(204, 204, 204);
constexpr int kDstAlpha = 130;
// Segments are painted type by type in this order, so where two overlap the later type lies on
// top. A type that is not listed is not painted at all.
constexpr int32_t kTypeOrder[] = {8, 16, 4, 1, 2, 32};
constexpr int64_t kDay = 86400;
constexpr int kLabelBox = 30;
constexpr int kCursorTextY = 27;

// The C++ remainder keeps the sign of t, so a time before the epoch needs the added day: -1 gives
// 86399, the last second of a day.
int64_t TimeOfDay(int64_t t)
{
    const int64_t r = t % kDay;
    return r < 0 ? r + kDay : r;
}

}  // namespace

// Here y is the top of the text; drawText wants the baseline, hence the added ascent. The three
// shifted copies go first so that the coloured text covers their middle. Black text gets a white
// outline, as a black one would not show.
void CTimeline::DrawOutlinedText(QPainter& painter, int x, int y, const QString& text,
                                 const QColor& colour)
{
    const int ascent = painter.fontMetrics().ascent();
    const QColor outline = colour == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    painter.setPen(outline);
    painter.drawText(x - 1, y - 1 + ascent, text);
    painter.drawText(x - 1, y + 1 + ascent, text);
    painter.drawText(x + 1, y + 1 + ascent, text);
    painter.setPen(colour);
    painter.drawText(x, y + ascent, text);
}

QString CTimeline::CursorText() const
{
    const std::tm c = SecondsToCalendar(m_cursor);
    const QString when = QString::asprintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", c.tm_year + 1900,
                                           c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec);
    const QString arrow = QString(QChar(0x25BA));
    if (m_speedText.empty())
        return arrow + " " + when;
    return arrow + " x" + QString::fromStdString(m_speedText) + " " + when;
}

void CTimeline::paintEvent(QPaintEvent*)
{
    // The image starts with undefined pixels, so PaintAll has to fill the whole client area before
    // anything else. The inner scope ends its painter before the image is read.
    QImage canvas(size(), QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        PaintAll(painter);
    }
    QPainter window(this);
    window.drawImage(0, 0, canvas);
}

void CTimeline::PaintAll(QPainter& painter)
{
    const QRect client = rect();
    painter.fillRect(client, kBackground);
    const int rowsBottom = std::min(m_top + m_visibleRows * m_rowHeight, client.height());
    painter.fillRect(QRect(0, m_top, client.width(), rowsBottom - m_top), kRowBand);
    painter.fillRect(QRect(0, m_top, client.width(), 1), kFrame);
    // Cleared ahead of the early return, so that a time line without rows keeps no labels from an
    // earlier paint.
    m_paintedLabels.clear();
    if (m_rowCount <= 0)
        return;
    PaintRuler(painter);
    for (int i = 0; i < m_visibleRows; ++i) {
        // Rows are bounded by kMaxRows, not by m_rowCount: visible rows past the count still get
        // their frame and ticks. The check protects the index into m_rows.
        const int row = m_topRow + i;
        if (row >= kMaxRows)
            break;
        PaintRow(painter, row, m_top + i * m_rowHeight);
    }
    PaintCursor(painter);
}

void CTimeline::PaintRuler(QPainter& painter)
{
    const int64_t span = Span();
    const int64_t tick = span / m_divisions;
    const int64_t labelStep = span / m_labels;
    // A span shorter than the number of divisions or labels gives a step of 0, which would make
    // the remainders below divide by zero.
    if (tick <= 0 || labelStep <= 0)
        return;
    painter.setFont(m_rulerFont);
    painter.setPen(Qt::black);
    // Finds the first tick at or after the window start, counted from midnight. With a tick of
    // 3600 and a start at 01:10 (4200), 4200 % 3600 is 600, so 3000 is added and the first tick is
    // 02:00. The outer remainder adds 0 when the start already lies on a tick.
    const int64_t first = m_windowStart + (tick - TimeOfDay(m_windowStart) % tick) % tick;
    for (int64_t t = first; t <= m_windowEnd; t += tick) {
        const int64_t tod = TimeOfDay(t);
        if (tod % labelStep != 0)
            continue;
        const int x = XOfTime(t);
        if (x > m_left + m_width + 10)
            continue;
        const int hours = int(tod / 3600), minutes = int(tod / 60 % 60), seconds = int(tod % 60);
        const bool firstLabel = m_paintedLabels.empty();
        QString text = seconds ? QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds)
                               : QString::asprintf("%02d:%02d", hours, minutes);
        // Midnight closes a day when labels stand before it; as the first label it stays 00:00.
        if (tod == 0 && !firstLabel)
            text = "24:00";
        // Labels are centred on their tick, except that the first begins at its tick and one at
        // the window end stops there, which keeps both inside the ruler.
        QRect box(x - kLabelBox, 1, 2 * kLabelBox, kLabelBox);
        if (firstLabel)
            box = QRect(x, 1, kLabelBox, kLabelBox);
        else if (t == m_windowEnd)
            box = QRect(x - kLabelBox, 1, kLabelBox, kLabelBox);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
        m_paintedLabels.push_back({text, box});
    }
}

void CTimeline::PaintRow(QPainter& painter, int row, int y)
{
    const Row& r = m_rows[size_t(row)];
    const int segmentY = y + 2;
    const int segmentHeight = m_rowHeight - 3;
    // Cuts a span to the window and gives it at least one pixel, so that a very short recording
    // stays visible.
    auto clipped = [&](const TimelineSegment& s) {
        const int x1 = XOfTime(std::max(s.begin, m_windowStart));
        const int x2 = XOfTime(std::min(s.end, m_windowEnd));
        return QRect(x1, segmentY, std::max(x2 - x1, 1), segmentHeight);
    };
    for (const int32_t type : kTypeOrder) {
        for (const TimelineSegment& s : r.shown) {
            if (s.type != type || s.end <= m_windowStart || s.begin >= m_windowEnd)
                continue;
            painter.fillRect(clipped(s), kSegment);
        }
    }
    // Unlike a segment, a mark that ends exactly at the window start is still painted, one pixel
    // wide. A begin of 0 or less means that nothing is drawn.
    if (r.dst && r.dst->begin > 0 && r.dst->begin < m_windowEnd && r.dst->end >= m_windowStart) {
        const QRect box = clipped(*r.dst);
        painter.fillRect(box, QColor(255, 0, 0, kDstAlpha));
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(1, 1, -1, -1));
    }
    // Ticks and frame come after the fills, which would otherwise hide them.
    PaintRowTicks(painter, y);
    painter.setPen(kFrame);
    painter.drawLine(m_left, y, m_left + m_width, y);
    painter.drawLine(m_left, y + m_rowHeight - 1, m_left + m_width, y + m_rowHeight - 1);
    painter.drawLine(m_left, y, m_left, y + m_rowHeight - 1);
}

void CTimeline::PaintRowTicks(QPainter& painter, int y)
{
    const int64_t span = Span();
    const int64_t tick = span / m_divisions;
    const int64_t labelStep = span / m_labels;
    if (tick <= 0 || labelStep <= 0)
        return;
    painter.setPen(kTick);
    const int bottom = y + m_rowHeight - 1;
    const int half = y + m_rowHeight / 2;
    const int64_t first = m_windowStart + (tick - TimeOfDay(m_windowStart) % tick) % tick;
    for (int64_t t = first; t <= m_windowEnd; t += tick) {
        if (TimeOfDay(t) % labelStep == 0) {
            const int x = XOfTime(t);
            painter.drawLine(x, y, x, bottom);
            continue;
        }
        // A tick without a label draws half-height lines at itself and half a step to either side:
        // with a tick of 3600, 01:00 also draws 00:30 and 01:30. This fills the gaps next to
        // labelled ticks, which draw one full-height line.
        for (const int64_t at : {t - tick / 2, t, t + tick / 2}) {
            const int x = XOfTime(at);
            painter.drawLine(x, half, x, bottom);
        }
    }
}

void CTimeline::PaintCursor(QPainter& painter)
{
    // A cursor beyond the right edge is held two pixels inside it; one left of the edge is not
    // drawn.
    const int x = std::min(m_cursorX, m_left + m_width - 2);
    if (x < m_left || x > m_left + m_width)
        return;
    const int imageX = HasSegments() ? x - 1 : m_left;
    painter.drawImage(imageX, m_top - 3, m_cursorImage);
    painter.setFont(m_textFont);
    const QString text = CursorText();
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    int textX = x + 20;
    // The text moves to the left of the cursor when it would come within 20 pixels of the widget's
    // right edge. At width 800, x 600 and a text of 170, 620 + 170 exceeds 780, so it starts at
    // 411.
    if (textX + textWidth > width() - 20)
        textX = x - 19 - textWidth;
    DrawOutlinedText(painter, textX, kCursorTextY, text, kCursorText);
}
