#pragma once

#include "output/streamsinkbase.h"

#include <string>

namespace kestrelux {

// Icecast 2 source client: one PUT on the mount point whose body is the stream, plain or over TLS;
// titles go to /admin/metadata over a short-lived connection of their own.
class IcecastSink final : public StreamSinkBase {
public:
    IcecastSink();
    ~IcecastSink() override = default;

    // Sender thread only.
    bool connect(const SinkConfig& config) override;
    size_t send(const char* data, size_t length) override;
    // Title thread only, on a sink that is never connected itself.
    bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) override;
    bool titleUpdatesRefused() const override { return m_titleUpdatesRefused; }
    const char* typeName() const override { return "Icecast 2"; }
    Message connectingMessage(const SinkConfig& config) const override;

    static std::string buildSourceRequest(const SinkConfig& config);
    static std::string buildTitleRequest(const SinkConfig& config, const StreamMetadata& metadata);
    // A refusal inside a 200 answer: icecast answers 200 with an <iceresponse> body also when it
    // does not take the title (mounts without title support, for one). Empty when the body is no
    // refusal; else the server's own text.
    static std::string titleRefusal(const std::string& body);

private:
    SinkConfig m_config;
    bool m_titleUpdatesRefused = false;  // title thread only
};

}  // namespace kestrelux
