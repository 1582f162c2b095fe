/*
 * Turns toolbar clicks, keys and mouse input into viewer commands, and shows on the controls the
 * state the viewer sets through IMainDialog. A click goes through OnCommand to m_commands or a
 * child window; for layouts the check marks move later, in SetSplitMode. The constructor makes the
 * buttons bare, BuildToolbar gives them pictures and places, and CreateChildPanes and
 * CreateToolPanels add the rest, so handlers that can run earlier test their panel for null.
 * Closing and destruction both pass through ShutDown, which stops the viewer before the engine.
 */
#include "app/CKavVantory16Dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>

#include "app/MainDialogControls.h"
#include "display/CWindowMessageEvent.h"
#include "media/engine/Vidrune.h"
#include "resources/strings/UiLanguage.h"
#include "ui/dialogs/CAboutDlg.h"
#include "ui/controls/CBandDrag.h"
#include "ui/controls/CBitmapSlider.h"
#include "ui/dewarp/CDewarpViewerAdapter.h"
#include "ui/dewarp/CDewarpingDlg.h"
#include "ui/zoom/CDigitalZoomDlg.h"
#include "ui/tiles/CTileContainer.h"
#include "ui/tiles/CTileContainerViewerAdapter.h"
#include "ui/cameras/CCameraListViewerAdapter.h"
#include "ui/cameras/CCameraTreeWindow.h"
#include "ui/cameras/CMapViewAdapter.h"
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/dialogs/CLevelDlg.h"
#include "app/CMainDialogViewerAdapter.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

// A fixed tooltip wins over the string table. Tooltip number 0 means the control has none and
// gives an empty string.
QString FixedOrTableText(const MainControl& control)
{
    if (control.fixedTooltip)
        return QString::fromUtf8(control.fixedTooltip);
    return control.tooltip ? UiText(control.tooltip) : QString();
}

}  // namespace

// A null commands falls back to m_adapter. Members are initialised in declaration order, so the
// class must keep m_viewer, m_adapter and m_commands in that order.
CKavVantory16Dlg::CKavVantory16Dlg(QWidget* parent, IMainDialogViewer* commands)
    : CSplitDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_adapter(std::make_unique<CMainDialogViewerAdapter>(m_viewer)),
      m_commands(commands ? commands : m_adapter.get())
{
    // Without tracking, Qt sends moves only while a button is held, and the corner cursor could
    // not follow a hovering mouse.
    setMouseTracking(true);
    for (const MainControl& control : MainControls())
        MakeButton(control.id);
    m_volumeSlider = new CBitmapSlider(this);
    SetControlId(m_volumeSlider, IDC_VOLUME);
    m_bandDrag = new CBandDrag(this, kBandHeight);
    // The message pre-translation: keys of this window and its children pass
    // here first.
    qApp->installEventFilter(this);
}

CKavVantory16Dlg::~CKavVantory16Dlg()
{
    // The filter goes first, so no key event reaches a window that is being taken apart.
    qApp->removeEventFilter(this);
    // Does nothing when closeEvent has already run it; it matters for a window destroyed without
    // being closed.
    ShutDown();
    // The children reach the viewer controller, which goes before QWidget
    // deletes them: they go first.
    for (QWidget* child : {static_cast<QWidget*>(m_zoomPanel), static_cast<QWidget*>(m_dewarpBar),
                           static_cast<QWidget*>(m_tiles),
                           static_cast<QWidget*>(m_cameraList.data()),
                           static_cast<QWidget*>(m_playbackBar), m_levelPopup.data()})
        delete child;
}

CSimpleButton* CKavVantory16Dlg::MakeButton(int id)
{
    auto* button = new CSimpleButton(this);
    SetControlId(button, id);
    // The id is the array index plus 1000, so it must lie from 1000 to 1099: id 1005 goes into
    // slot 5.
    m_buttons[size_t(id - 1000)] = button;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    return button;
}

QWidget* CKavVantory16Dlg::CameraArea() const { return m_cameraList; }
QWidget* CKavVantory16Dlg::TileArea() const { return m_tiles; }
QWidget* CKavVantory16Dlg::PlaybackArea() const { return m_playbackBar; }
CCameraTreeWindow* CKavVantory16Dlg::CameraList() const { return m_cameraList; }

// Gives null for an id outside the table and for one that was never made. Callers that use the
// result directly must pass an id listed in MainControls().
CSimpleButton* CKavVantory16Dlg::Button(int id) const
{
    if (id < 1000 || id >= 1000 + int(m_buttons.size()))
        return nullptr;
    return m_buttons[size_t(id - 1000)];
}

// ---------------------------------------------------------------- toolbar

void CKavVantory16Dlg::BuildToolbar()
{
    for (const MainControl& control : MainControls()) {
        CSimpleButton* button = Button(control.id);
        button->SetBitmap(control.bitmap, control.frames);
        button->SetToolTipText(FixedOrTableText(control));
        // This test and the brightness-to-noise ones go by the numeric order of the ids, so
        // renumbering them changes which buttons are affected.
        if (control.id >= IDC_SPLIT_1 && control.id <= IDC_SPLIT_12)
            button->SetOutline(true);
        if (control.id >= IDC_BRIGHTNESS_UP && control.id <= IDC_NOISE_DOWN)
            button->SetNotifyMode(true);
        // Left controls get their final place here and Template ones just their size. Right
        // controls depend on the window width and wait for PlaceRightControls.
        if (control.anchor == ControlAnchor::Left)
            button->setGeometry(control.x, control.y, control.width, control.height);
        else if (control.anchor == ControlAnchor::Template)
            button->resize(control.width, control.height);
        button->setVisible(!control.hiddenAtStart);
        if (control.id >= IDC_BRIGHTNESS_UP && control.id <= IDC_NOISE_DOWN)
            button->setEnabled(false);
    }
    // Replaces the tooltip set in the loop with two table strings joined by a slash.
    Button(IDC_WATERMARK)->SetToolTipText(UiText(106) + QStringLiteral("/") + UiText(168));
    PlaceRightControls();

    CBitmapSlider* slider = m_volumeSlider;
    slider->SetBitmapChannel(208, 209, false);
    slider->SetBitmapThumb(211, 210, true, QColor(255, 0, 255));
    slider->SetRange(0, 100);
    slider->SetPos(50, true);
    slider->SetMarginLeft(0);
    slider->SetMarginRight(3);
    slider->SetPageSize(5);
    slider->SetDrawFocusRect(false);
    // The text is computed from the current position, so the range and position have to be set
    // first.
    slider->SetToolTipText(QString::number(slider->TooltipPercent(slider->GetPos())));
    slider->setGeometry(kVolumeX, kVolumeY, kVolumeWidth, kVolumeHeight);
    slider->show();

    // Passes the present mode and enabled state back in, which changes neither but gives the
    // button its matching picture and tooltip.
    SetRatioMode(m_aspectMode, Button(IDC_RATIO)->isEnabled() ? 1 : 0);
    m_splitStripX = kSplitStripX;
    m_dewarpPictureX = kDewarpPictureX;

    // The flag is read while the toolbar is built, so SetCdFlag must come earlier for these
    // buttons to be disabled. The single split and the 4:3 group button are left as they were.
    if (m_cdFlag) {
        for (int id : {IDC_SPLIT_4, IDC_SPLIT_9, IDC_SPLIT_16, IDC_SPLIT_6, IDC_SPLIT_12,
                       IDC_GROUP_169})
            Button(id)->setEnabled(false);
    }
    // Comes after the loop because it overrides the visibility given there: the 4, 9 and 16
    // buttons show, the 6 and 12 buttons are hidden.
    ShowAspectGroup(0);
}

// For these controls x is the distance from the window's right edge to the button's left edge: in
// a window 1000 wide, x = 30 puts the button at 970. It has to run again whenever the width
// changes.
void CKavVantory16Dlg::PlaceRightControls()
{
    const int right = width();
    for (const MainControl& control : MainControls()) {
        if (control.anchor != ControlAnchor::Right)
            continue;
        CSimpleButton* button = Button(control.id);
        button->setGeometry(right - control.x, control.y, control.width, control.height);
        button->update();
    }
}

// ------------------------------------------------------------ child panes

void CKavVantory16Dlg::CreateChildPanes()
{
    // Placeholders until the children's windows are built.
    m_tileAdapter = std::make_unique<CTileContainerViewerAdapter>(m_viewer);
    // The container gets a raw pointer to the adapter, so the adapter is made first. The
    // destructor deletes the container in its body, before the adapter member goes.
    m_tiles = new CTileContainer(m_tileAdapter.get(), this);
    m_tiles->Create(this);
    m_tiles->SetDialogs(Dialogs());
    m_tiles->show();
    m_cameraListAdapter = std::make_unique<CCameraListViewerAdapter>(m_viewer);
    m_cameraList = new CCameraTreeWindow(m_cameraListAdapter.get(), this);
    m_mapView = std::make_unique<CMapViewAdapter>(m_cameraList);
    m_cameraList->SetMapView(m_mapView.get());
    m_cameraList->SetDialogs(Dialogs());
    m_cameraList->show();
    m_playbackBar = new CPlaybackDlg(m_viewer, this);
    m_playbackBar->Create(this);
    m_playbackBar->SetDialogs(Dialogs());
    m_playbackBar->show();
    m_levelPopup = new CLevelDlg(this);

    // The bar lies outside the split panes, so resizeEvent repeats this geometry and the two must
    // agree. At a height of 900 it runs from 827 to 895 and leaves 5 pixels below.
    m_playbackBar->setGeometry(0, height() - 73, width() - 10, 68);

    // Builds the tree from the root down, since a pane needs its parent. The upper pane takes the
    // camera list and the tiles; the lower one gets no window here.
    m_rootPane = CreatePane(CSplitPane::kStacked, nullptr, 1, false);
    m_upperPane = CreatePane(CSplitPane::kSideBySide, m_rootPane, 1, true);
    m_lowerPane = CreatePane(CSplitPane::kSideBySide, m_rootPane, 2, true);
    AttachWindow(m_upperPane, m_cameraList, 1, 220, 300, 220, 602);
    AttachWindow(m_upperPane, m_tiles, 2, 400, 300, 854, 602);
    // paintEvent draws the top skin picture kTopMargin high, so the panes start where that picture
    // ends.
    SetTopMargin(kTopMargin);
    SetBottomMargin(kBottomMargin);
}

// ------------------------------------------------------ split and aspect

int CKavVantory16Dlg::SplitButtonId(int tiles)
{
    switch (tiles) {
        case 1: return IDC_SPLIT_1;
        case 4: return IDC_SPLIT_4;
        case 6: return IDC_SPLIT_6;
        case 9: return IDC_SPLIT_9;
        case 12: return IDC_SPLIT_12;
        case 16: return IDC_SPLIT_16;
        // 0 means no button stands for this count, as with the initial m_splitMode of 0. Callers
        // must test for it, because Button(0) is null.
        default: return 0;
    }
}

void CKavVantory16Dlg::ShowAspectGroup(int wide)
{
    // After RestrictToQuadSplit the visible group stays fixed, even when SetSplitMode asks for the
    // other one.
    if (m_groupsFrozen)
        return;
    Button(IDC_SPLIT_1)->show();
    Button(IDC_GROUP_169)->SetCheck(wide != 0);
    Button(IDC_GROUP_43)->SetCheck(wide == 0);
    for (int id : {IDC_SPLIT_6, IDC_SPLIT_12})
        Button(id)->setVisible(wide != 0);
    for (int id : {IDC_SPLIT_4, IDC_SPLIT_9, IDC_SPLIT_16})
        Button(id)->setVisible(wide == 0);
    m_wideGroup = wide ? 1 : 0;
}

// Shows a layout on the toolbar without sending a command, so the viewer can call it without
// starting a loop. Going from 4 to 6 unchecks the 4 button, brings up the wide group and checks
// the 6 button.
void CKavVantory16Dlg::SetSplitMode(int32_t tiles)
{
    if (tiles == m_splitMode)
        return;
    if (int old = SplitButtonId(m_splitMode))
        Button(old)->SetCheck(false);
    m_splitMode = tiles;
    switch (tiles) {
        // A single tile fits both groups, so the visible one stays.
        case 1:
            break;
        case 4:
        case 9:
        case 16:
            ShowAspectGroup(0);
            break;
        case 6:
        case 12:
            ShowAspectGroup(1);
            break;
        // A count without a button is still recorded and the old button is already unchecked, so
        // no split button ends up checked.
        default:
            return;
    }
    Button(SplitButtonId(tiles))->SetCheck(true);
}

void CKavVantory16Dlg::RestrictToQuadSplit()
{
    for (int id : {IDC_SPLIT_9, IDC_SPLIT_16, IDC_SPLIT_6, IDC_SPLIT_12, IDC_GROUP_169})
        Button(id)->setEnabled(false);
    Button(IDC_GROUP_43)->setEnabled(true);
    // Set last, and it stops ShowAspectGroup alone: SetSplitMode still moves the check marks.
    m_groupsFrozen = 1;
}

void CKavVantory16Dlg::OnSplitButton(int id)
{
    // A checked button stands for the layout already in use, so there is nothing to request.
    if (Button(id)->GetCheck())
        return;
    for (int tiles : {1, 4, 6, 9, 12, 16}) {
        if (SplitButtonId(tiles) == id) {
            m_commands->SetLayout(tiles);
            return;
        }
    }
}

void CKavVantory16Dlg::OnGroup43()
{
    if (Button(IDC_GROUP_43)->GetCheck())
        return;
    // With one tile just the offered buttons change. Otherwise a layout of the 4:3 group is
    // requested, 6 becoming 4 and 12 becoming 9, and the group itself switches in SetSplitMode.
    switch (m_splitMode) {
        case 1: ShowAspectGroup(0); break;
        case 6: m_commands->SetLayout(4); break;
        case 12: m_commands->SetLayout(9); break;
        default: m_commands->SetLayout(16); break;
    }
}

void CKavVantory16Dlg::OnGroup169()
{
    if (Button(IDC_GROUP_169)->GetCheck())
        return;
    // Not an exact reverse of OnGroup43: 16 becomes 12, and going back from 12 gives 9. Modes
    // without a case request nothing.
    switch (m_splitMode) {
        case 1: ShowAspectGroup(1); break;
        case 4: m_commands->SetLayout(6); break;
        case 9:
        case 16: m_commands->SetLayout(12); break;
        default: break;
    }
}

// ------------------------------------------------------------- commands

void CKavVantory16Dlg::OnCommand(int id)
{
    switch (id) {
        case IDC_MINIMIZE: showMinimized(); break;
        case IDC_MAXIMIZE: ToggleMaximize(); break;
        case IDC_CLOSE: RequestClose(); break;
        case IDC_GROUP_43: OnGroup43(); break;
        case IDC_GROUP_169: OnGroup169(); break;
        case IDC_SPLIT_1:
        case IDC_SPLIT_4:
        case IDC_SPLIT_6:
        case IDC_SPLIT_9:
        case IDC_SPLIT_12:
        case IDC_SPLIT_16: OnSplitButton(id); break;
        case IDC_DEWARP_ARROW: OnDewarpArrow(); break;
        case IDC_DIGITAL_ZOOM: OnDigitalZoom(); break;
        case IDC_CAPTURE: m_commands->Snapshot(); break;
        case IDC_PRINT: m_commands->Print(); break;
        case IDC_SOUND: OnSound(); break;
        case IDC_WATERMARK: OnVerify(); break;
        case IDC_DEINTERLACE:
        case IDC_OSD: {
            CSimpleButton* button = Button(id);
            // The button is flipped first and then read back, so the value sent to the viewer is
            // the one the button shows.
            button->SetCheck(!button->GetCheck());
            if (id == IDC_DEINTERLACE)
                m_commands->SetDeinterlace(button->GetCheck() ? 1 : 0);
            else
                m_commands->SetOsdOn(button->GetCheck() ? 1 : 0);
            break;
        }
        case IDC_RATIO: OnRatio(); break;
        case IDC_ABOUT: RunAboutDialog(); break;
        default: break;
    }
}

void CKavVantory16Dlg::OnSound()
{
    // Muting disables the slider but does not move it, so its position is still there when the
    // sound returns.
    m_muted = m_muted ? 0 : 1;
    Button(IDC_SOUND)->SetBitmap(m_muted ? 169 : 170, 4);
    m_volumeSlider->Enable(!m_muted);
    m_volumeSlider->update();
    m_commands->SetMute(m_muted);
}

// The control argument carries the sender's id, and messages from anything but the volume slider
// are ignored.
void CKavVantory16Dlg::OnSliderMessage(uint32_t message, uintptr_t control, intptr_t position)
{
    if (control != uintptr_t(IDC_VOLUME))
        return;
    if (message == WM_SLIDER_MOVING) {
        // The tooltip uses the position carried by the message, while the volume is taken from the
        // slider itself.
        m_volumeSlider->UpdateToolTipText(
            QString::number(m_volumeSlider->TooltipPercent(int(position))));
        m_commands->SetVolume(m_volumeSlider->GetPos());
    } else if (message == WM_SLIDER_MOVED) {
        m_commands->SetVolume(m_volumeSlider->GetPos());
    }
}

void CKavVantory16Dlg::OnRatio()
{
    const int mode = m_aspectMode ? 0 : 1;
    // SetRatioMode changes just the button and m_aspectMode, so the viewer has to be told
    // separately.
    SetRatioMode(mode, 1);
    m_commands->SetKeepAspect(mode);
}

void CKavVantory16Dlg::OnVerify()
{
    // With no group there is nothing to verify, and playback is not asked to pause.
    if (m_commands->GetGroupCount() <= 0)
        return;
    m_commands->RequestPause();
    m_commands->RunVerification(this);
}

void CKavVantory16Dlg::OnDewarpArrow()
{
    if (m_dewarpBar)
        m_dewarpBar->setVisible(!m_dewarpBar->isVisible());
}

void CKavVantory16Dlg::OnDigitalZoom()
{
    if (m_zoomPanel)
        m_zoomPanel->show();
}

void CKavVantory16Dlg::RunAboutDialog()
{
    CAboutDlg about(this);
    about.exec();
}

// ------------------------------------------------- viewer's operations

void CKavVantory16Dlg::EnableSoundControls(int32_t enable)
{
    // While muted only the Sound button comes back: enabling the slider would
    // apply the volume again and unmute until the next frame.
    Button(IDC_SOUND)->setEnabled(enable != 0);
    if (enable && m_muted)
        return;
    m_volumeSlider->Enable(enable != 0);
    m_volumeSlider->update();
    if (enable)
        m_volumeSlider->SetPos(m_volumeSlider->GetPos(), true);
}

void CKavVantory16Dlg::ResetWatermarkButton()
{
    CSimpleButton* button = Button(IDC_WATERMARK);
    // An unchecked button is left alone, so the viewer is told to stop checking only when the
    // button was checked.
    if (!button->GetCheck())
        return;
    button->SetBitmap(165, 4);
    button->SetCheck(false);
    m_commands->SetWatermarkCheck(0);
    button->update();
}

void CKavVantory16Dlg::ShowForgedWatermark()
{
    // Changes the picture and leaves the check mark, which ResetWatermarkButton needs in order to
    // put picture 165 back.
    Button(IDC_WATERMARK)->SetBitmap(213, 4);
    Button(IDC_WATERMARK)->update();
}

void CKavVantory16Dlg::SetRatioMode(int32_t mode, int32_t enable)
{
    CSimpleButton* button = Button(IDC_RATIO);
    button->SetBitmap(mode ? 280 : 281, 4);
    button->SetToolTipText(UiText(mode ? 176 : 175));
    // Any nonzero mode is stored as 1, so OnRatio can flip between 0 and 1.
    m_aspectMode = mode ? 1 : 0;
    button->setEnabled(enable != 0);
    button->update();
}

void CKavVantory16Dlg::RequestClose()
{
    // Queued, so the close runs from the event loop after the caller has returned. A direct close
    // would shut the viewer down while one of its own calls, or a button's click, was still
    // running.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CKavVantory16Dlg::EnableZoomButton(int32_t enable)
{
    // The panel is closed along with its button, so it cannot stay open while zooming is disabled.
    if (!enable && m_zoomPanel)
        m_zoomPanel->ClosePanel();
    Button(IDC_DIGITAL_ZOOM)->setEnabled(enable != 0);
}

void CKavVantory16Dlg::SetDewarpLens(int32_t lens)
{
    if (m_dewarpBar)
        m_dewarpBar->SetLens(lens);
}

void CKavVantory16Dlg::SetDewarpMount(int32_t mount)
{
    if (m_dewarpBar)
        m_dewarpBar->SetMount(mount);
}

void CKavVantory16Dlg::SetDewarpView(int32_t view)
{
    // Render workers call this: the buttons and the zoom panel are widgets,
    // so the work happens on the user-interface thread.
    if (QThread::currentThread() == thread()) {
        ApplyDewarpView(view);
        return;
    }
    // The view number is captured by value because the caller has moved on when this runs. With
    // this window as context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(this, [this, view] { ApplyDewarpView(view); }, Qt::QueuedConnection);
}

void CKavVantory16Dlg::ApplyDewarpView(int32_t view)
{
    if (m_dewarpBar)
        m_dewarpBar->SelectView(view);
    // Digital zoom is offered for views 0, 1 and 2. Any other, such as 3, disables the button and
    // closes an open zoom panel.
    EnableZoomButton(view == 0 || view == 1 || view == 2 ? 1 : 0);
    // paintEvent draws the dewarp bar's current view picture, so a new view needs a repaint.
    update();
}

// Until CreateToolPanels has run there is no panel: this answers 0 and the other zoom calls do
// nothing.
int32_t CKavVantory16Dlg::IsZoomPanelEnabled() const
{
    return m_zoomPanel ? m_zoomPanel->IsEnabled() : 0;
}

void CKavVantory16Dlg::EnableZoomPanel(int32_t enable)
{
    if (m_zoomPanel)
        m_zoomPanel->Enable(enable);
}

void CKavVantory16Dlg::DrawZoomPicture(const VideoPicture* picture)
{
    if (m_zoomPanel)
        m_zoomPanel->DrawPicture(picture);
}

void CKavVantory16Dlg::SetZoomRect(double x, double y, double width, double height,
                                   int32_t percent)
{
    if (m_zoomPanel)
        m_zoomPanel->SetZoomRect(x, y, width, height, percent);
}

void CKavVantory16Dlg::PushZoomPicture(const VideoPicture& picture, int32_t force)
{
    if (m_zoomPanel)
        m_zoomPanel->PushPicture(picture, force);
}

void CKavVantory16Dlg::CreateToolPanels()
{
    // Both panels are made together, so testing one is enough to make a second call harmless.
    if (m_zoomPanel)
        return;
    m_zoomPanel = new CDigitalZoomDlg;
    m_zoomPanel->Create(&m_viewer, this);
    m_zoomPanel->hide();
    m_dewarpAdapter = std::make_unique<CDewarpViewerAdapter>(m_viewer);
    m_dewarpBar = new CDewarpingDlg(this);
    m_dewarpBar->Create(m_dewarpAdapter.get(), this);
    m_dewarpBar->SetDialogs(Dialogs());
    // OnDewarpArrow already shows and hides the bar, so the bar is told to leave presses on that
    // button alone.
    m_dewarpBar->IgnorePressesOn(Button(IDC_DEWARP_ARROW));
    m_dewarpBar->hide();
}

// ------------------------------------------------------- window handling

void CKavVantory16Dlg::ToggleMaximize()
{
    SelectUiLanguage();
    CSimpleButton* button = Button(IDC_MAXIMIZE);
    if (m_maximised) {
        setGeometry(m_savedWindowRect);
        raise();
        show();
        m_maximised = 0;
        button->SetBitmap(173, 4);
        button->SetToolTipText(UiText(134));
    } else {
        // Saved before the geometry changes, since this is the rectangle the next toggle restores.
        m_savedWindowRect = geometry();
        // The screen holding the window's centre is chosen, so a window across two screens fills
        // the one with the larger share of its width. A centre outside every screen gives null,
        // and the window's own screen is used.
        QScreen* nearest = QGuiApplication::screenAt(frameGeometry().center());
        if (!nearest)
            nearest = screen();
        // The window is sized by hand to the area free of panels and task bars. Qt's own maximised
        // state is not used, so m_maximised is the flag to test.
        if (nearest)
            setGeometry(nearest->availableGeometry());
        raise();
        show();
        button->SetBitmap(252, 4);
        button->SetToolTipText(UiText(166));
        m_maximised = 1;
    }
    // Dragging by the band is turned off while maximised, so the window cannot be pulled off its
    // screen area.
    m_bandDrag->SetActive(!m_maximised);
}

// The near edge is excluded and the far one included: with a width of 1000 and a corner of 10, x
// counts from 991 to 1000.
bool CKavVantory16Dlg::InCorner(const QPoint& point) const
{
    const int right = width();
    const int bottom = height();
    return point.x() > right - kCornerSize && point.x() <= right &&
           point.y() > bottom - kCornerSize && point.y() <= bottom;
}

void CKavVantory16Dlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_maximised && InCorner(event->position().toPoint())) {
        setCursor(Qt::SizeFDiagCursor);
        m_cornerCursor = true;
        QWindow* handle = windowHandle();
        // Where the window system refuses its own resize, follow the mouse.
        if (!handle || !handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) {
            m_cornerResizing = true;
            m_cornerGrab = event->globalPosition().toPoint();
            m_cornerStartSize = size();
        }
        // Returns without the base class, so a press in the corner is not also handled by the
        // split dialog.
        return;
    }
    CSplitDialog::mousePressEvent(event);
}

void CKavVantory16Dlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_cornerResizing) {
        // Measured from the press and not from the last move, so clamping to the minimum size
        // builds up no error. With a grab at x 800, a pointer at 830 and a start width of 1000,
        // the wanted width is 1030.
        const QPoint delta = event->globalPosition().toPoint() - m_cornerGrab;
        const RECT wanted = ApplyMinimumSize(
            WMSZ_BOTTOMRIGHT, RECT{0, 0, m_cornerStartSize.width() + delta.x(),
                                   m_cornerStartSize.height() + delta.y()});
        resize(wanted.right - wanted.left, wanted.bottom - wanted.top);
        return;
    }
    if (!m_maximised && InCorner(point)) {
        // The flag records that this window set the corner cursor, so it is set once and the
        // branch below removes no cursor set elsewhere.
        if (!m_cornerCursor) {
            setCursor(Qt::SizeFDiagCursor);
            m_cornerCursor = true;
        }
    } else if (m_cornerCursor) {
        unsetCursor();
        m_cornerCursor = false;
    }
    CSplitDialog::mouseMoveEvent(event);
}

void CKavVantory16Dlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Applies to the manual resize alone; after a system resize the release goes to the base
    // class.
    if (event->button() == Qt::LeftButton && m_cornerResizing) {
        m_cornerResizing = false;
        if (!m_maximised && m_cornerCursor) {
            unsetCursor();
            m_cornerCursor = false;
        }
        return;
    }
    CSplitDialog::mouseReleaseEvent(event);
}

void CKavVantory16Dlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < kBandHeight)
        ToggleMaximize();
    CSplitDialog::mouseDoubleClickEvent(event);
}

void CKavVantory16Dlg::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->pos().y() >= kBandHeight)
        return;
    SelectUiLanguage();
    // Without the table text the menu would have no entry, so none is opened.
    const QString text = UiText(101);
    if (text.isEmpty())
        return;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must live on the heap and delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("bandMenu"));
    menu->addSeparator();
    menu->addAction(text, this, [this] { RunAboutDialog(); });
    menu->popup(event->globalPos());
}

void CKavVantory16Dlg::resizeEvent(QResizeEvent* event)
{
    CSplitDialog::resizeEvent(event);
    update();
    // A resize can come before the panes and panels exist, hence the null tests below. The buttons
    // date from the constructor and need none.
    PlaceRightControls();
    if (m_playbackBar)
        m_playbackBar->setGeometry(0, height() - 73, width() - 10, 68);
    // The dewarp toolbar keeps its own size: a fixed narrower one cut off
    // five of its view buttons.
    if (m_dewarpBar && m_dewarpBar->isVisible())
        m_dewarpBar->move(CDewarpingDlg::kLeft, CDewarpingDlg::kTop);
    m_commands->RedrawAll();
}

void CKavVantory16Dlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The grey goes down first and stays visible wherever a skin picture fails to load. Later
    // pictures are painted over earlier ones.
    painter.fillRect(rect(), QColor(118, 118, 118));
    const QImage top = LoadSkinBitmap(161);
    if (!top.isNull())
        painter.drawImage(QRect(0, 0, w, kTopMargin), top);
    // The top 73 rows of the picture are stretched across the full width, at the same height as
    // the band.
    const QImage bottom = LoadSkinBitmap(182);
    if (!bottom.isNull())
        painter.drawImage(QRect(0, h - 73, w, 73), bottom, QRect(0, 0, bottom.width(), 73));
    const QImage strip = LoadSkinBitmap(183);
    if (!strip.isNull())
        painter.drawImage(QRect(m_splitStripX, 50, 159, 31), strip);
    const QImage view = m_dewarpBar ? m_dewarpBar->GetViewBitmap() : QImage();
    if (!view.isNull())
        painter.drawImage(QPoint(m_dewarpPictureX, 50), view, QRect(0, 0, 38, 31));
}

// ------------------------------------------------------ messages and keys

bool CKavVantory16Dlg::event(QEvent* event)
{
    // Every event of this type is consumed, even when its message is not a slider message. The
    // type test is what makes the cast valid.
    if (event->type() == CWindowMessageEvent::EventType()) {
        auto* message = static_cast<CWindowMessageEvent*>(event);
        if (message->Message() == WM_SLIDER_MOVING || message->Message() == WM_SLIDER_MOVED)
            OnSliderMessage(message->Message(), message->WParam(), message->LParam());
        return true;
    }
    return CSplitDialog::event(event);
}

bool CKavVantory16Dlg::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees events for all its objects, so anything that is
    // not a key press on a widget passes through. The window test below also lets keys in other
    // windows, such as the About dialog, go their normal way.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this)
        return false;
    return PreTranslateKey(static_cast<QKeyEvent*>(event)->key());
}

bool CKavVantory16Dlg::PreTranslateKey(int key)
{
    // Answering true swallows the key. Enter and Space stop here, so they cannot press a focused
    // button.
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        case Qt::Key_Escape:
            // A splitter drag under way is cancelled by the split dialog.
            return !IsDragging();
        case Qt::Key_Delete:
            // The channel is removed, yet false is returned, so the focused widget receives Delete
            // as well.
            m_commands->RemoveSelectedChannel();
            return false;
        default:
            return false;
    }
}

void CKavVantory16Dlg::reject()
{
    // Esc never closes the main window; only the close request does.
}

void CKavVantory16Dlg::closeEvent(QCloseEvent* event)
{
    ShutDown();
    // reject() is empty in this class, so the dialog is ended through done(), which lets a modal
    // exec() return.
    QDialog::done(QDialog::Rejected);
    event->accept();
}

void CKavVantory16Dlg::ShutDown()
{
    // Both closeEvent and the destructor come here. The flag is set before any work, so a nested
    // or later call returns at once.
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_viewer.CloseAll();
    NoteStep("CloseAll");
    // Nothing may reach the engine once it has gone. The controller stopped
    // its workers; the zoom view's drawing thread and the tile window's
    // renderer are the window's own (a set that never loaded leaves the
    // renderer running), and both can reach FFmpeg.
    if (m_zoomPanel)
        m_zoomPanel->ReleaseView();
    if (m_tiles)
        m_tiles->DestroyDisplay();
    // The engine is stopped last, once, and only if SetEngineStarted reported that this window had
    // started it.
    if (m_engineStarted) {
        m_engineStarted = false;
        Vidrune_term();
        NoteStep("Vidrune_term");
    }
}

void CKavVantory16Dlg::NoteStep(const std::string& step)
{
    if (m_stepObserver)
        m_stepObserver(step);
}
