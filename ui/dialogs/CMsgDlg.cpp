/*
 * Shows a message box whose height follows its wrapped text. Texts and the button set are stored
 * first; at first show OnInitDialog wraps the lines, sizes and centres the box and shows the
 * buttons of the set. Painting wraps the lines again through the same Rows, so the drawn rows and
 * the separator agree with that size as long as no line is added after the first show.
 */
#include "ui/dialogs/CMsgDlg.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/WindowMessages.h"

namespace {

// Makes a hidden button owned by the dialog that ends it with result when clicked. OnInitDialog
// later shows those the button set needs.
CPopupButton* MakeButton(QDialog* dialog, int id, int result)
{
    auto* button = new CPopupButton(dialog);
    SetControlId(button, id);
    button->hide();
    QObject::connect(button, &QAbstractButton::clicked, dialog,
                     [dialog, result] { dialog->done(result); });
    return button;
}

constexpr int kRowHeight = 20;
constexpr int kRowsAboveSeparator = 3;
constexpr int kSeparatorY = 134;

// A line cut into rows no wider than width: at word boundaries, or anywhere
// in a word (or a script without spaces) longer than a row.
QStringList WrapToWidth(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList rows;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, since setting it is
        // what breaks the text.
        line.setLineWidth(width);
        rows.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // An empty line still takes one row, so it can serve as a blank line in the box.
    if (rows.isEmpty())
        rows.append(QString());
    return rows;
}

// Height added for rows beyond the first three.
int ExtraHeight(qsizetype rows)
{
    // Five rows give (5 - 3) * 20 = 40 more pixels; three or fewer give 0.
    return std::max<int>(0, int(rows) - kRowsAboveSeparator) * kRowHeight;
}

}  // namespace

// Measures with m_textFont, the font the rows are painted in, so that each row fits when drawn.
QStringList CMsgDlg::Rows() const
{
    QStringList rows;
    for (const QString& line : m_lines)
        rows += WrapToWidth(line, m_textFont, TextWidth());
    return rows;
}

CMsgDlg::CMsgDlg(QWidget* parent)
    : CSkinDialog(parent),
      m_parent(parent),
      m_titleFont(SkinFont(12, true)),
      m_textFont(SkinFont(12, false)),
      m_okButton(MakeButton(this, 1, IDOK)),
      m_cancelButton(MakeButton(this, 2, IDCANCEL)),
      m_confirmButton(MakeButton(this, 1048, IDOK)),
      m_closeBox(new CSimpleButton(this))
{
    setFont(SkinDialogFont());
    SetControlId(m_closeBox, 1045);
    connect(m_closeBox, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
}

CPopupButton* CMsgDlg::Button(int controlId) const
{
    switch (controlId) {
        case 1:
            return m_okButton;
        case 2:
            return m_cancelButton;
        case 1048:
            return m_confirmButton;
        default:
            return nullptr;
    }
}

void CMsgDlg::OnInitDialog()
{
    const int w = BoxWidth();
    const int extra = ExtraHeight(Rows().size());
    m_closeBox->SetBitmap(219, 4);
    m_closeBox->setGeometry(w - 26, 15, 13, 13);

    struct Place {
        CPopupButton* button;
        const char* caption;
        QRect rect;
    };
    std::vector<Place> places;
    // The sets are tested as bits, but kButtonsOk is 0 and has no bit, so it needs the comparison
    // with the whole value below. Yes, OK and Open Folder answer IDOK, No and Close IDCANCEL.
    if (m_buttonSet & kButtonsYesNo) {
        places.push_back({m_confirmButton, "Yes", QRect(w - 160, 145 + extra, 70, 26)});
        places.push_back({m_cancelButton, "No", QRect(w - 85, 145 + extra, 70, 26)});
    }
    if (m_buttonSet & kButtonOpenFolder)
        places.push_back({m_okButton, "Open Folder", QRect(w - 190, 145 + extra, 100, 26)});
    if (m_buttonSet & kButtonClose)
        places.push_back({m_cancelButton, "Close", QRect(w - 85, 145 + extra, 70, 26)});
    if (m_buttonSet == kButtonsOk)
        places.push_back({m_confirmButton, "OK", QRect(w - 85, 145 + extra, 70, 26)});
    for (const Place& p : places) {
        p.button->SetImages(225, 224, 226, QString::fromLatin1(p.caption));
        p.button->setGeometry(p.rect);
        p.button->show();
    }

    QRect parentRect =
        m_parent ? QRect(m_parent->mapToGlobal(QPoint(0, 0)), m_parent->size()) : QRect();
    // The plain box is 183 high, so 91 is half of it. In a parent 800 high with its top at 50 the
    // box starts at 50 + 400 - 91 = 359; with 40 extra it starts at 339 and is 223 high, around
    // the same centre.
    setGeometry(parentRect.left() + (parentRect.width() - w) / 2,
                parentRect.top() + parentRect.height() / 2 - 91 - extra / 2, w, 183 + extra);
}

void CMsgDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    const int w = BoxWidth();
    PaintSkinFace(painter, client);
    PaintSkinLine(painter, QRect(QPoint(23, 16), QPoint(222, 35)), m_titleFont, m_title);
    const QStringList rows = Rows();
    for (int i = 0; i < rows.size(); ++i) {
        // Both corners belong to the rectangle: at a width of 580 it runs from 23 to 533, which is
        // 511 pixels and equals TextWidth. Change the two together, or wrapped rows no longer
        // match the space they are drawn in.
        const QRect line(QPoint(23, 63 + kRowHeight * i),
                         QPoint(client.width() - 47, 82 + kRowHeight * i));
        PaintSkinLine(painter, line, m_textFont, rows[i]);
    }
    PaintSkinSeparator(painter, w - 3, kSeparatorY + ExtraHeight(rows.size()));
    PaintSkinBorder(painter, client);
}
