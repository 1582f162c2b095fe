/*
 * Hosts a web view inside a plain widget, created by the first Navigate2 and not by the
 * constructor. Document() hands out the page only after a load has succeeded and until the next
 * one starts. Without VANTORY_WEBVIEW the same methods are stubs that report no document and a
 * failed navigation.
 */
#include "ui/CExplorer1.h"

#include <QDir>
#include <QUrl>
#include <QVBoxLayout>

#if VANTORY_WEBVIEW
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A page that keeps its script errors and dialogs to itself: the map
// service's messages mean nothing to the user.
class SilentPage : public QWebEnginePage {
public:
    explicit SilentPage(QObject* parent) : QWebEnginePage(parent) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override
    {
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Answers as if the user had cancelled, so a script waiting on the reply goes on at once.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override
    {
        return false;
    }
};

}  // namespace
#endif

CExplorer1::CExplorer1(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CExplorer1::~CExplorer1() = default;

bool CExplorer1::IsWebViewBuilt()
{
#if VANTORY_WEBVIEW
    return true;
#else
    return false;
#endif
}

bool CExplorer1::IsWebViewCreated() const
{
    return m_view != nullptr;
}

#if VANTORY_WEBVIEW

QObject* CExplorer1::Document() const
{
    return m_documentComplete ? static_cast<QObject*>(m_page) : nullptr;
}

void CExplorer1::CreateWebView()
{
    // The view is a child of this widget and the page a child of the view, so Qt deletes both and
    // the destructor has nothing to do.
    m_view = new QWebEngineView(this);
    m_page = new SilentPage(m_view);
    QWebEngineSettings* settings = m_page->settings();
    // The page is a local file that loads the map service's script.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_documentComplete = false; });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_documentComplete = ok;
        emit DocumentComplete(ok);
    });
    layout()->addWidget(m_view);
}

bool CExplorer1::Navigate2(const QString& address)
{
    if (!m_view)
        CreateWebView();
    // An absolute path such as /data/map.html becomes a file URL; other text is parsed as a URL.
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address) : QUrl(address);
    // Cleared before load(), so the old page is not offered while loadStarted is still to come.
    // The true returned below means the load was asked for; DocumentComplete tells how it ended.
    m_documentComplete = false;
    m_page->load(url);
    return true;
}

#else

QObject* CExplorer1::Document() const
{
    return nullptr;
}

void CExplorer1::CreateWebView() {}

bool CExplorer1::Navigate2(const QString&)
{
    return false;
}

#endif
