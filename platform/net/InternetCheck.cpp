/*
 * Tests the connection by asking a web server for a page and looking for an HTTP status line in
 * the answer. The steps run in order, lookup, connect, send, receive, and all of them count down
 * to one absolute deadline, so a slow step leaves less time for the next. Any well-formed status
 * code counts as success, 404 as much as 200. The server comes from a setting under
 * g_settingMutex, filled on first use. A separate, quicker check only looks at the local network
 * interfaces.
 */
#include "platform/net/InternetCheck.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A public web server that answers HTTP on port 80.
const char kDefaultHost[] = "example.com";
constexpr uint16_t kDefaultPort = 80;
constexpr size_t kMaxStatusLine = 1024;

std::mutex g_settingMutex;
bool g_settingRead = false;
InternetTestServer g_server;

InternetTestServer DefaultServer()
{
    InternetTestServer server{kDefaultHost, kDefaultPort};
    if (const char* text = std::getenv("VANTORY_INTERNET_TEST")) {
        InternetTestServer fromEnvironment;
        // Text that does not parse is ignored and the built-in server stays.
        if (ParseInternetTestServer(text, &fromEnvironment))
            server = fromEnvironment;
    }
    return server;
}

// Time left in whole milliseconds, at most cap: with 5000 left and a cap of 2000 it gives 2000.
// Less than one millisecond left gives 0, which callers treat as expired.
int RemainingMs(Clock::time_point deadline, std::chrono::milliseconds cap)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return 0;
    return int(std::min(left, cap).count());
}

// getaddrinfo cannot be given a deadline, so it runs on a thread of its own
// that outlives an abandoned wait; the result is freed by whichever side
// lets go last.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    addrinfo* result = nullptr;
    ~Lookup()
    {
        if (result)
            freeaddrinfo(result);
    }
};

// Null means the thread could not start or the deadline passed. A lookup that ran but failed comes
// back with a null result instead, so the caller must check both.
std::shared_ptr<Lookup> Resolve(const InternetTestServer& server, Clock::time_point deadline)
{
    auto lookup = std::make_shared<Lookup>();
    std::string host = server.host;
    std::string port = std::to_string(server.port);
    try {
        // Everything is captured by value: after a timeout this thread runs on when the caller's
        // variables are gone, and its share of lookup keeps the mutex and result alive.
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_ADDRCONFIG;
            addrinfo* result = nullptr;
            if (getaddrinfo(host.c_str(), port.c_str(), &hints, &result) != 0)
                result = nullptr;
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->result = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate also covers a lookup that finished before the wait began, whose notification
    // would otherwise be missed.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; }))
        return nullptr;
    return lookup;
}

class CSocket {
public:
    ~CSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int m_fd = -1;
};

bool ConnectOne(const addrinfo& address, int fd, int timeoutMs)
{
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    // The socket does not block, so a connect under way is awaited here, for at most timeoutMs.
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs) != 1)
        return false;
    // poll also reports a failed connect as ready; only SO_ERROR tells whether the connection
    // stands.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool Connect(const addrinfo* addresses, const InternetTestDeadlines& deadlines,
             Clock::time_point deadline, CSocket* socket)
{
    for (const addrinfo* a = addresses; a; a = a->ai_next) {
        // Each address gets its own limit within the overall deadline, so one that never answers
        // need not use up the time of those after it.
        const int timeoutMs = RemainingMs(deadline, deadlines.connect);
        if (timeoutMs == 0)
            return false;
        CSocket attempt;
        attempt.m_fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                a->ai_protocol);
        // The system may not support this address family; the next address may still work.
        if (attempt.m_fd < 0)
            continue;
        if (ConnectOne(*a, attempt.m_fd, timeoutMs)) {
            // Hands the open descriptor to the caller. The attempt is left with the caller's old
            // value, -1 from TestInternetConnection, so its destructor closes nothing.
            std::swap(socket->m_fd, attempt.m_fd);
            return true;
        }
    }
    return false;
}

std::string HostHeader(const InternetTestServer& server)
{
    // An IPv6 address needs brackets to keep its colons apart from the port's: host ::1 with port
    // 8080 gives [::1]:8080.
    std::string host = server.host.find(':') != std::string::npos ? "[" + server.host + "]"
                                                                    : server.host;
    if (server.port != 80)
        host += ":" + std::to_string(server.port);
    return host;
}

// After a send or receive that moved nothing (n <= 0): waits until the
// socket is ready again; false on a real error or at the deadline.
bool WaitAfter(ssize_t n, int fd, short events, Clock::time_point deadline)
{
    // errno only has meaning when n is negative. A full or empty socket buffer and an interrupted
    // call are no failures, so these go on to the wait.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return false;
    pollfd p{fd, events, 0};
    const int timeoutMs = RemainingMs(deadline, std::chrono::milliseconds::max());
    return timeoutMs > 0 && poll(&p, 1, timeoutMs) == 1;
}

bool SendAll(int fd, const std::string& request, Clock::time_point deadline)
{
    size_t sent = 0;
    while (sent < request.size()) {
        // A send may take only part of the request, hence the running offset. MSG_NOSIGNAL makes a
        // connection closed by the peer an error here, not a SIGPIPE that would end the process.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (!WaitAfter(n, fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

// "HTTP/" version " " three digits, then a space or the line end.
bool IsStatusLine(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") != 0)
        return false;
    size_t i = 5;
    const size_t versionStart = i;
    while (i < line.size() && ((line[i] >= '0' && line[i] <= '9') || line[i] == '.'))
        ++i;
    // In "HTTP/1.1 200 OK" the version ends at i = 8, the digits are at 9 to 11 and the character
    // checked last is at 12. The length test comes first, so the digit loop stays inside the line.
    if (i == versionStart || i + 4 > line.size() || line[i] != ' ')
        return false;
    for (size_t k = i + 1; k < i + 4; ++k)
        if (line[k] < '0' || line[k] > '9')
            return false;
    return i + 4 == line.size() || line[i + 4] == ' ' || line[i + 4] == '\r';
}

bool ReceiveStatusLine(int fd, Clock::time_point deadline)
{
    std::string received;
    char buffer[512];
    while (received.size() < kMaxStatusLine) {
        // The line may arrive in pieces, so the search runs over all that was received so far.
        const size_t lineEnd = received.find('\n');
        if (lineEnd != std::string::npos)
            return IsStatusLine(received.substr(0, lineEnd));
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, size_t(n));
            continue;
        }
        // A peer that closes before the line end has not answered, so 0 bytes fail at once.
        if (n == 0 || !WaitAfter(n, fd, POLLIN, deadline))
            return false;
    }
    return false;
}

}  // namespace

bool ParseInternetTestServer(const std::string& text, InternetTestServer* server)
{
    std::string host;
    std::string port;
    // The bracketed form is for IPv6: "[::1]:8080" gives host ::1 and port 8080.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return false;
            port = text.substr(close + 2);
        }
    } else {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos)
            port = text.substr(colon + 1);
        // A second colon means an IPv6 address without brackets, where host and port cannot be
        // told apart.
        if (port.find(':') != std::string::npos)
            return false;
    }
    if (host.empty())
        return false;
    long number = kDefaultPort;
    // The host is not empty here, so neither is text, and back() is valid. "host" takes the
    // default port, while "host:" is refused.
    if (!port.empty() || text.back() == ':') {
        // Five digits at most keep strtol within range; 65536 to 99999 still fail the check below.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        number = std::strtol(port.c_str(), nullptr, 10);
        if (number < 1 || number > 65535)
            return false;
    }
    // Written only after every check, so a refused text leaves the caller's server unchanged.
    server->host = host;
    server->port = uint16_t(number);
    return true;
}

InternetTestServer GetInternetTestServer()
{
    std::lock_guard<std::mutex> lock(g_settingMutex);
    if (!g_settingRead) {
        g_server = DefaultServer();
        g_settingRead = true;
    }
    return g_server;
}

void SetInternetTestServer(const InternetTestServer& server)
{
    std::lock_guard<std::mutex> lock(g_settingMutex);
    g_server = server;
    // Marks the setting as read, or the first Get would replace this server with the default.
    g_settingRead = true;
}

bool TestInternetConnection() { return TestInternetConnection(GetInternetTestServer()); }

bool TestInternetConnection(const InternetTestServer& server, const InternetTestDeadlines& deadlines)
{
    if (server.host.empty() || server.port == 0)
        return false;
    // Fixed once as a point in time, so retries and partial reads cannot extend the whole test.
    const Clock::time_point deadline = Clock::now() + deadlines.overall;
    const std::shared_ptr<Lookup> lookup = Resolve(server, deadline);
    if (!lookup || !lookup->result)
        return false;
    CSocket socket;
    if (!Connect(lookup->result, deadlines, deadline, &socket))
        return false;
    const std::string request = "GET / HTTP/1.1\r\nHost: " + HostHeader(server) +
                                "\r\nUser-Agent: My Session\r\nCache-Control: no-cache\r\n"
                                "Pragma: no-cache\r\nConnection: close\r\n\r\n";
    return SendAll(socket.m_fd, request, deadline) && ReceiveStatusLine(socket.m_fd, deadline);
}

bool InternetGetConnectedState()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* i = list; i && !connected; i = i->ifa_next) {
        // An interface can be listed without an address, so the null check must come before the
        // family is read.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = i->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}
