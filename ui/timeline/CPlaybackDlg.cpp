/*
 * Runs the playback bar: transport buttons, zoom and page buttons, and the time line. A transport
 * click goes through OnTransport, which refuses it until the viewer has something loaded, then
 * calls the viewer. Two flags steer the transport: m_fast for normal playback and m_slow for slow
 * playback; with both clear the bar counts as paused. They decide whether play/pause starts or
 * pauses, and whether forward and backward change the normal or the slow speed. Pause requests and
 * forged notices are posted to the panel and handled later in event(), which updates the buttons
 * and calls the viewer.
 */
#include "ui/timeline/CPlaybackDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "display/CWindowMessageEvent.h"
#include "viewer/IDialogRunner.h"
#include "viewer/ViewerCommand.h"
#include "resources/strings/UiLanguage.h"
#include "ui/controls/CArrowButton.h"
#include "ui/controls/CPngButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/timeline/IPlaybackViewer.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

constexpr int kBackgroundImage = 182;
constexpr int kBandHeight = 73;
constexpr int kButtonSide = 29;
// Speeds double up to this magnitude and then start over. Going further would give 128, which does
// not fit the int8_t that ChangeSpeed is given.
constexpr int kMaxSpeed = 64;

// Images and tooltips of the two button sets.
constexpr int kPlayImage = 189, kPauseImage = 204;
// The slow pair is shown while paused and the fast pair during normal playback, matching what a
// press will do in that state.
constexpr int kSlowForwardImage = 205, kFastForwardImage = 146;
constexpr int kSlowBackwardImage = 206, kFastBackwardImage = 186;
constexpr int kSlowBackwardTip = 130, kFastBackwardTip = 128;
constexpr int kSlowForwardTip = 131, kFastForwardTip = 129;

}  // namespace

CPlaybackDlg::CPlaybackDlg(IPlaybackViewer& viewer, QWidget* parent)
    : QWidget(parent), m_viewer(viewer), m_timeline(60, 8, this)
{
    Build();
}

CPlaybackDlg::~CPlaybackDlg() = default;

// One handler serves all eight image buttons; the id captured here tells OnTransport which was
// pressed.
CPngButton* CPlaybackDlg::MakeImageButton(int id, int x, int y)
{
    auto* button = new CPngButton(this);
    SetControlId(button, id);
    button->SetBackgroundBrush(m_backgroundBrush);
    button->setGeometry(x, y, kButtonSide, kButtonSide);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnTransport(id); });
    return button;
}

void CPlaybackDlg::Build()
{
    // Must be set before the first MakeImageButton call, which hands the brush to the new button.
    m_backgroundBrush = QBrush(QColor(118, 118, 118));
    m_background = LoadSkinBitmap(kBackgroundImage);
    SelectUiLanguage();

    m_pageDown = new CArrowButton(this);
    m_pageUp = new CArrowButton(this);
    SetControlId(m_pageDown, kPageDown);
    SetControlId(m_pageUp, kPageUp);
    m_pageDown->setText("PgDn");
    m_pageUp->setText("PgUp");
    m_pageDown->SetBitmap(141, 4);
    m_pageUp->SetBitmap(140, 4);
    m_pageDown->SetTimeline(&m_timeline);
    m_pageUp->SetTimeline(&m_timeline);
    m_timeline.SetPageButtons(m_pageDown, m_pageUp);
    m_timeline.SetRulerDivisions(24);
    m_timeline.SetLabelHeight(8);
    // The arrows post the page commands; the time line handles them in turn.
    connect(m_pageUp, &QAbstractButton::clicked, this, [this] {
        PostWindowMessage(&m_timeline, WM_COMMAND, CTimeline::kCommandPagePrev, 0);
    });
    connect(m_pageDown, &QAbstractButton::clicked, this, [this] {
        PostWindowMessage(&m_timeline, WM_COMMAND, CTimeline::kCommandPageNext, 0);
    });

    SetControlId(&m_timeline, kTimelineId);
    m_timeline.SetLeftMargin(0);
    m_timeline.installEventFilter(this);

    m_backward = MakeImageButton(kBackward, 24, 9);
    m_stop = MakeImageButton(kStop, 53, 9);
    m_playPause = MakeImageButton(kPlayPause, 82, 9);
    m_forward = MakeImageButton(kForward, 111, 9);
    m_prevRecord = MakeImageButton(kPrevRecord, 37, 37);
    m_stepBackward = MakeImageButton(kStepBackward, 66, 37);
    m_stepForward = MakeImageButton(kStepForward, 95, 37);
    m_nextRecord = MakeImageButton(kNextRecord, 124, 37);
    SetImage(kStop, 188);
    SetImage(kPrevRecord, 191);
    SetImage(kStepBackward, 194);
    SetImage(kStepForward, 192);
    SetImage(kNextRecord, 193);
    m_stop->SetToolTipText(UiText(132));
    m_playPause->SetToolTipText(UiText(108));
    m_prevRecord->SetToolTipText(UiText(126));
    m_stepBackward->SetToolTipText(UiText(107));
    m_stepForward->SetToolTipText(UiText(109));
    m_nextRecord->SetToolTipText(UiText(127));

    // A tip of 0 means no tooltip. No position is set here: resizeEvent places the zoom buttons,
    // since they follow the right edge.
    auto makeSimple = [this](int id, int bitmap, int frames, int tip) {
        auto* button = new CSimpleButton(this);
        SetControlId(button, id);
        button->SetBitmap(bitmap, frames);
        if (tip)
            button->SetToolTipText(UiText(tip));
        button->installEventFilter(this);
        return button;
    };
    m_zoomIn = makeSimple(kZoomIn, 181, 4, 123);
    m_zoomOut = makeSimple(kZoomOut, 179, 4, 124);
    m_zoomReset = makeSimple(kZoomReset, 180, 4, 125);
    // The separator is only a picture, so it is a disabled button with a single frame.
    m_separator = makeSimple(kSeparator, 195, 1, 0);
    m_separator->setGeometry(169, 10, 2, 54);
    m_separator->setEnabled(false);
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] { m_timeline.ZoomIn(); });
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] { m_timeline.ZoomOut(); });
    connect(m_zoomReset, &QAbstractButton::clicked, this, [this] { m_timeline.SetZoom(0); });
    m_pageDown->installEventFilter(this);
    m_pageUp->installEventFilter(this);
    // The panel filters its own events too, so the swallowed keys are also stopped when the panel
    // itself has the focus.
    installEventFilter(this);

    // Starts the bar in its paused state. This comes last because it dereferences buttons made
    // above.
    SetPlayButtons(1);
}

void CPlaybackDlg::Create(QWidget* parent)
{
    if (parent && parent != parentWidget())
        setParent(parent);
    // The panel starts 73 pixels above the owner's bottom edge but is 68 high. In an owner of 800
    // x 600 it covers y 527 to 594 and is 790 wide. Without a parent the geometry is left alone.
    if (QWidget* owner = parentWidget())
        setGeometry(0, owner->height() - kBandHeight, owner->width() - 10, 68);
    show();
}

// Null for an unknown id, and for the time line's id as well, since it is not a button.
QWidget* CPlaybackDlg::Button(int id) const
{
    switch (id) {
    case kBackward: return m_backward;
    case kStop: return m_stop;
    case kPlayPause: return m_playPause;
    case kForward: return m_forward;
    case kPrevRecord: return m_prevRecord;
    case kStepBackward: return m_stepBackward;
    case kStepForward: return m_stepForward;
    case kNextRecord: return m_nextRecord;
    case kZoomIn: return m_zoomIn;
    case kZoomOut: return m_zoomOut;
    case kZoomReset: return m_zoomReset;
    case kSeparator: return m_separator;
    case kPageDown: return m_pageDown;
    case kPageUp: return m_pageUp;
    default: return nullptr;
    }
}

// The id must belong to one of the eight image buttons: the cast is unchecked, and the zoom, page
// and separator buttons have other types. The image number is kept as a property for ButtonImage
// to read back.
void CPlaybackDlg::SetImage(int id, int png)
{
    auto* button = static_cast<CPngButton*>(Button(id));
    button->SetPng(png, 4);
    button->setProperty("vantoryPng", png);
}

int CPlaybackDlg::ButtonImage(int id) const
{
    const QWidget* button = Button(id);
    // An id without a button gives 0, and so does a button that never went through SetImage,
    // because its property is unset.
    return button ? button->property("vantoryPng").toInt() : 0;
}

// ---- Button sets ----

void CPlaybackDlg::SetPlayButtons(int32_t paused)
{
    // Changes the bar only and makes no viewer call, so callers start or pause playback
    // themselves. Pausing clears both flags, which makes the next play/pause press start normal
    // playback.
    if (paused) {
        m_fast = false;
        m_slow = false;
        SetImage(kPlayPause, kPlayImage);
        SetImage(kForward, kSlowForwardImage);
        SetImage(kBackward, kSlowBackwardImage);
        m_backward->SetToolTipText(UiText(kSlowBackwardTip));
        m_forward->SetToolTipText(UiText(kSlowForwardTip));
    } else {
        m_fast = true;
        SetImage(kPlayPause, kPauseImage);
        SetImage(kForward, kFastForwardImage);
        SetImage(kBackward, kFastBackwardImage);
        m_backward->SetToolTipText(UiText(kFastBackwardTip));
        m_forward->SetToolTipText(UiText(kFastForwardTip));
    }
    // Single steps are offered only while paused; StartSlow disables them as well.
    m_stepBackward->setEnabled(paused != 0);
    m_stepForward->setEnabled(paused != 0);
}

void CPlaybackDlg::ResetButtons()
{
    SetPlayButtons(1);
    m_fast = false;
}

// ---- Transport ----

void CPlaybackDlg::SetDialogs(IDialogRunner* dialogs)
{
    m_dialogs = dialogs;
    m_timeline.SetDialogs(dialogs);
}

void CPlaybackDlg::NotLoadedMessage()
{
    // Without a dialog runner the message is dropped silently.
    if (m_dialogs)
        m_dialogs->ShowMessageBox("ERROR: Failed to Load Kav File!", "Vantory", 0);
}

void CPlaybackDlg::OnTransport(int id)
{
    // Checked before any handler runs, so a refused click leaves flags and images as they were.
    if (!m_viewer.IsLoaded()) {
        NotLoadedMessage();
        return;
    }
    switch (id) {
    case kPlayPause: OnPlayPause(); break;
    case kStop: OnStop(); break;
    case kForward: OnForward(); break;
    case kBackward: OnBackward(); break;
    case kStepForward: m_viewer.Step(VIEWER_STEP_FORWARD); break;
    case kStepBackward: m_viewer.Step(VIEWER_STEP_BACKWARD); break;
    case kNextRecord: m_viewer.NextRecord(); break;
    case kPrevRecord: m_viewer.PreRecord(); break;
    default: break;
    }
}

void CPlaybackDlg::OnPlayPause()
{
    // Either kind of running playback is paused by this button; only with both flags clear does it
    // start playing.
    if (m_fast || m_slow) {
        SetPlayButtons(1);
        m_viewer.Pause();
    } else {
        SetPlayButtons(0);
        m_viewer.Play();
    }
}

void CPlaybackDlg::OnStop()
{
    if (!m_viewer.IsLoaded()) {
        NotLoadedMessage();
        return;
    }
    // Only the flags are cleared here; images and step buttons keep their state until
    // SetPlayButtons or ResetButtons runs.
    m_fast = false;
    m_slow = false;
    m_viewer.Stop();
}

void CPlaybackDlg::StartSlow()
{
    // Repeated presses of forward or backward in slow playback come through here again, but the
    // buttons need switching only once.
    if (m_slow)
        return;
    m_slow = true;
    SetImage(kPlayPause, kPauseImage);
    m_stepForward->setEnabled(false);
    m_stepBackward->setEnabled(false);
}

void CPlaybackDlg::OnForward()
{
    const int32_t s = m_viewer.GetSpeed();
    if (m_fast) {
        // Presses from normal speed give 2, 4, 8 and so on to 64, then 1 again. A backward speed
        // such as -4 goes to 1 rather than being doubled.
        m_viewer.ChangeSpeed(int8_t(s < 1 || s == kMaxSpeed ? 1 : 2 * s));
        return;
    }
    StartSlow();
    // The viewer is asked for its mode because StartSlow has already set m_slow. A first press, or
    // one while running backward, starts at 2; further presses give 4, 8 and so on to 64, then 1.
    if (!m_viewer.IsSlowMode() || s < 0)
        m_viewer.SlowPlay(2);
    else
        m_viewer.ChangeSpeed(int8_t(s == kMaxSpeed ? 1 : 2 * s));
}

void CPlaybackDlg::OnBackward()
{
    const int32_t s = m_viewer.GetSpeed();
    if (m_fast) {
        // Mirrors the forward case with negative speeds: from zero or any forward speed to -1,
        // then -2, -4 and on to -64, then back to -1.
        m_viewer.ChangeSpeed(int8_t(s >= 0 || s == -kMaxSpeed ? -1 : 2 * s));
        return;
    }
    StartSlow();
    // Slow backward starts at -1, and a later press doubles that to -2.
    if (!m_viewer.IsSlowMode() || s > 0)
        m_viewer.SlowPlay(-1);
    else
        m_viewer.ChangeSpeed(int8_t(s == -kMaxSpeed ? -1 : 2 * s));
}

// ---- Time line ----

void CPlaybackDlg::SetTimelineTime(LocalSeconds t)
{
    // Both window ends count as inside. For a time outside, the zoom is dropped to 0 while the
    // time is set and then put back; the call after this block sets the time again at the restored
    // zoom.
    if (t < m_timeline.WindowBegin() || t > m_timeline.WindowEnd()) {
        const int zoom = m_timeline.GetZoom();
        m_timeline.SetZoom(0);
        m_timeline.SetCurrentTime(t, 1);
        m_timeline.SetZoom(zoom);
    }
    m_timeline.SetCurrentTime(t, 1);
}

void CPlaybackDlg::Seek(int, int64_t time, int64_t) { m_viewer.SeekWithDst(time, 0); }

// ---- Posted notices ----

void CPlaybackDlg::PostPause() { PostWindowMessage(this, WM_PLAYBAR_PAUSE, 0, 0); }

void CPlaybackDlg::PostForgedNotice(int32_t channelId)
{
    // Going through uint32_t keeps a negative id from being sign-extended: -1 travels as
    // 0xFFFFFFFF, and event() turns it back into -1.
    PostWindowMessage(this, WM_PLAYBAR_FORGED, uintptr_t(uint32_t(channelId)), 0);
}

bool CPlaybackDlg::event(QEvent* e)
{
    if (e->type() != CWindowMessageEvent::EventType())
        return QWidget::event(e);
    const auto* message = static_cast<CWindowMessageEvent*>(e);
    if (message->Message() == WM_PLAYBAR_PAUSE) {
        // A pause notice that arrives when the bar is already paused is ignored, so the viewer is
        // not paused twice.
        if (m_fast || m_slow) {
            SetPlayButtons(1);
            m_viewer.Pause();
        }
    } else if (message->Message() == WM_PLAYBAR_FORGED) {
        SetPlayButtons(1);
        m_viewer.ShowForgedNotice(int32_t(uint32_t(message->WParam())));
    }
    // Window messages count as handled here, including those that match neither case.
    return true;
}

bool CPlaybackDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Enter, Escape and Space never reach the buttons or the time line.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        // Releases are stopped along with presses, because a Qt button clicks when Space is
        // released.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
            key == Qt::Key_Space)
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- Layout and background ----

void CPlaybackDlg::resizeEvent(QResizeEvent*)
{
    const int cx = width();
    // The time line ends at cx - 89, which leaves 5 pixels before the page-down arrow, the same
    // gap as beside the page-up arrow on the left. The transport buttons keep the fixed places
    // given in Build.
    m_timeline.setGeometry(190, 18, cx - 279, 40);
    m_pageDown->setGeometry(cx - 84, 35, 4, 8);
    m_pageUp->setGeometry(181, 35, 4, 8);
    m_zoomReset->setGeometry(cx - 71, 12, 27, 51);
    m_zoomIn->setGeometry(cx - 39, 12, 27, 26);
    m_zoomOut->setGeometry(cx - 39, 38, 27, 26);
    update();
}

void CPlaybackDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background.isNull()) {
        painter.fillRect(rect(), m_backgroundBrush);
        return;
    }
    // The image is stretched sideways only, as source and target are both 73 high. At the panel's
    // height of 68 the lowest 5 rows are clipped.
    painter.drawImage(QRect(0, 0, width(), kBandHeight), m_background,
                      QRect(0, 0, m_background.width(), kBandHeight));
}
