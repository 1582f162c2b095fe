// The internet check and the connected-state question that stand in for the
// system's HTTP session and connection-state calls. TestInternetConnection
// sends one HTTP GET to the server of a setting and answers whether a status
// line came back, within one overall deadline that covers name resolution,
// connecting and the reply. Any thread; the setting is guarded by its own
// mutex; each check blocks its caller for at most the deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct InternetTestServer {
    std::string host;
    uint16_t port = 80;
};

// The default server, unless the environment variable VANTORY_INTERNET_TEST
// gives "host" or "host:port" (an IPv6 address in brackets).
InternetTestServer GetInternetTestServer();
void SetInternetTestServer(const InternetTestServer& server);
// "host", "host:port", "[v6]" or "[v6]:port"; false for an empty host or a
// port outside 1-65535.
bool ParseInternetTestServer(const std::string& text, InternetTestServer* server);

// True when the server of the setting answered the GET with an HTTP status
// line (any status: the network carried the request).
bool TestInternetConnection();

struct InternetTestDeadlines {
    std::chrono::milliseconds connect{1000};  // each connection attempt
    std::chrono::milliseconds overall{3000};  // resolution, connecting and the reply
};
bool TestInternetConnection(const InternetTestServer& server,
                            const InternetTestDeadlines& deadlines = {});

// True when a network interface other than loopback is up.
bool InternetGetConnectedState();
