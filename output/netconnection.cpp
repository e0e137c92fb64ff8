/*
 * Runs one outgoing TCP connection, plain or under TLS with OpenSSL, with every wait bounded by
 * time-outs, an optional deadline and an interrupt flag. connect resolves the name through a
 * LookupPool, tries each address with a non-blocking connect and leaves the socket blocking with
 * socket time-outs. startTls then switches the socket to non-blocking and keeps a TlsSession only
 * after a checked handshake. send, receive and available take the plain or TLS path by whether
 * m_tls is set, and all their waits go through waitReady. interrupt may come from any thread,
 * under m_socketMutex; close drains unread input before closing, so the peer sees no reset.
 */
#include "output/netconnection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kestrelux {

namespace {

// Used by limitSendBuffer when the caller gives a bitrate of 0.
constexpr uint32_t kDefaultBitrateKbps = 128;
// Lower bound for SO_SNDBUF, so a very low bitrate still gets a usable buffer.
constexpr int kMinSendBufferBytes = 8192;

struct SslCtxFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

// OpenSSL frees its global state when the process exits; a detached title or listener thread may
// still be in a handshake then. Kept until the process is gone.
void keepTlsLibraryToTheEnd()
{
    // A function-local static runs the initialisation once per process, even when several threads
    // connect at the same moment.
    static const bool done = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    (void)done;
}

// Writing to a socket the peer has closed raises SIGPIPE; OpenSSL writes without MSG_NOSIGNAL, so
// the signal is ignored once per process (unless the program installed a handler of its own).
void ignoreSigpipe()
{
    static const bool done = [] {
        struct sigaction current {};
        // Only the default action is replaced; a handler or an ignore that the program set stays
        // in place.
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

// Negative times become zero, which SO_SNDTIMEO and SO_RCVTIMEO read as no limit; 2500 ms gives 2
// s and 500000 us.
timeval toTimeval(int64_t ms)
{
    ms = std::max<int64_t>(ms, 0);
    timeval value{};
    value.tv_sec = static_cast<time_t>(ms / 1000);
    value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return value;
}

// Writes the flags back only when O_NONBLOCK must change; false when fcntl fails, with errno set
// by it.
bool setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

constexpr int64_t kInterruptCheckMs = 100;  // a wait looks at the interrupt flag at least this often

// Anything other than a time-out or a refusal, an unreachable network for one, falls under Other.
SinkFailureKind kindForConnectError(int error)
{
    switch (error) {
    case ETIMEDOUT:
        return SinkFailureKind::NoAnswer;
    case ECONNREFUSED:
        return SinkFailureKind::ConnectionRefused;
    default:
        return SinkFailureKind::Other;
    }
}

// in6_addr is large enough for either family, so one buffer serves both inet_pton calls.
bool isIpAddress(const std::string& text)
{
    in6_addr buffer{};
    return ::inet_pton(AF_INET, text.c_str(), &buffer) == 1 ||
           ::inet_pton(AF_INET6, text.c_str(), &buffer) == 1;
}

// Groups certificate verification codes into the few problems the messages tell apart; any other
// code becomes Other.
TlsProblem problemForVerifyResult(long result)
{
    switch (result) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
        return TlsProblem::WrongName;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        return TlsProblem::UntrustedIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TlsProblem::Expired;
    case X509_V_ERR_CERT_REVOKED:
        return TlsProblem::Revoked;
    case X509_V_ERR_INVALID_PURPOSE:
        return TlsProblem::WrongUsage;
    default:
        return TlsProblem::Other;
    }
}

// Groups handshake reason codes: record-layer surprises mean the peer is not speaking TLS, version
// and cipher failures mean no method in common; the rest are Other.
TlsProblem problemForReason(int reason)
{
    switch (reason) {
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_UNKNOWN_PROTOCOL:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_RECORD_LENGTH_MISMATCH:
    case SSL_R_UNEXPECTED_RECORD:
    case SSL_R_UNEXPECTED_MESSAGE:
        return TlsProblem::NotTls;
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_CIPHERS_AVAILABLE:
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY:
        return TlsProblem::NoCommonCipher;
    default:
        return TlsProblem::Other;
    }
}

struct SslError {
    int reason = 0;
    std::string reasonText;  // "wrong version number"
    std::string codeText;    // "error:0A00010B:SSL routines::wrong version number"
};

// The first error OpenSSL queued; the queue is emptied.
SslError takeSslError()
{
    // Only the earliest queued code is reported; ERR_clear_error drops the rest, so they cannot
    // show up in a later call's diagnosis.
    const unsigned long code = ERR_peek_error();
    ERR_clear_error();
    SslError error;
    if (code == 0) return error;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    const char* reason = ERR_reason_error_string(code);
    error.reason = ERR_GET_REASON(code);
    error.codeText = text;
    // ERR_reason_error_string may give null for a code it does not know; the full code text is
    // then used instead.
    error.reasonText = reason ? reason : text;
    return error;
}

std::string sslErrorCodeText(unsigned long code)
{
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

// The OpenSSL state of one connection, installed only after a complete, checked handshake.
class TlsSession {
public:
    // Declared before ssl, so ssl is freed first when the session goes, while its context still
    // exists.
    std::unique_ptr<SSL_CTX, SslCtxFree> context;
    std::unique_ptr<SSL, SslFree> ssl;
    // Set once the peer's close_notify arrives; receive then returns 0 at once and close sends
    // none of its own.
    bool closeNotifyReceived = false;
    // Also set when a TLS write times out, as that write cannot be resumed.
    bool broken = false;  // a fatal error: no close_notify may be sent any more
};

// Every default connection shares the process-wide pool, so identical lookups from many
// connections meet in one thread.
NetConnection::NetConnection() : m_lookups(LookupPool::system()) {}

// A pool of its own, so the given resolver is the only one this connection uses.
NetConnection::NetConnection(NameResolver resolver) : m_lookups(LookupPool::create(std::move(resolver))) {}

NetConnection::NetConnection(std::shared_ptr<LookupPool> lookups) : m_lookups(std::move(lookups)) {}

NetConnection::~NetConnection()
{
    close();
}

void NetConnection::setResolver(NameResolver resolver)
{
    // Lookups under way in the previous pool go on alone on their threads; this connection just no
    // longer joins them.
    m_lookups = LookupPool::create(std::move(resolver));
}

bool NetConnection::connect(const std::string& host, uint16_t port, int64_t timeoutMs,
                            SinkFailureKind& failureKind, Message& error)
{
    // Any earlier socket and TLS session are closed first, so one object can connect again.
    close();
    ignoreSigpipe();
    keepTlsLibraryToTheEnd();
    m_bytesReceived = 0;
    // A connection interrupted before this call gives up without touching the network.
    if (m_interrupted.load()) {
        failureKind = SinkFailureKind::ConnectionLost;
        error = Message(KX_MSG("The connection was given up."));
        return false;
    }

    std::vector<NetEndpoint> endpoints;
    std::string resolveError;
    const auto lookupStart = std::chrono::steady_clock::now();
    // The deadline is moved back by the lookup's time: with a 10 s deadline and a 3 s lookup,
    // connecting and logging in still get their full 10 s.
    const LookupEnd lookupEnd = resolve(host, port, endpoints, resolveError);
    // A slow name server must not eat the login's time: that counts from when the addresses are known.
    if (m_deadline) *m_deadline += std::chrono::steady_clock::now() - lookupStart;
    switch (lookupEnd) {
    case LookupEnd::Resolved:
        break;
    case LookupEnd::Interrupted:
        failureKind = SinkFailureKind::ConnectionLost;
        error = Message(KX_MSG("The connection was given up."));
        return false;
    case LookupEnd::TimedOut:
        // what the system says when its name server does not answer
        resolveError = ::gai_strerror(EAI_AGAIN);
        [[fallthrough]];
    case LookupEnd::Failed:
        // A failure without a reason of its own still gets the system's text for an unknown name.
        if (resolveError.empty()) resolveError = ::gai_strerror(EAI_NONAME);
        failureKind = SinkFailureKind::HostNotFound;
        error = Message(KX_MSG("Cannot resolve %1: %2"), {host, resolveError});
        return false;
    }

    // Tries the addresses in the resolver's order; the error of the last one tried is the one
    // reported.
    int lastError = 0;
    for (const NetEndpoint& endpoint : endpoints) {
        lastError = connectEndpoint(endpoint, timeoutMs);
        if (lastError == 0) {
            // Until the caller sets its own, reads and writes wait no longer than the connect did.
            setTimeouts(timeoutMs, timeoutMs);
            failureKind = SinkFailureKind::None;
            error = Message();
            return true;
        }
        // An interrupt or a passed deadline stops trying the remaining addresses, so the whole
        // connect keeps to its limits.
        if (m_interrupted.load() || m_deadlinePassed) break;
    }
    // ETIMEDOUT and ECONNREFUSED get their own kinds; an endpoint ended by interrupt gives
    // ECONNABORTED, which is Other.
    failureKind = kindForConnectError(lastError);
    error = Message(KX_MSG("Connecting to %1:%2 failed: %3"),
                    {host, std::to_string(port), socketErrorText(lastError)});
    return false;
}

NetConnection::LookupEnd NetConnection::resolve(const std::string& host, uint16_t port,
                                                std::vector<NetEndpoint>& out, std::string& errorText)
{
    // Without a pool no name can be resolved.
    if (!m_lookups) return LookupEnd::Failed;
    // no name server is asked for an address
    if (isIpAddress(host))
        return m_lookups->resolveHere(host, port, out, errorText) ? LookupEnd::Resolved : LookupEnd::Failed;
    const std::shared_ptr<PendingLookup> lookup = m_lookups->join(host, port);
    if (!lookup) {
        // no thread to be had: wait here
        return m_lookups->resolveHere(host, port, out, errorText) ? LookupEnd::Resolved : LookupEnd::Failed;
    }
    {
        std::lock_guard lock(m_socketMutex);
        // Published under m_socketMutex, so interrupt, from another thread, can find the lookup
        // and wake this waiter.
        m_lookup = lookup;
    }
    // Stays TimedOut when neither done nor an interrupt came within m_lookupLimit.
    LookupEnd result = LookupEnd::TimedOut;
    {
        std::unique_lock lock(lookup->mutex);
        // Counted while this connection waits, for waitersFor.
        ++lookup->waiters;
        const auto ended = [&] { return lookup->done || m_interrupted.load(); };
        // The predicate is checked under lookup->mutex and interrupt takes that mutex before
        // notifying, so a wake-up cannot fall between check and wait.
        lookup->finished.wait_for(lock, m_lookupLimit, ended);
        --lookup->waiters;
        if (m_interrupted.load()) {
            result = LookupEnd::Interrupted;
        } else if (lookup->done) {
            result = lookup->resolved ? LookupEnd::Resolved : LookupEnd::Failed;
            // Copied, not moved: other waiters on the same lookup read the same results.
            out = lookup->endpoints;
            errorText = lookup->errorText;
        }
    }
    std::lock_guard lock(m_socketMutex);
    // From here interrupt reaches no lookup; the lookup thread may still run and finish alone.
    m_lookup.reset();
    return result;
}

int NetConnection::connectEndpoint(const NetEndpoint& endpoint, int64_t timeoutMs)
{
    // The endpoint is already numeric, so with AI_NUMERICHOST this getaddrinfo asks no name server
    // and only builds the socket address.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* raw = nullptr;
    if (::getaddrinfo(endpoint.address.c_str(), std::to_string(endpoint.port).c_str(), &hints, &raw) != 0 ||
        !raw) {
        // Text that does not parse as a numeric address counts as an address that cannot be used.
        return EADDRNOTAVAIL;
    }
    const AddrInfoPtr list(raw);

    // Opened non-blocking, so the connect can be waited on in slices that notice interrupts and
    // the deadline.
    const int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return errno;
    // From here interrupt can shut the socket down, waking the wait below.
    setSocket(fd);  // from here on interrupt() reaches it
    int error = 0;
    if (::connect(fd, list->ai_addr, list->ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // At least 1 ms, because waitReady treats 0 as no limit of its own.
            const int ready = waitReady(POLLOUT, std::max<int64_t>(timeoutMs, 1));
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                // -1 from waitReady means an interrupt, a lost socket or a failed poll; only the
                // interrupt is reported as aborted.
                error = m_interrupted.load() ? ECONNABORTED : ECONNREFUSED;
            } else {
                socklen_t length = sizeof error;
                // Being writable does not mean success: SO_ERROR holds the connect's own outcome,
                // 0 when it worked.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = ECONNREFUSED;
            }
        }
    }
    // After connecting, reads and writes block, bounded by the socket time-outs set by the caller.
    if (error == 0 && !setBlocking(fd, true)) error = errno;
    // close resets m_socket under the lock, so a failed endpoint leaves no descriptor for
    // interrupt to touch.
    if (error != 0) close();
    return error;
}

void NetConnection::setSocket(int fd)
{
    // The lock pairs with interrupt, so the flag and the socket are seen together.
    std::lock_guard lock(m_socketMutex);
    m_socket = fd;
    // an interrupt that came while there was no socket still counts
    if (m_interrupted.load()) ::shutdown(fd, SHUT_RDWR);
}

// Returns 1 when the events are ready, 0 when the time-out or deadline ran out, -1 on interrupt, a
// lost socket or a failed poll. It polls in slices of at most kInterruptCheckMs: a 250 ms time-out
// polls 100, 100 and about 51 ms, then once with no wait.
int NetConnection::waitReady(short events, int64_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // A time-out of 0 or less sets no end of its own; the deadline may still bound the wait.
    auto end = timeoutMs > 0 ? now + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    bool endIsDeadline = false;
    // The earlier of the two ends counts; only when the deadline is that end does running out set
    // m_deadlinePassed.
    if (m_deadline && *m_deadline <= end) {
        end = *m_deadline;
        endIsDeadline = true;
    }
    for (;;) {
        if (m_interrupted.load() || m_socket < 0) return -1;
        const auto left = end - Clock::now();
        // Once the time is up the socket is still asked once without waiting: a thread that ran late
        // must not take a connect the kernel finished, or data that came, for a time-out.
        const bool timeUp = left <= Clock::duration::zero();
        // The +1 rounds the truncated milliseconds up, so a wait does not end just short of the
        // end and loop once more for nothing.
        const int64_t waitMs =
            timeUp
                ? 0
                : std::min<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1,
                                    kInterruptCheckMs);
        pollfd entry{m_socket, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(waitMs));
        // EINTR only loops again and rechecks the time.
        if (ready < 0 && errno != EINTR) return -1;
        // An interrupt that came during the poll wins over readiness.
        if (ready > 0) return m_interrupted.load() ? -1 : 1;
        if (timeUp) {
            if (endIsDeadline) m_deadlinePassed = true;
            return 0;
        }
    }
}

void NetConnection::setDeadline(std::chrono::milliseconds fromNow)
{
    // A negative time gives a deadline already reached; m_deadlinePassed is set only when a wait
    // or a send runs into it.
    m_deadline = std::chrono::steady_clock::now() + std::max(fromNow, std::chrono::milliseconds(0));
    m_deadlinePassed = false;
}

void NetConnection::clearDeadline()
{
    // Only the deadline goes; m_deadlinePassed keeps its value until the next setDeadline.
    m_deadline.reset();
}

void NetConnection::interrupt()
{
    // Holds m_socketMutex, which close also takes, so the descriptor cannot be closed and reused
    // between the check and the shutdown.
    std::lock_guard lock(m_socketMutex);
    m_interrupted.store(true);
    // shutdown, unlike close, wakes a thread blocked in poll, recv or send on this socket, which
    // then sees the error.
    if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
    if (m_lookup) {
        // under the lookup's lock, so that a waiter between its check and its wait still hears it
        { const std::lock_guard waiting(m_lookup->mutex); }
        m_lookup->finished.notify_all();
    }
}

bool NetConnection::setTimeouts(int64_t sendMs, int64_t receiveMs)
{
    if (m_socket < 0) return false;
    // Kept for the non-blocking TLS path, where waitReady applies them instead of the socket
    // options.
    m_sendTimeoutMs = std::max<int64_t>(sendMs, 0);
    m_receiveTimeoutMs = std::max<int64_t>(receiveMs, 0);
    const timeval sendTime = toTimeval(sendMs);
    const timeval receiveTime = toTimeval(receiveMs);
    // Without this, data the peer never acknowledges (or never has room for) keeps the connection
    // "up" for many minutes of retransmissions and zero-window probes.
    const unsigned int userTimeoutMs = static_cast<unsigned int>(std::clamp<int64_t>(sendMs, 0, UINT_MAX));
    // All three options are tried even after one fails; the result says whether every one took.
    bool ok = ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &sendTime, sizeof sendTime) == 0;
    ok = ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &receiveTime, sizeof receiveTime) == 0 && ok;
    ok = ::setsockopt(m_socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) == 0 &&
         ok;
    return ok;
}

bool NetConnection::setNoDelay(bool on)
{
    if (m_socket < 0) return false;
    const int value = on ? 1 : 0;
    // TCP_NODELAY sends small writes at once instead of holding them to merge with later ones.
    return ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

// Sizes the send buffer to kSendBufferSeconds of audio: 128 kbps is 16000 bytes a second, times
// that count, clamped between kMinSendBufferBytes and INT_MAX / 2.
bool NetConnection::limitSendBuffer(uint32_t bitrateKbps)
{
    if (m_socket < 0) return false;
    const uint64_t kbps = bitrateKbps == 0 ? kDefaultBitrateKbps : bitrateKbps;
    const uint64_t bytes = kbps * 1000 / 8 * kSendBufferSeconds;
    const int value = static_cast<int>(std::clamp<uint64_t>(bytes, kMinSendBufferBytes, INT_MAX / 2));
    return ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &value, sizeof value) == 0;
}

// Runs the TLS client handshake on the connected socket. On success info names the version and
// m_tls takes the session; on failure info explains why and the socket is left plain and blocking.
bool NetConnection::startTls(const std::string& serverName, SinkFailureKind& failureKind, Message& info)
{
    if (m_socket < 0) {
        failureKind = SinkFailureKind::ConnectionLost;
        info = Message(KX_MSG("Not connected."));
        return false;
    }
    // Clears errors left by earlier calls, so the code read on failure belongs to this setup.
    ERR_clear_error();
    auto session = std::make_unique<TlsSession>();
    session->context.reset(SSL_CTX_new(TLS_client_method()));
    if (session->context) {
        // TLS 1.2 is the lowest version offered.
        SSL_CTX_set_min_proto_version(session->context.get(), TLS1_2_VERSION);
        // With the name or IP check set below, a certificate that fails verification ends the
        // handshake itself, which is why the verify result is read afterwards.
        SSL_CTX_set_verify(session->context.get(), SSL_VERIFY_PEER, nullptr);
        // the system's store; SSL_CERT_FILE and SSL_CERT_DIR replace it
        SSL_CTX_set_default_verify_paths(session->context.get());
        session->ssl.reset(SSL_new(session->context.get()));
    }
    const bool ipAddress = isIpAddress(serverName);
    bool ready = session->ssl && SSL_set_fd(session->ssl.get(), m_socket) == 1;
    // An IP address is checked against the certificate's IP entries and is not sent as SNI, which
    // carries host names only.
    if (ready && ipAddress)
        ready = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session->ssl.get()), serverName.c_str()) == 1;
    if (ready && !ipAddress) {
        SSL_set_hostflags(session->ssl.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        ready = SSL_set_tlsext_host_name(session->ssl.get(), serverName.c_str()) == 1 &&
                SSL_set1_host(session->ssl.get(), serverName.c_str()) == 1;
    }
    if (!ready) {
        const unsigned long code = ERR_peek_error();
        ERR_clear_error();
        failureKind = SinkFailureKind::Other;
        info = Message(KX_MSG("TLS is not available on this system: %1"),
                       {tlsErrorMessage(TlsProblem::Other, sslErrorCodeText(code))});
        return false;
    }

    // Non-blocking, so that the handshake keeps to the time-outs and the deadline however the
    // server drips its records; the socket stays so for the whole TLS session.
    if (!setBlocking(m_socket, false)) {
        failureKind = SinkFailureKind::Other;
        info = Message(KX_MSG("TLS is not available on this system: %1"),
                       {tlsErrorMessage(TlsProblem::Other, socketErrorText(errno))});
        return false;
    }
    int result = 0;
    int sslError = SSL_ERROR_NONE;
    int savedErrno = 0;
    for (;;) {
        // errno is cleared, so that a SYSCALL error with errno still 0 can be told apart as the
        // peer closing.
        errno = 0;
        result = SSL_connect(session->ssl.get());
        if (result == 1) break;
        sslError = SSL_get_error(session->ssl.get(), result);
        savedErrno = errno;
        // Any result other than needing more I/O ends the handshake.
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) break;
        const bool reading = sslError == SSL_ERROR_WANT_READ;
        const int ready =
            waitReady(reading ? POLLIN : POLLOUT, reading ? m_receiveTimeoutMs : m_sendTimeoutMs);
        if (ready <= 0) {
            // A time-out keeps the WANT code with EAGAIN: waiting to read reports no answer,
            // waiting to write a dropped connection; an interrupt becomes a SYSCALL error with
            // ECONNABORTED, a dropped connection.
            savedErrno = ready == 0 ? EAGAIN : ECONNABORTED;
            sslError = ready == 0 ? sslError : SSL_ERROR_SYSCALL;
            break;
        }
    }
    if (result == 1) {
        const int version = SSL_version(session->ssl.get());
        // Any other negotiated version is named just TLS.
        const char* name = version == TLS1_3_VERSION   ? "TLS 1.3"
                           : version == TLS1_2_VERSION ? "TLS 1.2"
                                                       : "TLS";
        info = Message::fromText(name);
        failureKind = SinkFailureKind::None;
        // Kept only now, so send and receive never see a half-done handshake; the socket stays
        // non-blocking for the session.
        m_tls = std::move(session);
        return true;
    }

    // The socket goes back to blocking; the session is freed when this returns.
    setBlocking(m_socket, true);
    const long verifyResult = SSL_get_verify_result(session->ssl.get());
    const SslError queued = takeSslError();
    // A rejected certificate is checked first, as its verify code says more than the queued
    // reason.
    if (verifyResult != X509_V_OK) {
        failureKind = SinkFailureKind::WrongProtocol;
        info = Message(KX_MSG("The server's certificate is not accepted: it is %1."),
                       {tlsErrorMessage(problemForVerifyResult(verifyResult),
                                        X509_verify_cert_error_string(verifyResult))});
        return false;
    }
    // A SYSCALL error with errno 0, an unexpected EOF reason and a clean TLS close all mean the
    // peer hung up mid-handshake.
    const bool peerClosed =
        (sslError == SSL_ERROR_SYSCALL && savedErrno == 0) ||
        (sslError == SSL_ERROR_SSL && queued.reason == SSL_R_UNEXPECTED_EOF_WHILE_READING) ||
        sslError == SSL_ERROR_ZERO_RETURN;
    if (peerClosed) {
        failureKind = SinkFailureKind::WrongProtocol;
        info = Message(KX_MSG("The server closed the connection during the TLS handshake. Does this server "
                              "speak TLS on this port?"));
    } else if (sslError == SSL_ERROR_WANT_READ ||
               (sslError == SSL_ERROR_SYSCALL && (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK))) {
        failureKind = SinkFailureKind::ConnectionLost;
        info = Message(KX_MSG("No answer from the server during the TLS handshake."));
    } else if (sslError == SSL_ERROR_WANT_WRITE || sslError == SSL_ERROR_SYSCALL) {
        failureKind = SinkFailureKind::ConnectionLost;
        info = Message(KX_MSG("Connection dropped during the TLS handshake."));
    } else {
        failureKind = SinkFailureKind::WrongProtocol;
        const TlsProblem problem = problemForReason(queued.reason);
        std::string detail = queued.reasonText.empty() ? std::string("unknown error") : queued.reasonText;
        // The full code text is added only when the reason maps to no known problem and the text
        // adds something.
        if (problem == TlsProblem::Other && !queued.codeText.empty() && queued.codeText != detail)
            detail += " (" + queued.codeText + ")";
        info = Message(KX_MSG("The TLS handshake failed: %1."), {tlsErrorMessage(problem, detail)});
    }
    return false;
}

int64_t NetConnection::send(const void* data, size_t length)
{
    // A closed socket is broken, an empty write takes nothing, and an interrupt breaks any write.
    if (m_socket < 0) return kBroken;
    if (length == 0) return 0;
    if (m_interrupted.load()) return kBroken;
    if (m_tls) {
        if (m_tls->broken) return kBroken;
        // At most kMaxTlsRecordBytes per call; after a WANT result the loop repeats SSL_write with
        // the same buffer and length, as OpenSSL requires.
        const int chunk = static_cast<int>(std::min(length, kMaxTlsRecordBytes));
        for (;;) {
            ERR_clear_error();
            const int written = SSL_write(m_tls->ssl.get(), data, chunk);
            // May be fewer than length; sendAll loops for the rest.
            if (written > 0) return written;
            const int sslError = SSL_get_error(m_tls->ssl.get(), written);
            ERR_clear_error();
            if (sslError == SSL_ERROR_WANT_WRITE || sslError == SSL_ERROR_WANT_READ) {
                const bool reading = sslError == SSL_ERROR_WANT_READ;
                if (waitReady(reading ? POLLIN : POLLOUT, m_sendTimeoutMs) > 0) continue;
            }
            // A timed-out TLS write cannot be resumed with other data: the connection is spent.
            m_tls->broken = true;
            return kBroken;
        }
    }
    // The plain path checks the deadline here, as a blocking send waits only by SO_SNDTIMEO; past
    // it, 0 means nothing taken and m_deadlinePassed tells why.
    if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline) {
        m_deadlinePassed = true;
        return 0;
    }
    for (;;) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on this path.
        const ssize_t written = ::send(m_socket, data, length, MSG_NOSIGNAL);
        if (written >= 0) return written;
        if (errno == EINTR) continue;
        // On a blocking socket EAGAIN means SO_SNDTIMEO ran out with nothing sent: 0, not broken,
        // so the caller may try again.
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : kBroken;
    }
}

int64_t NetConnection::receive(void* buffer, size_t size)
{
    // Returns bytes read, 0 at the end of the stream, kTimedOut when nothing came in time, or
    // kBroken.
    if (m_socket < 0 || m_interrupted.load()) return kBroken;
    if (!m_tls) {
        for (;;) {
            // Plain reads wait in waitReady, not in recv, so interrupts and the deadline are
            // noticed while waiting.
            const int ready = waitReady(POLLIN, m_receiveTimeoutMs);
            if (ready == 0) return kTimedOut;
            if (ready < 0) return kBroken;
            // MSG_DONTWAIT keeps recv from blocking should the data be gone after poll; 0 here
            // means the peer closed.
            const ssize_t got = ::recv(m_socket, buffer, size, MSG_DONTWAIT);
            if (got >= 0) {
                m_bytesReceived += static_cast<uint64_t>(got);
                return got;
            }
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return kBroken;
        }
    }
    // After the peer's close_notify every read reports the end with 0.
    if (m_tls->closeNotifyReceived) return 0;
    if (m_tls->broken) return kBroken;
    int got = 0;
    int sslError = SSL_ERROR_NONE;
    int savedErrno = 0;
    SslError queued;
    for (;;) {
        ERR_clear_error();
        errno = 0;
        // SSL_read takes an int length, so a larger buffer is filled at most INT_MAX bytes at a
        // time.
        got = SSL_read(m_tls->ssl.get(), buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        if (got > 0) {
            m_bytesReceived += static_cast<uint64_t>(got);
            return got;
        }
        sslError = SSL_get_error(m_tls->ssl.get(), got);
        savedErrno = errno;
        // The queue is taken on every failure, so stale errors never reach a later call.
        queued = takeSslError();
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) break;
        // a record arrives in pieces, or the peer sent only a record without data
        const int ready = waitReady(sslError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, m_receiveTimeoutMs);
        if (ready == 0) return kTimedOut;
        if (ready < 0) return kBroken;
    }
    // After any failure other than a time-out the session is marked broken, and every later read
    // returns kBroken at once.
    switch (sslError) {
    case SSL_ERROR_ZERO_RETURN:
        m_tls->closeNotifyReceived = true;
        return 0;
    case SSL_ERROR_SYSCALL:
        // EAGAIN means SO_RCVTIMEO ran out, a time-out rather than a broken session.
        if (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) return kTimedOut;
        m_tls->broken = true;
        return savedErrno == 0 ? 0 : kBroken;  // 0: closed without close_notify
    case SSL_ERROR_SSL:
        m_tls->broken = true;
        // An EOF without close_notify reported as an SSL error also counts as the end of the
        // stream.
        return queued.reason == SSL_R_UNEXPECTED_EOF_WHILE_READING ? 0 : kBroken;
    default:
        m_tls->broken = true;
        return kBroken;
    }
}

// Bytes a receive could return without waiting, as far as can be told; for TLS, 1 is also returned
// for an end or an error that receive will then report.
int64_t NetConnection::available()
{
    if (m_socket < 0) return 0;
    int pending = 0;
    // A failing ioctl counts as nothing pending.
    if (::ioctl(m_socket, FIONREAD, &pending) != 0) pending = 0;
    if (!m_tls) return pending;
    SSL* ssl = m_tls->ssl.get();
    // Data already decrypted inside OpenSSL is the surest answer.
    if (SSL_pending(ssl) > 0) return SSL_pending(ssl);
    // 1 makes the caller call receive, which then returns 0 or kBroken without waiting.
    if (m_tls->closeNotifyReceived || m_tls->broken) return 1;
    if (pending == 0 && !SSL_has_pending(ssl)) return 0;

    // The pending bytes may be records without data (TLS 1.3 session tickets): a blocking read
    // would then wait for data that may never come. Look without waiting.
    const int flags = ::fcntl(m_socket, F_GETFL, 0);
    // Non-blocking only for this peek; the old flags are put back whatever it gives.
    if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) != 0) return 0;
    ERR_clear_error();
    unsigned char byte = 0;
    const int peeked = SSL_peek(ssl, &byte, 1);
    const int sslError = peeked > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, peeked);
    ERR_clear_error();
    ::fcntl(m_socket, F_SETFL, flags);
    switch (sslError) {
    case SSL_ERROR_NONE:
        // At least 1, since the peek saw a byte of data.
        return std::max(SSL_pending(ssl), 1);
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        return 0;
    case SSL_ERROR_ZERO_RETURN:
        m_tls->closeNotifyReceived = true;
        return 1;
    default:
        // let the following receive report the condition
        return 1;
    }
}

// Reads one byte at a time, so nothing after the blank line is taken from the socket and the body
// is left for later reads. Either CRLF CRLF or LF LF ends the header; false when maxBytes pass
// without one.
bool NetConnection::readHeader(std::string& out, size_t maxBytes)
{
    out.clear();
    while (out.size() < maxBytes) {
        char byte = 0;
        // 0 for the end of the stream, and kTimedOut or kBroken, all end the header as incomplete.
        if (receive(&byte, 1) <= 0) return false;
        out += byte;
        if (out.ends_with("\r\n\r\n") || out.ends_with("\n\n")) return true;
    }
    return false;
}

void NetConnection::discardUnread()
{
    // Linux answers the close of a socket that holds unread data with a reset, which throws away what
    // is still in the send buffer: the end of the stream. An Icecast server sends its "200 OK" after the
    // "100 Continue" that ended the login, and TLS 1.3 servers send tickets, so there is always some.
    // Bounded in the bytes taken from the socket and in time, for a peer that never stops sending: a
    // record of one byte, or of none (a key update), costs as much as a full one.
    constexpr uint64_t kMostBytes = 1 << 20;
    // With 1 << 20, at most 1048576 bytes are taken, and for no longer than 20 ms once the free
    // reads are used.
    constexpr auto kLongest = std::chrono::milliseconds(20);
    // what the usual peer left (an answer, two tickets) is read even by a thread that was held up
    constexpr int kReadsBeforeTheTimeCounts = 8;
    const auto end = std::chrono::steady_clock::now() + kLongest;
    int reads = 0;
    uint64_t taken = 0;
    // Counts every call; from the ninth on, the clock can also end the loop. Once the byte cap is
    // hit, the reads are no longer counted.
    const auto spent = [&] {
        return taken >= kMostBytes ||
               (++reads > kReadsBeforeTheTimeCounts && std::chrono::steady_clock::now() >= end);
    };
    char scratch[16384];
    // Only a live session is drained through TLS; the non-blocking socket keeps every SSL_read
    // below from waiting.
    if (m_tls && !m_tls->closeNotifyReceived && !m_tls->broken && setBlocking(m_socket, false)) {
        SSL* const ssl = m_tls->ssl.get();
        // One record a read: on its own, a read goes on through records without data for as long as the
        // peer sends them.
        SSL_clear_mode(ssl, SSL_MODE_AUTO_RETRY);
        BIO* const wire = SSL_get_rbio(ssl);
        // Bytes are counted on the wire below TLS, so records without data still use up the byte
        // cap.
        const uint64_t before = BIO_number_read(wire);
        while (!spent()) {
            ERR_clear_error();
            const int got = SSL_read(ssl, scratch, sizeof scratch);
            const uint64_t takenBefore = taken;
            taken = BIO_number_read(wire) - before;
            if (got > 0) continue;
            const int sslError = SSL_get_error(ssl, got);
            ERR_clear_error();
            // The peer's close_notify is kept, so close sends none in answer.
            if (sslError == SSL_ERROR_ZERO_RETURN) {
                m_tls->closeNotifyReceived = true;
            } else if (sslError == SSL_ERROR_WANT_READ && taken > takenBefore) {
                continue;  // a record without data, or part of one: there may be more
            } else if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
                // Any other error marks the session broken, so close sends no close_notify.
                m_tls->broken = true;
            }
            break;
        }
    }
    // Whatever TLS left (a broken session, part of a record) goes too: the socket is closed next.
    while (!spent()) {
        // MSG_DONTWAIT takes only what has already arrived.
        const ssize_t got = ::recv(m_socket, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0) {
            taken += static_cast<uint64_t>(got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
}

void NetConnection::close()
{
    // Drained first, so the kernel does not answer the close with a reset.
    if (m_socket >= 0) discardUnread();
    // m_tlsEnding decides whether a close_notify is sent at all; a broken session, or one the peer
    // already closed, sends none.
    if (m_tls && m_socket >= 0 && !m_tls->closeNotifyReceived && !m_tls->broken &&
        m_tlsEnding == TlsEnding::CloseNotify) {
        // One try at close_notify, without waiting on a peer that does not read.
        if (setBlocking(m_socket, false)) {
            ERR_clear_error();
            SSL_shutdown(m_tls->ssl.get());
            ERR_clear_error();
        }
    }
    // The TLS state goes before the socket, so no SSL object is left holding a closed descriptor.
    m_tls.reset();
    // Under m_socketMutex, so interrupt never shuts down a descriptor number that was closed and
    // perhaps reused.
    std::lock_guard lock(m_socketMutex);
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

bool sendAll(NetConnection& connection, const void* data, size_t length)
{
    int64_t lastResult = 0;
    return sendAll(connection, data, length, lastResult);
}

// Loops until every byte is taken; false at the first result of 0 or less, which lastResult keeps
// so the caller can tell a time-out or passed deadline (0) from kBroken.
bool sendAll(NetConnection& connection, const void* data, size_t length, int64_t& lastResult)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        lastResult = connection.send(bytes, length);
        if (lastResult <= 0) return false;
        bytes += lastResult;
        length -= static_cast<size_t>(lastResult);
    }
    return true;
}

std::string socketErrorText(int code)
{
    char buffer[256];
    // The GNU strerror_r returns a pointer that may or may not point into buffer, so its result is
    // used rather than buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    // Codes the library does not know become "System error" with the number instead of its own
    // text.
    if (!text || std::strncmp(text, "Unknown error", 13) == 0) return "System error " + std::to_string(code);
    return text;
}

// Wraps detail in a phrase naming the problem, fit for the messages above; Other gives detail
// alone.
Message tlsErrorMessage(TlsProblem problem, const std::string& detail)
{
    switch (problem) {
    case TlsProblem::WrongName:
        return Message(KX_MSG("made out for a different server name (%1)"), {detail});
    case TlsProblem::UntrustedIssuer:
        return Message(KX_MSG("issued by an authority that this computer does not trust (%1)"), {detail});
    case TlsProblem::NotTls:
        return Message(KX_MSG("the server does not speak TLS on this port (%1)"), {detail});
    case TlsProblem::Expired:
        return Message(KX_MSG("expired or not yet valid (%1)"), {detail});
    case TlsProblem::NoCommonCipher:
        return Message(KX_MSG("the server and this computer have no encryption method in common (%1)"),
                       {detail});
    case TlsProblem::Revoked:
        return Message(KX_MSG("revoked (%1)"), {detail});
    case TlsProblem::WrongUsage:
        return Message(KX_MSG("not meant for a server (%1)"), {detail});
    case TlsProblem::Other:
        break;
    }
    return Message::fromText(detail);
}

}  // namespace kestrelux
