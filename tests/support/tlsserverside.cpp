/*
 * Plays the server side of a TLS session over a socket the caller already accepted. The
 * constructor loads the certificate and key and completes the handshake; read, write and flood
 * work only when it succeeded. flood builds a burst of tiny records or key updates in memory, then
 * pushes the raw bytes down the socket.
 */
#include "tests/support/tlsserverside.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace qwtest {

// Frees the session before the context it was made from.
struct TlsServerSide::Handles {
    ~Handles()
    {
        if (ssl) SSL_free(ssl);
        if (context) SSL_CTX_free(context);
    }
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
};

TlsServerSide::TlsServerSide(const TestCa::Certificate& certificate, int fd)
    : m_handles(std::make_unique<Handles>()), m_fd(fd)
{
    m_handles->context = SSL_CTX_new(TLS_server_method());
    if (!m_handles->context ||
        SSL_CTX_use_certificate_chain_file(m_handles->context, certificate.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_handles->context, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    // a client that closes without close_notify ends in order too: only a reset is an error
    SSL_CTX_set_options(m_handles->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    m_handles->ssl = SSL_new(m_handles->context);
    // A failed handshake leaves m_accepted false, so read, write and flood then fail at once.
    m_accepted = m_handles->ssl && SSL_set_fd(m_handles->ssl, fd) == 1 && SSL_accept(m_handles->ssl) == 1;
    // Clears the error queue so leftover errors do not show up in later calls on this thread.
    ERR_clear_error();
}

TlsServerSide::~TlsServerSide() = default;

int64_t TlsServerSide::read(void* buffer, size_t size)
{
    if (!m_accepted) return -1;
    errno = 0;
    // The size is clamped because SSL_read takes an int.
    const int got = SSL_read(m_handles->ssl, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (got > 0) return got;
    const int error = SSL_get_error(m_handles->ssl, got);
    const int savedErrno = errno;
    ERR_clear_error();
    // Zero is an orderly end; other failures give -1 with the socket's errno, or EPROTO when there
    // is none.
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    errno = error == SSL_ERROR_SYSCALL && savedErrno != 0 ? savedErrno : EPROTO;
    return -1;
}

bool TlsServerSide::write(const std::string& data)
{
    size_t done = 0;
    while (m_accepted && done < data.size()) {
        const int written = SSL_write(m_handles->ssl, data.data() + done,
                                      static_cast<int>(std::min<size_t>(data.size() - done, INT_MAX)));
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return done == data.size();
}

bool TlsServerSide::flood(Flood kind, size_t records, const std::function<void(uint64_t written)>& progress)
{
    if (!m_accepted) return false;
    SSL* const ssl = m_handles->ssl;
    BIO* const made = BIO_new(BIO_s_mem());
    if (!made) return false;
    // the session owns it from here; the socket's BIO stays the session's reading end
    SSL_set0_wbio(ssl, made);
    for (size_t record = 0; record < records; ++record) {
        const bool ok = kind == Flood::OneByteRecords
                            ? SSL_write(ssl, "a", 1) == 1
                            : SSL_key_update(ssl, SSL_KEY_UPDATE_NOT_REQUESTED) == 1 && SSL_do_handshake(ssl) == 1;
        if (!ok) {
            ERR_clear_error();
            return false;
        }
    }
    BUF_MEM* bytes = nullptr;
    BIO_get_mem_ptr(made, &bytes);
    constexpr size_t kWriteBytes = 65536;
    uint64_t written = 0;
    // The collected bytes go out raw in 64 KiB pieces, with progress told the running total after
    // each send.
    while (bytes && written < bytes->length) {
        const size_t size = std::min<size_t>(kWriteBytes, bytes->length - written);
        const ssize_t sent = ::send(m_fd, bytes->data + written, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // true when the peer stops taking bytes; false once every byte went out.
        if (sent <= 0) return true;
        written += static_cast<uint64_t>(sent);
        progress(written);
    }
    return false;
}

}  // namespace qwtest
