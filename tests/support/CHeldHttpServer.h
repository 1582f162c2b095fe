// An HTTP server on the loopback interface, served by the test's own thread,
// that holds every connection open until the test answers it: a test can look
// at a window while the window's internet check waits. It can stand in as the
// internet check's server, reached directly: the setting and the proxy
// variables of the environment are given back when it goes.
#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/net/InternetCheck.h"

class QTcpSocket;

class CHeldHttpServer {
public:
    CHeldHttpServer();
    ~CHeldHttpServer();

    uint16_t Port() const;
    // Makes this server the one the internet check asks, with no proxy
    // between (a test may set one afterwards).
    void BecomeInternetTestServer();

    size_t Connections() const { return m_sockets.size(); }
    // Whether connection index has sent a whole request header.
    bool HasRequest(size_t index) const;
    // The request of connection index once its header is whole, else empty.
    QByteArray Request(size_t index) const;
    // Sends reply on connection index and closes it.
    void Answer(size_t index, const QByteArray& reply);
    void AnswerOk(size_t index);

private:
    QTcpServer m_server;
    std::vector<QTcpSocket*> m_sockets;
    std::vector<QByteArray> m_requests;
    bool m_settingTaken = false;
    InternetTestServer m_savedSetting;
    std::vector<std::pair<const char*, QByteArray>> m_savedEnvironment;
};
