/*
 * Exercises httpsRequest against an HttpsStandIn server that presents certificates from a test
 * authority for the two names in kHosts. The fixture makes the authority, trusts it, starts the
 * server with it and routes the client there before each test. The tests cover the exact request
 * bytes sent, how any status counts as an answer, redirect following, the wording of each kind of
 * failure, and cancellation. Trust, the connect-to variable and proxy variables are process-wide,
 * so a case that changes them leaves them changed until the next routeClientHere and trustCa put
 * them back.
 */
#include "metadata/curlhttps.h"

#include "engine/cancellation.h"

#include "tests/metadata/heldlookup.h"
#include "tests/support/httpsstandin.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <thread>

using kestrelux::httpsRequest;
using kestrelux::HttpsResponse;
using kestrelux::Message;
using qwtest::HttpsStandIn;

namespace {

// The second name is only a redirect target; the server needs a certificate for both so that
// following the redirect passes the certificate check.
const std::vector<std::string> kHosts = {"api.example.com", "other.example.com"};

class HttpsClientTest : public ::testing::Test {
protected:
    // The order matters: the authority must exist and be trusted before the server starts with
    // certificates from it, and routing comes last so requests reach that server.
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        ASSERT_TRUE(m_server.start(m_ca, kHosts));
        m_server.routeClientHere();
    }

    // Tests that trust another authority call m_ca.trustCa() again afterwards so later requests
    // accept m_server's certificate.
    qwtest::TestCa m_ca;
    HttpsStandIn m_server;
};

// Content-Length counts the body bytes: the body {"a":1} is 7 bytes and a=b is 3. A GET drops its
// content type, and extra headers without a last line end get a CRLF added before the blank line.
TEST_F(HttpsClientTest, SendsExactlyTheRequestItWasGiven)
{
    struct Case {
        const char* name;
        std::string method, path, contentType, body, extraHeaders;
        std::string expected;  // the raw request
    };
    const Case cases[] = {
        {"post with a body", "POST", "/graphql", "application/json", "{\"a\":1}", "",
         "POST /graphql HTTP/1.1\r\nHost: api.example.com\r\nUser-Agent: Quillonwave/0.15\r\n"
         "Content-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}"},
        {"post without a content type", "POST", "/token", "", "a=b", "",
         "POST /token HTTP/1.1\r\nHost: api.example.com\r\nUser-Agent: Quillonwave/0.15\r\n"
         "Content-Length: 3\r\n\r\na=b"},
        {"get never names a content type", "GET", "/v?q=%40x", "application/json", "", "",
         "GET /v?q=%40x HTTP/1.1\r\nHost: api.example.com\r\nUser-Agent: Quillonwave/0.15\r\n\r\n"},
        {"extra headers", "GET", "/s", "", "", "Client-Id: abc\r\nAuthorization: Bearer t\r\n",
         "GET /s HTTP/1.1\r\nHost: api.example.com\r\nUser-Agent: Quillonwave/0.15\r\nClient-Id: abc\r\n"
         "Authorization: Bearer t\r\n\r\n"},
        {"extra headers without a last line end", "GET", "/s", "", "", "Client-Id: abc",
         "GET /s HTTP/1.1\r\nHost: api.example.com\r\nUser-Agent: Quillonwave/0.15\r\nClient-Id: "
         "abc\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the single recorded request is the one this case sent.
        m_server.clearRequests();
        HttpsResponse response;
        Message error;
        ASSERT_TRUE(httpsRequest("api.example.com", c.method, c.path, c.contentType, c.body, response, error,
                                 c.extraHeaders))
            << error.render();
        const auto requests = m_server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].raw, c.expected);
        // The server records which of its names the client asked for.
        EXPECT_EQ(requests[0].serverName, "api.example.com");
    }
}

// Redirects and error statuses still return true; only the status and body tell them apart.
TEST_F(HttpsClientTest, AnyAnswerIsASuccessWithItsStatusAndBody)
{
    // A 200000-byte body checks that a large answer arrives whole.
    const std::string big(200000, 'x');
    m_server.on("api.example.com", "/ok", {{200, "{\"n\":5}"}});
    m_server.on("api.example.com", "/empty", {{204, ""}});
    m_server.on("api.example.com", "/big", {{200, big, "text/plain"}});
    m_server.on("api.example.com", "/err", {{500, "<h1>broken</h1>", "text/html"}});
    m_server.on("api.example.com", "/moved",
                {{302, "", "", "Location: https://other.example.com/there\r\n"}});
    m_server.on("other.example.com", "/there", {{200, "arrived"}});
    m_server.on("api.example.com", "/plain",
                {{301, "gone", "text/plain", "Location: http://other.example.com/there\r\n"}});
    struct Case {
        std::string path;
        int status;
        std::string body;
    } const cases[] = {
        {"/ok", 200, "{\"n\":5}"},
        {"/empty", 204, ""},
        {"/big", 200, big},
        {"/missing", 404, "{\"error\":\"Not Found\",\"status\":404,\"message\":\"no such page\"}"},
        {"/err", 500, "<h1>broken</h1>"},
        {"/moved", 200, "arrived"},
        // a redirect that would leave https is not followed
        {"/plain", 301, "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpsResponse response;
        Message error;
        ASSERT_TRUE(httpsRequest("api.example.com", "GET", c.path, "", "", response, error))
            << error.render();
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
        EXPECT_TRUE(error.isEmpty());
    }
    // Seven cases make seven requests; the 302 on /moved adds the request to other.example.com,
    // giving 8. The 301 to an http address adds none because it is not followed.
    EXPECT_EQ(m_server.requests().size(), std::size(cases) + 1);  // the redirect's second request
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // The old value is read before any change so the destructor can restore it; a null value
    // unsets the variable instead of setting it.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that did not exist at construction is removed again rather than left set to an
    // empty value.
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable twice, the second time perhaps over a newer value.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Not owned: the string passed to the constructor must outlive the object, which holds for the
    // literals used here.
    const char* m_name;
    std::optional<std::string> m_old;
};

std::string routeTo(uint16_t port)
{
    return "api.example.com:443:127.0.0.1:" + std::to_string(port);
}

// A request that gets no answer says which step failed (before the request went out, or after it) and,
// inside, why in the program's words, then libcurl's code and text.
TEST_F(HttpsClientTest, FailuresSayWhichStepFailedAndWhyWithLibcurlsCode)
{
    // This route reads the request and closes without replying, which yields the "no response"
    // failure.
    m_server.on("api.example.com", "/hang-up", {HttpsStandIn::Reply::hangingUp()});
    // Trusting this authority in one case means m_server's certificate, issued by m_ca, is refused
    // with code 60.
    qwtest::TestCa otherCa;
    ASSERT_TRUE(otherCa.ok()) << otherCa.error();
    // takes connections into its backlog and never says a word
    qwtest::ScriptedServer silent;
    ASSERT_TRUE(silent.start({}));
    // answers in plain HTTP, whatever it is sent
    qwtest::ScriptedServer plain;
    // Writes a plain HTTP answer before reading anything, so the client's TLS handshake gets bytes
    // that are not TLS and fails with code 35.
    ASSERT_TRUE(plain.start([](int fd, std::stop_token) {
        qwtest::writeAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        qwtest::readUntil(fd, "\r\n\r\n");
    }));
    // A free port with nothing listening gives a refused connection.
    const std::string refused = routeTo(qwtest::freeLoopbackPort());
    const std::string silentRoute = routeTo(silent.port());
    const std::string plainRoute = routeTo(plain.port());

    struct Case {
        const char* name;
        std::string host;
        const char* method;
        const char* path;
        std::function<void()> arrange;  // each case starts at the stand-in, trusting the test authority
        // Only the silent server needs a short limit; 500 ms keeps that case from waiting the full
        // 30 s.
        int64_t timeoutMs;
        std::string start;  // the frame, the program's words and libcurl's code
    };
    // The returned closure copies the entry, so it stays valid after the temporary string it was
    // built from is gone.
    const auto route = [](const std::string& entry) {
        return [entry] { ::setenv(kestrelux::kHttpsTestConnectToVariable, entry.c_str(), 1); };
    };
    const Case cases[] = {
        {"name not found", "nowhere.missing.test", "GET", "/", nullptr, 30000,
         "sending failed (the name nowhere.missing.test was not found (6: "},
        {"refused port", "api.example.com", "GET", "/ok", route(refused), 30000,
         "sending failed (could not connect to api.example.com (7: "},
        {"untrusted certificate", "api.example.com", "GET", "/ok", [&otherCa] { otherCa.trustCa(); }, 30000,
         "sending failed (the certificate of api.example.com is not accepted (60: "},
        {"a server that does not speak TLS", "api.example.com", "GET", "/ok", route(plainRoute), 30000,
         "sending failed (the secure connection to api.example.com failed (35: "},
        {"no answer in time", "api.example.com", "GET", "/ok", route(silentRoute), 500,
         "sending failed (api.example.com did not answer in time (28: "},
        {"unresolvable proxy", "api.example.com", "GET", "/ok",
         [] { ::setenv("https_proxy", "http://proxy.missing.test:3128", 1); }, 30000,
         "sending failed (the name of the proxy was not found (5: "},
        {"hang-up after the request", "api.example.com", "POST", "/hang-up", nullptr, 30000,
         "no response (52: "},
        // a host text that makes no address, and a path that is not one
        {"unusable host text", "bad host", "GET", "/", nullptr, 30000, "no connection to bad host ("},
        {"unusable path", "api.example.com", "GET", "no-slash", nullptr, 30000,
         "could not build the request ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both spellings are cleared for the case because a no_proxy entry could exempt the host
        // and keep the https_proxy case from trying the proxy.
        const ScopedVariable noProxy("no_proxy", nullptr);
        const ScopedVariable noProxyUpper("NO_PROXY", nullptr);
        // Routing and trust are reset every case, since the previous case's arrange step left them
        // changed.
        m_server.routeClientHere();
        m_ca.trustCa();
        if (c.arrange) c.arrange();
        HttpsResponse response;
        Message error;
        // A POST gets a one-byte body so the request has something to send before the hang-up.
        const std::string body = std::string(c.method) == "POST" ? "x" : "";
        EXPECT_FALSE(httpsRequest(c.host, c.method, c.path, "text/plain", body, response, error, {}, {},
                                  kestrelux::HttpsLimits{c.timeoutMs, size_t{1} << 20}));
        const std::string shown = error.render();
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the expected frame.
        EXPECT_EQ(shown.rfind(c.start, 0), 0u) << shown;
        // Failures about the proxy, a refused port or a bad certificate must not be reported as
        // the target's name being unknown.
        EXPECT_EQ(shown.find("api.example.com was not found"), std::string::npos) << shown;
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
    }
    // Leaves routing and trust as SetUp made them for the teardown that follows.
    m_server.routeClientHere();
    m_ca.trustCa();
}

// A host that takes the connection and then says nothing holds the request until its time-outs;
// a cancel from another thread ends it at once.
TEST_F(HttpsClientTest, ACancelEndsARequestThatTheHostHolds)
{
    qwtest::ScriptedServer holding;
    // says nothing, and takes the next connection once the client has gone
    ASSERT_TRUE(holding.start([](int fd, std::stop_token) {
        // Reads until the client closes, so the connection stays open and silent for as long as
        // the request holds it.
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }));
    const std::string route = "api.example.com:443:127.0.0.1:" + std::to_string(holding.port());
    ::setenv(kestrelux::kHttpsTestConnectToVariable, route.c_str(), 1);
    kestrelux::Cancellation cancellation;
    HttpsResponse response;
    Message error;
    // Starts true so that only a false returned by httpsRequest can make the check pass.
    bool answered = true;
    std::thread request([&] {
        answered = httpsRequest("api.example.com", "GET", "/held", "", "", response, error, {}, {},
                                kestrelux::HttpsLimits(), &cancellation);
    });
    // Waiting for the accepted connection makes the cancel land while the request is held, not
    // before it starts.
    ASSERT_TRUE(qwtest::waitUntil([&] { return holding.connectionsAccepted() > 0; }, std::chrono::seconds(60)));
    cancellation.cancel();
    request.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(error.render(), "the request was cancelled");
    EXPECT_EQ(response.status, 0);

    // Cancelled before it starts, a request sends nothing.
    const int accepted = holding.connectionsAccepted();
    // The same Cancellation stays cancelled, so this call must stop before connecting.
    EXPECT_FALSE(httpsRequest("api.example.com", "GET", "/held", "", "", response, error, {}, {},
                              kestrelux::HttpsLimits(), &cancellation));
    EXPECT_EQ(error.render(), "the request was cancelled");
    // A probe's connection is taken after any the request made: once it is counted, so is theirs.
    ASSERT_TRUE(qwtest::waitForPort(holding.port(), std::chrono::seconds(60)));
    ASSERT_TRUE(qwtest::waitUntil([&] { return holding.connectionsAccepted() > accepted; },
                                  std::chrono::seconds(60)));
    EXPECT_EQ(holding.connectionsAccepted(), accepted + 1);
}

// A name server that does not answer holds a lookup for many seconds, and nothing can wake a lookup:
// neither a cancel nor the request's own time-out may wait for it.
TEST_F(HttpsClientTest, NeitherACancelNorTheTimeOutWaitsForAHeldNameLookup)
{
    // The struct releases held lookups on every exit, including a failed ASSERT, so no lookup
    // outlives the test.
    qwtest::holdLookupsAgain();
    struct ReleaseAtTheEnd {
        ~ReleaseAtTheEnd() { qwtest::releaseHeldLookups(); }
    } release;
    // The hold lasts ten minutes; a request that waited for it would not end within this.
    constexpr auto kBound = std::chrono::seconds(60);

    kestrelux::Cancellation cancellation;
    HttpsResponse response;
    Message error;
    // Atomic because the request thread writes it while the main thread polls it.
    std::atomic<bool> ended{false};
    std::thread request([&] {
        httpsRequest("update.held.test", "GET", "/", "", "", response, error, {}, {}, kestrelux::HttpsLimits(),
                     &cancellation);
        ended = true;
    });
    // The cancel must come after the lookup is really held, or the test would not show that the
    // cancel skips the wait.
    ASSERT_TRUE(qwtest::waitUntil([] { return qwtest::heldLookupsWaiting() > 0; }, kBound));
    cancellation.cancel();
    EXPECT_TRUE(qwtest::waitUntil([&] { return ended.load(); }, kBound)) << "the cancel waited for the lookup";
    // Released only after the request has ended, so the lookup thread can finish before join.
    qwtest::releaseHeldLookups();
    request.join();
    EXPECT_EQ(error.render(), "the request was cancelled");

    qwtest::holdLookupsAgain();
    kestrelux::HttpsLimits limits;
    // A 500 ms limit must end the request while the lookup is still held.
    limits.timeoutMs = 500;
    ended = false;
    std::thread timed([&] {
        httpsRequest("update.held.test", "GET", "/", "", "", response, error, {}, {}, limits);
        ended = true;
    });
    EXPECT_TRUE(qwtest::waitUntil([&] { return ended.load(); }, kBound)) << "the time-out waited for the lookup";
    qwtest::releaseHeldLookups();
    timed.join();
    // Code 28 is libcurl's time-out code, the same as in the silent-server case above.
    EXPECT_EQ(error.render().rfind("sending failed (update.held.test did not answer in time (28: ", 0), 0u)
        << error.render();
}

}  // namespace
