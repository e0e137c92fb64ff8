#pragma once

#include "engine/message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The AMF0 commands an RTMP publisher sends and the reading of the server's answers, as pure
// functions over payloads.
namespace kestrelux {

struct ServerAddress;

// Transaction ids of the publishing sequence.
constexpr int kRtmpConnect = 1;
constexpr int kRtmpReleaseStream = 2;
constexpr int kRtmpFcPublish = 3;
constexpr int kRtmpCreateStream = 4;
constexpr int kRtmpCheckBandwidth = 5;
constexpr int kRtmpPublish = 6;

// The head of a server command: its name and, when present, its transaction id. rest points at
// the first value behind what could be read.
struct RtmpCommand {
    bool hasName = false;
    bool hasTransactionId = false;
    std::string name;
    double transactionId = 0;
    const uint8_t* rest = nullptr;
    const uint8_t* end = nullptr;
};
RtmpCommand parseRtmpCommand(const std::vector<uint8_t>& payload);

// Reads an info object (object or ECMA array) for its "code" and "description" strings.
bool readStatusInfo(const uint8_t*& cursor, const uint8_t* end, std::string& code, std::string& description);
// Steps over the command object and reads the info object behind it.
bool readCommandStatus(RtmpCommand& command, std::string& code, std::string& description);

// The path without one leading '/'; "broadcast" when nothing is left.
std::string rtmpApplicationName(const std::string& path);
// rtmp or rtmps, host, the port always written, and the path as configured.
std::string rtmpTcUrl(const ServerAddress& address);

// "connect" with the application and the tcUrl.
std::vector<uint8_t> rtmpConnectCommand(const std::string& application, const std::string& tcUrl);
// name, transaction id, null and an optional string argument.
std::vector<uint8_t> rtmpCommand(const std::string& name, int transactionId,
                                 const std::optional<std::string>& argument = std::nullopt);
std::vector<uint8_t> rtmpPublishCommand(const std::string& streamKey);

// How messages name the server: "Mixcloud", the service's name, or "The server"/"the server".
enum class Capitalised { No, Yes };
Message rtmpServerName(const std::string& host, Capitalised capitalised);

// A status the server sends while the stream runs: the failure message when it ends the stream.
std::optional<Message> rtmpStreamStoppedMessage(const std::vector<uint8_t>& payload);

}  // namespace kestrelux
