/*
 * Runs the snapshot dialog up to its OK: holds the picture, lays out the controls and paints the
 * face for capturing or printing. The capture mode, work folder and picture have to be set before
 * OnInitDialog, which decides from them which controls appear and where; paintEvent follows the
 * same two flags. Clicks on boxes and options swap button bitmaps, and those bitmaps are the
 * checked state. Accept copies that state into the fields the save and print code reads, then ends
 * the dialog with IDOK.
 */
#include "ui/snapshot/CSnapShotDlg.h"

#include <QLineEdit>
#include <QPainter>

#include "viewer/IDialogRunner.h"
#include "playback/VideoPicture.h"
#include "resources/strings/UiLanguage.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/SkinPainting.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

constexpr int kUnchecked = 220;
constexpr int kChecked = 221;
constexpr int kMaxLabel = 98;
constexpr int kMaxDescription = 100;
// In the order of the Label enum, so that paintEvent can index m_labels by name; a new label needs
// an entry in both.
constexpr int kLabelNumbers[8] = {104, 105, 144, 148, 145, 146, 147, 174};
enum Label { kCapture, kPrint, kDisplay, kPath, kCameraName, kDateTime, kDescription, kResolution };

// The bitmap number is the state itself, with no separate flag, so a box given some other bitmap
// reads as unchecked.
bool IsChecked(const CSimpleButton* box) { return box->BitmapId() == kChecked; }

void SetChecked(CSimpleButton* box, bool on)
{
    box->SetBitmap(on ? kChecked : kUnchecked, 4);
    box->update();
}

// A rectangle given by its left, top, right and bottom edges (right and
// bottom outside it).
QRect Edges(int left, int top, int right, int bottom)
{
    // QRect's two-point form includes its second corner, hence the minus 1: Edges(3, 3, 400, 39)
    // is 397 wide and 36 high.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

// The controls are children of the dialog, so Qt deletes them with it and the destructor has
// nothing to free.
CSnapShotDlg::CSnapShotDlg(QWidget* parent, SnapshotHooks hooks)
    : CSkinDialog(parent),
      m_hooks(std::move(hooks)),
      m_parent(parent),
      m_boldFont(SkinFont(12, true)),
      m_normalFont(SkinFont(12, false)),
      m_closeBox(new CSimpleButton(this)),
      m_nameBox(new CSimpleButton(this)),
      m_dateBox(new CSimpleButton(this)),
      m_descriptionBox(new CSimpleButton(this)),
      m_browseButton(new CSimpleButton(this)),
      m_scaledOption(new CSimpleButton(this)),
      m_ownSizeOption(new CSimpleButton(this)),
      m_descriptionField(new QLineEdit(this)),
      m_folderField(new QLineEdit(this)),
      m_okButton(new CPopupButton(this)),
      m_cancelButton(new CPopupButton(this))
{
    setFont(SkinDialogFont());
    SetControlId(m_closeBox, kCloseBox);
    SetControlId(m_nameBox, kNameBox);
    SetControlId(m_dateBox, kDateBox);
    SetControlId(m_descriptionBox, kDescriptionBox);
    SetControlId(m_browseButton, kBrowseButton);
    SetControlId(m_scaledOption, kScaledOption);
    SetControlId(m_ownSizeOption, kOwnSizeOption);
    SetControlId(m_descriptionField, kDescriptionField);
    SetControlId(m_folderField, kFolderField);
    SetControlId(m_okButton, IDOK);
    SetControlId(m_cancelButton, IDCANCEL);
    m_descriptionField->setMaxLength(kMaxDescription);
    m_descriptionField->setEnabled(false);
    m_folderField->setReadOnly(true);

    connect(m_closeBox, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
    // box is captured by value, because the loop variable is gone by the time a click arrives.
    for (CSimpleButton* box : {m_nameBox, m_dateBox, m_descriptionBox})
        connect(box, &QAbstractButton::clicked, this, [this, box] { ToggleBox(box); });
    connect(m_scaledOption, &QAbstractButton::clicked, this,
            [this] { SelectOption(m_scaledOption, m_ownSizeOption); });
    connect(m_ownSizeOption, &QAbstractButton::clicked, this,
            [this] { SelectOption(m_ownSizeOption, m_scaledOption); });
    connect(m_browseButton, &QAbstractButton::clicked, this, [this] { Browse(); });
    connect(m_okButton, &QAbstractButton::clicked, this, [this] { Accept(); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
}

CSnapShotDlg::~CSnapShotDlg() = default;

void CSnapShotDlg::SetPicture(const VideoPicture* picture, LocalSeconds frameTime, const QString& deviceName,
                              const QString& channelTitle, int channelNumber)
{
    // A null picture leaves the previous picture and its details in place.
    if (!picture)
        return;
    m_pictureWidth = picture->width;
    m_pictureHeight = picture->height;
    m_resolutionOffered =
        m_pictureWidth == 1280 && (m_pictureHeight == 480 || m_pictureHeight == 576) ? 1 : 0;
    // Both offered sizes scale to 1280 x 960: 480 rows are doubled, 576 rows grow by 5/3. For
    // other sizes OnInitDialog hides the options.
    if (m_resolutionOffered) {
        m_scaledWidth = 1280;
        m_scaledHeight = 960;
    }
    m_frameTime = frameTime;
    m_deviceName = deviceName;
    m_channelTitle = channelTitle;
    m_channelNumber = channelNumber;
    // Build returns without clearing anything when the first plane is null, so starting from a
    // fresh bitmap keeps an older picture from staying on. After a failed Build the preview is a
    // null image, which paintEvent skips.
    m_picture = CSnapshotBitmap();
    m_picture.Build(*picture);
    m_preview = m_picture.ToImage();
}

// The cases mirror the ids given in the constructor; a new control needs an entry in both places.
QWidget* CSnapShotDlg::Control(int id) const
{
    switch (id) {
        case IDOK: return m_okButton;
        case IDCANCEL: return m_cancelButton;
        case kDescriptionField: return m_descriptionField;
        case kFolderField: return m_folderField;
        case kBrowseButton: return m_browseButton;
        case kCloseBox: return m_closeBox;
        case kNameBox: return m_nameBox;
        case kDateBox: return m_dateBox;
        case kDescriptionBox: return m_descriptionBox;
        case kScaledOption: return m_scaledOption;
        case kOwnSizeOption: return m_ownSizeOption;
        default: return nullptr;
    }
}

bool CSnapShotDlg::UsesScaledSize() const
{
    return m_optionsShown && IsChecked(m_scaledOption);
}

QString CSnapShotDlg::FolderText() const { return m_folderField->text(); }

void CSnapShotDlg::OnInitDialog()
{
    // Has to come before the UiText calls, which read the texts of this thread's interface block.
    SelectUiLanguage();
    for (int i = 0; i < 8; ++i) m_labels[i] = UiText(kLabelNumbers[i]).left(kMaxLabel);

    // SnapshotFolder() refers to a folder kept outside the dialog, so the default stored here is
    // also what SaveSnapshotJpeg reads later.
    if (SnapshotFolder().isEmpty())
        SnapshotFolder() = DefaultSnapshotFolder();
    m_folderField->setText(SnapshotFolder());

    m_closeBox->SetBitmap(219, 4);
    m_closeBox->setGeometry(374, 15, 13, 13);
    const QPoint boxPlaces[3] = {{22, 330}, {182, 330}, {22, 353}};
    CSimpleButton* boxes[3] = {m_nameBox, m_dateBox, m_descriptionBox};
    for (int i = 0; i < 3; ++i) {
        SetChecked(boxes[i], false);
        boxes[i]->setGeometry(QRect(boxPlaces[i], QSize(15, 16)));
    }
    m_descriptionField->setGeometry(23, 373, 354, 42);

    const bool capture = m_captureMode == 1;
    m_browseButton->SetBitmap(222, 4);
    if (capture) {
        m_folderField->setGeometry(86, 430, 243, 22);
        m_browseButton->setGeometry(344, 430, 33, 22);
    } else {
        m_folderField->hide();
        m_browseButton->hide();
    }

    // Both conditions must hold: a 1280 x 576 picture with an empty work folder shows no options
    // and is output at its own size.
    m_optionsShown = m_resolutionOffered == 1 && !m_workFolder.isEmpty();
    const int optionY = capture ? 487 : 452;
    // The scaled size starts as the chosen one whenever the options are shown; from then on
    // SelectOption keeps one of the two checked.
    SetChecked(m_scaledOption, m_optionsShown);
    SetChecked(m_ownSizeOption, false);
    m_scaledOption->setGeometry(22, optionY, 15, 16);
    m_ownSizeOption->setGeometry(182, optionY, 15, 16);
    m_scaledOption->setVisible(m_optionsShown);
    m_ownSizeOption->setVisible(m_optionsShown);

    // The button row, the height below and lineY in paintEvent depend on the same two flags and
    // must change together. Capturing leaves 12 pixels under the buttons (523 + 26 against 561),
    // printing 9 (486 + 26 against 521).
    const int buttonY = capture ? (m_optionsShown ? 523 : 483) : (m_optionsShown ? 486 : 446);
    m_okButton->SetImages(225, 224, 226, UiText(111));
    m_cancelButton->SetImages(225, 224, 226, UiText(112));
    m_okButton->setGeometry(240, buttonY, 70, 26);
    m_cancelButton->setGeometry(315, buttonY, 70, 26);

    const int height = capture ? (m_optionsShown ? 561 : 521) : (m_optionsShown ? 521 : 481);
    const QPoint lift = capture ? QPoint(200, 260) : QPoint(200, 240);
    // The dialog's corner lies up and left of the parent's centre by lift: when capturing, a
    // centre at (960, 540) gives (760, 280). Without a parent, centre equals lift and the corner
    // is (0, 0).
    const QPoint centre =
        m_parent ? m_parent->mapToGlobal(m_parent->rect().center()) : QPoint(lift.x(), lift.y());
    setGeometry(QRect(centre - lift, QSize(400, height)));
}

void CSnapShotDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    const bool capture = m_captureMode == 1;
    painter.fillRect(client, Qt::white);
    painter.fillRect(Edges(3, 3, 400, 39), kSkinBandColour);

    PaintSkinLine(painter, Edges(23, 16, 223, 30), m_boldFont,
                  m_labels[capture ? kCapture : kPrint]);
    PaintSkinLine(painter, Edges(23, 308, 223, 328), m_boldFont, m_labels[kDisplay]);
    if (capture) {
        PaintSkinLine(painter, Edges(23, 430, 103, 450), m_boldFont, m_labels[kPath]);
        if (m_optionsShown)
            PaintSkinLine(painter, Edges(23, 465, 223, 485), m_boldFont, m_labels[kResolution]);
    } else if (m_optionsShown) {
        PaintSkinLine(painter, Edges(23, 430, 223, 450), m_boldFont, m_labels[kResolution]);
    }

    PaintSkinLine(painter, Edges(45, 332, 145, 348), m_normalFont, m_labels[kCameraName]);
    PaintSkinLine(painter, Edges(205, 332, 305, 348), m_normalFont, m_labels[kDateTime]);
    PaintSkinLine(painter, Edges(45, 355, 145, 371), m_normalFont, m_labels[kDescription]);
    if (m_optionsShown) {
        // Two pixels below the option buttons' own top (487 or 452 in OnInitDialog), as with the
        // texts beside the three boxes.
        const int y = capture ? 489 : 454;
        PaintSkinLine(painter, Edges(45, y, 145, y + 16), m_normalFont,
                      QString::asprintf("%dX%d", m_scaledWidth, m_scaledHeight));
        PaintSkinLine(painter, Edges(205, y, 305, y + 16), m_normalFont,
                      QString::asprintf("%dX%d", m_pictureWidth, m_pictureHeight));
    }

    if (!m_preview.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to this fixed area whatever its proportions.
        painter.drawImage(QRect(23, 49, 354, 240), m_preview);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }

    // Stays 11 pixels above the buttons in each layout: 512 and 523, 472 and 483, 475 and 486, 435
    // and 446.
    const int lineY = capture ? (m_optionsShown ? 512 : 472) : (m_optionsShown ? 475 : 435);
    painter.setPen(kSkinSeparatorColour);
    painter.drawLine(3, lineY, 397, lineY);
    // Comes after the band, which reaches x = 399, the last column of the 400-pixel width, and
    // would otherwise cover the border there.
    PaintSkinBorder(painter, client);
}

void CSnapShotDlg::ToggleBox(CSimpleButton* box)
{
    SetChecked(box, !IsChecked(box));
    // Unchecking disables the field but keeps its text, so checking the box again brings the text
    // back.
    if (box == m_descriptionBox)
        m_descriptionField->setEnabled(IsChecked(box));
}

void CSnapShotDlg::SelectOption(CSimpleButton* chosen, CSimpleButton* other)
{
    // A click on the option already chosen must not clear it, or neither size would be selected.
    if (IsChecked(chosen))
        return;
    SetChecked(chosen, true);
    SetChecked(other, false);
}

void CSnapShotDlg::Browse()
{
    const QString chosen = m_hooks.chooseFolder(this, QStringLiteral("Select a folder to save a file"),
                                                m_folderField->text());
    if (chosen.isEmpty())
        return;
    m_folderField->setText(chosen);
    // Stored at once, so the new folder stays even if the dialog is then cancelled.
    SnapshotFolder() = chosen;
}

void CSnapShotDlg::Accept()
{
    // The output code reads these flags after the dialog has ended, not the boxes. Cancel and the
    // close box bypass this copy.
    m_withName = IsChecked(m_nameBox) ? 1 : 0;
    m_withDate = IsChecked(m_dateBox) ? 1 : 0;
    m_withDescription = IsChecked(m_descriptionBox) ? 1 : 0;
    if (m_withDescription && !m_descriptionField->text().isEmpty())
        m_description = m_descriptionField->text();
    if (m_captureMode == 1)
        MakeDefaultSnapshotFolder();
    // Without permission the dialog stays open and IDOK is not given; printing skips the check.
    // The message appears when a dialog runner has been set.
    if (m_captureMode == 1 && !m_hooks.hasWritePermission()) {
        if (m_dialogs)
            m_dialogs->RunMessageDialog(UiText(104).toStdString(),
                                        Utf8Lines(SplitUiLines(UiText(149))), kMessageButtonsOk);
        return;
    }
    done(IDOK);
}
