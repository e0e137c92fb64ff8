/*
 * Checks the helpers that pull listener and viewer counts out of Mixcloud, Twitch, YouTube and
 * laut.fm answers. It starts with the plain text searches and the Mixcloud request body, then runs
 * each fetch against a local HTTPS server. The WebServiceTest fixture creates and trusts a test
 * CA, starts that server for every service host, and sends the client there. Replies registered
 * with on() for a host and target are handed out in list order, one per request. Tests read the
 * server's request log to prove which calls went out, in what order, and with which exact headers
 * and bodies.
 */
#include "metadata/webservicestats.h"

#include "metadata/curlhttps.h"
#include "metadata/textsearch.h"
#include "tests/support/httpsstandin.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace kestrelux;
using qwtest::HttpsStandIn;
using Reply = HttpsStandIn::Reply;

// The per-process caches outlive a test when the executable runs all tests in one process, so every
// test uses its own client ids, channels and handles.

std::string head(const std::string& method, const std::string& target, const std::string& host)
{
    // Builds the request line and the fixed headers that every client request begins with. Callers
    // append any further headers and then the blank line, so a bare GET is expected as head(...) +
    // "\r\n".
    return method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: Quillonwave/0.15\r\n";
}

// jsonNumber and jsonString look only at the first occurrence of the quoted key, with one
// difference. When that occurrence has no colon after it, jsonNumber moves on to the next
// occurrence but jsonString gives up. Numbers may be quoted, a negative number or null counts as
// no value, and a number too big for int64 saturates at INT64_MAX.
TEST(AnswerText, PlainSearchesFindTheFirstFittingValue)
{
    struct NumberCase {
        std::string text, key;
        // nullopt means no usable count was found for this text and key.
        std::optional<int64_t> expected;
    } const numbers[] = {
        {R"({"viewer_count": 1490})", "viewer_count", 1490},
        {R"({"concurrentViewers":"1234"})", "concurrentViewers", 1234},
        {R"(["listeners", {"listeners" : 7}])", "listeners", 7},  // a key without a colon is skipped
        {R"({"listeners":-3})", "listeners", std::nullopt},
        {R"({"listeners":null,"listeners":4})", "listeners", std::nullopt},  // only the first one counts
        {R"({"listeners":99999999999999999999})", "listeners", INT64_MAX},
        {R"({"listener":5})", "listeners", std::nullopt},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(jsonNumber(c.text, c.key), c.expected) << c.text;

    // jsonString drops the backslash of an escape and keeps the next character, so \n becomes a
    // plain n rather than a newline. A string cut off by the end of the text is returned up to
    // that end.
    struct StringCase {
        std::string text, key;
        std::optional<std::string> expected;
    } const strings[] = {
        {R"({"streamStatus" : "LIVE"})", "streamStatus", "LIVE"},
        {R"({"message":"a \"quoted\" \\ word\n"})", "message", R"(a "quoted" \ wordn)"},
        {R"({"id":"UC12)", "id", "UC12"},
        {R"({"id":12})", "id", std::nullopt},
        {R"(["id", {"id":"x"}])", "id", std::nullopt},  // the first occurrence must have the colon
    };
    for (const auto& c : strings)
        EXPECT_EQ(jsonString(c.text, c.key), c.expected) << c.text;

    // Spaces before the digits are skipped, and an empty tag yields no number.
    EXPECT_EQ(xmlTagNumber("<CURRENTLISTENERS> 12</CURRENTLISTENERS>", "CURRENTLISTENERS"), 12);
    EXPECT_EQ(xmlTagNumber("<CURRENTLISTENERS></CURRENTLISTENERS>", "CURRENTLISTENERS"), std::nullopt);
    // clampCount saturates to the int range: 2147483648 is one above the int maximum and comes
    // back as 2147483647.
    EXPECT_EQ(clampCount(INT64_MAX), 2147483647);
    EXPECT_EQ(clampCount(2147483648LL), 2147483647);
}

TEST(MixcloudQuery, EscapesEveryCharacterThatWouldBreakTheJson)
{
    const std::string prefix =
        R"({"query":"query UserLiveStreamQuery($lookup: UserLookup!) { user: userLookup(lookup: $lookup) { )"
        R"(liveStream(isPublic: false) { id name streamStatus plays currentSpectators startedAt } } }",)"
        R"("variables":{"lookup":{"username":")";
    struct Case {
        std::string user, escaped;
    } const cases[] = {
        {"dj-night", "dj-night"},
        {R"(a"b\c)", R"(a\"b\\c)"},
        {"line\nbreak\ttab", R"(line\u000abreak\u0009tab)"},
        {std::string("nul\0x\x1f", 6), R"(nul\u0000x\u001f)"},
        {"Björk", "Björk"},
    };
    for (const auto& c : cases) {
        const std::string body = mixcloudQueryBody(c.user);
        // The escaped name is closed by its quote and three braces, which end the lookup object,
        // the variables object and the outer object.
        EXPECT_EQ(body, prefix + c.escaped + "\"}}}");
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parseError);
        // ASSERT ends the test on a parse error, so no fields are read from an empty document.
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << body;
        EXPECT_EQ(document.object()["variables"]
                      .toObject()["lookup"]
                      .toObject()["username"]
                      .toString()
                      .toStdString(),
                  c.user);
    }
}

// The order in SetUp matters. The CA must exist and be trusted before the server starts with
// certificates for the six service hosts. routeClientHere runs last, once the server is up.
class WebServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        ASSERT_TRUE(m_server.start(m_ca, {kMixcloudGraphqlHost, kTwitchApiHost, kTwitchOAuthHost,
                                          kYouTubeWebHost, kGoogleApisHost, kWebRadioApiHost}));
        m_server.routeClientHere();
    }

    // Joins host and target for each logged request in arrival order, e.g.
    // "id.twitch.tv/oauth2/token", so a whole call sequence can be compared as one vector.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& request : m_server.requests())
            out.push_back(request.host + request.target);
        return out;
    }

    qwtest::TestCa m_ca;
    HttpsStandIn m_server;
    // Shared by every fetch in a test and overwritten by each call. The tests expect listeners to
    // be -1 after any failed fetch, even right after a successful one.
    ListenerCount m_result;
    Message m_error;
};

// Only streamStatus LIVE counts. currentSpectators becomes the listener count, plays is ignored
// and peak stays -1. A null liveStream gives the same error as an ended show, and any non-200
// status is reported as "Mixcloud answered HTTP <status>". Every case must send exactly one POST
// with a JSON content type and an exact Content-Length.
TEST_F(WebServiceTest, MixcloudCountsOnlyALiveStream)
{
    const std::string live = R"({"data":{"user":{"liveStream":{"id":"TGl2ZVN0cmVhbTox","name":"Friday mix",)"
                             R"("streamStatus":"LIVE","plays":12,"currentSpectators":7,)"
                             R"("startedAt":"2024-05-03T20:00:00+00:00"}}}})";
    const std::string ended = R"({"data":{"user":{"liveStream":{"id":"TGl2ZVN0cmVhbTox","name":"Friday mix",)"
                              R"("streamStatus":"ENDED","plays":40,"currentSpectators":3,)"
                              R"("startedAt":"2024-05-03T20:00:00+00:00"}}}})";
    struct Case {
        Reply reply;
        bool ok;
        int listeners;
        std::string error;
    } const cases[] = {
        {{200, live}, true, 7, ""},
        {{200, ended}, false, -1, "Mixcloud is not live (it can also return the last show)"},
        {{200, R"({"data":{"user":{"liveStream":null}}})"},
         false,
         -1,
         "Mixcloud is not live (it can also return the last show)"},
        {{502, "<html>Bad Gateway</html>", "text/html"}, false, -1, "Mixcloud answered HTTP 502"},
    };
    for (const auto& c : cases) {
        // Each case registers its own single reply and empties the log, so the request check below
        // sees only this case's POST.
        m_server.on(kMixcloudGraphqlHost, "/graphql", {c.reply});
        m_server.clearRequests();
        // The user name contains a quote, so the comparison below also proves that the name
        // reaches the wire escaped.
        EXPECT_EQ(fetchMixcloudListeners("dj\"night", {}, m_result, m_error), c.ok);
        EXPECT_EQ(m_result.listeners, c.listeners);
        EXPECT_EQ(m_result.peak, -1);
        EXPECT_EQ(m_error.render(), c.error);
        const auto requests = m_server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string body = mixcloudQueryBody("dj\"night");
        EXPECT_EQ(requests[0].raw, head("POST", "/graphql", "app.mixcloud.com") +
                                       "Content-Type: application/json\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // An empty user name fails before any request is made, so the log still holds only the last
    // case's POST.
    EXPECT_FALSE(fetchMixcloudListeners("", {}, m_result, m_error));
    EXPECT_EQ(m_error.render(), "no Mixcloud user name for this server");
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// The token is fetched on the first poll and reused on the next ones. A 401 from the stream list
// triggers a token fetch and one retry. A second 401 after that retry is an error. The token is
// also fetched again when the credentials change while a token is cached.
TEST_F(WebServiceTest, TwitchTokenIsFetchedCachedAndReplacedWhenRefused)
{
    const StatsCredentials credentials{"client-a1", "s3cr&t", ""};
    // The & in the secret is form-encoded as %26, so it cannot split the secret into a second
    // field.
    const std::string tokenBody = "client_id=client-a1&client_secret=s3cr%26t&grant_type=client_credentials";
    m_server.on(kTwitchOAuthHost, "/oauth2/token",
                {{200, R"({"access_token":"tok1","expires_in":5011271,"token_type":"bearer"})"},
                 {200, R"({"access_token":"tok2","expires_in":5011271,"token_type":"bearer"})"},
                 {200, R"({"access_token":"tok3","expires_in":5011271,"token_type":"bearer"})"}});
    const std::string live =
        R"({"data":[{"id":"40952121085","user_id":"101051819","user_login":"dj_night",)"
        R"("user_name":"DJ Night","game_id":"26936","game_name":"Music","type":"live",)"
        R"("title":"Friday mix","viewer_count":1490,"started_at":"2024-05-03T20:00:00Z",)"
        R"("language":"en","tags":["English"],"is_mature":false}],"pagination":{}})";
    const Reply refused{401, R"({"error":"Unauthorized","status":401,"message":"Invalid OAuth token"})"};
    const std::string streams = "/helix/streams?user_login=dj_night";
    // Stream replies are consumed as polls 1 and 2 get live, and poll 3 gets a refusal and then
    // live after tok2. Poll 4 takes the last refusal, so its retry with tok3 is refused as well.
    m_server.on(kTwitchApiHost, streams, {{200, live}, {200, live}, refused, {200, live}, refused});

    // First poll: a token, then the stream list with it.
    ASSERT_TRUE(fetchTwitchViewers("dj_night", credentials, m_result, m_error)) << m_error.render();
    EXPECT_EQ(m_result.listeners, 1490);
    auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].raw, head("POST", "/oauth2/token", "id.twitch.tv") +
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                   std::to_string(tokenBody.size()) + "\r\n\r\n" + tokenBody);
    // The stream request carries the client id and the fresh token as a Bearer header, and has no
    // body.
    EXPECT_EQ(requests[1].raw, head("GET", streams, "api.twitch.tv") +
                                   "Client-Id: client-a1\r\nAuthorization: Bearer tok1\r\n\r\n");

    // Second poll: the cached token.  Third: refused once, replaced, asked again.
    ASSERT_TRUE(fetchTwitchViewers("dj_night", credentials, m_result, m_error));
    ASSERT_TRUE(fetchTwitchViewers("dj_night", credentials, m_result, m_error)) << m_error.render();
    // Six requests so far: the second poll reuses tok1 without contacting the token host, and the
    // third poll adds a stream request, a token request and the retry.
    EXPECT_EQ(targets(), (std::vector<std::string>{"id.twitch.tv/oauth2/token", "api.twitch.tv" + streams,
                                                   "api.twitch.tv" + streams, "api.twitch.tv" + streams,
                                                   "id.twitch.tv/oauth2/token", "api.twitch.tv" + streams}));
    // The retry carries the replacement token, not the refused tok1.
    EXPECT_NE(m_server.requests().back().raw.find("Bearer tok2\r\n"), std::string::npos);

    // Refused twice in a row.
    EXPECT_FALSE(fetchTwitchViewers("dj_night", credentials, m_result, m_error));
    EXPECT_EQ(m_error.render(), "the Twitch token was refused");
    // The count is reset to -1 even though the previous poll returned 1490.
    EXPECT_EQ(m_result.listeners, -1);
    EXPECT_EQ(m_server.requests().size(), 9u);  // stream, token, stream

    // A changed secret asks for a new token even while one is cached.
    m_server.on(kTwitchApiHost, streams, {{200, R"({"data":[],"pagination":{}})"}});
    // With the unchanged credentials the token is tok3, the one fetched in the fourth poll.
    ASSERT_TRUE(twitchAppToken(credentials, m_error) == "tok3");
    m_server.clearRequests();
    // Only the secret differs from the cached credentials, yet the fetch still goes to the token
    // host first. An empty data array then means the channel is not live.
    EXPECT_FALSE(fetchTwitchViewers("dj_night", {"client-a1", "other", ""}, m_result, m_error));
    EXPECT_EQ(m_error.render(), "the Twitch channel is not live");
    EXPECT_EQ(targets(), (std::vector<std::string>{"id.twitch.tv/oauth2/token", "api.twitch.tv" + streams}));
    // The trailing & in the search proves that the whole new secret was sent.
    EXPECT_NE(m_server.requests()[0].body.find("client_secret=other&"), std::string::npos);
}

// Missing credentials or a missing channel fail before any request. An HTTP error appends the JSON
// "message" field when the body has one and shows only the status otherwise. An empty access_token
// counts as no token. A token answer without expires_in is still used.
TEST_F(WebServiceTest, TwitchFailuresNameTheirCause)
{
    // The channel name is percent-encoded as UTF-8 in the query: ö becomes %C3%B6 and the space
    // becomes %20, not +.
    const std::string streams = "/helix/streams?user_login=sk%C3%B6na%20kanal";
    struct Case {
        const char* name;
        StatsCredentials credentials;
        std::string channel;
        std::vector<Reply> token, streams;
        std::string error;
        size_t requests;
    } const cases[] = {
        {"no secret",
         {"id-b1", "", ""},
         "x",
         {},
         {},
         "fill in the Twitch Client ID and secret in Settings",
         0},
        {"no channel", {"id-b2", "s", ""}, "", {}, {}, "no Twitch channel for this server", 0},
        {"secret refused",
         {"id-b3", "s", ""},
         "x",
         {{400, R"({"status":400,"message":"invalid client secret"})"}},
         {},
         "Twitch answered HTTP 400: invalid client secret",
         1},
        {"token without a text",
         {"id-b4", "s", ""},
         "x",
         {{403, "", "text/plain"}},
         {},
         "Twitch answered HTTP 403",
         1},
        {"answer without a token",
         {"id-b5", "s", ""},
         "x",
         {{200, R"({"access_token":"","expires_in":1})"}},
         {},
         "no Twitch access token in the answer",
         1},
        {"stream list refused",
         {"id-b6", "s", ""},
         "sköna kanal",
         {{200, R"({"access_token":"t6"})"}},
         {{429, R"({"error":"Too Many Requests","status":429,"message":"Rate limit exceeded"})"}},
         "Twitch answered HTTP 429: Rate limit exceeded",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearRequests();
        m_server.on(kTwitchOAuthHost, "/oauth2/token", c.token);
        m_server.on(kTwitchApiHost, streams, c.streams);
        EXPECT_FALSE(fetchTwitchViewers(c.channel, c.credentials, m_result, m_error));
        EXPECT_EQ(m_error.render(), c.error);
        EXPECT_EQ(m_result.listeners, -1);
        EXPECT_EQ(m_server.requests().size(), c.requests);
    }
}

// Builds a channel feed in Atom XML with one entry per video id, in the given order. The channel
// id must have at least two characters, because substr(2) throws out_of_range on anything shorter.
// For "UCchannelOne" the id element holds "channelOne".
std::string feed(const std::string& channel, const std::vector<std::string>& videos)
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<feed xmlns:yt="http://www.youtube.com/xml/schemas/2015" xmlns:media="http://search.yahoo.com/mrss/" xmlns="http://www.w3.org/2005/Atom">
 <link rel="self" href="http://www.youtube.com/feeds/videos.xml?channel_id=)" +
                       channel + R"("/>
 <id>yt:channel:)" + channel.substr(2) +
                       R"(</id>
 <yt:channelId>)" + channel +
                       R"(</yt:channelId>
 <title>Night Radio</title>
)";
    for (const std::string& video : videos)
        text += " <entry>\n  <id>yt:video:" + video + "</id>\n  <yt:videoId>" + video +
                "</yt:videoId>\n  <yt:channelId>" + channel +
                "</yt:channelId>\n  <title>Show</title>\n </entry>\n";
    return text + "</feed>\n";
}

// Wraps one video in a video list answer. details is spliced in right after the id, so it must
// begin with a comma or be empty.
std::string videoAnswer(const std::string& id, const std::string& details)
{
    return R"({"kind":"youtube#videoListResponse","etag":"e1","items":[{"kind":"youtube#video","etag":"e2","id":")" +
           id + "\"" + details + R"(}],"pageInfo":{"totalResults":1,"resultsPerPage":1}})";
}

// The live details carry concurrentViewers as a quoted string, which is where the expected count
// 321 comes from. The ended details have an end time and no viewer count.
const std::string kLive = R"(,"liveStreamingDetails":{"actualStartTime":"2024-05-03T20:00:00Z",)"
                          R"("concurrentViewers":"321","activeLiveChatId":"Cg0KC3"})";
const std::string kEnded = R"(,"liveStreamingDetails":{"actualStartTime":"2024-05-01T20:00:00Z",)"
                           R"("actualEndTime":"2024-05-01T22:00:00Z"})";

// The API key "k+y" is expected as k%2By, because a raw + in a query could be read as a space.
std::string videoTarget(const std::string& id)
{
    return "/youtube/v3/videos?part=liveStreamingDetails&id=" + id + "&key=k%2By";
}

// A handle starting with @ is resolved through the channels API, with @ sent as %40, to a channel
// id. The channel feed is then read, and the videos are asked in feed order until one is live.
// vidA has ended and vidB is live, so vidC is never requested.
TEST_F(WebServiceTest, YouTubeChannelFindsTheLiveVideoAndStartsThereNextTime)
{
    const StatsCredentials credentials{"", "", "k+y"};
    const std::string channel = "UCchannelOne";
    m_server.on(kGoogleApisHost, "/youtube/v3/channels?part=id&forHandle=%40night.radio&key=k%2By",
                {{200, R"({"kind":"youtube#channelListResponse","etag":"e","pageInfo":{"totalResults":1,)"
                       R"("resultsPerPage":5},"items":[{"kind":"youtube#channel","etag":"f","id":")" +
                           channel + "\"}]}"}});
    m_server.on(kYouTubeWebHost, "/feeds/videos.xml?channel_id=" + channel,
                {{200, feed(channel, {"vidA", "vidB", "vidC"}), "text/xml; charset=UTF-8"}});
    m_server.on(kGoogleApisHost, videoTarget("vidA"), {{200, videoAnswer("vidA", kEnded)}});
    m_server.on(kGoogleApisHost, videoTarget("vidB"), {{200, videoAnswer("vidB", kLive)}});
    m_server.on(kGoogleApisHost, videoTarget("vidC"), {{200, videoAnswer("vidC", "")}});

    ASSERT_TRUE(fetchYouTubeViewers("@night.radio", credentials, m_result, m_error)) << m_error.render();
    EXPECT_EQ(m_result.listeners, 321);
    const std::string google = kGoogleApisHost;
    const std::string web = kYouTubeWebHost;
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             google + "/youtube/v3/channels?part=id&forHandle=%40night.radio&key=k%2By",
                             web + "/feeds/videos.xml?channel_id=" + channel, google + videoTarget("vidA"),
                             google + videoTarget("vidB")}));
    // The channels request is a plain GET with no extra headers after the fixed ones.
    EXPECT_EQ(m_server.requests()[0].raw,
              head("GET", "/youtube/v3/channels?part=id&forHandle=%40night.radio&key=k%2By", google) +
                  "\r\n");

    // The handle is known now and the live video is asked first.
    m_server.clearRequests();
    ASSERT_TRUE(fetchYouTubeViewers("@night.radio", credentials, m_result, m_error)) << m_error.render();
    // No channels request this time, and vidB is asked straight after the feed, skipping vidA.
    EXPECT_EQ(targets(), (std::vector<std::string>{web + "/feeds/videos.xml?channel_id=" + channel,
                                                   google + videoTarget("vidB")}));

    // A live video third in the feed is out of reach from the start position.
    m_server.on(kGoogleApisHost, videoTarget("vidB"), {{200, videoAnswer("vidB", kEnded)}});
    m_server.on(kGoogleApisHost, videoTarget("vidC"), {{200, videoAnswer("vidC", kLive)}});
    const std::string other = "UCchannelTwo";
    m_server.on(kYouTubeWebHost, "/feeds/videos.xml?channel_id=" + other,
                {{200, feed(other, {"vidA", "vidB", "vidC"}), "text/xml"}});
    m_server.clearRequests();
    // The feed is followed by only two video requests, so vidC, which is live now, is never asked
    // and the poll fails.
    EXPECT_FALSE(fetchYouTubeViewers(other, credentials, m_result, m_error));
    EXPECT_EQ(m_error.render(), "this YouTube video is not live");
    EXPECT_EQ(m_result.listeners, -1);
    EXPECT_EQ(m_server.requests().size(), 3u);
}

// A name that is neither a handle nor a UC channel id is treated as a video id and asked directly
// with one request. The failure cases check that missing settings cost no request. YouTube HTTP
// errors report only the status and drop the JSON message.
TEST_F(WebServiceTest, YouTubeVideoAndFailures)
{
    const StatsCredentials credentials{"", "", "key"};
    auto target = [](const std::string& id) {
        return "/youtube/v3/videos?part=liveStreamingDetails&id=" + id + "&key=key";
    };
    m_server.on(kGoogleApisHost, target("liveOne"), {{200, videoAnswer("liveOne", kLive)}});
    ASSERT_TRUE(fetchYouTubeViewers("liveOne", credentials, m_result, m_error));
    EXPECT_EQ(m_result.listeners, 321);
    EXPECT_EQ(m_server.requests().size(), 1u);

    m_server.on(
        kGoogleApisHost, "/youtube/v3/channels?part=id&forHandle=%40odd&key=key",
        {{200,
          R"({"kind":"youtube#channelListResponse","items":[{"kind":"youtube#channel","id":"HCodd"}]})"}});
    m_server.on(
        kGoogleApisHost, "/youtube/v3/channels?part=id&forHandle=%40nobody&key=key",
        {{200,
          R"({"kind":"youtube#channelListResponse","etag":"e","pageInfo":{"totalResults":0,"resultsPerPage":5}})"}});
    m_server.on(kYouTubeWebHost, "/feeds/videos.xml?channel_id=UCempty",
                {{200, feed("UCempty", {}), "text/xml"}});
    m_server.on(kYouTubeWebHost, "/feeds/videos.xml?channel_id=UCgone", {{404, "", "text/html"}});
    m_server.on(
        kGoogleApisHost, target("quota"),
        {{403,
          R"({"error":{"code":403,"message":"The request cannot be completed because you have exceeded your quota."}})"}});
    struct Case {
        StatsCredentials credentials;
        std::string name, error;
        size_t requests;
    } const cases[] = {
        {{}, "liveOne", "fill in the YouTube API key in Settings", 0},
        {credentials, "", "no YouTube channel or video for this server", 0},
        {credentials, "@odd", "no YouTube channel found for that name", 1},
        {credentials, "@odd", "no YouTube channel found for that name", 1},  // nothing was cached
        {credentials, "@nobody", "no YouTube channel found for that name", 1},
        {credentials, "UCempty", "no video found for this YouTube channel", 1},
        {credentials, "UCgone", "YouTube answered HTTP 404", 1},
        {credentials, "quota", "YouTube answered HTTP 403", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearRequests();
        EXPECT_FALSE(fetchYouTubeViewers(c.name, c.credentials, m_result, m_error));
        EXPECT_EQ(m_error.render(), c.error);
        EXPECT_EQ(m_server.requests().size(), c.requests);
        EXPECT_EQ(m_result.listeners, -1);
    }
}

// Leading slashes of the path are stripped to get the station name, and the plain-text answer is
// read with its surrounding whitespace allowed. A body of null means no count. A path of only
// slashes names no station and sends nothing.
TEST_F(WebServiceTest, WebRadioStationCount)
{
    m_server.on(kWebRadioApiHost, "/station/nightradio/listeners", {{200, " 42\n"}});
    m_server.on(kWebRadioApiHost, "/station/quiet/listeners", {{200, "null"}});
    m_server.on(kWebRadioApiHost, "/station/gone/listeners", {{404, R"({"error":"station not found"})"}});
    struct Case {
        std::string path;
        bool ok;
        int listeners;
        std::string error;
        size_t requests;
    } const cases[] = {
        {"//nightradio", true, 42, "", 1},
        {"/quiet", false, -1, "no listener count in the answer of laut.fm", 1},
        {"/gone", false, -1, "laut.fm answered HTTP 404", 1},
        {"/", false, -1, "the address names no laut.fm station", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_server.clearRequests();
        EXPECT_EQ(fetchWebRadioListeners(c.path, m_result, m_error), c.ok);
        EXPECT_EQ(m_result.listeners, c.listeners);
        EXPECT_EQ(m_error.render(), c.error);
        ASSERT_EQ(m_server.requests().size(), c.requests);
        if (c.requests) {
            // Works out the station name the same way the client does. For "/" find_first_not_of
            // returns npos and substr would throw, but that case expects no request and never
            // reaches this line.
            const std::string station = c.path.substr(c.path.find_first_not_of('/'));
            EXPECT_EQ(m_server.requests()[0].raw,
                      head("GET", "/station/" + station + "/listeners", kWebRadioApiHost) + "\r\n");
        }
    }
    // Only a host under laut.fm matches: the bare domain and a name that merely ends in "laut.fm"
    // do not.
    EXPECT_TRUE(isWebRadioHost("stream.laut.fm"));
    EXPECT_FALSE(isWebRadioHost("laut.fm"));
    EXPECT_FALSE(isWebRadioHost("xlaut.fm"));
}

TEST_F(WebServiceTest, AServiceOutOfReachGivesTheClientsError)
{
    // Sends the Mixcloud host to a loopback port taken from freeLoopbackPort, so the connection is
    // expected to fail there. setenv's last argument of 1 replaces any route already set for that
    // variable.
    const std::string route =
        std::string(kMixcloudGraphqlHost) + ":443:127.0.0.1:" + std::to_string(qwtest::freeLoopbackPort());
    ::setenv(kHttpsTestConnectToVariable, route.c_str(), 1);
    EXPECT_FALSE(fetchMixcloudListeners("someone", {}, m_result, m_error));
    // rfind with position 0 matches only at the start, so comparing its result with 0 tests that
    // the error begins with this prefix.
    EXPECT_EQ(m_error.render().rfind(
                  "sending failed (could not connect to " + std::string(kMixcloudGraphqlHost) + " (7: ", 0),
              0u)
        << m_error.render();
    EXPECT_EQ(m_result.listeners, -1);
}

}  // namespace
