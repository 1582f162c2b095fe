/*
 * Offers two lines of text, each with its own button, in a small box that opens at the cursor's x
 * near the parent's bottom edge. The first button ends the dialog with IDOK and the second with
 * IDCANCEL, so the result tells which line was chosen. OnInitDialog loads the texts that
 * paintEvent draws beside the buttons.
 */
#include "ui/dialogs/CDSTDlg.h"

#include <QCursor>
#include <QPainter>

#include "resources/strings/UiLanguage.h"
#include "ui/controls/CBandDrag.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {
// Longest text kept, in QString characters; left() cuts the rest.
constexpr int kMaxText = 99;
}

CDSTDlg::CDSTDlg(QWidget* parent)
    : CSkinDialog(parent),
      m_parent(parent),
      m_first(new CSimpleButton(this)),
      m_second(new CSimpleButton(this)),
      m_font(SkinFont(12, true)),
      m_drag(new CBandDrag(this, CBandDrag::kWholeWindow))
{
    setFont(SkinDialogFont());
    SetControlId(m_first, 1);
    SetControlId(m_second, 2);
    connect(m_first, &QAbstractButton::clicked, this, [this] { done(IDOK); });
    connect(m_second, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
}

void CDSTDlg::OnInitDialog()
{
    SelectUiLanguage();
    m_firstText = UiText(177).left(kMaxText);
    m_secondText = UiText(178).left(kMaxText);
    m_first->SetBitmap(220, 4);
    m_second->SetBitmap(220, 4);
    m_first->setGeometry(10, 10, 15, 16);
    m_second->setGeometry(10, 30, 15, 16);
    // Screen y of the parent's lower edge. The box starts 115 above it and is 60 high, so it ends
    // 55 above that edge.
    const int bottom = m_parent ? m_parent->mapToGlobal(QPoint(0, m_parent->height())).y() : 0;
    setGeometry(QCursor::pos().x(), bottom - 115, 180, 60);
}

void CDSTDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintSkinLine(painter, QRect(QPoint(35, 10), QPoint(234, 29)), m_font, m_firstText);
    PaintSkinLine(painter, QRect(QPoint(35, 30), QPoint(234, 49)), m_font, m_secondText);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on its path, so a path one pixel inside fills exactly the outer
    // two pixels.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
