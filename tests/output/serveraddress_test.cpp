/*
 * Tests how parseServerAddress splits an address as users type it into scheme, user, password,
 * host, port and path. Every accepted form is checked field by field, and every rejected form is
 * checked by its exact message with the output left untouched. Further cases cover default ports
 * per scheme, the Host header that leaves out a default port, brackets around IPv6 hosts, and
 * ensureSecureScheme switching plain http to https.
 */
#include "output/serveraddress.h"

#include <gtest/gtest.h>

using kestrelux::Message;
using kestrelux::ServerAddress;

namespace {

struct ParseCase {
    const char* text;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    uint16_t port;
    const char* path;
};

TEST(ServerAddressTest, ParsesEveryFormUsersType)
{
    // Without a scheme the address is http. Scheme and host are lowercased but the path keeps its
    // case. The user ends at the first colon and the user info at the last '@', so "a:b@c@host"
    // gives password "b@c". Leading zeros in a port are accepted.
    const ParseCase cases[] = {
        {"stream.example.org", "http", "", "", "stream.example.org", 80, "/"},
        {"Radio.Example.ORG:8000/Live", "http", "", "", "radio.example.org", 8000, "/Live"},
        {"rtmp://live.example.com/app/key", "rtmp", "", "", "live.example.com", 1935, "/app/key"},
        {"rtmps://live.example.com", "rtmps", "", "", "live.example.com", 443, "/"},
        {"HTTPS://Host", "https", "", "", "host", 443, "/"},
        {"http://a:b@c@host:8000/mount", "http", "a", "b@c", "host", 8000, "/mount"},
        {"source@host", "http", "source", "", "host", 80, "/"},
        {"dj:pa:ss@host:1", "http", "dj", "pa:ss", "host", 1, "/"},
        {"host:65535/", "http", "", "", "host", 65535, "/"},
        {"host:00080", "http", "", "", "host", 80, "/"},
        {"::1:8000", "http", "", "", "::1", 8000, "/"},  // the last colon is the port
        {"http://source:pw@[::1]:8000/live", "http", "source", "pw", "::1", 8000, "/live"},
        {"[FE80::A:1]", "http", "", "", "fe80::a:1", 80, "/"},
        {"rtmp://[2001:db8::5]/app", "rtmp", "", "", "2001:db8::5", 1935, "/app"},
        {"[::ffff:127.0.0.1]:9000", "http", "", "", "::ffff:127.0.0.1", 9000, "/"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        ServerAddress address;
        // Starts with a non-empty message so the test proves that a successful parse clears it.
        Message error = Message::fromText("stale");
        ASSERT_TRUE(kestrelux::parseServerAddress(c.text, address, error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(address.scheme, c.scheme);
        EXPECT_EQ(address.user, c.user);
        EXPECT_EQ(address.password, c.password);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
    }
}

TEST(ServerAddressTest, RejectsBadAddressesAndKeepsTheOutput)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "The address is empty."},
        {"ftp://host", "Unknown scheme 'ftp'; only http, https, rtmp and rtmps are supported."},
        {"FTP://host", "Unknown scheme 'ftp'; only http, https, rtmp and rtmps are supported."},
        {"://host", "Unknown scheme ''; only http, https, rtmp and rtmps are supported."},
        {"host:", "'' is not a valid port number."},
        {"host:0", "'0' is not a valid port number."},
        {"host:65536", "'65536' is not a valid port number."},
        {"host:123456", "'123456' is not a valid port number."},
        {"host:80a", "'80a' is not a valid port number."},
        {"host:-1", "'-1' is not a valid port number."},
        {"http://user:pw@host:x/mount", "'x' is not a valid port number."},
        {":8000/mount", "No server name in the address."},
        {"http://user:pw@", "No server name in the address."},
        {"/mount", "No server name in the address."},
        {"[::1", "'[::1' is not a valid IPv6 address."},
        {"[]:8000", "'[]:8000' is not a valid IPv6 address."},
        {"[::1]x:8000", "'[::1]x:8000' is not a valid IPv6 address."},
        {"[host.example]:80", "'[host.example]:80' is not a valid IPv6 address."},
        {"[::1]:", "'' is not a valid port number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ServerAddress address;
        // Preset fields show that a failed parse writes nothing to the output.
        address.host = "kept";
        address.port = 1234;
        Message error;
        EXPECT_FALSE(kestrelux::parseServerAddress(c.text, address, error));
        EXPECT_EQ(error.render(), c.message);
        EXPECT_EQ(address.host, "kept");
        EXPECT_EQ(address.port, 1234);
    }
}

TEST(ServerAddressTest, DefaultPortAndHostHeader)
{
    const struct {
        const char* scheme;
        uint16_t port;
        uint16_t defaultPort;
        const char* hostHeader;
    } cases[] = {
        {"https", 443, 443, "host"},     {"http", 8000, 80, "host:8000"}, {"http", 80, 80, "host"},
        {"rtmp", 1935, 1935, "host"},    {"rtmps", 443, 443, "host"},     {"https", 80, 443, "host:80"},
        {"rtmp", 443, 1935, "host:443"},
    };
    for (const auto& c : cases) {
        ServerAddress address;
        address.scheme = c.scheme;
        address.host = "host";
        address.port = c.port;
        EXPECT_EQ(address.defaultPort(), c.defaultPort) << c.scheme;
        EXPECT_EQ(address.hostHeader(), c.hostHeader) << c.scheme << " " << c.port;
    }
    // an IPv6 literal goes back into its brackets wherever it stands in a URL or a header
    ServerAddress v6;
    v6.host = "::1";
    v6.port = 8000;
    EXPECT_EQ(v6.urlHost(), "[::1]");
    EXPECT_EQ(v6.hostHeader(), "[::1]:8000");
    v6.port = 80;
    EXPECT_EQ(v6.hostHeader(), "[::1]");
}

TEST(ServerAddressTest, EnsureSecureScheme)
{
    const struct {
        const char* address;
        bool secure;
        const char* result;
    } cases[] = {
        {"host:8000", true, "https://host:8000"},
        {"HTTP://Host:8000/live", true, "https://Host:8000/live"},
        {"http://host", true, "https://host"},
        {"https://host", true, "https://host"},
        {"Rtmp://host/app", true, "Rtmp://host/app"},
        {"rtmps://host/app", true, "rtmps://host/app"},
        {"http://host", false, "http://host"},
        {"", true, ""},
        {"httpx://host", true, "https://httpx://host"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestrelux::ensureSecureScheme(c.address, c.secure), c.result) << c.address;
}

}  // namespace
