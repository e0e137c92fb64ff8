/*
 * Builds the AMF0 payloads a publisher sends and reads the fields it needs from the server's
 * answers. parseRtmpCommand reads a command's name and transaction id and leaves rest pointing
 * behind them. readCommandStatus then steps over the command object and pulls code and description
 * out of the info object. rtmpStreamStoppedMessage combines both steps to judge a status that
 * arrives while the stream runs.
 */
#include "output/rtmpcommands.h"

#include "config/rtmpservice.h"
#include "output/amf0.h"
#include "output/serveraddress.h"

namespace kestrelux {

// rest and end point into payload, so the command is usable only while payload lives and stays
// unchanged.
RtmpCommand parseRtmpCommand(const std::vector<uint8_t>& payload)
{
    RtmpCommand command;
    const uint8_t* cursor = payload.data();
    command.end = payload.data() + payload.size();
    command.hasName = amf0::readString(cursor, command.end, command.name);
    if (command.hasName) {
        const uint8_t* afterName = cursor;
        command.hasTransactionId = amf0::readNumber(cursor, command.end, command.transactionId);
        // A name without a number leaves rest just behind the name; with no name, rest stays at
        // the start.
        if (!command.hasTransactionId) cursor = afterName;
    } else {
        cursor = payload.data();
    }
    command.rest = cursor;
    return command;
}

bool readStatusInfo(const uint8_t*& cursor, const uint8_t* end, std::string& code, std::string& description)
{
    code.clear();
    description.clear();
    if (cursor >= end) return false;
    // An ECMA array has a marker and a 4-byte count, so 5 bytes are skipped; an object has only
    // the marker.
    if (*cursor == amf0::kEcmaArray) {
        if (end - cursor < 5) return false;
        cursor += 5;
    } else if (*cursor == amf0::kObject) {
        ++cursor;
    } else {
        return false;
    }
    for (;;) {
        if (end - cursor < 2) return false;
        // Each property name has a 2-byte big-endian length. A length of 0 followed by the object
        // end marker closes the object.
        const size_t length = static_cast<size_t>(cursor[0]) << 8 | cursor[1];
        cursor += 2;
        if (static_cast<size_t>(end - cursor) < length) return false;
        if (length == 0) {
            if (cursor >= end || *cursor != amf0::kObjectEnd) return false;
            ++cursor;
            return true;
        }
        const std::string name(reinterpret_cast<const char*>(cursor), length);
        cursor += length;
        // code and description must be strings or the whole read fails; every other value is
        // skipped.
        if (name == "code" || name == "description") {
            if (!amf0::readString(cursor, end, name == "code" ? code : description)) return false;
        } else if (!amf0::skipValue(cursor, end)) {
            return false;
        }
    }
}

bool readCommandStatus(RtmpCommand& command, std::string& code, std::string& description)
{
    const uint8_t* cursor = command.rest;
    if (!amf0::skipValue(cursor, command.end)) return false;
    return readStatusInfo(cursor, command.end, code, description);
}

std::string rtmpApplicationName(const std::string& path)
{
    // Example: "/live" gives "live", "//live" gives "/live", and "/" or "" give "broadcast".
    std::string name = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    return name.empty() ? "broadcast" : name;
}

std::string rtmpTcUrl(const ServerAddress& address)
{
    // Any scheme but rtmps is written as rtmp, and the port appears even when it is the scheme's
    // usual one.
    return std::string(address.scheme == "rtmps" ? "rtmps" : "rtmp") + "://" + address.urlHost() + ":" +
           std::to_string(address.port) + address.path;
}

std::vector<uint8_t> rtmpConnectCommand(const std::string& application, const std::string& tcUrl)
{
    std::vector<uint8_t> out;
    amf0::writeString(out, "connect");
    amf0::writeNumber(out, kRtmpConnect);
    amf0::writeObjectStart(out);
    // swfUrl carries the same value as tcUrl.
    const std::pair<const char*, std::string> properties[] = {
        {"app", application}, {"type", "nonprivate"}, {"flashVer", "FMLE/3.0 (compatible; FMSc/1.0)"},
        {"swfUrl", tcUrl},    {"tcUrl", tcUrl},
    };
    for (const auto& [name, value] : properties) {
        amf0::writePropertyName(out, name);
        amf0::writeString(out, value);
    }
    amf0::writeObjectEnd(out);
    return out;
}

std::vector<uint8_t> rtmpCommand(const std::string& name, int transactionId,
                                 const std::optional<std::string>& argument)
{
    std::vector<uint8_t> out;
    amf0::writeString(out, name);
    amf0::writeNumber(out, transactionId);
    // The null fills the command object slot ahead of the optional argument.
    amf0::writeNull(out);
    if (argument) amf0::writeString(out, *argument);
    return out;
}

std::vector<uint8_t> rtmpPublishCommand(const std::string& streamKey)
{
    std::vector<uint8_t> out = rtmpCommand("publish", kRtmpPublish, streamKey);
    // The publishing type follows the stream key.
    amf0::writeString(out, "live");
    return out;
}

Message rtmpServerName(const std::string& host, Capitalised capitalised)
{
    // Mixcloud is checked before the service table. A service entry with an empty domain counts as
    // no match.
    if (isMixcloudHost(host)) return Message::fromText("Mixcloud");
    const RtmpService& service = rtmpServiceForHost(host);
    if (!service.domain.empty()) return Message::fromText(service.name);
    return capitalised == Capitalised::Yes ? Message(KX_MSG("The server")) : Message(KX_MSG("the server"));
}

std::optional<Message> rtmpStreamStoppedMessage(const std::vector<uint8_t>& payload)
{
    RtmpCommand command = parseRtmpCommand(payload);
    if (!command.hasName || !command.hasTransactionId ||
        (command.name != "onStatus" && command.name != "_error"))
        return std::nullopt;
    std::string code, description;
    if (!readCommandStatus(command, code, description)) return std::nullopt;
    // Unpublish notices and the start of publishing are normal, so they yield nothing.
    if (code.starts_with("NetStream.Unpublish") || code == "NetStream.Publish.Start") return std::nullopt;
    // Example: _error with code NetStream.Publish.BadName and description "taken" gives "The
    // server stopped the stream [NetStream.Publish.BadName]: taken". An onStatus whose code
    // contains none of Failed, Closed or BadName gives nothing.
    const bool fatal = command.name == "_error" || code.find("Failed") != std::string::npos ||
                       code.find("Closed") != std::string::npos || code.find("BadName") != std::string::npos;
    if (!fatal) return std::nullopt;
    const std::string suffix = code.empty() ? std::string() : " [" + code + "]";
    if (!description.empty())
        return Message(KX_MSG("The server stopped the stream%1: %2"), {suffix, description});
    return Message(KX_MSG("The server stopped the stream%1"), {suffix});
}

}  // namespace kestrelux
