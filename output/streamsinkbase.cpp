/*
 * Holds the state every sink shares. beginConnect resets it and starts a login deadline,
 * markConnected clears the deadline, and fail records the failure, moves to Failed and closes the
 * connection. disconnect goes back to Idle but keeps Failed. sendAudio adds each accepted send to
 * the byte count.
 */
#include "output/streamsinkbase.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kestrelux {

namespace {

// "10 s", "2.5 s"
std::string durationText(int64_t ms)
{
    // Negative values count as 0, then the value is rounded to tenths: 2549 ms gives 25 tenths,
    // shown as "2.5 s", and 10000 ms gives 100, shown as "10 s" with no ".0".
    const int64_t tenths = (std::max<int64_t>(ms, 0) + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + " s";
}

}  // namespace

StreamSinkBase::~StreamSinkBase()
{
    m_connection.close();
}

void StreamSinkBase::disconnect()
{
    m_connection.close();
    // Failed is kept, so failureKind and failureMessage can still be read after the close.
    if (m_state != SinkState::Failed) m_state = SinkState::Idle;
}

void StreamSinkBase::abort()
{
    m_connection.interrupt();
}

void StreamSinkBase::beginConnect(int64_t loginTimeoutMs)
{
    m_connection.close();
    m_loginTimeoutMs = loginTimeoutMs;
    m_connection.setDeadline(std::chrono::milliseconds(loginTimeoutMs));
    m_state = SinkState::Connecting;
    m_failureKind = SinkFailureKind::None;
    m_failureMessage = Message();
    m_bytesSent = 0;
}

void StreamSinkBase::markConnected()
{
    m_connection.clearDeadline();
    m_state = SinkState::Connected;
}

void StreamSinkBase::fail(SinkFailureKind kind, Message message)
{
    // A server that never answered is told by the sink's own text; one that answers and never
    // finishes is told here.
    if (m_state == SinkState::Connecting && m_connection.deadlinePassed() &&
        m_connection.bytesReceived() > 0 && !m_connection.interrupted()) {
        // An abort() also stops the wait, so an interrupted login keeps its own kind and message.
        kind = SinkFailureKind::NoAnswer;
        message = Message(KX_MSG("The server did not complete the login within %1 (%2)"),
                          {Message::Arg::decimal(durationText(m_loginTimeoutMs)), std::move(message)});
    }
    m_connection.clearDeadline();
    m_failureKind = kind;
    m_failureMessage = std::move(message);
    m_state = SinkState::Failed;
    m_connection.close();
}

size_t StreamSinkBase::sendAudio(const char* data, size_t length, const char* lostMessage)
{
    // Returns 0 and sends nothing unless connected. A negative send result fails the sink, while a
    // short send is returned and counted as it is.
    if (m_state != SinkState::Connected || !data || length == 0) return 0;
    const int64_t sent = m_connection.send(data, length);
    if (sent < 0) {
        fail(SinkFailureKind::ConnectionLost, Message(lostMessage));
        return 0;
    }
    m_bytesSent += static_cast<uint64_t>(sent);
    return static_cast<size_t>(sent);
}

}  // namespace kestrelux
