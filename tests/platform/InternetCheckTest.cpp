// The internet check against servers on the loopback interface: one that
// answers, a closed port, one that never answers, a name that cannot be
// resolved, and one that answers something other than HTTP. Also the
// setting's "host:port" form.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/InternetCheck.h"

namespace {

using namespace std::chrono_literals;

// Far above the check's own 3 s deadline: only a hang fails it.
constexpr auto kGuard = 20s;

// A TCP server on a loopback port, in one of three modes: answering, listening without accepting,
// or closed. The socket is bound before the constructor returns, so a client may use Port() at
// once. In answering mode a thread serves a single connection; it has recorded the request before
// it sends the reply, so a test reads Request() after the check has returned.
class CLoopbackServer {
public:
    // accept: answer connections with reply (then close); otherwise the
    // socket listens and never accepts, so a client waits for ever.
    explicit CLoopbackServer(bool listen, bool accept = false, std::string reply = {})
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one, which getsockname then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (!listen) {
            close(m_fd);  // nothing on the port any more: connections are refused
            m_fd = -1;
            return;
        }
        ::listen(m_fd, 4);
        // Without an accepting thread the kernel still completes the handshake from the backlog:
        // the client connects and can send, but gets no answer.
        if (accept)
            m_thread = std::thread([this, reply] { Serve(reply); });
    }
    ~CLoopbackServer()
    {
        // Serve uses the socket, so the thread must end before the descriptor is closed.
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    uint16_t Port() const { return m_port; }
    const std::string& Request() const { return m_request; }

private:
    void Serve(const std::string& reply)
    {
        pollfd p{m_fd, POLLIN, 0};
        // The limit of 10 s keeps the destructor's join from hanging when no client connects.
        if (poll(&p, 1, 10000) != 1)
            return;
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[512];
        // The request may arrive in pieces. A blank line ends the headers, and searching all the
        // text so far finds it even when it is split between two reads.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 10000) != 1)
                break;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            // Zero means the client closed its side; the reply is still attempted.
            if (n <= 0)
                break;
            m_request.append(buffer, size_t(n));
        }
        // With MSG_NOSIGNAL a client that has already gone gives an error here instead of a
        // SIGPIPE, which would end the test process. An empty reply sends nothing, so the client
        // sees only the close.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client);
    }

    int m_fd = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::string m_request;
};

struct Timed {
    bool answer;
    std::chrono::steady_clock::duration took;
};

Timed Check(const InternetTestServer& server)
{
    // A steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    const bool answer = TestInternetConnection(server);
    return {answer, std::chrono::steady_clock::now() - start};
}

}  // namespace

TEST(InternetCheck, AnsweringServerGetsOneGetAndCounts)
{
    // A reply counts when a complete HTTP status line with a numeric code arrives, whatever that
    // code says.
    struct {
        const char* reply;
        bool expected;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        // Any status line: the request went through.
        {"HTTP/1.0 404 Not Found\r\n\r\n", true},
        {"HTTP/1.1 301 Moved\r\nLocation: http://elsewhere/\r\n\r\n", true},
        {"SSH-2.0-OpenSSH_9.2\r\n", false},
        {"HTTP/1.1 2x0 OK\r\n\r\n", false},
        {"HTTP/1.1 200 OK", false},  // the line never ends before the close
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case needs a new server, since one serves a single connection.
        CLoopbackServer server(true, true, c.reply);
        const Timed t = Check({"127.0.0.1", server.Port()});
        EXPECT_EQ(t.answer, c.expected);
        EXPECT_LT(t.took, kGuard);
        const std::string& request = server.Request();
        // Searching backwards from position 0 can match only at the very start, so the request
        // line must come first.
        EXPECT_EQ(request.rfind("GET / HTTP/1.1\r\n", 0), 0u) << request;
        // The line breaks on both sides make this match a whole header line, port included.
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
                  std::string::npos)
            << request;
        EXPECT_NE(request.find("\r\nUser-Agent: My Session\r\n"), std::string::npos) << request;
    }
}

TEST(InternetCheck, NoAnswerIsFalseWithinTheDeadline)
{
    // This object only supplies a port number, as its socket is closed already.
    CLoopbackServer closedPort(false);
    // It must live through the loop: once its socket is closed, the client would be refused
    // instead of left waiting.
    CLoopbackServer silent(true);
    // The .invalid domain is reserved and has no hosts, so that case fails at name resolution.
    struct {
        const char* name;
        InternetTestServer server;
    } cases[] = {
        {"closed port", {"127.0.0.1", closedPort.Port()}},
        {"silent server", {"127.0.0.1", silent.Port()}},
        {"unresolvable name", {"no-such-host.invalid", 80}},
        {"empty host", {"", 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Timed t = Check(c.server);
        EXPECT_FALSE(t.answer);
        EXPECT_LT(t.took, kGuard);
    }
}

TEST(InternetCheck, TheSettingNamesTheServer)
{
    // The setting outlasts the test, so the old server is kept and put back for whatever runs
    // next.
    const InternetTestServer saved = GetInternetTestServer();
    EXPECT_FALSE(saved.host.empty());
    CLoopbackServer server(true, true, "HTTP/1.1 204 No Content\r\n\r\n");
    SetInternetTestServer({"127.0.0.1", server.Port()});
    // With no argument the check takes its server from the setting.
    EXPECT_TRUE(TestInternetConnection());
    SetInternetTestServer(saved);
}

TEST(InternetCheck, ServerSettingText)
{
    // Ports run from 1 to 65535 in digits only, and 80 is used when none is given. An IPv6 address
    // has colons of its own, so it needs brackets to tell it from a port.
    struct {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"example.org", true, "example.org", 80},
        {"example.org:8080", true, "example.org", 8080},
        {"10.0.0.1:1", true, "10.0.0.1", 1},
        {"[::1]", true, "::1", 80},
        {"[2001:db8::1]:65535", true, "2001:db8::1", 65535},
        {"", false, "", 0},
        {":80", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:80x", false, "", 0},
        {"host:-1", false, "", 0},
        {"::1", false, "", 0},
        {"[::1]80", false, "", 0},
        {"[::1", false, "", 0},
        {"[]:80", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The preset values show that a refused text leaves the output alone: after "host:0" it
        // still holds "unchanged" and 7.
        InternetTestServer server{"unchanged", 7};
        ASSERT_EQ(ParseInternetTestServer(c.text, &server), c.ok);
        EXPECT_EQ(server.host, c.ok ? c.host : "unchanged");
        EXPECT_EQ(server.port, c.ok ? c.port : 7);
    }
}
