// Huge and slow answers: an HTTP request ends within its one deadline and keeps no more than its
// body limit, whatever the server sends.
#include "metadata/curlhttps.h"
#include "metadata/listenerstats.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/stunnelproxy.h"
#include "tests/support/testca.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>

namespace kestrelux {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The deadline of the slow answers, which run into it.
constexpr int64_t kDeadlineMs = 1500;
// The deadline of an answer that fails on its size, not its pace: a loaded machine never reaches it.
constexpr int64_t kRoomyDeadlineMs = 60000;
// Far above the short deadline and far below what the faults cost (the roomy deadline, minutes,
// forever).
constexpr auto kHangBound = 30s;

// Reads the request head, sends head, then body pieces one per interval until the server stops.
qwtest::ScriptedServer::Handler answering(std::string head, std::string piece,
                                          std::chrono::milliseconds interval)
{
    return [=](int fd, std::stop_token stop) {
        qwtest::readUntil(fd, "\r\n\r\n");
        if (!qwtest::writeAll(fd, head)) return;
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (qwtest::writeAll(fd, piece)) {
            if (interval.count() > 0 && wake.wait_for(lock, stop, interval, [] { return false; })) return;
            if (stop.stop_requested()) return;
        }
    };
}

struct HttpCase {
    const char* name;
    qwtest::ScriptedServer::Handler server;
    const char* error;  // the failure text
    int64_t deadlineMs;
};

std::vector<HttpCase> hostileAnswers(const std::string& limitText, const std::string& timeText)
{
    return {
        {"an endless body",
         answering("HTTP/1.1 200 OK\r\nContent-Length: 900000000\r\n\r\n", std::string(8192, 'x'), 0ms),
         limitText.c_str(), kRoomyDeadlineMs},
        {"a body at 10 bytes/s", answering("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n{", "\"", 100ms),
         timeText.c_str(), kDeadlineMs},
        {"an answer head at 10 bytes/s", answering("HTTP/1.1 200 OK\r\nX-Slow: ", "a", 100ms),
         timeText.c_str(), kDeadlineMs},
    };
}

TEST(HttpLimits, HttpsRequestsEndWithinTheirDeadlineAndBodyLimit)
{
    QW_REQUIRE_PROGRAM("openssl");
    QW_REQUIRE_PROGRAM("stunnel4");
    qwtest::TestCa ca;
    ASSERT_TRUE(ca.ok()) << ca.error();
    ca.trustCa();
    const qwtest::TestCa::Certificate certificate = ca.forHosts({"api.example.com"});
    const std::string limitText = "the answer is larger than 65536 bytes";
    const std::string timeText = "no response (no complete answer within 1500 ms)";
    for (const HttpCase& c : hostileAnswers(limitText, timeText)) {
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start(c.server)) << c.name;
        qwtest::StunnelProxy tls;
        ASSERT_TRUE(tls.start(certificate, server.port())) << tls.log();
        const std::string route = "api.example.com:443:127.0.0.1:" + std::to_string(tls.port());
        ::setenv(kHttpsTestConnectToVariable, route.c_str(), 1);
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);

        HttpsResponse response;
        Message error;
        const auto began = SteadyClock::now();
        EXPECT_FALSE(httpsRequest("api.example.com", "GET", "/count", "", "", response, error, {}, {},
                                  HttpsLimits{c.deadlineMs, 65536}))
            << c.name;
        EXPECT_LT(SteadyClock::now() - began, kHangBound) << c.name;
        EXPECT_EQ(error.render(), c.error) << c.name;
        EXPECT_EQ(response.status, 0) << c.name;
        EXPECT_TRUE(response.body.empty()) << c.name;
        server.stop();
    }
}

TEST(HttpLimits, StatusPagesEndWithinTheirDeadline)
{
    const std::string limitText;  // a status page is cut at its limit, not refused
    const std::string timeText = "no complete answer within 1500 ms";
    for (const HttpCase& c : hostileAnswers(limitText, timeText)) {
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start(c.server)) << c.name;
        std::string body;
        Message error;
        const auto began = SteadyClock::now();
        const int status =
            fetchStatusPage("127.0.0.1", server.port(), "/status-json.xsl", c.deadlineMs, body, error, false);
        EXPECT_LT(SteadyClock::now() - began, kHangBound) << c.name;
        EXPECT_EQ(error.render(), c.error) << c.name;
        EXPECT_EQ(status, *c.error ? 0 : 200) << c.name;
        EXPECT_LE(body.size(), size_t{65536 + 16384}) << c.name;
        server.stop();
    }
}

}  // namespace
}  // namespace kestrelux
