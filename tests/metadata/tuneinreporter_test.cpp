/*
 * Tests TuneInReporter's request building and its send against local servers. buildRequest is
 * compared byte for byte; send talks to a ScriptedServer wrapped by TuneInServer, which records
 * the request head and replies with a fixed answer, or to name lookups that the test support slows
 * or holds. The cases cover how HTTP status becomes a message, the missing-ID check before any
 * connection, the receive time-out, a host that trickles bytes, and cancellation through a
 * Cancellation from another thread.
 */
#include "metadata/tuneinreporter.h"

#include "engine/cancellation.h"
#include "tests/metadata/heldlookup.h"
#include "tests/support/peerprocess.h"
#include "tests/support/closedport.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace kestrelux;

namespace {

// The key contains '+' and '/' so the tests can see both percent-encoded in the query and can
// check that the key stays out of error text.
TuneInReporter station()
{
    TuneInReporter reporter;
    reporter.stationId = "s123456";
    reporter.partnerId = "pA1";
    reporter.partnerKey = "k+y/z";
    return reporter;
}

TEST(TuneInRequest, ValuesArePercentEncodedInTheirFixedOrder)
{
    struct Case {
        const char* artist;
        const char* title;
        const char* album;
        const char* query;  // after "partnerKey=...&id=s123456"
    };
    // The query order is fixed: title, then artist, then album only when it is non-empty; the
    // unreserved characters - _ . ~ pass through, and every other byte, each byte of a UTF-8
    // character included, becomes %XX in upper-case hex.
    const Case cases[] = {
        {"Simon & Garfunkel", "The Boxer", "", "&title=The%20Boxer&artist=Simon%20%26%20Garfunkel"},
        {"Sigur R\xc3\xb3s", "Hopp\xc3\xadpolla", "Takk...",
         "&title=Hopp%C3%ADpolla&artist=Sigur%20R%C3%B3s&album=Takk..."},
        {"", "", "", "&title=&artist="},
        {"a-b_c.d~e", "x?y=z#", "", "&title=x%3Fy%3Dz%23&artist=a-b_c.d~e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // buildRequest writes the default host into the Host header; send puts reporter.host there
        // instead, as the request the server sees below shows.
        EXPECT_EQ(station().buildRequest(c.artist, c.title, c.album),
                  std::string("GET /Playing.ashx?partnerId=pA1&partnerKey=k%2By%2Fz&id=s123456") + c.query +
                      " HTTP/1.1\r\nHost: air.radiotime.com\r\nUser-Agent: Quillonwave\r\nConnection: close\r\n\r\n");
    }
}

// TuneIn's side, from the protocol: reads one request head and answers with the given head.
class TuneInServer {
public:
    // An empty answer makes the handler hold the connection open until the server stops, so the
    // client never gets a reply.
    explicit TuneInServer(std::string answer) : m_answer(std::move(answer)) {}
    bool start()
    {
        return m_server.start([this](int fd, std::stop_token stop) {
            // Reads only up to the blank line that ends the head, which is all a GET carries.
            const std::string request = qwtest::readUntil(fd, "\r\n\r\n");
            {
                // The handler runs on the server's thread, so the request is stored under the
                // mutex and read back through request().
                std::lock_guard lock(m_mutex);
                m_request = request;
            }
            if (m_answer.empty()) {
                qwtest::holdUntilStopped(stop);
                return;
            }
            qwtest::writeAll(fd, m_answer);
        });
    }
    uint16_t port() const { return m_server.port(); }
    std::string request()
    {
        std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    std::string m_answer;
    std::mutex m_mutex;
    std::string m_request;
    qwtest::ScriptedServer m_server;  // last: stopped before the members its handler writes
};

TEST(TuneInSend, AnswersGiveTheirOutcomeAndTheRequestArrivesByteForByte)
{
    struct Case {
        std::string answer;
        bool ok;
        const char* text;
    };
    // 401 and 403 are credential refusals whatever the HTTP version, other codes are reported by
    // number, and a status line that is not HTTP yields code 0.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
        {"HTTP/1.1 401 Unauthorized\r\n\r\n", false, "TuneIn refused the partner ID or key"},
        {"HTTP/1.0 403 Forbidden\r\n\r\n", false, "TuneIn refused the partner ID or key"},
        {"HTTP/1.1 500 Internal Server Error\r\n\r\n", false, "TuneIn answered HTTP 500"},
        {"ICY 200 OK\r\n\r\n", false, "TuneIn answered HTTP 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TuneInServer server(c.answer);
        ASSERT_TRUE(server.start());
        TuneInReporter reporter = station();
        reporter.host = "127.0.0.1";
        reporter.port = server.port();
        // Seeded with text so that a successful send is seen to clear it.
        Message error = Message::fromText("stale");
        EXPECT_EQ(reporter.send("Simon & Garfunkel", "The Boxer", "Bridge", error), c.ok);
        EXPECT_EQ(error.render(), c.text);
        // The request must carry the album and the reporter's host, exactly as sent.
        EXPECT_EQ(server.request(), "GET /Playing.ashx?partnerId=pA1&partnerKey=k%2By%2Fz&id=s123456"
                                    "&title=The%20Boxer&artist=Simon%20%26%20Garfunkel&album=Bridge HTTP/1.1\r\n"
                                    "Host: 127.0.0.1\r\nUser-Agent: Quillonwave\r\nConnection: close\r\n\r\n");
    }
}

TEST(TuneInSend, NothingIsSentWithoutTheThreeIdsAndAnUnreachableHostSaysSo)
{
    // Each pass blanks one of the three IDs through a pointer to member.
    for (std::string TuneInReporter::*field :
         {&TuneInReporter::stationId, &TuneInReporter::partnerId, &TuneInReporter::partnerKey}) {
        TuneInReporter reporter = station();
        (reporter.*field).clear();
        reporter.host = "127.0.0.1";
        reporter.port = 9;  // never reached: nothing is sent
        Message error;
        EXPECT_FALSE(reporter.send("a", "b", "", error));
        EXPECT_EQ(error.render(), "station ID, partner ID or partner key is missing");
    }
    // ClosedPort gives a port with nothing listening, so connect fails.
    qwtest::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    TuneInReporter reporter = station();
    reporter.host = "127.0.0.1";
    reporter.port = closed.port();
    Message error;
    EXPECT_FALSE(reporter.send("a", "b", "", error));
    // rfind from position 0 is a starts-with check: only the prefix of the message is fixed here.
    EXPECT_EQ(error.render().rfind("no connection to TuneIn (", 0), 0u) << error.render();
    EXPECT_EQ(error.render().find("k+y/z"), std::string::npos) << "the partner key stays out of messages";
}

TEST(TuneInSend, AServerThatNeverAnswersEndsAtTheReceiveTimeOut)
{
    TuneInServer server("");  // reads the request, then says nothing
    ASSERT_TRUE(server.start());
    TuneInReporter reporter = station();
    reporter.host = "127.0.0.1";
    reporter.port = server.port();
    Message error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(reporter.send("a", "b", "", error));
    EXPECT_EQ(error.render(), "no answer from TuneIn");
    // at the time-out, not before it; the upper bound only catches a hang
    const auto took = std::chrono::steady_clock::now() - started;
    // The 100 ms margin below kTimeoutMs allows for timer granularity; a send that gave up early
    // fails here.
    EXPECT_GE(took, std::chrono::milliseconds(TuneInReporter::kTimeoutMs - 100));
    EXPECT_LT(took, std::chrono::seconds(60));
}

// A host that keeps the answer coming a byte at a time never lets the receive time-out end the send:
// only the cancel does.
TEST(TuneInSend, ACancelEndsASendThatTheHostKeepsGoing)
{
    // Counts bytes written so the cancel comes only once the reply has begun and send is
    // receiving.
    std::atomic<int> written{0};
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([&written](int fd, std::stop_token stop) {
        qwtest::readUntil(fd, "\r\n\r\n");
        // A byte every 500 ms keeps each receive succeeding, so a per-receive time-out never
        // fires.
        while (!stop.stop_requested()) {
            if (!qwtest::writeAll(fd, "H")) return;
            ++written;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }));
    TuneInReporter reporter = station();
    reporter.host = "127.0.0.1";
    reporter.port = server.port();
    kestrelux::Cancellation cancellation;
    Message error;
    bool sent = true;
    std::atomic<bool> ended{false};
    // send blocks, so it runs on its own thread while this one cancels; ended records whether it
    // returned.
    std::thread sender([&] {
        sent = reporter.send("a", "b", "", error, &cancellation);
        ended = true;
    });
    ASSERT_TRUE(qwtest::waitUntil([&] { return written.load() > 0; }, std::chrono::seconds(60)));
    cancellation.cancel();
    // The host goes on until it is stopped: only the cancel can end the send within this.
    EXPECT_TRUE(qwtest::waitUntil([&] { return ended.load(); }, std::chrono::seconds(60)))
        << "the cancel did not end the send";
    // The server is stopped only after ended was checked, so the end came from the cancel and not
    // from the connection closing.
    server.stop();
    sender.join();
    EXPECT_FALSE(sent);
    // A cancelled receive gives the same message as a receive time-out.
    EXPECT_EQ(error.render(), "no answer from TuneIn");
}

// A slow name server is common (a dead first nameserver line costs 5 s a lookup): its answer after the
// send's time-out still gets the title to TuneIn, as the time-out is for TuneIn itself.
TEST(TuneInSend, ANameServerThatAnswersAfterTheTimeOutStillGetsTheTitleThere)
{
    TuneInServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(server.start());
    // The lookup takes one second longer than kTimeoutMs, so a time-out that also covered the
    // lookup would fail this send.
    qwtest::setSlowLookup(std::chrono::milliseconds(TuneInReporter::kTimeoutMs) + std::chrono::seconds(1));
    TuneInReporter reporter = station();
    reporter.host = "air.slow.test";
    reporter.port = server.port();
    Message error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(reporter.send("a", "b", "", error)) << error.render();
    // The send really waited through the slow lookup, so the delay did take effect.
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(TuneInReporter::kTimeoutMs));
    EXPECT_NE(server.request().find("&title=b&artist=a"), std::string::npos) << server.request();
}

// A name server that does not answer at all holds the lookup for ten minutes: a cancel (the exit) ends
// the send at once.
TEST(TuneInSend, ACancelEndsASendWhoseNameServerDoesNotAnswer)
{
    // Lookups stay held until released; the guard releases them even when an ASSERT returns early,
    // so the sender thread can finish.
    qwtest::holdLookupsAgain();
    struct ReleaseAtTheEnd {
        ~ReleaseAtTheEnd() { qwtest::releaseHeldLookups(); }
    } release;
    TuneInReporter reporter = station();
    reporter.host = "air.held.test";
    kestrelux::Cancellation cancellation;
    Message error;
    bool sent = true;
    std::atomic<bool> ended{false};
    std::thread sender([&] {
        sent = reporter.send("a", "b", "", error, &cancellation);
        ended = true;
    });
    // The cancel comes only once a lookup is actually held, so it is the lookup that the cancel
    // must interrupt.
    ASSERT_TRUE(qwtest::waitUntil([] { return qwtest::heldLookupsWaiting() > 0; }, std::chrono::seconds(60)));
    cancellation.cancel();
    // the hold lasts ten minutes
    EXPECT_TRUE(qwtest::waitUntil([&] { return ended.load(); }, std::chrono::seconds(60)))
        << "the cancel did not end the send";
    sender.join();
    EXPECT_FALSE(sent);
    // A cancelled lookup is reported as a connection failure with the cancellation's reason in
    // brackets.
    EXPECT_EQ(error.render(), "no connection to TuneIn (The connection was given up.)");
}

}  // namespace
