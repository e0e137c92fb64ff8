#pragma once

// The common part of the stand-in sinks of the stream output tests: a connection that takes every
// byte, sends no video and never fails. A stand-in derives from it and overrides what its test is
// about (connect, send, titles, its name).

#include "output/istreamsink.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace qwtest {

class FakeSink : public kestrelux::IStreamSink {
public:
    bool connect(const kestrelux::SinkConfig&) override
    {
        m_state = kestrelux::SinkState::Connected;
        return true;
    }
    void disconnect() override { m_state = kestrelux::SinkState::Idle; }
    size_t send(const char*, size_t length) override { return length; }
    std::shared_ptr<kestrelux::InbandMetadata> inbandMetadata() const override { return {}; }
    std::shared_ptr<kestrelux::VideoFrame> videoFrame() const override { return {}; }
    std::chrono::milliseconds pollInterval() const override { return std::chrono::milliseconds(0); }
    void tick() override {}
    kestrelux::SinkState state() const override { return m_state.load(); }
    kestrelux::SinkFailureKind failureKind() const override { return kestrelux::SinkFailureKind::None; }
    kestrelux::Message failureMessage() const override { return {}; }
    uint64_t bytesSent() const override { return 0; }
    kestrelux::Message connectingMessage(const kestrelux::SinkConfig&) const override
    {
        return kestrelux::Message::fromText("Connecting to the stand-in");
    }

protected:
    std::atomic<kestrelux::SinkState> m_state{kestrelux::SinkState::Idle};
};

}  // namespace qwtest
