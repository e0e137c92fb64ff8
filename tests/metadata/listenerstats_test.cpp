/*
 * Tests listener counting at four levels. The status page parsers run on fixed text, and
 * fetchListenerStats is checked where it fails before any request. ShoutcastScript records every
 * request, which shows the order in which Shoutcast status pages are tried. A live Icecast server
 * with ffmpeg sources and curl listeners is tested over plain HTTP and TLS. The slow-name lookups
 * from heldlookup show that the poll time-out covers the server and not the name lookup.
 */
#include "metadata/listenerstats.h"

#include "output/servertype.h"
#include "tests/metadata/heldlookup.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/testca.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace kestrelux;
using namespace std::chrono_literals;

// For scripted servers that answer: only one that never does would run into it.
constexpr int64_t kRoomyMs = 60000;

// Fails the test at once if the text does not parse, and then returns a default ServerAddress.
ServerAddress address(const std::string& text)
{
    ServerAddress parsed;
    Message error;
    EXPECT_TRUE(parseServerAddress(text, parsed, error)) << text << ": " << error.render();
    return parsed;
}

// Reduces a count to (listeners, peak) so EXPECT_EQ can compare and print it; a missing count
// stays nullopt.
std::optional<std::pair<int, int>> counts(const std::optional<ListenerCount>& count)
{
    if (!count) return std::nullopt;
    return std::make_pair(count->listeners, count->peak);
}

// The shape of icecast2's status-json.xsl with two sources.
const std::string kIcecastStatus =
    R"({"icestats":{"admin":"icemaster@localhost","host":"localhost",)"
    R"("location":"Earth","server_id":"Icecast 2.4.4","source":[)"
    R"({"audio_info":"channels=2;samplerate=44100;bitrate=128","genre":"various",)"
    R"("listener_peak":9,"listeners":4,"listenurl":"http://localhost:8000/live2",)"
    R"("server_name":"Two","server_type":"audio/mpeg","stream_start":"x"},)"
    R"({"genre":"various","listeners":99999999999,)"
    R"("listenurl":"http://localhost:8000/live","server_type":"audio/mpeg"}]}})";

TEST(StatusPageParsers, IcecastCountsTheSourceOfExactlyThisMount)
{
    struct Case {
        std::string mount;
        std::optional<std::pair<int, int>> expected;
    } const cases[] = {
        {"/live", std::make_pair(2147483647, -1)},  // clamped, no peak
        {"live2", std::make_pair(4, 9)},            // the slash is added
        {"/live3", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/LIVE", std::nullopt},
    };
    // The mount must equal the path of a source's listenurl exactly and with the same case.
    // "/live" does not match "/live2", and "live2" gets its slash added. The 99999999999 listeners
    // are clamped to 2147483647, and a missing listener_peak gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(counts(parseIcecastStatus(kIcecastStatus, c.mount)), c.expected) << c.mount;
    // A single source is an object rather than a list; a source without listeners ends the search.
    EXPECT_EQ(counts(parseIcecastStatus(
                  R"({"icestats":{"source":{"listeners":3,"listenurl":"http://h:1/a"}}})", "/a")),
              std::make_pair(3, -1));
    // A source that has no listeners field gives no count even though its mount matches.
    EXPECT_EQ(counts(parseIcecastStatus(R"({"icestats":{"source":{"listenurl":"http://h:1/a"}}})", "/a")),
              std::nullopt);
}

TEST(StatusPageParsers, ShoutcastAnswers)
{
    // /stats?json=1, admin.cgi?mode=viewxml and /statistics?json=1 as the servers document them.
    const std::string stats =
        R"({"currentlisteners":3,"peaklisteners":9,"maxlisteners":100,"uniquelisteners":3,)"
        R"("averagetime":120,"servergenre":"Misc","songtitle":"A - B","streamhits":20,)"
        R"("streamstatus":1,"streampath":"/stream","bitrate":"128","content":"audio/mpeg"})";
    const std::string xml =
        "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<SHOUTCASTSERVER><CURRENTLISTENERS>5"
        "</CURRENTLISTENERS><PEAKLISTENERS>11</PEAKLISTENERS><MAXLISTENERS>100</MAXLISTENERS>"
        "<SERVERGENRE>Misc</SERVERGENRE></SHOUTCASTSERVER>";
    const std::string xmlNoPeak = "<SHOUTCASTSERVER><CURRENTLISTENERS>5</CURRENTLISTENERS></SHOUTCASTSERVER>";
    // JSON uses currentlisteners and peaklisteners, and the XML page uses its upper-case tags. A
    // missing peak gives -1, and lower-case tags are not recognised.
    EXPECT_EQ(counts(parseShoutcastCounts(stats)), std::make_pair(3, 9));
    EXPECT_EQ(counts(parseShoutcastCounts(xml)), std::make_pair(5, 11));
    EXPECT_EQ(counts(parseShoutcastCounts(xmlNoPeak)), std::make_pair(5, -1));
    EXPECT_EQ(counts(parseShoutcastCounts("<currentlisteners>5</currentlisteners>")), std::nullopt);

    const std::string statistics =
        R"({"totalstreams":2,"activestreams":2,"currentlisteners":10,"peaklisteners":15,)"
        R"x("maxlisteners":200,"version":"2.6.1.777 (posix(linux x64))","streams":[)x"
        R"({"id":1,"currentlisteners":4,"peaklisteners":8,"streampath":"/stream"},)"
        R"({"id":2,"currentlisteners":6,"peaklisteners":7,"streampath":"/two"}]})";
    // The count comes from the streams entry whose id is the stream asked for, not from the totals
    // at the top; an id that is not listed gives no count.
    EXPECT_EQ(counts(parseShoutcastStatistics(statistics, 1)), std::make_pair(4, 8));
    EXPECT_EQ(counts(parseShoutcastStatistics(statistics, 2)), std::make_pair(6, 7));
    EXPECT_EQ(counts(parseShoutcastStatistics(statistics, 3)), std::nullopt);

    struct Case {
        std::string page;
        std::optional<std::pair<int, int>> expected;
    } const pages[] = {
        {"<html><meta http-equiv=\"Pragma\" content=\"no-cache\"></head><body>12,1,40,500,9,128,Artist - "
         "Title"
         "</body></html>",
         std::make_pair(12, 40)},
        {"\r\n 7,1</body>", std::make_pair(7, -1)},
        {"<body>12</body>", std::nullopt},
        {"<body>12,x,40</body>", std::nullopt},
        {"<body>a,1,2</body>", std::nullopt},
    };
    // The 7.html body is comma-separated, with listeners first and peak third, so "12,1,40" gives
    // (12, 40). Two fields give peak -1, and leading blanks and line ends are allowed. A single
    // field or a non-number among the first three fields gives no count.
    for (const auto& c : pages)
        EXPECT_EQ(counts(parseSevenHtml(c.page)), c.expected) << c.page;
}

TEST(ListenerStats, DispatchWithoutAnyRequest)
{
    ListenerCount result;
    Message error;
    // Each of these three calls fails before any connection is made: no statistics are configured
    // for this RTMP choice, type 7 has no count, and the address lacks the station path its host
    // needs.
    EXPECT_FALSE(fetchListenerStats(kServerRtmp, address("rtmp://live.example.invalid/app"), 1, "periscope",
                                    "x", 200, result, error, {}));
    EXPECT_EQ(error.render(), "no viewer statistics chosen for this server");
    EXPECT_FALSE(fetchListenerStats(7, address("http://127.0.0.1:1/"), 1, "", "", 200, result, error, {}));
    EXPECT_EQ(error.render(), "this server type has no listener count");
    EXPECT_FALSE(fetchListenerStats(kServerIcecast2, address("https://stream.laut.fm/"), 1, "", "", 200,
                                    result, error, {}));
    EXPECT_EQ(error.render(), "the address names no laut.fm station");
    // Failure leaves both fields at -1.
    EXPECT_EQ(result.listeners, -1);
    EXPECT_EQ(result.peak, -1);
}

// A Shoutcast server played from a script: answers by request target, keeps every request.
class ShoutcastScript {
public:
    // For each connection, the handler reads the request head and takes the target between the
    // first two spaces. It logs the request and answers from the table, or with a 404 page for an
    // unknown target. The lock covers only the table and the log, not the socket write.
    bool start()
    {
        return m_server.start([this](int fd, std::stop_token) {
            const std::string request = qwtest::readUntil(fd, "\r\n\r\n");
            const size_t start = request.find(' ') + 1;
            const std::string target = request.substr(start, request.find(' ', start) - start);
            std::string answer = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>404</html>";
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
                if (const auto found = m_answers.find(target); found != m_answers.end())
                    answer = found->second;
            }
            qwtest::writeAll(fd, answer);
        });
    }
    void answer(const std::string& target, const std::string& contentType, const std::string& body,
                int status = 200)
    {
        std::lock_guard lock(m_mutex);
        // Status 200 gets the reason "OK" and any other status "Error"; no Content-Length is sent.
        m_answers[target] = "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                            "\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
    }
    void rawAnswer(const std::string& target, const std::string& raw)
    {
        std::lock_guard lock(m_mutex);
        m_answers[target] = raw;
    }
    // Returns a copy under the lock, because handler threads may still be appending.
    std::vector<std::string> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Takes the target the same way the handler does, here from the logged heads.
    std::vector<std::string> targets()
    {
        std::vector<std::string> out;
        for (const std::string& request : requests()) {
            const size_t start = request.find(' ') + 1;
            out.push_back(request.substr(start, request.find(' ', start) - start));
        }
        return out;
    }
    uint16_t port() const { return m_server.port(); }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_answers;
    std::vector<std::string> m_requests;
    // Declared last, so it is destroyed before the mutex, table and log that its handler uses.
    qwtest::ScriptedServer m_server;
};

TEST(ListenerStats, ShoutcastTriesEachStatusPageInTurn)
{
    const std::string stats =
        R"({"currentlisteners":3,"peaklisteners":9,"maxlisteners":100,"streamstatus":1})";
    const std::string statistics =
        R"({"totalstreams":2,"streams":[{"id":1,"currentlisteners":4,"peaklisteners":8},)"
        R"({"id":2,"currentlisteners":6,"peaklisteners":7}]})";
    const std::string seven = "<html><body>12,1,40,500,9,128,Artist - Title</body></html>";
    const std::string xml =
        "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<SHOUTCASTSERVER><CURRENTLISTENERS>5"
        "</CURRENTLISTENERS><PEAKLISTENERS>11</PEAKLISTENERS></SHOUTCASTSERVER>";
    struct Page {
        std::string target, contentType, body;
        int status;
    };
    struct Case {
        const char* name;
        int type;
        std::string password;
        int streamId;
        std::vector<Page> pages;
        std::vector<std::string> expectedTargets;
        std::optional<std::pair<int, int>> expected;
        std::string error;
    } const cases[] = {
        {"v2 stats, stream 0 asks for 1",
         kServerShoutcast2,
         "",
         0,
         {{"/stats?sid=1&json=1", "application/json", stats, 200}},
         {"/stats?sid=1&json=1"},
         std::make_pair(3, 9),
         ""},
        {"v2 statistics of stream 2",
         kServerShoutcast2,
         "",
         2,
         {{"/statistics?json=1", "application/json", statistics, 200}},
         {"/stats?sid=2&json=1", "/statistics?json=1"},
         std::make_pair(6, 7),
         ""},
        {"v2 7.html",
         kServerShoutcast2,
         "",
         2,
         {{"/7.html?sid=2", "text/html", seven, 200}},
         {"/stats?sid=2&json=1", "/statistics?json=1", "/7.html?sid=2"},
         std::make_pair(12, 40),
         ""},
        {"v2 all fail without a password: no admin page",
         kServerShoutcast2,
         "",
         1,
         {{"/statistics?json=1", "application/json", statistics.substr(0, 20), 200}},
         {"/stats?sid=1&json=1", "/statistics?json=1", "/7.html?sid=1"},
         std::nullopt,
         "/stats?sid=1&json=1: HTTP 404; /statistics?json=1: no listener count for stream 1; /7.html?sid=1: "
         "HTTP 404"},
        {"v2 admin page last",
         kServerShoutcast2,
         "p@ss word",
         3,
         {{"/admin.cgi?sid=3&mode=viewxml&page=1&pass=p%40ss%20word", "text/xml", xml, 200}},
         {"/stats?sid=3&json=1", "/statistics?json=1", "/7.html?sid=3",
          "/admin.cgi?sid=3&mode=viewxml&page=1&pass=p%40ss%20word"},
         std::make_pair(5, 11),
         ""},
        {"v1 7.html",
         kServerShoutcast1,
         "",
         1,
         {{"/7.html", "text/html", seven, 200}},
         {"/7.html"},
         std::make_pair(12, 40),
         ""},
        {"v1 admin page refused, labelled without the password",
         kServerShoutcast1,
         "hunter2",
         1,
         {{"/7.html", "text/html", "<body>12</body>", 200},
          {"/admin.cgi?mode=viewxml&pass=hunter2", "text/html", "", 401}},
         {"/7.html", "/admin.cgi?mode=viewxml&pass=hunter2"},
         std::nullopt,
         "/7.html: no listener count; /admin.cgi (with the password): HTTP 401"},
    };
    // Each case gets a fresh server, so targets() lists only this case's requests, in the order
    // the pages were tried, up to the first that gave a count. Version 2 tries /stats with the
    // sid, then /statistics, then /7.html with the sid, and the admin page last and only when a
    // password is set; stream 0 is asked as sid 1. Version 1 tries /7.html and then the admin
    // page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShoutcastScript server;
        ASSERT_TRUE(server.start());
        for (const Page& page : c.pages)
            server.answer(page.target, page.contentType, page.body, page.status);
        const std::string credentials = c.password.empty() ? "" : "source:" + c.password + "@";
        ServerAddress where = address("http://127.0.0.1:" + std::to_string(server.port()) + "/");
        where.password = c.password;
        ListenerCount result;
        Message error;
        const bool ok = fetchListenerStats(c.type, where, c.streamId, "", "", kRoomyMs, result, error, {});
        EXPECT_EQ(ok, c.expected.has_value());
        EXPECT_EQ(ok ? std::optional(std::make_pair(result.listeners, result.peak)) : std::nullopt,
                  c.expected);
        // When every page fails, the error joins each page's failure with "; ", and the admin page
        // is labelled without its password.
        EXPECT_EQ(error.render(), c.error);
        EXPECT_EQ(server.targets(), c.expectedTargets);
        if (!c.password.empty()) {
            // The password must never appear in the error text.
            EXPECT_EQ(error.render().find(c.password), std::string::npos);
        }
    }
}

TEST(ListenerStats, StatusPageRequestAndBrokenAnswers)
{
    ShoutcastScript server;
    ASSERT_TRUE(server.start());
    server.answer("/7.html", "text/html", "<body>1,1,1</body>");
    // A first line without a blank is not a status line; the fetch returns 0, yet still hands back
    // the body after the head.
    server.rawAnswer("/odd", "NOBLANKHERE\r\n\r\nbody");
    // An ICY head means the audio stream itself; the bytes after it are not kept.
    server.rawAnswer("/icy", "ICY 200 OK\r\nicy-name: x\r\n\r\n\xff\xfb");
    std::string body;
    Message error;
    EXPECT_EQ(fetchStatusPage("127.0.0.1", server.port(), "/7.html", kRoomyMs, body, error, false), 200);
    EXPECT_EQ(body, "<body>1,1,1</body>");
    ASSERT_EQ(server.requests().size(), 1u);
    // The exact request: an HTTP/1.0 GET with the host and port, a fixed user agent and
    // Connection: close.
    EXPECT_EQ(server.requests()[0],
              "GET /7.html HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nUser-Agent: Mozilla/5.0 (compatible; Quillonwave)\r\n"
                  "Connection: close\r\n\r\n");
    EXPECT_EQ(fetchStatusPage("127.0.0.1", server.port(), "/odd", kRoomyMs, body, error, false), 0);
    EXPECT_EQ(error.render(), "not an HTTP answer");
    EXPECT_EQ(body, "body");
    EXPECT_EQ(fetchStatusPage("127.0.0.1", server.port(), "/icy", kRoomyMs, body, error, false), 0);
    EXPECT_EQ(error.render(), "the server sent its audio stream instead of a status page");
    EXPECT_TRUE(body.empty());

    // Accepted by the backlog, never answered: the time-out ends it.
    qwtest::ScriptedServer silent;
    ASSERT_TRUE(silent.start({}));
    ListenerCount result;
    EXPECT_FALSE(fetchListenerStats(kServerIcecast2,
                                    address("http://127.0.0.1:" + std::to_string(silent.port()) + "/live"), 1,
                                    "", "", 300, result, error, {}));
    // 300 ms with no answer gives this error rather than a connect failure.
    EXPECT_EQ(error.render(), "no answer from the server");
}

// A real icecast2 with two live mounts fed by ffmpeg, one of them heard by two curl listeners.
class IcecastListenersTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("icecast2");
        QW_REQUIRE_PROGRAM("ffmpeg");
        QW_REQUIRE_PROGRAM("curl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        qwtest::IcecastServer::Options options;
        // With the parameter set, the server also serves TLS with the CA's localhost certificate,
        // which was trusted first.
        if (GetParam()) options.tlsPemPath = m_ca.localhost().bothFile;
        std::string error;
        ASSERT_TRUE(m_icecast.start(options, error)) << error;
        const std::pair<qwtest::PeerProcess*, std::string> sources[] = {{&m_sourceLive, "/live"},
                                                                        {&m_sourceQuiet, "/quiet"}};
        // -re sends the sine tone in real time, so each mount stays live for the whole test.
        for (const auto& [source, mount] : sources)
            ASSERT_TRUE(source->start({"ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=44100", "-c:a", "libmp3lame", "-b:a",
                                       "64k", "-content_type", "audio/mpeg", "-f", "mp3",
                                       "icecast://source:" + options.sourcePassword +
                                           "@127.0.0.1:" + std::to_string(m_icecast.port()) + mount}));
        // The server's own page is the judge of when the mounts are live and both listeners are in.
        auto waitFor = [](const std::function<bool()>& condition) {
            const auto deadline = std::chrono::steady_clock::now() + 60s;  // bounds a failure only
            while (!condition() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
            // Checks once more after the deadline, so the result is the last state seen.
            return condition();
        };
        ASSERT_TRUE(waitFor([&] {
            return m_icecast.mountIsLive("/live") && m_icecast.mountIsLive("/quiet");
        })) << m_icecast.errorLog();
        // Listeners start only once both mounts are live, so each connects to a running mount.
        for (auto& listener : m_listeners)
            ASSERT_TRUE(listener.start({"curl", "-s", "-o", "/dev/null",
                                        "http://127.0.0.1:" + std::to_string(m_icecast.port()) + "/live"}));
        ASSERT_TRUE(waitFor([&] { return m_icecast.mountListeners("/live") == 2; })) << m_icecast.errorLog();
        // /quiet is live but unheard: its count is 0, not missing.
        ASSERT_EQ(m_icecast.mountListeners("/quiet"), 0);
    }

    std::string base() const
    {
        // The TLS port is used when the parameter is true.
        return GetParam() ? "https://127.0.0.1:" + std::to_string(m_icecast.tlsPort())
                          : "http://127.0.0.1:" + std::to_string(m_icecast.port());
    }

    qwtest::TestCa m_ca;
    qwtest::IcecastServer m_icecast;
    qwtest::PeerProcess m_sourceLive, m_sourceQuiet;
    qwtest::PeerProcess m_listeners[2];
};

TEST_P(IcecastListenersTest, CountsTheListenersOfTheConfiguredMount)
{
    struct Case {
        std::string path;
        bool ok;
        int listeners;
        std::string error;
    } const cases[] = {
        {"/live", true, 2, ""},
        {"/quiet", true, 0, ""},
        {"/elsewhere", false, -1, "no listener count in the Icecast status page for this mount point"},
        {"/", false, -1, "no listener count in the Icecast status page for this mount point"},
    };
    // An unheard live mount counts 0. A missing mount and the root both fail with the same message
    // and leave -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The server's own page says the same (and this keeps TLS connections apart: icecast2 2.4.4
        // now and then breaks a TLS handshake that follows the previous connection within milliseconds).
        EXPECT_EQ(m_icecast.mountListeners("/live"), 2);
        if (c.ok) {
            EXPECT_EQ(m_icecast.mountListeners(c.path), c.listeners);
        }
        ListenerCount result;
        Message error;
        EXPECT_EQ(
            fetchListenerStats(kServerIcecast2, address(base() + c.path), 1, "", "", 5000, result, error, {}),
            c.ok);
        EXPECT_EQ(result.listeners, c.listeners);
        EXPECT_EQ(error.render(), c.error);
        // For a heard mount, the peak is at least the current count.
        if (c.listeners > 0) {
            EXPECT_GE(result.peak, c.listeners);
        }
    }

    // A mount where a status page was expected: the audio is not read.
    ASSERT_TRUE(m_icecast.mountIsLive("/live"));
    std::string body;
    Message error;
    const uint16_t port = GetParam() ? m_icecast.tlsPort() : m_icecast.port();
    // Asking for the mount itself gets the audio, which is refused with status 0 and an empty
    // body.
    EXPECT_EQ(fetchStatusPage("127.0.0.1", port, "/live", 5000, body, error, GetParam()), 0);
    EXPECT_EQ(error.render(), "the server sent its audio stream instead of a status page");
    EXPECT_TRUE(body.empty());

    // A Shoutcast status page asked of icecast2 is not there.
    ASSERT_TRUE(m_icecast.mountIsLive("/live"));
    ListenerCount result;
    EXPECT_FALSE(
        fetchListenerStats(kServerShoutcast1, address(base() + "/live"), 1, "", "", 5000, result, error, {}));
    // Without a password, version 1 tries only /7.html, which this server lacks.
    EXPECT_EQ(error.render(), "/7.html: HTTP 404");

    // A name server that answers after the poll's time-out: the time-out is for the server, and the
    // count comes.
    qwtest::setSlowLookup(1500ms);
    const std::string slowName = "http://radio.slow.test:" + std::to_string(m_icecast.port()) + "/live";
    EXPECT_TRUE(fetchListenerStats(kServerIcecast2, address(slowName), 1, "", "", 500, result, error, {}))
        << error.render();
    EXPECT_EQ(result.listeners, 2);

    // Nothing listens at the address.
    const std::string nowhere = (GetParam() ? "https" : "http") + std::string("://127.0.0.1:") +
                                std::to_string(qwtest::freeLoopbackPort()) + "/live";
    EXPECT_FALSE(fetchListenerStats(kServerIcecast2, address(nowhere), 1, "", "", 5000, result, error, {}));
    // rfind with start 0 matches only at the beginning, so this is a starts-with test.
    EXPECT_EQ(error.render().rfind("Connecting to 127.0.0.1:", 0), 0u) << error.render();
    EXPECT_EQ(result.listeners, -1);
}

// Runs each IcecastListenersTest case twice, named Plain and Tls after the bool parameter.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, IcecastListenersTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

}  // namespace
