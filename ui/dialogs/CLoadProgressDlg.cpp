/*
 * Follows work done elsewhere through the poll callback and ends only when a poll reports it done.
 * Run first waits in a hidden event loop and goes modal once a poll asks for the window; the timer
 * drives Poll in both loops. m_wanted and m_finished carry the outcome from Poll back to Run, and
 * done turns an early close into a cancel request.
 */
#include "ui/dialogs/CLoadProgressDlg.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "resources/strings/UiLanguage.h"
#include "ui/controls/CTextProgressCtrl.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

CLoadProgressDlg::CLoadProgressDlg(QWidget* parent, const QString& title,
                                   std::function<ProgressView()> poll, std::function<void()> cancel)
    : CSkinDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_poll(std::move(poll)),
      m_cancel(std::move(cancel)),
      m_text(new QLabel(this)),
      m_bar(new CTextProgressCtrl(this)),
      m_cancelButton(new QPushButton(this))
{
    setFont(SkinDialogFont());
    setWindowTitle(title);
    setFixedSize(380, 112);
    m_text->setGeometry(16, 14, 348, 18);
    m_bar->setGeometry(16, 40, 348, 21);
    m_bar->SetRange32(0, 100);
    m_bar->SetShowPercent(true);
    m_cancelButton->setGeometry(289, 76, 75, 23);
    // An auto-default button would click itself on Return while it has the focus, and so cancel
    // the work.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void CLoadProgressDlg::OnInitDialog()
{
    SelectUiLanguage();
    m_cancelButton->setText(UiText(112));
}

void CLoadProgressDlg::Run()
{
    QTimer timer;
    timer.setInterval(kPollMs);
    connect(&timer, &QTimer::timeout, this, [this] { Poll(); });
    // Polling once before the timer starts lets work that is already done return without a window.
    Poll();
    if (m_finished)
        return;
    timer.start();
    if (!m_wanted) {
        QEventLoop hidden;
        m_hiddenLoop = &hidden;
        hidden.exec(QEventLoop::ExcludeUserInputEvents);
        m_hiddenLoop = nullptr;
    }
    // Tested again because the hidden loop ends either when the window is wanted or when the work
    // is done.
    if (!m_finished)
        exec();
}

void CLoadProgressDlg::Poll()
{
    const ProgressView view = m_poll();
    if (view.done) {
        m_finished = true;
        if (m_hiddenLoop)
            m_hiddenLoop->quit();
        // Calls the base directly; before exec has shown the dialog there is nothing to close.
        if (isVisible())
            CSkinDialog::done(IDOK);
        return;
    }
    Show(view);
    if (view.visible && !m_wanted) {
        m_wanted = true;
        if (m_hiddenLoop)
            m_hiddenLoop->quit();
    }
}

void CLoadProgressDlg::Show(const ProgressView& view)
{
    const QString text = QString::fromStdString(view.text);
    m_text->setText(m_text->fontMetrics().elidedText(text, Qt::ElideMiddle, m_text->width()));
    m_bar->SetPos(view.percent);
}

void CLoadProgressDlg::keyPressEvent(QKeyEvent* event)
{
    // The base would answer Return with done(IDOK), which before the end of the work means cancel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CSkinDialog::keyPressEvent(event);
}

void CLoadProgressDlg::done(int result)
{
    if (m_finished) {
        CSkinDialog::done(result);
        return;
    }
    if (m_cancel)
        m_cancel();
}
