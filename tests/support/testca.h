#pragma once

#include "tests/support/tempdir.h"

#include <string>
#include <vector>

namespace qwtest {

// A certificate authority made for one test with the openssl command line, and server
// certificates in its own temporary folder. Point SSL_CERT_FILE at caFile() (trustCa()) so that
// the program under test trusts it. Certificates are made on first use.
class TestCa {
public:
    struct Certificate {
        std::string certFile;  // PEM certificate
        std::string keyFile;   // PEM private key
        std::string bothFile;  // certificate followed by key (icecast2's ssl-certificate)
    };

    TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // False (with error()) when openssl failed; every certificate below is then empty.
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& caFile() const { return m_caFile; }

    // Sets SSL_CERT_FILE of this process to caFile(). Tests run in their own process.
    void trustCa() const;

    // Signed by the authority for "localhost" and 127.0.0.1, valid now.
    const Certificate& localhost();
    // For "localhost" and 127.0.0.1 but signed by itself.
    const Certificate& selfSigned();
    // Signed by the authority, valid now, made out for "wrong.invalid" only.
    const Certificate& wrongName();
    // Signed by the authority for "localhost" and 127.0.0.1, expired in January 2020.
    const Certificate& expired();
    // Signed by the authority, valid now, for each of these DNS names (a server that stands in for
    // several hosts). Empty files when openssl failed.
    Certificate forHosts(const std::vector<std::string>& dnsNames);

private:
    enum class Kind { Good, SelfSigned, WrongName, Expired };
    const Certificate& make(Kind kind, Certificate& slot);
    bool run(const std::vector<std::string>& argv);

    TempDir m_dir;
    std::string m_error;
    std::string m_caFile;
    std::string m_caKey;
    Certificate m_localhost, m_selfSigned, m_wrongName, m_expired;
    int m_serial = 1;
};

}  // namespace qwtest
