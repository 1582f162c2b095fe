/*
 * Builds the zoom panel and keeps three holders of the zoom in step: the slider, the view and the
 * viewer controller. User input goes through the slider: the buttons move it, its notification
 * comes back through event(), and the handler sets the view's percent. Zoom set from outside takes
 * the other way, with the view given the exact value and the slider moved silently. The percent
 * text is read back from the view. Create has to succeed in making the controls and the view
 * before the handlers run, as they use both directly.
 */
#include "ui/zoom/CDigitalZoomDlg.h"

#include <QCoreApplication>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>

#include "display/CWindowMessageEvent.h"
#include "playback/VideoPicture.h"
#include "resources/strings/UiLanguage.h"
#include "ui/controls/CBandDrag.h"
#include "ui/controls/CBitmapSlider.h"
#include "ui/zoom/CMediaPlayer.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/zoom/CZoomViewerAdapter.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/WindowMessages.h"

namespace {

// A slider position is a whole zoom factor: times 100 it is the percent, so the range covers 100 %
// to 10000 %.
constexpr int kSliderMinimum = 1;
constexpr int kSliderMaximum = 100;
// The row under the view: zoom-out, slider, zoom-in, 1x.
constexpr int kRowTop = 190;
constexpr int kButtonSide = 20;
// Both corner points belong to a QRect, so this one is 200 pixels wide and 14 high.
const QRect kHeadingRect(QPoint(23, 16), QPoint(222, 29));
const QRect kPercentRect(QPoint(23, 45), QPoint(222, 59));

}  // namespace

CDigitalZoomDlg::CDigitalZoomDlg()
    : m_headingFont(SkinFont(12, true))
{
    // The panel's own window only names the port's parent; pictures are
    // shown by the view.
    Surface().SetOnUpdated(nullptr);
}

CDigitalZoomDlg::~CDigitalZoomDlg()
{
    // The workers' pointer is cleared before the view is deleted. The view goes here rather than
    // with the Qt children, because those are deleted after the members, and m_adapter, which the
    // view calls through, is a member.
    m_pictureView = nullptr;
    delete m_view;
    m_view = nullptr;
}

void CDigitalZoomDlg::ReleaseView()
{
    // The view object itself stays, so later calls still find it; what ends is its thread and its
    // port.
    if (m_view)
        m_view->ReleasePort();
}

bool CDigitalZoomDlg::Create(CViewerCore* viewer, QWidget* parent, bool manualView)
{
    // Without a viewer the adapter stays null and the panel works alone: ClosePanel and the view's
    // painting test for that.
    if (viewer)
        m_adapter = std::make_unique<CZoomViewerAdapter>(*viewer);
    return Create(m_adapter.get(), parent, manualView);
}

bool CDigitalZoomDlg::Create(IZoomViewer* viewer, QWidget* parent, bool manualView)
{
    // The panel is built once; a second call changes nothing here and reports failure.
    if (m_view)
        return false;
    m_viewer = viewer;
    setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    resize(kWidth, kHeight);
    new CBandDrag(this);
    m_zoomInButton = new CSimpleButton(this);
    m_zoomOutButton = new CSimpleButton(this);
    m_closeButton = new CSimpleButton(this);
    m_slider = new CBitmapSlider(this);
    m_clearButton = new CSimpleButton(this);
    OnInitDialog(manualView);
    // False means that the engine gave no port. The controls and the view exist even then.
    return m_view->Port() != nullptr;
}

void CDigitalZoomDlg::OnInitDialog(bool manualView)
{
    SelectUiLanguage();
    struct ButtonSetup {
        CSimpleButton* button;
        int id, bitmap;
        const char* tip;
    };
    const ButtonSetup buttons[] = {{m_zoomInButton, kZoomInId, 236, "Zoom in"},
                                   {m_zoomOutButton, kZoomOutId, 237, "Zoom out"},
                                   {m_closeButton, kCloseId, 219, ""},
                                   {m_clearButton, kClearId, 238, "Clear"}};
    for (const ButtonSetup& b : buttons) {
        SetControlId(b.button, b.id);
        b.button->SetBitmap(b.bitmap, 4);
        if (*b.tip)
            b.button->SetToolTipText(QString::fromLatin1(b.tip));
    }
    QObject::connect(m_zoomInButton, &QAbstractButton::clicked, this, [this] { OnZoomIn(); });
    QObject::connect(m_zoomOutButton, &QAbstractButton::clicked, this, [this] { OnZoomOut(); });
    QObject::connect(m_clearButton, &QAbstractButton::clicked, this, [this] { OnClear(); });
    QObject::connect(m_closeButton, &QAbstractButton::clicked, this, [this] { ClosePanel(); });

    // The slider's messages carry this id, and event() acts on no other.
    SetControlId(m_slider, kSliderId);
    m_slider->SetBitmapChannel(208, 209, false);
    m_slider->SetBitmapThumb(211, 210, true, QColor(255, 0, 255));
    m_slider->SetRange(kSliderMinimum, kSliderMaximum);
    // Set without a notification, as there is no view yet that could take a zoom.
    m_slider->SetPos(kSliderMinimum, false);
    m_slider->SetMarginLeft(0);
    m_slider->SetMarginRight(5);
    m_slider->SetPageSize(5);
    m_slider->SetDrawFocusRect(false);
    m_slider->SetToolTipText(QString::asprintf("%d", m_slider->TooltipPercent(kSliderMinimum)));
    m_slider->Enable(true);
    // The layout depends on the panel's width, which Create has set before this call.
    PlaceControls();

    m_view = new CMediaPlayer(manualView);
    m_view->CreateView(m_viewer, CMediaPlayer::kTemplateId, this);
    m_view->LayoutView(m_view->GetPictureRect(), ViewArea());
    m_view->show();
    // Published to the render workers after the view has its port and layout, so that they do not
    // reach a half-built one.
    m_pictureView = m_view;
    m_view->StartPreview(0);
    m_view->SetDragMode(1);
    RefreshPercent();
}

// Centres the row under the view area. At panel width 230 the area is 205 wide; a slider of 100
// makes the row 60 + 100 + 18 = 178, so zoom-out starts at 10 + 27 / 2 = 23, the slider at 49,
// zoom-in at 155 and 1x at 181.
void CDigitalZoomDlg::PlaceControls()
{
    m_closeButton->setGeometry(210, 15, 13, 13);
    const RECT area = ViewArea();
    const QSize slider = m_slider->sizeHint();
    const int gap = 6;
    const int rowWidth = 3 * kButtonSide + slider.width() + 3 * gap;
    int x = area.left + (RectWidth(area) - rowWidth) / 2;
    m_zoomOutButton->setGeometry(x, kRowTop, kButtonSide, kButtonSide);
    x += kButtonSide + gap;
    m_slider->setGeometry(x, kRowTop + (kButtonSide - slider.height()) / 2, slider.width(),
                          slider.height());
    x += slider.width() + gap;
    m_zoomInButton->setGeometry(x, kRowTop, kButtonSide, kButtonSide);
    x += kButtonSide + gap;
    m_clearButton->setGeometry(x, kRowTop, kButtonSide, kButtonSide);
}

RECT CDigitalZoomDlg::ViewArea() const
{
    // The right edge alone follows the panel's width; the other three are fixed.
    return RECT{10, 60, width() - 15, 180};
}

void CDigitalZoomDlg::Enable(int32_t flag)
{
    const int32_t on = flag ? 1 : 0;
    // Repeated calls with the same meaning stop here, so the black picture is pushed once for each
    // switch to off.
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        EnableControls(true);
        m_closeButton->update();
        return;
    }
    // A black picture: 4 x 3 pixels of 4 zero bytes each.
    static uint8_t black[4 * 3 * 4] = {};
    VideoPicture picture;
    picture.planes[0] = black;
    // The first stride holds the size of the whole picture, 48 bytes, not of one row;
    // CMediaPlayer::DrawPicture hands the engine the same measure for pictures it converts.
    picture.strides[0] = sizeof black;
    picture.width = 4;
    picture.height = 3;
    picture.format = &CZoomPictureQueue::kPackedCode;
    if (m_view) {
        m_view->PushPicture(picture, 1);
        m_view->ResetZoom();
    }
    // Brings the slider back to 1 to agree with the view's reset zoom.
    OnClear();
    EnableControls(false);
}

void CDigitalZoomDlg::EnableControls(bool on)
{
    // The close box is left out, so a disabled panel can still be closed.
    for (QWidget* control :
         {static_cast<QWidget*>(m_zoomOutButton), static_cast<QWidget*>(m_zoomInButton),
          static_cast<QWidget*>(m_clearButton)}) {
        if (control) {
            control->setEnabled(on);
            control->update();
        }
    }
    if (m_slider)
        m_slider->Enable(on);
}

void CDigitalZoomDlg::SetZoomRect(double x, double y, double width, double height,
                                  int32_t percent)
{
    if (!m_view)
        return;
    m_view->SetPreviewRect(x, y, width, height);
    // The slider takes whole factors, so 250 puts it at 2. It must move without a notification:
    // OnSliderMoved would set the view to 200 and lose the exact percent.
    m_slider->SetPos(percent / 100, false);
    m_view->SetPercent(percent);
    RefreshPercent();
}

void CDigitalZoomDlg::DrawPicture(const VideoPicture* picture)
{
    if (m_view)
        m_view->DrawNow(picture);
}

void CDigitalZoomDlg::PushPicture(const VideoPicture& picture, int32_t force)
{
    // The pointer is loaded once, so the test and the call use the same value even if it is
    // cleared in between.
    if (CMediaPlayer* view = m_pictureView.load())
        view->PushPicture(picture, force);
}

void CDigitalZoomDlg::ClosePanel()
{
    m_shown = 0;
    hide();
    if (m_view)
        m_view->ResetZoom();
    // No notification is needed, since the view has been reset just above.
    if (m_slider)
        m_slider->SetPos(kSliderMinimum, false);
    if (m_viewer)
        m_viewer->ResetZoom();
    RefreshPercent();
}

void CDigitalZoomDlg::setVisible(bool visible)
{
    // Placing happens on the change from hidden to shown, so another show call does not pull back
    // a panel that the user has dragged away.
    if (visible && !isVisible()) {
        if (QWidget* parent = parentWidget()) {
            const QPoint corner = parent->isWindow() ? parent->frameGeometry().topLeft()
                                                     : parent->mapToGlobal(QPoint(0, 0));
            move(corner + QPoint(30, 30));
        }
        resize(kWidth, kHeight);
    }
    CDDrawWindow::setVisible(visible);
    m_shown = visible ? 1 : 0;
}

// ---- Controls ----

void CDigitalZoomDlg::OnZoomOut()
{
    // One step is 100 percentage points: from position 3 the slider goes to 2 and its message sets
    // the view to 200.
    if (m_slider->GetPos() > kSliderMinimum)
        m_slider->SetPos(m_slider->GetPos() - 1, true);
    RefreshPercent();
}

void CDigitalZoomDlg::OnZoomIn()
{
    // The slider's notification refreshes the text.
    if (m_slider->GetPos() < kSliderMaximum)
        m_slider->SetPos(m_slider->GetPos() + 1, true);
}

void CDigitalZoomDlg::OnClear()
{
    m_slider->SetPos(kSliderMinimum, true);
    RefreshPercent();
}

void CDigitalZoomDlg::OnSliderMoving(int position)
{
    m_slider->UpdateToolTipText(QString::asprintf("%d", position));
    m_view->SetZoomPercent(position * 100);
    RefreshPercent();
}

void CDigitalZoomDlg::OnSliderMoved(int position)
{
    m_view->SetZoomPercent(position * 100);
    RefreshPercent();
}

void CDigitalZoomDlg::RefreshPercent()
{
    RebuildPercentText();
    update(kPercentRect);
}

void CDigitalZoomDlg::RebuildPercentText()
{
    // The view's percent is shown instead of the slider position, which cannot hold values such as
    // 250. Before the view exists the text reads 100 %.
    m_percentText = QString::asprintf("%ld %%", long(m_view ? m_view->GetPercent() : 100));
}

bool CDigitalZoomDlg::event(QEvent* event)
{
    if (event->type() == CWindowMessageEvent::EventType()) {
        const auto* message = static_cast<CWindowMessageEvent*>(event);
        if (m_view && message->WParam() == uintptr_t(kSliderId)) {
            const int position = int(message->LParam());
            if (message->Message() == WM_SLIDER_MOVING)
                OnSliderMoving(position);
            else if (message->Message() == WM_SLIDER_MOVED)
                OnSliderMoved(position);
        }
        // Window messages end here whether or not they matched, so the base class does not see
        // them.
        return true;
    }
    return CDDrawWindow::event(event);
}

// ---- Painting and placing ----

void CDigitalZoomDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, QColor(101, 101, 101));
    painter.fillRect(QRect(QPoint(3, 3), QPoint(client.right(), 38)), kSkinBandColour);
    PaintSkinLine(painter, kHeadingRect, m_headingFont, QStringLiteral("Digital Zoom"));
    // Read again at each paint, so the text matches the view's percent at that moment.
    RebuildPercentText();
    painter.setFont(SkinDialogFont());
    painter.setPen(Qt::white);
    painter.drawText(kPercentRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_percentText);
    PaintSkinBorder(painter, client);
}

void CDigitalZoomDlg::resizeEvent(QResizeEvent* event)
{
    CDDrawWindow::resizeEvent(event);
    // OnInitDialog makes the view last, so having one also means that the buttons and the slider
    // used by PlaceControls exist.
    if (!m_view)
        return;
    m_view->LayoutView(m_view->GetPictureRect(), ViewArea());
    PlaceControls();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->update();
    m_view->Invalidate();
}

void CDigitalZoomDlg::moveEvent(QMoveEvent* event)
{
    CDDrawWindow::moveEvent(event);
    // The view's place on the screen follows its own moves only; the port
    // blits to it there.
    if (m_view) {
        // The view has not moved within the panel, so old and new position are equal; the event is
        // there to run its move handling. It lives on the stack, which sendEvent allows because it
        // delivers at once.
        QMoveEvent follow(m_view->pos(), m_view->pos());
        QCoreApplication::sendEvent(m_view, &follow);
    }
}
