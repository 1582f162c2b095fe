#include "ui/cameras/CInternetTest.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/core/ProcessThreads.h"
#include "platform/net/InternetCheck.h"

namespace {

// The system's proxy for each request (on Linux the http_proxy and no_proxy
// variables of the environment), as a desktop program is expected to use.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

QUrl CheckUrl(const InternetTestServer& server)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromStdString(server.host));
    if (server.port != 80)
        url.setPort(server.port);
    url.setPath(QStringLiteral("/"));
    return url;
}

// The system's proxy is asked through libproxy on a thread Qt keeps for it,
// started at the first question and stopped only while the process ends, by
// one of Qt's static destructors. Qt releases a thread's record when the
// thread has wholly ended, through a hook it removes in a later static
// destructor; a proxy thread still ending at that moment takes its record
// with it (reported as a leak at exit). This exit handler is registered
// before the first question, so it runs after the thread was told to stop
// and before the hook goes, and waits until the thread has really ended.
constexpr char kProxyThreadName[] = "QLibProxyWrapper";

void WaitForTheProxyThreadAtExit()
{
    platform::WaitUntilNoThreadNamed(kProxyThreadName, std::chrono::seconds(10));
}

void RegisterProxyThreadWait()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(WaitForTheProxyThreadAtExit); });
}

bool HasStatus(QNetworkReply* reply)
{
    return reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

}  // namespace

CInternetTest::CInternetTest(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    RegisterProxyThreadWait();
    m_network->setProxyFactory(new SystemProxyFactory);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { Finish(false); });
}

CInternetTest::~CInternetTest()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void CInternetTest::Start(Answer answer)
{
    m_waiting.push_back(std::move(answer));
    if (m_reply)
        return;
    const InternetTestServer server = GetInternetTestServer();
    if (server.host.empty()) {
        // Answered as the network would: later, never inside the caller.
        QMetaObject::invokeMethod(
            this, [this] { Finish(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(CheckUrl(server));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("My Session"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->get(request);
    // Any status line counts: the network carried the request.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (HasStatus(m_reply))
            Finish(true);
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] { Finish(HasStatus(m_reply)); });
    m_deadline.start(kDeadlineMs);
}

void CInternetTest::Finish(bool connected)
{
    m_deadline.stop();
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // An answer may open a modal box; the next start then begins afresh.
    std::vector<Answer> waiting = std::exchange(m_waiting, {});
    for (Answer& answer : waiting)
        if (answer)
            answer(connected);
}
