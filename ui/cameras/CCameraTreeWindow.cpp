/*
 * Draws the camera list with its optional GPS tab and turns clicks, keys and dropped files into
 * calls on the viewer. The controller fills the rows through AddCamera and reports changes through
 * MarkChannelShown, MarkChannelHidden and SelectChannel, which alter the list without calling the
 * viewer back. GPS sentences may be queued under either tab, but the timer that takes them out
 * runs under the GPS tab alone; it moves the map and repaints the panel. Opening that tab first
 * needs a positive answer from the internet test.
 */
#include "ui/cameras/CCameraTreeWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include "platform/net/InternetCheck.h"
#include "viewer/IDialogRunner.h"
#include "playback/TileCount.h"
#include "ui/cameras/CInternetTest.h"
#include "ui/controls/CPngButton.h"
#include "ui/cameras/ICameraListViewer.h"
#include "ui/cameras/IMapView.h"
#include "ui/skin/SkinPainting.h"

namespace {

constexpr int kEntryPng = 197;
constexpr int kEntryPngFrames = 4;
constexpr int kNameUnits = 255;  // 256 UTF-16 units with the terminator
constexpr int kBandBottom = 28;
const QColor kGrey(118, 118, 118);
const QColor kPaneColour(83, 83, 83);
const QColor kHiddenTabColour(117, 117, 117);
const QColor kHiddenTabLine(68, 68, 68);
const QColor kDimCaption(55, 55, 55);
const QColor kShownName(0, 153, 255);
const char kInternetError[] = "ERROR: Failed to connect internet";

// A rectangle given by its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

// Creates all kMaxEntries rows and their hidden buttons up front; AddCamera later fills the next
// free one, so rows and buttons keep their places.
CCameraTreeWindow::CCameraTreeWindow(ICameraListViewer* viewer, QWidget* parent)
    : QWidget(parent),
      m_viewer(viewer),
      m_headingFont(SkinFont(12, true)),
      m_gpsFont(SkinFont(10, true)),
      m_normalBrush(kPaneColour),
      m_selectedBrush(QColor(0, 110, 224)),
      m_internetTest([check = new CInternetTest(this)](std::function<void(bool)> answer) {
          // The test object is a child of this window, so the captured pointer stays valid for
          // each check started here and Qt frees it with the window.
          check->Start(std::move(answer));
      }),
      m_connectedTest([] { return InternetGetConnectedState(); })
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    for (int i = 0; i < kMaxEntries; ++i) {
        auto* button = new CPngButton(this);
        button->SetPng(kEntryPng, kEntryPngFrames);
        button->SetBackgroundBrush(m_normalBrush);
        button->setGeometry(21, 30 + 20 * i, 19, 17);
        // Keys belong to the list (its filter sees them), not to a button.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        m_buttons[size_t(i)] = button;
        Entry& entry = m_entries[size_t(i)];
        entry.button = button;
        // Rows are 20 pixels high and start right under the tab band: row 2 covers y 68 to 87 and
        // its button y 70 to 86. The right edge is provisional, as resizeEvent sets it again.
        entry.row = Edges(13, 28 + 20 * i, width() - 1, 48 + 20 * i);
    }
}

CCameraTreeWindow::~CCameraTreeWindow() = default;

// Gives the map the rectangle that fits the open tab, empty under Camera and MapRect() under GPS,
// as ShowTab does on a switch. Null is accepted, since each use of m_browser tests it first.
void CCameraTreeWindow::SetMapView(IMapView* browser)
{
    m_browser = browser;
    if (m_browser)
        m_browser->MoveWindow(m_cameraTab ? QRect() : MapRect());
}

// ---- Calls from the viewer controller ----

void CCameraTreeWindow::SetGpsAvailable(int32_t available)
{
    m_gpsAvailable = available;
    // The heading becomes the two tabs, or the one heading again.
    update();
}

void CCameraTreeWindow::AddCamera(const std::string& title, int32_t channelId)
{
    // The controller adds one entry per group; a set of more groups than
    // rows shows the first 16.
    if (m_count >= kMaxEntries)
        return;
    QString name = QString::fromStdString(title);
    // Cuts at 255 units, or at 254 when the 255th is the first half of a surrogate pair, so that
    // no name ends in half a character.
    if (name.size() > kNameUnits)
        name.truncate(name.at(kNameUnits - 1).isHighSurrogate() ? kNameUnits - 1 : kNameUnits);
    Entry& entry = m_entries[size_t(m_count)];
    entry.name = name;
    entry.channelId = channelId;
    entry.shown = 0;
    // Under the GPS tab the button stays hidden until ShowTab(1) shows the buttons of all entries.
    if (m_cameraTab)
        entry.button->show();
    ++m_count;
    update(entry.row);
}

void CCameraTreeWindow::MarkChannelShown(int32_t channelId) { SetShown(channelId, 1); }

void CCameraTreeWindow::MarkChannelHidden(int32_t channelId) { SetShown(channelId, 0); }

void CCameraTreeWindow::SetShown(int32_t channelId, int32_t shown)
{
    const int index = FindEntry(channelId);
    if (index < 0)
        return;
    m_entries[size_t(index)].shown = shown;
    update(m_entries[size_t(index)].row);
}

// Moves the highlight and leaves the viewer alone, so the controller can report its own selection
// change without starting a loop. -1 clears the selection.
void CCameraTreeWindow::SelectChannel(int32_t channelId)
{
    if (channelId == -1) {
        if (m_selected >= 0)
            Unselect(m_selected);
        return;
    }
    const int index = FindEntry(channelId);
    // An unknown channel keeps the present selection, because Unselect runs only after the lookup
    // has succeeded.
    if (index < 0)
        return;
    if (m_selected >= 0)
        Unselect(m_selected);
    Select(index);
}

// Leaves a note for OnGpsTimer, which sends removePolyline just before its next moveTo. The note
// stays set while the map has no page yet.
void CCameraTreeWindow::ClearPolyline() { m_clearPolyline = 1; }

void CCameraTreeWindow::ParseGpsSentence(uint32_t second, const TIME_ZONE_INFORMATION& zone,
                                         std::string format, std::string content)
{
    m_gpsQueue.ParseGpsSentence(second, zone, format, content);
}

void CCameraTreeWindow::NavigateMap(const QString& pagePath)
{
    // With no connection, or no test for one, m_pageLoaded stays as it was; if it was never set,
    // OnGpsTimer makes no script calls.
    if (!m_connectedTest || !m_connectedTest())
        return;
    if (m_browser)
        m_browser->Navigate2(pagePath);
    // Records that a page was asked for, not that it has arrived, which is why OnGpsTimer also
    // checks HasDocument().
    m_pageLoaded = 1;
}

// ---- Selection ----

int CCameraTreeWindow::FindEntry(int32_t channelId) const
{
    // Searches the filled entries only; if two share a channel, the first is found.
    for (int i = 0; i < m_count; ++i)
        if (m_entries[size_t(i)].channelId == channelId)
            return i;
    return -1;
}

int CCameraTreeWindow::EntryAt(const QPoint& point) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_entries[size_t(i)].row.contains(point))
            return i;
    return -1;
}

int CCameraTreeWindow::FirstTileShowing(int32_t channelId) const
{
    // A result of 0 or more implies that m_viewer is set, so MoveSelection and mousePressEvent use
    // the pointer without testing it again.
    for (int tile = 0; tile < kTileCount; ++tile)
        if (m_viewer && m_viewer->GetTileChannel(tile) == channelId)
            return tile;
    return -1;
}

// Does not clear an earlier selection. Callers run Unselect first; the other way round, Unselect
// would reset m_selected and lose the new row.
void CCameraTreeWindow::Select(int index)
{
    Entry& entry = m_entries[size_t(index)];
    m_selected = index;
    entry.button->SetBackgroundBrush(m_selectedBrush);
    entry.button->SetCheck(true);
    update(entry.row);
}

void CCameraTreeWindow::Unselect(int index)
{
    Entry& entry = m_entries[size_t(index)];
    // No entry stays marked as selected: its row would keep the selection colour.
    m_selected = -1;
    entry.button->SetBackgroundBrush(m_normalBrush);
    entry.button->SetCheck(false);
    update(entry.row);
}

void CCameraTreeWindow::MoveSelection(bool down)
{
    if (m_selected < 0)
        return;
    // The selection stops at both ends instead of wrapping: with 3 entries, Down on index 2 gives
    // 3 and nothing changes.
    const int next = down ? m_selected + 1 : m_selected - 1;
    if (next < 0 || next >= m_count)
        return;
    Unselect(m_selected);
    Select(next);
    // A channel on no tile still becomes the selected row, but the viewer then keeps its own
    // selection.
    const int tile = FirstTileShowing(m_entries[size_t(next)].channelId);
    if (tile >= 0)
        m_viewer->SelectTile(tile, 1);
}

// ---- Tabs and the GPS timer ----

QRect CCameraTreeWindow::MapRect() const { return Edges(14, 100, width() - 2, height() - 7); }

// Its 40 pixels of height hold the four 10-pixel lines of FormatGpsPanel, and OnGpsTimer repaints
// just this area.
QRect CCameraTreeWindow::PanelTextRect() const { return Edges(15, 45, width() - 5, 85); }

// Brings buttons, map and timer in line with the new tab. Callers set m_cameraTab first and call
// update() themselves, because painting and resizing read the member and not this argument.
void CCameraTreeWindow::ShowTab(int32_t camera)
{
    if (camera) {
        for (int i = 0; i < m_count; ++i)
            m_entries[size_t(i)].button->show();
        if (m_browser)
            m_browser->MoveWindow(QRect());
        if (m_timerId) {
            killTimer(m_timerId);
            // Zero stands for no timer; left at the old id, the next opening of the GPS tab would
            // not start one.
            m_timerId = 0;
        }
        return;
    }
    for (int i = 0; i < m_count; ++i)
        m_entries[size_t(i)].button->hide();
    if (m_browser)
        m_browser->MoveWindow(MapRect());
    if (!m_timerId)
        m_timerId = startTimer(kGpsTimerMs);
}

void CCameraTreeWindow::OnGpsTimer()
{
    // The panel shows the positions whether or not the map has its page (no
    // web view, or the check at start-up failed); the map takes them once
    // its page is there.
    const bool map =
        m_browser && m_browser->HasWebView() && m_browser->HasDocument() && m_pageLoaded;
    GpsRecord record;
    // With nothing new in the queue, the panel and the map keep the last position.
    if (!m_gpsQueue.TakeNewest(&record))
        return;
    m_current = record;
    if (map) {
        const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
        // Speeds 0, 1 and 2 count as forward, others such as -1 or 3 do not. Without a viewer the
        // speed is taken as 1, hence forward.
        const bool forward = speed >= 0 && speed <= 2;
        m_browser->CallFunction(QStringLiteral("setForward"),
                                {forward ? QStringLiteral("1") : QStringLiteral("0")});
        if (m_clearPolyline) {
            m_browser->CallFunction(QStringLiteral("removePolyline"), {});
            m_clearPolyline = 0;
        }
        // Arguments travel as text. QString::number writes a decimal point whatever the locale, so
        // 48.1 is sent as 48.100000.
        m_browser->CallFunction(QStringLiteral("moveTo"),
                                {QString::number(m_current.latitude, 'f', 6),
                                 QString::number(m_current.longitude, 'f', 6),
                                 QString::number(m_current.hour), QString::number(m_current.minute),
                                 QString::number(m_current.second)});
    }
    update(PanelTextRect());
}

// PaintGpsPanel splits the text at the CR LF pairs, so each pair here starts a new line. Degrees
// 37, minutes 5, seconds 2, hundredths 5 and "N" read 37°5'2.05" N.
QString CCameraTreeWindow::FormatGpsPanel(const GpsRecord& r)
{
    // Hundredths with two digits: 2.05" must not read 2.5".
    return QString::asprintf(" Latitude: %d\u00b0%d'%d.%02d\" %s\r\n"
                             " Longitude: %d\u00b0%d'%d.%02d\" %s\r\n"
                             " Speed: %.02f km/h( %.02f mph)\r\n"
                             " Bearing: %.02f\u00b0",
                             r.latDegrees, r.latMinutes, r.latSeconds, r.latHundredths,
                             r.latHemisphere, r.lonDegrees, r.lonMinutes, r.lonSeconds,
                             r.lonHundredths, r.lonHemisphere, r.speedKmh, r.speedMph, r.bearing);
}

void CCameraTreeWindow::timerEvent(QTimerEvent* event)
{
    // The second test matters while no timer runs and m_timerId is 0; other timers go on to the
    // base class.
    if (event->timerId() == m_timerId && m_timerId)
        OnGpsTimer();
    else
        QWidget::timerEvent(event);
}

// ---- Painting ----

void CCameraTreeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    EraseBackground(painter);
    painter.setFont(m_headingFont);
    PaintTabs(painter);
    if (m_cameraTab)
        PaintRows(painter);
    else
        PaintGpsPanel(painter);
}

void CCameraTreeWindow::EraseBackground(QPainter& painter)
{
    const int w = width();
    painter.fillRect(rect(), kGrey);
    painter.fillRect(Edges(12, 0, w, height() - 5), kPaneColour);
    if (!m_gpsAvailable)
        return;
    // The darker band marks the tab that is not open. At width 200 it spans x 102 to 198 while
    // Camera is open and x 12 to 101 while GPS is.
    const QRect band = m_cameraTab ? Edges(w / 2 + 2, 0, w - 1, kBandBottom)
                                   : Edges(12, 0, w / 2 + 2, kBandBottom);
    painter.fillRect(band, kHiddenTabColour);
    painter.setPen(kHiddenTabLine);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
}

void CCameraTreeWindow::PaintTabs(QPainter& painter)
{
    const int w = width();
    if (!m_gpsAvailable) {
        painter.setPen(Qt::white);
        painter.drawText(Edges(23, 9, 123, 24), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QStringLiteral("Camera List"));
        return;
    }
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(m_cameraTab ? QColor(Qt::white) : kDimCaption);
    painter.drawText(Edges(23, 0, w / 2, kBandBottom), centred, QStringLiteral("Camera"));
    painter.setPen(m_cameraTab ? kDimCaption : QColor(Qt::white));
    painter.drawText(Edges(w / 2, 0, w, kBandBottom), centred, QStringLiteral("GPS"));
}

void CCameraTreeWindow::PaintRows(QPainter& painter)
{
    // Filled before the names are drawn, or it would cover the selected one.
    if (m_selected >= 0)
        painter.fillRect(m_entries[size_t(m_selected)].row, m_selectedBrush);
    for (int i = 0; i < m_count; ++i) {
        const Entry& entry = m_entries[size_t(i)];
        // Text starts at x 43 whatever the row's left edge, clear of the button, which ends at x
        // 39. Top and bottom both move down by 2, so the height stays 20.
        const QRect text = entry.row.adjusted(43 - entry.row.left(), 2, 0, 2);
        // A shown channel has a blue name, except on the selected row, where white stands out from
        // the blue fill.
        painter.setPen(entry.shown && i != m_selected ? kShownName : QColor(Qt::white));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.name);
    }
}

void CCameraTreeWindow::PaintGpsPanel(QPainter& painter)
{
    const int w = width();
    painter.fillRect(Edges(15, 40, w - 5, 90), kGrey);
    const QRect area = PanelTextRect();
    painter.save();
    // The lines are drawn with TextDontClip, so tall glyphs may leave their 10 pixels; this clip
    // still keeps them inside the panel.
    painter.setClipRect(area);
    painter.setFont(m_gpsFont);
    painter.setPen(Qt::white);
    // One line per CR LF, at the font's cell height (10 pixels).
    const QStringList lines = FormatGpsPanel(m_current).split(QStringLiteral("\r\n"));
    int top = area.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), 10),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         line);
        top += 10;
    }
    painter.restore();
}

void CCameraTreeWindow::resizeEvent(QResizeEvent* event)
{
    // Covers the unused rows too, since AddCamera does not set a row's rectangle.
    for (Entry& entry : m_entries)
        entry.row.setRight(width() - 2);  // right edge client right - 1, exclusive
    if (m_browser && !m_cameraTab)
        m_browser->MoveWindow(MapRect());
    QWidget::resizeEvent(event);
}

// ---- Mouse, keys and drops ----

void CCameraTreeWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // The rows answer in both tabs (invisible under the GPS tab).
    const int index = EntryAt(p);
    if (index >= 0) {
        // A press on a camera that no tile shows changes neither list nor viewer; a double click
        // is what opens it.
        const int tile = FirstTileShowing(m_entries[size_t(index)].channelId);
        if (tile >= 0) {
            m_viewer->SelectTile(tile, 1);
            m_viewer->ShowChannelGroup(tile);
            // Read after the viewer calls, so if they changed the selection through SelectChannel,
            // the row marked by then is the one cleared.
            if (m_selected >= 0)
                Unselect(m_selected);
            Select(index);
        }
    }
    if (m_gpsAvailable)
        OnTabClick(p);
    // Handled here: a press on the list is no press on the main window below.
    event->accept();
}

void CCameraTreeWindow::OnTabClick(const QPoint& p)
{
    // The clickable halves leave out the middle column of an odd width: at 201, Camera answers x 0
    // to 99 and GPS x 101 to 200.
    const int w = width();
    if (Edges(0, 0, w / 2, kBandBottom).contains(p) && !m_cameraTab) {
        m_cameraTab = 1;
        update();
        ShowTab(1);
        return;
    }
    // The GPS tab: checked once per opening, never while shown, and one
    // check at a time; the window stays responsive while it runs.
    if (!Edges(w - w / 2, 0, w, kBandBottom).contains(p) || !m_cameraTab ||
        m_internetTestPending)
        return;
    // Having no test function counts as having no connection.
    if (!m_internetTest) {
        OnInternetAnswer(false);
        return;
    }
    // Set before the call because the test may answer at once; set afterwards, it would stay true
    // and block the GPS tab for good.
    m_internetTestPending = true;
    // The answer may come after the window is gone; the QPointer is null by then and the answer is
    // dropped.
    m_internetTest([window = QPointer<CCameraTreeWindow>(this)](bool connected) {
        if (window)
            window->OnInternetAnswer(connected);
    });
}

void CCameraTreeWindow::OnInternetAnswer(bool connected)
{
    // Cleared whatever the answer, so a click after a failed check starts a new one.
    m_internetTestPending = false;
    if (!connected) {
        ShowPlainMessage(QString::fromLatin1(kInternetError));
        return;
    }
    // Tested again because GPS may have become unavailable during the check; the tab then stays
    // closed without a message.
    if (m_cameraTab && m_gpsAvailable) {
        m_cameraTab = 0;
        update();
        ShowTab(0);
    }
}

void CCameraTreeWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int index = EntryAt(event->position().toPoint());
        // A channel that is already shown is left alone, so a double click on it does no more than
        // its first press did.
        if (index >= 0 && !m_entries[size_t(index)].shown && m_viewer)
            m_viewer->ShowChannel(m_entries[size_t(index)].channelId, 0);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CCameraTreeWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Eaten, so the main window never closes or confirms from the list.
        event->accept();
        return;
    case Qt::Key_Down:
        MoveSelection(true);
        // Up and Down also reach QWidget::keyPressEvent, which ignores them, so the parent widget
        // gets to see them as well.
        break;
    case Qt::Key_Up:
        MoveSelection(false);
        break;
    case Qt::Key_ScrollLock:
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CCameraTreeWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is let in here; whether one of them is a local file is settled in dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CCameraTreeWindow::dropEvent(QDropEvent* event)
{
    QString last;
    // Of several files the last local one wins: dropping a.dat and b.dat, listed in that order,
    // opens b.dat. Web addresses are skipped.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            last = url.toLocalFile();
    if (last.isEmpty())
        return;
    event->acceptProposedAction();
    if (m_viewer)
        m_viewer->DropFile(last.toStdString());
}

void CCameraTreeWindow::ShowPlainMessage(const QString& text)
{
    // Without a dialog runner the message is dropped, so callers need no test of their own.
    if (m_dialogs)
        m_dialogs->ShowMessageBox(text.toStdString(), "Vantory", 0);
}

// ---- Read-outs ----

QString CCameraTreeWindow::GetEntryName(int index) const
{
    return index >= 0 && index < m_count ? m_entries[size_t(index)].name : QString();
}

int32_t CCameraTreeWindow::GetEntryChannel(int index) const
{
    return index >= 0 && index < m_count ? m_entries[size_t(index)].channelId : -1;
}

bool CCameraTreeWindow::IsEntryShown(int index) const
{
    return index >= 0 && index < m_count && m_entries[size_t(index)].shown != 0;
}

QRect CCameraTreeWindow::GetRowRect(int index) const
{
    // Bounded by kMaxEntries and not by m_count, because rows and buttons exist from the
    // constructor on, even where no camera has been added.
    return index >= 0 && index < kMaxEntries ? m_entries[size_t(index)].row : QRect();
}

CPngButton* CCameraTreeWindow::GetButton(int index) const
{
    return index >= 0 && index < kMaxEntries ? m_buttons[size_t(index)] : nullptr;
}
