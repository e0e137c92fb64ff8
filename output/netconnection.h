#pragma once

#include "engine/message.h"
#include "output/lookuppool.h"
#include "output/sinkfailurekind.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrelux {

class TlsSession;

// A TCP client connection with an optional TLS layer (OpenSSL, the system's certificate store,
// SNI and a host name or IP check). Used by one thread at a time, except interrupt(), which any
// thread may call.
class NetConnection final {
public:
    // send and receive results besides a byte count
    static constexpr int64_t kBroken = -1;    // error, broken connection or no socket
    static constexpr int64_t kTimedOut = -2;  // receive only: the receive time-out expired
    static constexpr size_t kMaxTlsRecordBytes = 16384;
    static constexpr uint32_t kSendBufferSeconds = 2;  // audio kept in the kernel by limitSendBuffer

    // Looks names up through the system's resolver, sharing each lookup with the whole program.
    NetConnection();
    // Looks names up through a resolver of its own.
    explicit NetConnection(NameResolver resolver);
    // Shares the lookups of lookups with every other connection that uses it.
    explicit NetConnection(std::shared_ptr<LookupPool> lookups);
    ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;
    NetConnection(NetConnection&&) = delete;
    NetConnection& operator=(NetConnection&&) = delete;

    void setResolver(NameResolver resolver);

    // Closes any previous connection, resolves host and tries each address with timeoutMs per
    // address. The lookup waits for the resolver, for an interrupt, or for the lookup limit at most;
    // neither timeoutMs nor the deadline counts the lookup's time. A connect to a host and port whose
    // lookup is under way (also one given up at its limit, and one another connection started) waits for
    // that one instead of starting another. On success failureKind is None and error empty.
    bool connect(const std::string& host, uint16_t port, int64_t timeoutMs, SinkFailureKind& failureKind,
                 Message& error);

    // Send and receive time-outs (0 = none); the send time-out also bounds how long sent data may
    // stay unacknowledged (TCP_USER_TIMEOUT), so a stalled peer ends as a lost connection. Both are
    // always attempted; true only when all succeed; false without a socket.
    bool setTimeouts(int64_t sendMs, int64_t receiveMs);
    bool setNoDelay(bool on);
    // For audio streams: keeps about kSendBufferSeconds of audio at bitrateKbps (0 = 128) in the
    // kernel's send buffer, so that a server that stops reading is noticed within the send time-out
    // instead of after minutes of buffered audio. False without a socket.
    bool limitSendBuffer(uint32_t bitrateKbps);

    // TLS client handshake on the connected socket; serverName is sent as SNI (unless it is an IP
    // address) and must match the certificate. On success info names the protocol ("TLS 1.3");
    // on failure info is the reason and failureKind is set. A failure leaves the plain socket open.
    bool startTls(const std::string& serverName, SinkFailureKind& failureKind, Message& info);

    // Bytes taken. Plain: 0 when the send time-out expired and nothing was written. TLS: at most
    // one record (kMaxTlsRecordBytes) per call; a time-out is kBroken. kBroken without a socket.
    int64_t send(const void* data, size_t length);
    // Bytes read (at most size); 0 when the peer closed (or sent close_notify, and on every call
    // after that); kBroken on an error or without a socket; kTimedOut when the receive time-out expired.
    int64_t receive(void* buffer, size_t size);
    // Bytes that can be read now without waiting; never blocks, also not over TLS. 1 when the next
    // receive will report a closed or broken connection. 0 without a socket.
    int64_t available();
    // Reads an answer head byte by byte up to and including "\r\n\r\n" or "\n\n"; false on a
    // failed read or when maxBytes pass without a blank line. Never reads past the head.
    bool readHeader(std::string& out, size_t maxBytes);
    // Drops, without waiting, what the peer sent and nobody read (a few tens of milliseconds and 1 MiB
    // at most, whatever the peer goes on sending); ends TLS as setTlsEnding says and closes the socket,
    // so that what is still queued is sent and followed by an orderly end. Safe at any time, also twice.
    void close();

    enum class TlsEnding {
        CloseNotify,  // the polite end
        PlainClose,   // the socket is closed without close_notify
    };
    void setTlsEnding(TlsEnding ending) { m_tlsEnding = ending; }

    // Longest wait for one name lookup: longer than the system resolver's own give-up with the
    // default resolv.conf, so only a resolver that never returns meets it.
    static constexpr std::chrono::milliseconds kLookupLimit{30000};
    void setLookupLimit(std::chrono::milliseconds limit) { m_lookupLimit = limit; }

    // One overall limit for a login: from now on, connect, the TLS handshake, every send and every
    // receive end at the latest fromNow later, whatever the peer sends (a time-out, as the call's own
    // time-out would); the time that name lookups take is added to it. Stays in force over close and
    // reconnect until clearDeadline.
    void setDeadline(std::chrono::milliseconds fromNow);
    void clearDeadline();
    // Whether a call ended because the deadline passed (reset by setDeadline).
    bool deadlinePassed() const { return m_deadlinePassed; }
    // Bytes that receive returned since the last connect.
    uint64_t bytesReceived() const { return m_bytesReceived; }

    // Any thread: wakes a name lookup, connect, send or receive that waits and makes this and every
    // later call fail at once (kBroken); for a connection that is being given up for good.
    void interrupt();
    bool interrupted() const { return m_interrupted.load(); }

    bool isOpen() const { return m_socket >= 0; }
    bool isTls() const { return m_tls != nullptr; }

private:
    // 1 when the socket is ready for events, 0 when timeoutMs (0 = none) or the deadline passed,
    // -1 on an error or an interrupt.
    int waitReady(short events, int64_t timeoutMs);
    int connectEndpoint(const NetEndpoint& endpoint, int64_t timeoutMs);
    void setSocket(int fd);
    enum class LookupEnd { Resolved, Failed, TimedOut, Interrupted };
    LookupEnd resolve(const std::string& host, uint16_t port, std::vector<NetEndpoint>& out,
                      std::string& errorText);
    void discardUnread();

    std::shared_ptr<LookupPool> m_lookups;
    int m_socket = -1;  // written only by the owning thread, under m_socketMutex
    std::mutex m_socketMutex;
    std::atomic<bool> m_interrupted{false};
    // The lookup being waited for, so that interrupt can wake the wait; under m_socketMutex.
    std::shared_ptr<PendingLookup> m_lookup;
    std::chrono::milliseconds m_lookupLimit = kLookupLimit;
    TlsEnding m_tlsEnding = TlsEnding::CloseNotify;
    std::unique_ptr<TlsSession> m_tls;
    int64_t m_sendTimeoutMs = 0;
    int64_t m_receiveTimeoutMs = 0;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_deadlinePassed = false;
    uint64_t m_bytesReceived = 0;
};

// Calls send until every byte is written; false as soon as a call fails or writes nothing.
bool sendAll(NetConnection& connection, const void* data, size_t length);
// The same; lastResult is what the last send returned, so that a caller can tell a broken connection
// (negative) from a send time-out with nothing written (0).
bool sendAll(NetConnection& connection, const void* data, size_t length, int64_t& lastResult);

// The system's text for an errno value; "System error N" when it has none.
std::string socketErrorText(int code);

// What went wrong with a TLS handshake or the server's certificate.
enum class TlsProblem {
    WrongName,        // made out for another host name or address
    UntrustedIssuer,  // self-signed, unknown authority, broken chain
    NotTls,           // the server does not speak TLS on this port
    Expired,          // expired or not yet valid
    NoCommonCipher,   // no protocol version or cipher in common
    Revoked,
    WrongUsage,  // not meant for a server
    Other,
};

// A phrase that completes "The server's certificate is not accepted: it is %1." and
// "The TLS handshake failed: %1."; detail is the TLS library's own words for the problem, shown in
// brackets (for Other, the detail is the whole phrase).
Message tlsErrorMessage(TlsProblem problem, const std::string& detail);

}  // namespace kestrelux
