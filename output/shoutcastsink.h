#pragma once

#include "output/streamsinkbase.h"

#include <string>

namespace kestrelux {

// Shoutcast 1 source client: a password line on the source port (the server's port + 1), the icy
// headers, then the stream bytes. Titles go to /admin.cgi on the server's own port over a
// short-lived connection of their own.
class ShoutcastSink final : public StreamSinkBase {
public:
    static constexpr size_t kMaxLoginLineBytes = 1024;
    static constexpr int64_t kLoginTrailerTimeoutMs = 500;  // for the header lines after "OK2"
    static constexpr size_t kMaxLoginTrailerLines = 64;     // servers send a handful

    ShoutcastSink() = default;
    ~ShoutcastSink() override = default;

    // Sender thread only.
    bool connect(const SinkConfig& config) override;
    size_t send(const char* data, size_t length) override;
    // Title thread only, on a sink that is never connected itself.
    bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) override;
    const char* typeName() const override { return "Shoutcast"; }
    // Names the source port, where the login goes.
    Message connectingMessage(const SinkConfig& config) const override;

    static std::string passwordLine(const SinkConfig& config);
    static std::string buildStreamHeaders(const SinkConfig& config);
    static std::string buildTitleRequest(const SinkConfig& config, const StreamMetadata& metadata);
    // The kind the server's first answer line means (None = accepted); message says why otherwise.
    static SinkFailureKind judgeLoginAnswer(const std::string& line, Message& message);
};

}  // namespace kestrelux
