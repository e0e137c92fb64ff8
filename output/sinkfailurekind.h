#pragma once

#include <cstdint>

namespace kestrelux {

// Why a connection, login or send failed. The numbers are stable: the failure hints and the stream
// output's retry rule work on them.
enum class SinkFailureKind : int32_t {
    None = 0,
    HostNotFound = 1,
    ConnectionRefused = 2,
    NoAnswer = 3,  // time-out, no reply to a request
    CredentialsRejected = 4,
    Busy = 5,           // mount point or stream busy, or format refused
    WrongProtocol = 6,  // wrong protocol or unexpected answer
    ConnectionLost = 7,
    Other = 8,
};

// False exactly for rejected credentials and a wrong protocol: trying again cannot help.
constexpr bool isRetryableFailure(SinkFailureKind kind)
{
    return kind != SinkFailureKind::CredentialsRejected && kind != SinkFailureKind::WrongProtocol;
}

}  // namespace kestrelux
