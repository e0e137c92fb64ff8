#pragma once

#include "tests/support/testca.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qwtest {

// The server's end of TLS over a connection that a ScriptedServer handler was given, with a certificate
// of the test authority: for handlers that play a TLS server byte by byte.
class TlsServerSide {
public:
    // Performs the handshake on fd (blocking); see accepted().
    TlsServerSide(const TestCa::Certificate& certificate, int fd);
    ~TlsServerSide();
    TlsServerSide(const TlsServerSide&) = delete;
    TlsServerSide& operator=(const TlsServerSide&) = delete;

    bool accepted() const { return m_accepted; }
    // As recv: bytes read; 0 when the client ended the connection in order (a FIN, with or without
    // close_notify); -1 on an error, with errno ECONNRESET when the client reset it.
    int64_t read(void* buffer, size_t size);
    bool write(const std::string& data);

    // What a hostile server writes without end.
    enum class Flood {
        OneByteRecords,  // application data, one byte a record
        KeyUpdates,      // TLS 1.3 key updates: records that carry no data
    };
    // Writes that many records of a kind, all made beforehand so that they go out faster than any
    // client reads them one by one, until a write fails (the client is gone: true) or all went out
    // (false). progress gets the bytes handed to the socket so far, after each write.
    bool flood(Flood kind, size_t records, const std::function<void(uint64_t written)>& progress);

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    int m_fd = -1;
    bool m_accepted = false;
};

}  // namespace qwtest
