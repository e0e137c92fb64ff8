#include "tests/support/tlsserverside.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace qwtest {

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
    : m_handles(std::make_unique<Handles>())
{
    m_handles->context = SSL_CTX_new(TLS_server_method());
    if (!m_handles->context ||
        SSL_CTX_use_certificate_chain_file(m_handles->context, certificate.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_handles->context, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    // a client that closes without close_notify ends in order too: only a reset is an error
    SSL_CTX_set_options(m_handles->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    m_handles->ssl = SSL_new(m_handles->context);
    m_accepted = m_handles->ssl && SSL_set_fd(m_handles->ssl, fd) == 1 && SSL_accept(m_handles->ssl) == 1;
    ERR_clear_error();
}

TlsServerSide::~TlsServerSide() = default;

int64_t TlsServerSide::read(void* buffer, size_t size)
{
    if (!m_accepted) return -1;
    errno = 0;
    const int got = SSL_read(m_handles->ssl, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (got > 0) return got;
    const int error = SSL_get_error(m_handles->ssl, got);
    const int savedErrno = errno;
    ERR_clear_error();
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

}  // namespace qwtest
