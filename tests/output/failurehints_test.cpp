/*
 * Checks that explainConnectionFailure picks its hint texts from the server type, the failure kind
 * number, the error text and the address fields, by comparing the rendered messages with exact
 * expected strings. A helper builds the address and the error message, then renders every returned
 * message in order. One table holds each case with its inputs and the full list of texts it must
 * produce, and a loop compares them row by row.
 */
#include "output/failurehints.h"
#include "output/istreamsink.h"

#include <gtest/gtest.h>

using namespace kestrelux;

namespace {

// The defaults (no user, path "/live", stream ID 1) are never relied on here, because every table
// row passes its own values for all of them.
std::vector<std::string> hints(int type, int kind, const std::string& error, const std::string& host,
                               uint16_t port, const std::string& user = {}, const std::string& path = "/live",
                               int streamId = 1)
{
    // Only host, port, user and path feed the hints here; every other ServerAddress field keeps
    // its default value.
    ServerAddress address;
    address.host = host;
    address.port = port;
    address.user = user;
    address.path = path;
    std::vector<std::string> out;
    // An empty error becomes a default Message rather than fromText(""), so the rows with "" test
    // the case where no error text was given at all.
    const Message message = error.empty() ? Message() : Message::fromText(error);
    // The returned order is kept, and the expected lists compare in that order: the main hint
    // first, then any extra advice.
    for (const Message& m : explainConnectionFailure(type, kind, message, address, streamId))
        out.push_back(m.render());
    return out;
}

// The shared second text of every login refusal row below, for both Icecast 2 and Shoutcast 2.
const std::string kSourceHint =
    "Use the source password (some hosts call it the DJ or encoder password), not the "
    "password of your control panel or the admin password.";

}  // namespace

// All rows run in one test, and EXPECT_EQ lets the loop go on after a mismatch, so every failing
// row is reported in one run.
TEST(FailureHints, ChosenByTypeKindAndText)
{
    // One row per call: the inputs of hints() and the full list of rendered texts, where an empty
    // list means no hint at all.
    struct Case {
        int type;
        int kind;
        std::string error;
        std::string host;
        uint16_t port;
        std::string user;
        std::string path;
        int streamId;
        std::vector<std::string> expected;
    };
    // An empty user name for the rows where the user does not matter. The rows with "source", ""
    // and "dj" show that only "dj" adds a third text, which quotes the name.
    const std::string none;
    // Traced rows: Shoutcast 1 with kind 2 and port 8000 names port 8001 (8000 + 1), and with an
    // empty host it says "the server" instead of a name. Icecast 2 kind 5 with an empty path shows
    // mount point "/". Shoutcast 2 kind 4 "Invalid stream ID" with stream 3 puts 3 in the text.
    // Kind 0 gives an empty list, and kind 42 gives the same text as kind 8. Icecast 2 kind 6
    // gives the mount point text for an HTTP 404 error but the not-Icecast text for "odd".
    const Case cases[] = {
        {kServerRtmp,
         2,
         "",
         "h",
         1935,
         none,
         "/",
         1,
         {"The connection failed. Check the server address and the stream key."}},
        {kServerRtmp,
         4,
         "The stream key was refused.",
         "h",
         1935,
         none,
         "/",
         1,
         {"The stream key was refused."}},
        {kServerIcecast2,
         2,
         "TLS handshake failed",
         "h",
         8000,
         none,
         "/",
         1,
         {"The encrypted (SSL/TLS) connection did not work: TLS handshake failed",
          "Not every provider offers SSL/TLS on the stream. Ask your host, or turn \"Encrypted connection "
          "(SSL/TLS)\" "
          "off and connect without it."}},
        {kServerShoutcast2,
         6,
         "The server's certificate is not accepted: it is expired or not yet valid (x).",
         "h",
         8000,
         none,
         "/",
         1,
         {"The encrypted (SSL/TLS) connection did not work: The server's certificate is not accepted: it is "
          "expired or not yet valid (x).",
          "Not every provider offers SSL/TLS on the stream. Ask your host, or turn \"Encrypted connection "
          "(SSL/TLS)\" off and connect without it."}},
        {kServerIcecast2, 0, "", "h", 8000, none, "/", 1, {}},
        {kServerIcecast2,
         1,
         "",
         "radio.test",
         8000,
         none,
         "/",
         1,
         {"Server \"radio.test\" not found. Check the spelling. Fill in only the server name (for example "
          "radio.example.com), without http:// and without a port or path; those have their own fields."}},
        {kServerShoutcast1,
         2,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"Nothing answers on port 8001 of h. Shoutcast 1 sends to the port above the server port (8000 + "
          "1). So "
          "fill in the server port your host gave you, not the one above it. Or is this a Shoutcast 2 "
          "server? Then "
          "choose Shoutcast 2."}},
        {kServerShoutcast1,
         2,
         "",
         "",
         8000,
         none,
         "/",
         1,
         {"Nothing answers on port 8001 of the server. Shoutcast 1 sends to the port above the server port "
          "(8000 + "
          "1). So fill in the server port your host gave you, not the one above it. Or is this a Shoutcast 2 "
          "server? Then choose Shoutcast 2."}},
        {kServerIcecast2,
         2,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"Nothing answers on port 8000 of h. Check the port: it is the port of the stream (often 8000), not "
          "the "
          "port of your control panel or website. Also check that your server is running."}},
        {kServerShoutcast2,
         3,
         "",
         "",
         8000,
         none,
         "/",
         1,
         {"No answer from the server on port 8000. Check the server address and the port. A firewall (yours, "
          "or "
          "your network's) may also block the connection."}},
        {kServerIcecast2,
         3,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"No answer from h on port 8000. Check the server address and the port. A firewall (yours, or your "
          "network's) may also block the connection."}},
        {kServerShoutcast2,
         4,
         "Invalid stream ID",
         "h",
         8000,
         none,
         "/",
         3,
         {"The server has no stream with ID 3. Check the stream ID (under More) with your host; the first "
          "stream "
          "is 1."}},
        {kServerShoutcast1,
         4,
         "Bit Rate Error",
         "h",
         8000,
         none,
         "/",
         1,
         {"The server does not accept this bitrate. Your host probably allows a lower one; choose that under "
          "Bitrate."}},
        {kServerIcecast2,
         4,
         "wrong",
         "h",
         8000,
         "source",
         "/",
         1,
         {"Wrong user name or password.", kSourceHint}},
        {kServerIcecast2, 4, "wrong", "h", 8000, "", "/", 1, {"Wrong user name or password.", kSourceHint}},
        {kServerIcecast2,
         4,
         "wrong",
         "h",
         8000,
         "dj",
         "/",
         1,
         {"Wrong user name or password.", kSourceHint,
          "The user name is almost always \"source\" (you have \"dj\"), unless your host gave you a DJ "
          "account."}},
        {kServerShoutcast2,
         4,
         "wrong",
         "h",
         8000,
         none,
         "/",
         1,
         {"The server rejected the password.", kSourceHint,
          "Got a DJ account from your host? Many hosts want it as name:password in the password field."}},
        {kServerIcecast2,
         5,
         "",
         "h",
         8000,
         none,
         "",
         1,
         {"The login works, but mount point / is busy or refuses this stream. Is something else still "
          "streaming to "
          "it, such as the AutoDJ of your host or another encoder? Stop that first. Otherwise check the name "
          "of the "
          "mount point and which format and bitrate your host allows."}},
        {kServerShoutcast1,
         5,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"The login works, but another source is already streaming to this stream. Is the AutoDJ of your "
          "host or "
          "another encoder still on? Stop that first."}},
        {kServerIcecast2,
         6,
         "The server answered HTTP 404",
         "h",
         8000,
         none,
         "/Live",
         1,
         {"The server does not know mount point /Live. Check its name with your host; upper and lower case "
          "count."}},
        {kServerIcecast2,
         6,
         "odd",
         "h",
         8000,
         none,
         "/",
         1,
         {"This does not answer like an Icecast server. Is it a Shoutcast server? Then choose Shoutcast 2 "
          "(or "
          "Shoutcast 1) as the server type. Also check the port."}},
        {kServerShoutcast1,
         6,
         "HTTP 404",
         "h",
         8000,
         none,
         "/",
         1,
         {"This does not answer like a Shoutcast 1 server. Is it Icecast or Shoutcast 2? Check the server "
          "type and "
          "the port."}},
        {kServerShoutcast2,
         6,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"This does not answer like a Shoutcast 2 server. Is it Icecast, or an older Shoutcast? Then choose "
          "Icecast 2 or Shoutcast 1 as the server type. Also check the port."}},
        {kServerIcecast2,
         7,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"The server closed the connection. Check the server type, the port and the password."}},
        {kServerIcecast2,
         8,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"The connection failed. Check the server type, the address, the port and the password."}},
        {kServerIcecast2,
         42,
         "",
         "h",
         8000,
         none,
         "/",
         1,
         {"The connection failed. Check the server type, the address, the port and the password."}},
    };
    // A failing row is reported by type, kind and error text. Rows that share all three, such as
    // the login refusals that differ only by user, are told apart only by their expected lists.
    for (const Case& c : cases)
        EXPECT_EQ(hints(c.type, c.kind, c.error, c.host, c.port, c.user, c.path, c.streamId), c.expected)
            << "type " << c.type << ", kind " << c.kind << ", error \"" << c.error << "\"";
}
