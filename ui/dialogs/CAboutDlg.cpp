/*
 * Shows a fixed-size box with the program's name, version and notice, painted by hand over the
 * skin's face. The constructor makes the controls and ties each button to the dialog's result;
 * OnInitDialog then gives them images and places the box over the owner, and paintEvent draws the
 * text around them.
 */
#include "ui/dialogs/CAboutDlg.h"

#include <QPainter>

#include "ui/controls/CBandDrag.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/WindowMessages.h"

CAboutDlg::CAboutDlg(QWidget* owner)
    : CSkinDialog(owner),
      m_owner(owner),
      m_okButton(new CPopupButton(this)),
      m_closeBox(new CSimpleButton(this)),
      m_titleFont(SkinFont(12, true)),
      m_textFont(SkinFont(12, false)),
      m_drag(new CBandDrag(this))
{
    setFont(SkinDialogFont());
    SetControlId(m_okButton, 1);
    SetControlId(m_closeBox, 1045);
    connect(m_okButton, &QAbstractButton::clicked, this, [this] { done(IDOK); });
    connect(m_closeBox, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
}

QString CAboutDlg::VersionLine()
{
    // VANTORY_VERSION must be a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral("Vantory v%1").arg(QStringLiteral(VANTORY_VERSION));
}

QString CAboutDlg::NoticeLine()
{
    return QStringLiteral("Player for Kav backup sets. Free of warranty.");
}

void CAboutDlg::OnInitDialog()
{
    m_closeBox->SetBitmap(219, 4);
    m_closeBox->setGeometry(374, 15, 13, 13);
    m_okButton->SetImages(225, 224, 226, QStringLiteral("OK"));
    m_okButton->setGeometry(315, 145, 70, 26);
    QPoint centre;
    if (m_owner)
        centre = m_owner->mapToGlobal(QPoint(m_owner->width() / 2, m_owner->height() / 2));
    // Half of 400 by 183, rounded down, is 200 and 91: an owner centred at (600, 400) puts the
    // corner at (400, 309).
    setGeometry(centre.x() - 200, centre.y() - 91, 400, 183);
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    PaintSkinFace(painter, client);
    // A QRect made from two points includes both, so this line is 200 wide and 15 high.
    PaintSkinLine(painter, QRect(QPoint(23, 16), QPoint(222, 30)), m_titleFont,
                  QStringLiteral("About Vantory"));
    PaintSkinLine(painter, QRect(QPoint(23, 63), QPoint(322, 82)), m_textFont, VersionLine());
    PaintSkinLine(painter, QRect(QPoint(23, 83), QPoint(322, 102)), m_textFont, NoticeLine());
    PaintSkinSeparator(painter, 394);
    PaintSkinBorder(painter, client);
}
