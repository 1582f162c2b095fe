/*
 * Accepts loopback connections through Qt signals, so connections and bytes arrive only while the
 * owning thread runs its event loop. Each accepted socket gets the next index, and its bytes
 * collect in the buffer of the same index, which the request queries and the answering calls
 * share. Redirecting the internet check saves the previous setting and proxy variables, and the
 * destructor puts them back.
 */
#include "support/CHeldHttpServer.h"

#include <QTcpSocket>

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
                                       "no_proxy",   "NO_PROXY"};

}  // namespace

CHeldHttpServer::CHeldHttpServer()
{
    // No port is given, so the system picks a free one; Port() reports it.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The read handler captures the index, not a reference, because m_requests may
            // reallocate when a later connection is added.
            const size_t index = m_requests.size();
            m_sockets.push_back(socket);
            m_requests.push_back({});
            QObject::connect(socket, &QTcpSocket::readyRead,
                             [this, socket, index] { m_requests[index] += socket->readAll(); });
        }
    });
}

CHeldHttpServer::~CHeldHttpServer()
{
    if (m_settingTaken)
        SetInternetTestServer(m_savedSetting);
    // qgetenv gives a null array for an unset variable, so null means unset again, while an empty
    // value is put back as empty.
    for (const auto& [name, value] : m_savedEnvironment) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

uint16_t CHeldHttpServer::Port() const { return m_server.serverPort(); }

void CHeldHttpServer::BecomeInternetTestServer()
{
    // Only the first call saves; saving again would record this server as the setting to restore.
    if (!m_settingTaken) {
        m_savedSetting = GetInternetTestServer();
        for (const char* name : kProxyVariables) {
            m_savedEnvironment.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
    }
    m_settingTaken = true;
    SetInternetTestServer({"127.0.0.1", Port()});
}

bool CHeldHttpServer::HasRequest(size_t index) const
{
    return index < m_requests.size() && m_requests[index].contains("\r\n\r\n");
}

QByteArray CHeldHttpServer::Request(size_t index) const
{
    return HasRequest(index) ? m_requests[index] : QByteArray();
}

void CHeldHttpServer::Answer(size_t index, const QByteArray& reply)
{
    if (index >= m_sockets.size())
        return;
    m_sockets[index]->write(reply);
    m_sockets[index]->flush();
    m_sockets[index]->disconnectFromHost();
}

void CHeldHttpServer::AnswerOk(size_t index)
{
    Answer(index, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}
