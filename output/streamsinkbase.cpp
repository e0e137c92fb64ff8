#include "output/streamsinkbase.h"

#include <utility>

namespace kestrelux {

StreamSinkBase::~StreamSinkBase()
{
    m_connection.close();
}

void StreamSinkBase::disconnect()
{
    m_connection.close();
    if (m_state != SinkState::Failed) m_state = SinkState::Idle;
}

void StreamSinkBase::beginConnect()
{
    m_connection.close();
    m_state = SinkState::Connecting;
    m_failureKind = SinkFailureKind::None;
    m_failureMessage = Message();
    m_bytesSent = 0;
}

void StreamSinkBase::fail(SinkFailureKind kind, Message message)
{
    m_failureKind = kind;
    m_failureMessage = std::move(message);
    m_state = SinkState::Failed;
    m_connection.close();
}

size_t StreamSinkBase::sendAudio(const char* data, size_t length, const char* lostMessage)
{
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
