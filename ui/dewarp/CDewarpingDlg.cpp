// The dewarp toolbar's controls, the enable table, the lens, mount and view
// changes, hiding on outside presses, and painting.
#include "ui/dewarp/CDewarpingDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "viewer/IDialogRunner.h"
#include "resources/strings/UiLanguage.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/dewarp/IDewarpViewer.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

// A row's place in the table is also its row in the combo box: BuildControls adds them in this
// order and OnLensChosen indexes back with the chosen row. The order is not by lens, so row 0 is
// lens 3.
struct LensRow {
    const char* text;
    int32_t lens;
};

// The maker's fisheye camera models and the lens each one has.
constexpr LensRow kLensRows[] = {
    {"LQ-101", 3}, {"LQ-102", 2}, {"LQ-103", 4},          {"LQ-104", 1}, {"LQ-105", 5},
    {"LQ-106", 6}, {"LQ-107", 7}, {"LQ-108 / LQ-109", 8}, {"LQ-110", 9},
};

// One view button: its control id, the view code sent to the viewer, the button's bitmap, its x
// relative to m_offset, the tooltip's ending, and the picture that ViewBitmapId answers.
struct ViewEntry {
    int control;
    int32_t code;
    int bitmap;
    int x;
    const char* suffix;
    int picture;
};

// The index here also selects the button, its separator and its row in kEnabled, so a change of
// order must be made in all of them. Control ids skip 1055 and cannot be computed from the index.
constexpr ViewEntry kViews[CDewarpingDlg::kViewButtons] = {
    {1048, 2, 243, 54, "(OverView)", 265},
    {1049, 3, 248, 93, "(1 Panorama)", 270},
    {1050, 4, 245, 132, "(2 Panorama)", 267},
    {1051, 5, 246, 171, "(Quad View)", 268},
    {1052, 6, 244, 210, "(1 Overview + 3 Rectangles)", 266},
    {1053, 7, 247, 249, "(Single View)", 269},
    {1054, 8, 249, 288, "(1 Panorama + 2 Rectangles)", 271},
    {1056, 9, 288, 327, "(2 Rectangles + 1 Panorama )", 292},
    {1057, 10, 289, 366, "(Overview + 8 Rectangles)", 293},
};

// Separators between the view buttons, left to right.
constexpr int kSeparatorControls[CDewarpingDlg::kViewButtons] = {1038, 1029, 1031, 1032, 1033,
                                                                 1034, 1035, 1036, 1037};
constexpr int kSeparatorX[CDewarpingDlg::kViewButtons] = {53,  92,  131, 170, 209,
                                                          248, 287, 326, 365};

// Enable table: per view button, the columns A wall, A ceiling/ground,
// B wall, B ceiling/ground, C wall, C ceiling/ground (lens groups A: 1 and
// 4; B: 5 to 9; C: the others).
constexpr bool kEnabled[CDewarpingDlg::kViewButtons][6] = {
    {1, 1, 1, 1, 1, 1},  // overview
    {1, 1, 1, 0, 1, 0},  // one panorama
    {0, 1, 0, 1, 0, 1},  // two panoramas
    {1, 1, 1, 1, 0, 1},  // quad
    {1, 1, 0, 0, 0, 1},  // overview + 3 rectangles
    {0, 0, 1, 1, 1, 1},  // single view
    {0, 0, 0, 0, 1, 0},  // panorama + 2 rectangles
    {1, 1, 0, 0, 0, 0},  // 2 rectangles + panorama
    {1, 1, 0, 0, 0, 0},  // overview + 8 rectangles
};
// Indexes into kViews, not view codes: the one-panorama and two-panorama buttons.
constexpr int kPanoramaButtons[] = {1, 2};

// Indexed by the mount value, so the order must match kWall, kCeiling and kGround below.
constexpr const char* kMountNames[] = {"NONE", "WALL", "CEILING", "GROUND"};
constexpr int32_t kWall = 1;
constexpr int32_t kCeiling = 2;
constexpr int32_t kGround = 3;

constexpr int kBarBitmap = 183;
constexpr int kSeparatorBitmap = 250;
constexpr int kMountUpBitmap = 291;
constexpr int kMountDownBitmap = 290;
constexpr int kRefusedViewText = 157;
constexpr int kViewTooltipText = 159;
const QColor kBackground(216, 216, 216);

// For these lenses the arrows offer only wall and ceiling, and choosing one from the list turns a
// ground mount into ceiling.
bool IsGroupA(int32_t lens)
{
    return lens == 1 || lens == 4;
}
bool IsGroupB(int32_t lens)
{
    return lens >= 5 && lens <= 9;
}

}  // namespace

CDewarpingDlg::CDewarpingDlg(QWidget* parent) : QWidget(parent), m_font(QStringLiteral("Tahoma"))
{
    m_font.setPixelSize(11);
    m_font.setWeight(QFont::Bold);
    hide();
}

CDewarpingDlg::~CDewarpingDlg()
{
    // The widget's own teardown moves the focus: this part is gone by then.
    disconnect(m_focusWatch);
    qApp->removeEventFilter(this);
}

bool CDewarpingDlg::Create(IDewarpViewer* viewer, QWidget* parent)
{
    // A second call changes nothing: the first viewer, parent and controls stay.
    if (m_created)
        return false;
    m_viewer = viewer;
    if (parent != parentWidget())
        setParent(parent);
    // A child hidden explicitly is not shown along with its parent, so the bar waits for its own
    // show.
    hide();
    setFont(m_font);
    BuildControls();
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    m_created = true;
    return true;
}

void CDewarpingDlg::BuildControls()
{
    m_lensList = new QComboBox(this);
    SetControlId(m_lensList, kLensListControl);
    m_lensList->setFont(m_font);
    for (const LensRow& row : kLensRows) m_lensList->addItem(QString::fromLatin1(row.text));
    m_lensList->setCurrentIndex(0);
    m_lensList->setGeometry(6, 6, 75, 21);
    // The drop-down may be wider than the 75-pixel box, which leaves room for the row that names
    // two models.
    m_lensList->view()->setMinimumWidth(110);
    // The list's frames and the bar's grey, in the edit part and the drop-down.
    m_lensList->setStyleSheet(QStringLiteral(
        "QComboBox { background: rgb(216,216,216); color: black; border: 1px solid rgb(81,81,81);"
        " padding-left: 3px; }"
        "QComboBox::drop-down { width: 16px; border: 1px solid black; background: "
        "rgb(216,216,216); }"
        "QComboBox QAbstractItemView { background: rgb(216,216,216); color: black; }"));
    // activated comes only from the user's choice, not from setCurrentIndex, so SetLens can move
    // the list without sending a mode back to the viewer.
    connect(m_lensList, &QComboBox::activated, this, [this](int row) { OnLensChosen(row); });

    SelectUiLanguage();
    const QString tooltip = UiText(kViewTooltipText);
    for (int i = 0; i < kViewButtons; ++i) {
        auto* button = new CSimpleButton(this);
        SetControlId(button, kViews[i].control);
        button->SetBitmap(kViews[i].bitmap, 4);
        button->SetOutline(true);
        button->SetToolTipText(tooltip + QString::fromLatin1(kViews[i].suffix));
        // The index is captured by value; OnViewButton uses it to look up the view code in kViews.
        connect(button, &CSimpleButton::clicked, this, [this, i] { OnViewButton(i); });
        m_viewButtons[size_t(i)] = button;

        auto* separator = new CSimpleButton(this);
        SetControlId(separator, kSeparatorControls[i]);
        separator->SetBitmap(kSeparatorBitmap, 1);
        separator->setFocusPolicy(Qt::NoFocus);
        m_separators[size_t(i)] = separator;
    }
    m_mountUp = new CSimpleButton(this);
    SetControlId(m_mountUp, kMountUpControl);
    m_mountUp->SetBitmap(kMountUpBitmap, 4);
    connect(m_mountUp, &CSimpleButton::clicked, this, [this] { OnMountButton(true); });
    m_mountDown = new CSimpleButton(this);
    SetControlId(m_mountDown, kMountDownControl);
    m_mountDown->SetBitmap(kMountDownBitmap, 4);
    connect(m_mountDown, &CSimpleButton::clicked, this, [this] { OnMountButton(false); });

    // Start of the view buttons' part. The first button is at 97 + 54 = 151 and the last ends at
    // 97 + 366 + 38 = 501. Buttons are 38 wide and 39 apart, and each separator fills the
    // one-pixel gap to the left of its button.
    m_offset = 97;
    for (int i = 0; i < kViewButtons; ++i) {
        m_viewButtons[size_t(i)]->setGeometry(m_offset + kViews[i].x, 1, 38, 31);
        m_separators[size_t(i)]->setGeometry(m_offset + kSeparatorX[i], 9, 1, 15);
    }
    m_mountUp->setGeometry(m_offset + 36, 3, 11, 15);
    m_mountDown->setGeometry(m_offset + 36, 17, 11, 15);
    // Agrees with the initial m_view of 1, which SelectView would also show as the overview.
    m_viewButtons[0]->SetCheck(true);
    setGeometry(0, 0, 501, 31);
    SetMount(kWall);
}

// ---- Lens, mount and view ----

void CDewarpingDlg::ApplyEnableColumn(int column)
{
    // Changes only what can be pressed, not which button is checked or what m_view holds. The
    // overview is enabled in all six columns, which is why the lens and mount handlers can return
    // to it after any change.
    for (int i = 0; i < kViewButtons; ++i)
        m_viewButtons[size_t(i)]->setEnabled(kEnabled[i][column]);
}

void CDewarpingDlg::SetMount(int32_t mount)
{
    // The view buttons are null until BuildControls has run, and ApplyEnableColumn uses them
    // unchecked.
    if (!m_created)
        return;
    // A lens outside both groups, such as the initial 0, counts as the third group.
    const int group = IsGroupA(m_lens) ? 0 : IsGroupB(m_lens) ? 1 : 2;
    if (mount < kWall || mount > kGround) {
        // Only lenses 5 to 9 keep such a mount, without either panorama.
        if (group != 1)
            return;
        m_mount = mount;
        // The wall column for lenses 5 to 9 less both panoramas leaves the overview, the quad view
        // and the single view.
        ApplyEnableColumn(2);
        for (int panorama : kPanoramaButtons) m_viewButtons[size_t(panorama)]->setEnabled(false);
    } else {
        m_mount = mount;
        // Two columns per group, wall first. Lens 7 on a ceiling gives 1 * 2 + 1 = 3, which
        // enables the overview, two panoramas, quad and single view.
        ApplyEnableColumn(group * 2 + (mount == kWall ? 0 : 1));
    }
    // The viewer sets the selected channel's mount while the bar may show.
    update(MountLabelRect());
}

void CDewarpingDlg::SetLens(int32_t lens)
{
    // Takes a lens set from outside and does not call the viewer. A lens without a row, such as 0,
    // is stored but leaves the list where it was.
    if (lens != m_lens) {
        m_lens = lens;
        for (int row = 0; row < int(std::size(kLensRows)); ++row)
            if (m_lensList && kLensRows[row].lens == lens)
                m_lensList->setCurrentIndex(row);
        // Same mount, but the new lens may select another enable column.
        SetMount(m_mount);
    }
    update(QRect(1, 1, 59, 37));
}

void CDewarpingDlg::SelectView(int32_t view)
{
    // Only the checked button falls back to the overview; the code is stored as given. View 1
    // checks the overview button, yet m_view becomes 1 and SendMode would send 1.
    const int32_t shown = view >= 2 && view <= 10 ? view : kOverviewCode;
    for (int i = 0; i < kViewButtons; ++i)
        if (m_viewButtons[size_t(i)])
            m_viewButtons[size_t(i)]->SetCheck(kViews[i].code == shown);
    m_view = view;
    // The parent shows the picture of the current view, so it must repaint too. The viewer is not
    // told here: handlers of user actions call SendMode afterwards, and a change that came from
    // the viewer is not echoed.
    if (parentWidget())
        parentWidget()->update();
}

int32_t CDewarpingDlg::ViewBitmapId(int32_t view)
{
    for (const ViewEntry& entry : kViews)
        if (entry.code == view)
            return entry.picture;
    // An unknown code, such as the initial view 1, gets the overview's picture, matching the
    // button SelectView checks.
    return kViews[0].picture;
}

QImage CDewarpingDlg::GetViewBitmap() const
{
    return LoadSkinBitmap(ViewBitmapId(m_view));
}

QString CDewarpingDlg::MountName() const
{
    // A mount outside the names (kept for lenses 5 to 9) has none.
    const bool named = m_mount >= 0 && m_mount < int32_t(std::size(kMountNames));
    return QString::fromLatin1(named ? kMountNames[m_mount] : kMountNames[0]);
}

QFont CDewarpingDlg::MountLabelFont() const
{
    // The face the system substitutes for Tahoma may run wider than the label.
    constexpr int kSmallestPixels = 6;
    // Shrinks a copy one pixel at a time from 11 until the name fits the 45-pixel label. It stops
    // at 6 even if the name is still too wide, and m_font stays as it was.
    const QString name = MountName();
    QFont font = m_font;
    while (font.pixelSize() > kSmallestPixels &&
           QFontMetrics(font).horizontalAdvance(name) > MountLabelRect().width())
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

CSimpleButton* CDewarpingDlg::ViewButton(int32_t control) const
{
    for (int i = 0; i < kViewButtons; ++i)
        if (kViews[i].control == control)
            return m_viewButtons[size_t(i)];
    return nullptr;
}

void CDewarpingDlg::SendMode()
{
    // Sends lens, mount and view together, so handlers must update all three members before
    // calling this.
    if (m_viewer)
        m_viewer->SetFisheyeMode(m_lens, m_mount, m_view);
}

void CDewarpingDlg::OnLensChosen(int row)
{
    if (row < 0 || row >= int(std::size(kLensRows)))
        return;
    const int32_t lens = kLensRows[row].lens;
    // The list also reports a choice of the row already shown; sending it again would reset the
    // view to the overview for nothing.
    if (lens == m_lens)
        return;
    // Must come before SetMount, which picks the enable column from m_lens.
    m_lens = lens;
    SelectView(kOverviewCode);
    int32_t mount = m_mount;
    if (IsGroupA(lens) && mount == kGround)
        mount = kCeiling;
    SetMount(mount);
    SendMode();
    update(QRect(85, 1, 60, 31));
}

void CDewarpingDlg::OnViewButton(int index)
{
    // The overview is sent without asking whether the channel can be dewarped; the other views
    // need the viewer's consent below.
    if (index == 0) {
        SelectView(kOverviewCode);
        SendMode();
        return;
    }
    // Only the answer counts here; the lens it fills in is not used. On refusal m_view stays and
    // nothing is sent.
    int32_t lens = 0;
    if (m_viewer && m_viewer->GetSelectedLens(&lens)) {
        SelectView(kViews[index].code);
        SendMode();
        return;
    }
    SelectUiLanguage();
    if (m_dialogs)
        m_dialogs->RunMessageDialog("Vantory", Utf8Lines(SplitUiLines(UiText(kRefusedViewText))),
                                    kMessageButtonsOk);
}

void CDewarpingDlg::OnMountButton(bool up)
{
    // A mount without a name turns as a ceiling, as the render worker uses it.
    const int32_t from = m_mount >= kWall && m_mount <= kGround ? m_mount : kCeiling;
    int32_t to = from;
    // With two mounts both arrows swap wall and ceiling. They differ only from ground, where up
    // gives wall and down gives ceiling.
    if (IsGroupA(m_lens)) {
        if (up)
            to = from == kWall ? kCeiling : kWall;
        else
            to = from == kCeiling ? kWall : kCeiling;
    } else if (up) {
        // Up goes wall, ceiling, ground and round again; down goes the other way. Lens 5 with
        // mount 0 starts as ceiling, so up gives ground and down gives wall.
        to = from == kWall ? kCeiling : from == kCeiling ? kGround : kWall;
    } else {
        to = from == kWall ? kGround : from == kGround ? kCeiling : kWall;
    }
    SetMount(to);
    SelectView(kOverviewCode);
    SendMode();
    update(QRect(85, 1, 60, 31));
}

// ---- Showing and hiding ----

void CDewarpingDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setGeometry(kLeft, kTop, m_offset + 405, kHeight);
    raise();
    // On the application, so that presses on other widgets are seen as well; hideEvent takes it
    // off again.
    qApp->installEventFilter(this);
    int32_t lens = 0;
    // Adopts the stream's lens only while the view is the overview or lower, so a view picked
    // earlier is not reset by showing the bar again.
    if (m_view <= kOverviewCode && m_viewer && m_viewer->GetSelectedLens(&lens) && lens != m_lens) {
        // The list keeps its row: the lens came from the stream, not from the user.
        m_lens = lens;
        SetMount(m_mount);
        SelectView(kOverviewCode);
        SendMode();
    }
}

void CDewarpingDlg::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool CDewarpingDlg::Owns(const QWidget* widget) const
{
    // The drop-down's view is tested separately because it lives in a popup, and focus moving
    // there must not hide the bar.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == this || (m_lensList && w == m_lensList->view()))
            return true;
    return false;
}

namespace {

bool Covers(const QWidget* widget, const QPointF& global)
{
    // Compares in screen coordinates, as the widgets may be in different windows. A null or hidden
    // widget covers nothing, so an unset m_toggle needs no check by the caller.
    return widget && widget->isVisible() &&
           QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global.toPoint());
}

}  // namespace

bool CDewarpingDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Losing activation: a press anywhere else hides the bar. Judged by where
    // the press is, since a press a widget ignores reaches its parents too.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible()) {
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        // If the list's view sat in the bar's own window, that whole window would count as the
        // popup and no press in it would hide the bar; hence the comparison with window() below.
        const QWidget* popup = m_lensList ? m_lensList->view()->window() : nullptr;
        if (!Covers(this, at) && !Covers(m_toggle, at) &&
            !(popup && popup != window() && Covers(popup, at)))
            hide();
    }
    // The base answers false, so the press that hid the bar still reaches its target.
    return QWidget::eventFilter(watched, event);
}

void CDewarpingDlg::OnFocusChanged(QWidget* now)
{
    // now is null when no widget of the program has the focus, as when another program is
    // activated; the bar stays then. The toggle is spared so that its click finds the bar still
    // visible.
    if (isVisible() && now && !Owns(now) && now != m_toggle)
        hide();
}

// ---- Painting ----

void CDewarpingDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage bar = LoadSkinBitmap(kBarBitmap);
    // The picture is scaled to 501 by 33. The shown bar is one pixel wider, and the right side of
    // the outline covers that column, so the outline must be drawn last.
    const QRect area(0, 0, m_offset + 404, kHeight);
    if (bar.isNull())
        painter.fillRect(area, kBackground);
    else
        painter.drawImage(area, bar);
    // The 2-pixel black outline, corners included.
    const QRect client = rect();
    painter.fillRect(QRect(0, 0, client.width(), 2), Qt::black);
    painter.fillRect(QRect(0, client.height() - 2, client.width(), 2), Qt::black);
    painter.fillRect(QRect(0, 0, 2, client.height()), Qt::black);
    painter.fillRect(QRect(client.width() - 2, 0, 2, client.height()), Qt::black);
    painter.setFont(MountLabelFont());
    painter.setPen(Qt::white);
    painter.drawText(MountLabelRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     MountName());
}
