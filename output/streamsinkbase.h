#pragma once

#include "output/istreamsink.h"
#include "output/netconnection.h"

namespace kestrelux {

// What every sink has in common: its connection, state, failure and byte count, and the one way to
// record a failure. The protocol classes add login, send and titles.
class StreamSinkBase : public IStreamSink {
public:
    ~StreamSinkBase() override;
    StreamSinkBase(const StreamSinkBase&) = delete;
    StreamSinkBase& operator=(const StreamSinkBase&) = delete;

    void disconnect() override;
    void abort() override;
    bool supportsTitles() const override { return true; }
    std::shared_ptr<InbandMetadata> inbandMetadata() const override { return {}; }
    std::shared_ptr<VideoFrame> videoFrame() const override { return {}; }
    std::chrono::milliseconds pollInterval() const override { return std::chrono::milliseconds(0); }
    void tick() override {}
    SinkState state() const override { return m_state; }
    SinkFailureKind failureKind() const override { return m_failureKind; }
    Message failureMessage() const override { return m_failureMessage; }
    uint64_t bytesSent() const override { return m_bytesSent; }

protected:
    StreamSinkBase() = default;

    // Closes any previous connection and starts a new attempt: Connecting, no failure, 0 bytes.
    // The whole login must end within loginTimeoutMs (connect, TLS, request and answers).
    void beginConnect(int64_t loginTimeoutMs);
    // The login is done: Connected, and the login's deadline no longer applies.
    void markConnected();
    // Records why, moves to Failed and closes the connection. A login that failed because its
    // deadline passed says so instead.
    void fail(SinkFailureKind kind, Message message);
    // One send on the stream connection; a broken connection fails with lostMessage.
    size_t sendAudio(const char* data, size_t length, const char* lostMessage);

    NetConnection m_connection;
    SinkState m_state = SinkState::Idle;
    SinkFailureKind m_failureKind = SinkFailureKind::None;
    Message m_failureMessage;
    uint64_t m_bytesSent = 0;
    int64_t m_loginTimeoutMs = 0;
};

}  // namespace kestrelux
