/*
 * Builds a throwaway certificate authority and server certificates by running the openssl command,
 * keeping every file in one temporary folder. The constructor makes the authority; each
 * certificate getter fills its own slot on first call and returns it afterwards. The first failing
 * command stores its message in m_error, after which every command is skipped. m_serial numbers
 * both file names and serials.
 */
#include "tests/support/testca.h"

#include "tests/support/peerprocess.h"

#include <chrono>
#include <cstdlib>
#include <vector>

namespace qwtest {

namespace {

// Bounds each openssl run so a stuck command fails the setup instead of hanging the test.
constexpr auto kOpensslDeadline = std::chrono::seconds(30);

// Extension text for signed server certificates: names for localhost, not an authority, and for
// TLS server use only.
const char* const kLocalhostNames = "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                    "basicConstraints=critical,CA:FALSE\n"
                                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                                    "extendedKeyUsage=serverAuth\n";
const char* const kWrongNames = "subjectAltName=DNS:wrong.invalid\n"
                                "basicConstraints=critical,CA:FALSE\n"
                                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                                "extendedKeyUsage=serverAuth\n";

}  // namespace

TestCa::TestCa()
{
    // Without openssl the error is set before any command, and run() then refuses every later
    // call.
    if (findProgram("openssl").empty()) {
        m_error = "openssl is not installed";
        return;
    }
    m_caKey = m_dir.file("ca.key");
    m_caFile = m_dir.file("ca.pem");
    // A P-256 elliptic curve key without a passphrase, in a self-signed certificate valid for 30
    // days that may sign others.
    run({"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         m_caKey,
         "-out",
         m_caFile,
         "-days",
         "30",
         "-subj",
         "/CN=Quillonwave Test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
}

void TestCa::trustCa() const
{
    ::setenv("SSL_CERT_FILE", m_caFile.c_str(), 1);
}

const TestCa::Certificate& TestCa::localhost()
{
    return make(Kind::Good, m_localhost);
}

const TestCa::Certificate& TestCa::selfSigned()
{
    return make(Kind::SelfSigned, m_selfSigned);
}

const TestCa::Certificate& TestCa::wrongName()
{
    return make(Kind::WrongName, m_wrongName);
}

const TestCa::Certificate& TestCa::expired()
{
    return make(Kind::Expired, m_expired);
}

TestCa::Certificate TestCa::forHosts(const std::vector<std::string>& dnsNames)
{
    Certificate made;
    // Empty names give an empty result too; unlike the getters, each call makes new files.
    if (!m_error.empty() || dnsNames.empty()) return made;
    const std::string name = std::to_string(m_serial++);
    const std::string key = m_dir.file(name + ".key");
    const std::string cert = m_dir.file(name + ".pem");
    const std::string csr = m_dir.file(name + ".csr");
    const std::string extensions = m_dir.file(name + ".ext");
    std::string names;
    // For example {a.test, b.test} becomes DNS:a.test,DNS:b.test; the first name also becomes the
    // common name.
    for (const std::string& host : dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + host;
    writeFile(extensions,
              "subjectAltName=" + names +
                  "\nbasicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    if (!run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", key, "-out", csr, "-subj", "/CN=" + dnsNames.front()}) ||
        !run({"openssl", "x509", "-req", "-in", csr, "-CA", m_caFile, "-CAkey", m_caKey, "-set_serial", name,
              "-days", "30", "-extfile", extensions, "-out", cert}))
        return made;
    made.certFile = cert;
    made.keyFile = key;
    made.bothFile = m_dir.file(name + "-both.pem");
    // bothFile holds the certificate followed by the key in one PEM file.
    writeFile(made.bothFile, readFile(cert) + readFile(key));
    return made;
}

bool TestCa::run(const std::vector<std::string>& argv)
{
    if (!m_error.empty()) return false;
    const auto [code, output] = runCommand(argv, kOpensslDeadline);
    // argv[1] is the openssl subcommand, so a failure reads like "x509 failed: " followed by the
    // command's output.
    if (code != 0) m_error = argv[1] + " failed: " + output;
    return code == 0;
}

const TestCa::Certificate& TestCa::make(Kind kind, Certificate& slot)
{
    // A filled slot is returned unchanged, so each kind is made at most once; after an earlier
    // failure the slot comes back empty.
    if (!slot.certFile.empty() || !m_error.empty()) return slot;
    const std::string name = std::to_string(m_serial++);
    const std::string key = m_dir.file(name + ".key");
    const std::string cert = m_dir.file(name + ".pem");
    const std::string csr = m_dir.file(name + ".csr");
    const std::string extensions = m_dir.file(name + ".ext");
    const std::string subject = kind == Kind::WrongName ? "/CN=wrong.invalid" : "/CN=localhost";
    writeFile(extensions, kind == Kind::WrongName ? kWrongNames : kLocalhostNames);
    const std::vector<std::string> newKey = {"-newkey", "ec",      "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                             "-nodes",  "-keyout", key};

    bool made = false;
    // A self-signed certificate is made in one step and carries only the subject alternative
    // names.
    if (kind == Kind::SelfSigned) {
        std::vector<std::string> argv = {"openssl", "req", "-x509"};
        argv.insert(argv.end(), newKey.begin(), newKey.end());
        argv.insert(argv.end(), {"-out", cert, "-days", "30", "-subj", subject, "-addext",
                                 "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        made = run(argv);
    } else {
        // Other kinds first make a key and a signing request, then have the authority sign it.
        std::vector<std::string> argv = {"openssl", "req", "-new"};
        argv.insert(argv.end(), newKey.begin(), newKey.end());
        argv.insert(argv.end(), {"-out", csr, "-subj", subject});
        made = run(argv);
        if (made && kind == Kind::Expired) {
            // "openssl x509" cannot date a certificate in the past; "openssl ca" can.
            const std::string database = m_dir.file("index.txt");
            // openssl ca needs an index database, a serial file and a configuration; its [server]
            // section reuses the localhost extensions.
            writeFile(database, "");
            writeFile(m_dir.file("serial"), "1000\n");
            writeFile(m_dir.file("ca.cnf"), "[ca]\ndefault_ca=test\n[test]\ndatabase=" + database +
                                                "\nnew_certs_dir=" + m_dir.path() +
                                                "\nserial=" + m_dir.file("serial") +
                                                "\ndefault_md=sha256\npolicy=any\nunique_subject=no\n"
                                                "[any]\ncommonName=supplied\n[server]\n" +
                                                kLocalhostNames);
            // Both fixed dates lie in the past, so the certificate is expired whatever the current
            // date.
            made = run({"openssl",     "ca",
                        "-batch",      "-notext",
                        "-config",     m_dir.file("ca.cnf"),
                        "-extensions", "server",
                        "-cert",       m_caFile,
                        "-keyfile",    m_caKey,
                        "-startdate",  "20200101000000Z",
                        "-enddate",    "20200201000000Z",
                        "-in",         csr,
                        "-out",        cert});
        } else if (made) {
            // The serial is the same number as the file names.
            made = run({"openssl", "x509", "-req", "-in", csr, "-CA", m_caFile, "-CAkey", m_caKey,
                        "-set_serial", name, "-days", "30", "-extfile", extensions, "-out", cert});
        }
    }
    if (!made) return slot;
    slot.certFile = cert;
    slot.keyFile = key;
    slot.bothFile = m_dir.file(name + "-both.pem");
    writeFile(slot.bothFile, readFile(cert) + readFile(key));
    return slot;
}

}  // namespace qwtest
