/*
 * Turns a sink's failed connection test into plain-words hints, chosen by server type, by failure
 * kind and by words found in the rendered text of the sink's own error. explainConnectionFailure
 * handles RTMP and TLS failures first and then dispatches on the failure kind. Refusals, rejected
 * logins and protocol mismatches each have a helper that picks its wording by server type. Every
 * hint is a Message built from a KX_MSG text and its arguments.
 */
#include "output/failurehints.h"

#include "output/servertype.h"
#include "output/sinkfailurekind.h"

#include <string>

namespace kestrelux {

namespace {

bool contains(const std::string& text, const char* part)
{
    // A plain, case-sensitive substring test, so the words matched below must be spelled exactly
    // as they appear in the sinks' error texts.
    return text.find(part) != std::string::npos;
}

std::vector<Message> refusedHints(int serverType, const std::string& host, const std::string& shownPort,
                                  const std::string& portText)
{
    // Shoutcast 1 hints name both shownPort (the port actually dialled) and portText (the port the
    // user typed). With port 8000 the text reads "Nothing answers on port 8001 ... (8000 + 1)".
    if (serverType == kServerShoutcast1) {
        if (!host.empty())
            return {
                Message(KX_MSG("Nothing answers on port %1 of %2. Shoutcast 1 sends to the port above the "
                               "server port (%3 + 1). So fill in the server port your host gave you, not the "
                               "one above it. Or is this a Shoutcast 2 server? Then choose Shoutcast 2."),
                        {shownPort, host, portText})};
        return {Message(
            KX_MSG("Nothing answers on port %1 of the server. Shoutcast 1 sends to the port above the "
                   "server port (%3 + 1). So fill in the server port your host gave you, not the one "
                   "above it. Or is this a Shoutcast 2 server? Then choose Shoutcast 2."),
            {shownPort, host, portText})};
    }
    // Without a host name the sentence says "the server" instead, and only the port argument is
    // passed.
    if (!host.empty())
        return {Message(
            KX_MSG("Nothing answers on port %1 of %2. Check the port: it is the port of the stream "
                   "(often 8000), not the port of your control panel or website. Also check that your "
                   "server is running."),
            {shownPort, host})};
    return {Message(
        KX_MSG("Nothing answers on port %1 of the server. Check the port: it is the port of the stream "
               "(often 8000), not the port of your control panel or website. Also check that your "
               "server is running."),
        {shownPort})};
}

std::vector<Message> rejectedHints(int serverType, const std::string& text, const ServerAddress& address,
                                   int streamId)
{
    // Tests run in order and the first match wins: a Shoutcast 2 stream ID complaint, then a
    // bitrate complaint for any server type, then Icecast 2 credentials, and finally the generic
    // password hints.
    if (serverType == kServerShoutcast2 && contains(text, "stream ID"))
        return {
            Message(KX_MSG("The server has no stream with ID %1. Check the stream ID (under More) with your "
                           "host; the first stream is 1."),
                    {std::to_string(streamId)})};
    if (contains(text, "Bit Rate") || contains(text, "bitrate"))
        return {
            Message(KX_MSG("The server does not accept this bitrate. Your host probably allows a lower one; "
                           "choose that under Bitrate."))};
    if (serverType == kServerIcecast2) {
        std::vector<Message> hints{Message(KX_MSG("Wrong user name or password.")), makeSourcePasswordHint()};
        // The extra user-name hint appears only when a name is set and differs from "source"; an
        // empty name adds nothing.
        if (!address.user.empty() && address.user != "source")
            hints.emplace_back(
                KX_MSG("The user name is almost always \"source\" (you have \"%1\"), unless your "
                       "host gave you a DJ account."),
                std::vector<Message::Arg>{address.user});
        return hints;
    }
    return {
        Message(KX_MSG("The server rejected the password.")), makeSourcePasswordHint(),
        Message(KX_MSG("Got a DJ account from your host? Many hosts want it as name:password in the password "
                       "field."))};
}

std::vector<Message> protocolHints(int serverType, const std::string& text, const std::string& mount)
{
    // Only the three HTTP-style server types get a hint; any other type yields an empty list.
    switch (serverType) {
    case kServerIcecast2:
        // "HTTP 404" turns up when the sink's error carries the server's status, as
        // IcecastSink::connect's "responded with HTTP %1" text does. It then points to an unknown
        // mount point rather than a wrong server type.
        if (contains(text, "HTTP 404"))
            return {Message(
                KX_MSG("The server does not know mount point %1. Check its name with your host; upper "
                       "and lower case count."),
                {mount})};
        return {Message(
            KX_MSG("This does not answer like an Icecast server. Is it a Shoutcast server? Then choose "
                   "Shoutcast 2 (or Shoutcast 1) as the server type. Also check the port."))};
    case kServerShoutcast1:
        return {Message(
            KX_MSG("This does not answer like a Shoutcast 1 server. Is it Icecast or Shoutcast 2? Check "
                   "the server type and the port."))};
    case kServerShoutcast2:
        return {Message(
            KX_MSG("This does not answer like a Shoutcast 2 server. Is it Icecast, or an older "
                   "Shoutcast? Then choose Icecast 2 or Shoutcast 1 as the server type. Also check the "
                   "port."))};
    default:
        return {};
    }
}

}  // namespace

Message makeSourcePasswordHint()
{
    return Message(KX_MSG("Use the source password (some hosts call it the DJ or encoder password), not the "
                          "password of your control panel or the admin password."));
}

std::vector<Message> explainConnectionFailure(int serverType, int failureKind, const Message& error,
                                              const ServerAddress& address, int streamId)
{
    // Rendered once, so the RTMP branch, the TLS test and the helpers all match against the same
    // text.
    const std::string text = error.render();
    // For RTMP the sink's own message is shown as it stands and the failure kind is never looked
    // at; only an empty message is replaced with a general hint.
    if (serverType == kServerRtmp) {
        if (!text.empty()) return {error};
        return {Message(KX_MSG("The connection failed. Check the server address and the stream key."))};
    }
    // The connection's refusals of a certificate do not name TLS, yet they are TLS failures: without
    // this they would be explained as a server of another type.
    if (contains(text, "TLS") || contains(text, "The server's certificate is not accepted")) {
        const char* const offer =
            KX_MSG("Not every provider offers SSL/TLS on the stream. Ask your host, or turn "
                   "\"Encrypted connection (SSL/TLS)\" off and connect without it.");
        return {Message(KX_MSG("The encrypted (SSL/TLS) connection did not work: %1"), {error}),
                Message(offer)};
    }

    const std::string portText = std::to_string(address.port);
    // A Shoutcast 1 source connects to the port above the configured one, so the hints show that
    // port. The sum is computed in 32 bits, so port 65535 shows as 65536.
    const std::string shownPort =
        serverType == kServerShoutcast1 ? std::to_string(uint32_t{address.port} + 1) : portText;
    // An empty path is shown as the root mount "/".
    const std::string mount = address.path.empty() ? std::string("/") : address.path;
    const std::string& host = address.host;

    // failureKind arrives as a plain int; any code outside the cases below ends in the default
    // hint.
    switch (static_cast<SinkFailureKind>(failureKind)) {
    // None means nothing failed, so there is nothing to explain.
    case SinkFailureKind::None:
        return {};
    case SinkFailureKind::HostNotFound:
        return {Message(
            KX_MSG("Server \"%1\" not found. Check the spelling. Fill in only the server name (for "
                   "example radio.example.com), without http:// and without a port or path; those have "
                   "their own fields."),
            {host})};
    case SinkFailureKind::ConnectionRefused:
        return refusedHints(serverType, host, shownPort, portText);
    case SinkFailureKind::NoAnswer:
        if (!host.empty())
            return {Message(
                KX_MSG("No answer from %2 on port %1. Check the server address and the port. A firewall "
                       "(yours, or your network's) may also block the connection."),
                {shownPort, host})};
        return {
            Message(KX_MSG("No answer from the server on port %1. Check the server address and the port. A "
                           "firewall (yours, or your network's) may also block the connection."),
                    {shownPort})};
    case SinkFailureKind::CredentialsRejected:
        return rejectedHints(serverType, text, address, streamId);
    case SinkFailureKind::Busy:
        // Only the Icecast wording names the mount point and mentions format and bitrate, matching
        // IcecastSink's 403 text "already in use, or the format is not accepted". Other types get
        // the already-streaming wording.
        if (serverType == kServerIcecast2)
            return {Message(
                KX_MSG("The login works, but mount point %1 is busy or refuses this stream. Is something "
                       "else still streaming to it, such as the AutoDJ of your host or another encoder? "
                       "Stop that first. Otherwise check the name of the mount point and which format "
                       "and bitrate your host allows."),
                {mount})};
        return {
            Message(KX_MSG("The login works, but another source is already streaming to this stream. Is the "
                           "AutoDJ of your host or another encoder still on? Stop that first."))};
    case SinkFailureKind::WrongProtocol:
        return protocolHints(serverType, text, mount);
    case SinkFailureKind::ConnectionLost:
        return {Message(
            KX_MSG("The server closed the connection. Check the server type, the port and the password."))};
    default:
        return {Message(
            KX_MSG("The connection failed. Check the server type, the address, the port and the password."))};
    }
}

}  // namespace kestrelux
