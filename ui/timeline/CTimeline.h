// The time line of the playback bar: per channel row, when recordings exist
// inside a window of 24 hours down to one minute, with a ruler, the cursor at
// the playback time and its text. Owns its rows (128 at most), fonts and the
// cursor image; the two page buttons belong to the bar. A drag that ends
// seeks through the parent bar's Seek. GUI thread only (the viewer
// controller reaches it through ITimeline on that thread).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/ITimeline.h"
#include "ui/timeline/TimelineSegment.h"

class IDialogRunner;

class CTimeline : public QWidget, public ITimeline {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 128;
    static constexpr int kZoomLevels = 12;
    static constexpr int kCommandPageNext = 97;  // ID_TIMELINE_PAGE_NEXT
    static constexpr int kCommandPagePrev = 98;  // ID_TIMELINE_PAGE_PREV
    static constexpr int kCommandFirstRow = 100;
    static constexpr int kCommandLastRow = 227;
    static constexpr uint32_t kPageRepeatMs = 500;
    // Vertical scroll codes.
    static constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                         SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7;

    // A label the ruler drew: its text and box.
    struct RulerLabel {
        QString text;
        QRect box;
    };

    explicit CTimeline(int divisions = 60, int labelHeight = 8, QWidget* parent = nullptr);

    // Seconds of a zoom level's window; 0 outside 0..11.
    static int64_t SpanOfLevel(int level);
    // The aligned start of the window of a level that holds t.
    static int64_t WindowStart(int64_t t, int level);
    // The computer's local time of UTC second t; with dst, daylight saving
    // counts where it is in force. Never below 0.
    static int64_t PcLocalTime(int64_t t, bool dst);

    // ---- ITimeline ----
    void SetRowCount(int32_t rows) override;
    void AddSegment(int32_t row, int32_t type, int64_t begin, int64_t end, int32_t extra) override;
    void SetDstRange(int32_t row, int64_t begin, int64_t end) override;
    void SetCurrentTime(LocalSeconds t, int32_t page) override;
    void UpdateRowRanges() override;
    void SelectRow(int32_t row) override;
    void SetTopRow(int32_t row) override;
    void SetSpeedText(const std::string& text) override;

    int32_t GetSelectedRow() const;
    int ZoomIn();
    int ZoomOut();
    void SetZoom(int level);
    int GetZoom() const { return m_zoom; }
    void SetLeftMargin(int margin);
    void SetRulerDivisions(int divisions);
    void SetLabelHeight(int height) { m_labelHeight = height; }
    void SetPageButtons(QWidget* pageForward, QWidget* pageBack);
    // Where the box of a refused range goes; none: no box.
    void SetDialogs(IDialogRunner* dialogs) { m_dialogs = dialogs; }
    bool HasSegments() const;
    int64_t TimeAtX(int x) const;
    // WM_COMMAND: 97, 98 and the row commands 100-227.
    void OnCommand(int id);
    // WM_VSCROLL with one of the SB_ codes.
    void OnVScroll(int code, int position);

    int64_t WindowBegin() const { return m_windowStart; }
    int64_t WindowEnd() const { return m_windowEnd; }
    int64_t Cursor() const { return m_cursor; }
    int64_t SavedTime() const { return m_savedTime; }
    int CursorX() const { return m_cursorX; }
    int RowCount() const { return m_rowCount; }
    int TopRow() const { return m_topRow; }
    int VisibleRows() const { return m_visibleRows; }
    int TimeLeft() const { return m_left; }
    int TimeWidth() const { return m_width; }
    int RowTop() const { return m_top; }
    int RowHeight() const { return m_rowHeight; }
    int Divisions() const { return m_divisions; }
    int LabelCount() const { return m_labels; }
    bool IsDragging() const { return m_dragging; }
    const std::string& SpeedText() const { return m_speedText; }
    const std::vector<TimelineSegment>& ShownSegments(int row) const;
    // The ruler labels of the last painting.
    const std::vector<RulerLabel>& PaintedLabels() const { return m_paintedLabels; }
    // The cursor text as painted now.
    QString CursorText() const;
    // Draws text in colour over a one-pixel outline (white for black text,
    // else black); (x, y) is the text's top left.
    static void DrawOutlinedText(QPainter& painter, int x, int y, const QString& text,
                                 const QColor& colour);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row {
        std::vector<TimelineSegment> all;
        std::vector<TimelineSegment> shown;
        std::optional<TimelineSegment> dst;
    };

    int64_t Span() const { return SpanOfLevel(m_zoom); }
    void SetWindow(int64_t start);
    // The level's window around the cursor.
    void ApplyZoom(int level);
    int XOfTime(int64_t t) const;
    void UpdateCursorX();
    void UpdatePageButtons();
    void Layout();
    void PageForward();
    void PageBack();
    // Accepts a page command under the repeat rule.
    bool AcceptPageCommand();
    void KeepCursorInRecordings(const Row& row);
    const Row& CurrentRow() const;
    bool IsVisibleButton(const QWidget* button) const;
    int RowAt(int y) const;
    // A row inside the table and a range that does not end before it begins
    // (otherwise the box).
    bool AcceptRange(int32_t row, int64_t begin, int64_t end);

    void PaintAll(QPainter& painter);
    void PaintRuler(QPainter& painter);
    void PaintRow(QPainter& painter, int row, int y);
    void PaintRowTicks(QPainter& painter, int y);
    void PaintCursor(QPainter& painter);

    int64_t m_windowStart = 0;
    int64_t m_windowEnd = 0;
    int64_t m_cursor = 0;
    int64_t m_savedTime = 0;
    int m_cursorX = 0;
    int m_zoom = 0;
    int m_left = 122;
    int m_labelWidth = 122;
    int m_top = 14;
    int m_width = 0;
    int m_rowHeight = 12;
    int m_rowCount = 1;
    int m_topRow = 0;
    int m_visibleRows = 0;
    int m_selectedRow = 0;
    bool m_dragging = false;
    int m_divisions = 24;
    int m_labels = 12;
    int m_labelHeight = 8;
    std::array<Row, kMaxRows> m_rows;
    std::string m_speedText;
    std::optional<uint32_t> m_lastPageTime;
    QWidget* m_pageForward = nullptr;
    QWidget* m_pageBack = nullptr;
    IDialogRunner* m_dialogs = nullptr;
    QImage m_cursorImage;
    QFont m_rulerFont;
    QFont m_textFont;
    std::vector<RulerLabel> m_paintedLabels;
};
