/*
 * Takes a pass phrase from a hidden-echo edit and hands it out as UTF-8. Accepting the dialog
 * copies the edit's text to m_password, and GetPassword converts that copy into m_buffer on
 * request, so it gives an empty string until the dialog has ended with IDOK.
 */
#include "ui/dialogs/CPasswordDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "backup/TextCoding.h"
#include "resources/strings/UiLanguage.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

CPasswordDlg::CPasswordDlg(QWidget* parent)
    : CSkinDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_edit(new QLineEdit(this)),
      m_label(new QLabel(this)),
      m_okButton(new QPushButton(this)),
      m_cancelButton(new QPushButton(this))
{
    setFont(SkinDialogFont());
    setWindowTitle(QStringLiteral("Vantory"));
    setFixedSize(DialogUnitsToPixels(0, 0, 182, 71).size());
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(kMaxCharacters);
    m_edit->setGeometry(DialogUnitsToPixels(74, 18, 91, 13));
    m_okButton->setGeometry(DialogUnitsToPixels(38, 41, 50, 14));
    m_cancelButton->setGeometry(DialogUnitsToPixels(92, 41, 50, 14));
    m_label->setGeometry(DialogUnitsToPixels(15, 19, 50, 13));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CPasswordDlg::~CPasswordDlg()
{
    // The pass phrase does not outlive the dialog in its buffers.
    std::fill(m_buffer.begin(), m_buffer.end(), '\0');
    m_password.fill(QChar(0));
}

// Horizontal units are quarters of 6 pixels, vertical ones eighths of 13. Multiplying first keeps
// the fraction until the division: a button of 50 x 14 units becomes 300 / 4 = 75 by 182 / 8 = 22
// pixels.
QRect CPasswordDlg::DialogUnitsToPixels(int x, int y, int w, int h)
{
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

void CPasswordDlg::OnInitDialog()
{
    SelectUiLanguage();
    m_label->setText(UiText(153));
    m_okButton->setText(UiText(111));
    m_cancelButton->setText(UiText(112));
    m_edit->setFocus();
}

void CPasswordDlg::done(int result)
{
    // OK, Enter and the default button all end here, so this is the one place that takes the text;
    // a cancel leaves m_password as it was.
    if (result == IDOK)
        m_password = m_edit->text().left(kMaxCharacters);
    CSkinDialog::done(result);
}

const char* CPasswordDlg::GetPassword()
{
    // Clearing the whole buffer supplies the NUL and removes the tail of a longer earlier result.
    // The 32 UTF-16 units need at most 96 bytes, well within 127.
    std::fill(m_buffer.begin(), m_buffer.end(), '\0');
    // Room for the NUL.
    const std::string cut = Utf8PrefixBytes(m_password.toStdString(), size_t(kBufferSize - 1));
    std::memcpy(m_buffer.data(), cut.data(), cut.size());
    return m_buffer.data();
}
