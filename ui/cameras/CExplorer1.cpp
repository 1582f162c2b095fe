#include "ui/cameras/CExplorer1.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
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
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override
    {
        return false;
    }
};

// The page file is a few kilobytes; the web view takes pages given as text up
// to 2 MB.
constexpr qint64 kMaxPageBytes = 1 << 20;

// The origin the page file runs under. It is no local document, so neither
// the page nor the service's script in it may read the user's files; the
// name is reserved and never resolves, so no real site's data is shared.
const char kPageOrigin[] = "https://vantory-map.invalid/";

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
    m_view = new QWebEngineView(this);
    m_page = new SilentPage(m_view);
    QWebEngineSettings* settings = m_page->settings();
    // The page needs scripts and the network, nothing else: no local files,
    // no windows, no clipboard, no plug-ins, and a file dropped on the map
    // is not opened.
    for (QWebEngineSettings::WebAttribute attribute : {
             QWebEngineSettings::LocalContentCanAccessFileUrls,
             QWebEngineSettings::LocalContentCanAccessRemoteUrls,
             QWebEngineSettings::ErrorPageEnabled,
             QWebEngineSettings::NavigateOnDropEnabled,
             QWebEngineSettings::JavascriptCanOpenWindows,
             QWebEngineSettings::JavascriptCanAccessClipboard,
             QWebEngineSettings::JavascriptCanPaste,
             QWebEngineSettings::PluginsEnabled,
             QWebEngineSettings::PdfViewerEnabled,
             QWebEngineSettings::ScreenCaptureEnabled,
             QWebEngineSettings::AllowRunningInsecureContent,
             QWebEngineSettings::AllowGeolocationOnInsecureOrigins,
             QWebEngineSettings::AllowWindowActivationFromJavaScript,
         })
        settings->setAttribute(attribute, false);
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
    m_documentComplete = false;
    if (!QDir::isAbsolutePath(address)) {
        m_page->load(QUrl(address));
        return true;
    }
    // A page file is read here and given to the view as text under a
    // non-local origin, so that it never runs with a local file's rights.
    QFile file(address);
    QByteArray html;
    const bool read = file.open(QIODevice::ReadOnly) && file.size() <= kMaxPageBytes &&
                      (html = file.read(kMaxPageBytes + 1)).size() <= kMaxPageBytes;
    if (!read) {
        // As a failed load would: later, and with nothing to call into.
        QMetaObject::invokeMethod(
            this, [this] { emit DocumentComplete(false); }, Qt::QueuedConnection);
        return true;
    }
    m_page->setContent(html, QStringLiteral("text/html;charset=UTF-8"),
                       QUrl(QString::fromLatin1(kPageOrigin)));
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
