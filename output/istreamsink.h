#pragma once

#include "engine/message.h"
#include "engine/streammetadata.h"
#include "output/servertype.h"
#include "output/sinkconfig.h"
#include "output/sinkfailurekind.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrelux {

struct InbandMetadata;
struct VideoFrame;

enum class SinkState : int32_t {
    Idle = 0,        // never connected, or disconnected after a working connection
    Connecting = 1,  // connect is running
    Connected = 2,   // audio may be sent
    Failed = 3,      // failureKind and failureMessage say why; survives disconnect
};

// One server protocol: logs in as a source, passes encoded audio on and delivers titles.
// The stream sink is driven by the stream output's sender thread only; a title sink (a second
// instance used only for updateTitle) by its title thread only. No method throws.
class IStreamSink {
public:
    virtual ~IStreamSink() = default;

    // Opens the connection and logs in; true = Connected. A failed sink may connect again.
    virtual bool connect(const SinkConfig& config) = 0;
    // Closes the connection; the state becomes Idle unless it is Failed.
    virtual void disconnect() = 0;
    // Any thread: gives the connection up for good. A connect, send or read that waits on the server
    // returns soon after, failed; so does every later call. For a stop that must not wait.
    virtual void abort() {}
    // Bytes taken; 0 = none now (not connected, nothing given, or the connection failed, which
    // state() then shows).
    virtual size_t send(const char* data, size_t length) = 0;
    // Delivers a title outside the audio connection; leaves the sink's own state alone.
    virtual bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) = 0;
    // After a failed updateTitle: the server takes no title updates for this mount at all (a stream
    // that can carry its titles itself should do so), rather than missing this one.
    virtual bool titleUpdatesRefused() const { return false; }
    // Whether the stream output should run a title thread.
    virtual bool supportsTitles() const = 0;
    virtual std::shared_ptr<InbandMetadata> inbandMetadata() const = 0;
    virtual std::shared_ptr<VideoFrame> videoFrame() const = 0;
    // How long the sender waits for audio before it calls tick; 0 = the stream output's default.
    virtual std::chrono::milliseconds pollInterval() const = 0;
    virtual void tick() = 0;
    virtual SinkState state() const = 0;
    bool isConnected() const { return state() == SinkState::Connected; }
    virtual SinkFailureKind failureKind() const = 0;
    virtual Message failureMessage() const = 0;
    virtual uint64_t bytesSent() const = 0;
    virtual const char* typeName() const = 0;
    // Before the first connect: puts the station logo at path into config for a protocol that
    // sends one. False with error when the file cannot be used; the stream then goes without it.
    virtual bool loadStationLogo(const std::string& /*path*/, SinkConfig& /*config*/, Message& error)
    {
        error = Message();
        return true;
    }
    // The Connecting line's text: where this protocol logs in for config.
    virtual Message connectingMessage(const SinkConfig& config) const = 0;

protected:
    IStreamSink() = default;
    IStreamSink(const IStreamSink&) = default;
    IStreamSink& operator=(const IStreamSink&) = default;
};

// The sink for a server type code, idle; nullptr for a code without a sink.
std::unique_ptr<IStreamSink> createStreamSink(int serverType);

}  // namespace kestrelux
