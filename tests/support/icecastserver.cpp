/*
 * Runs a private icecast2 for tests. start copies the packaged web and admin files into a fresh
 * TempDir, reserves loopback ports, writes icecast.xml from configText and launches the program
 * through PeerProcess. launch sorts each attempt into up, port taken, crashed or failed: start
 * retries the last two on new ports, and restart retries crashes on the same ports. The query
 * methods fetch /status-json.xsl with curl and find a mount by the end of its listen URL.
 */
#include "tests/support/icecastserver.h"

#include "tests/support/ports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <filesystem>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qwtest {

namespace {

constexpr const char* kDataFolder = "/usr/share/icecast2";
// Applies to each launch, so five attempts can take up to five minutes.
constexpr auto kStartDeadline = std::chrono::seconds(60);
// Another start, on other ports, when a port was taken by another test's socket before icecast2
// could bind it, or when icecast2 crashed on its first client (see launch()).
constexpr int kStartAttempts = 5;

// A free port whose successor is free too (the Shoutcast source port), both kept.
bool reservePortPair(std::vector<PortReservation>& reserved)
{
    // A first port of 65535 is skipped because its successor would wrap to 0. A port() of 0 marks
    // a port that could not be reserved.
    for (int attempt = 0; attempt < 50; ++attempt) {
        PortReservation first;
        if (first.port() == 0 || first.port() == 65535) continue;
        PortReservation second(static_cast<uint16_t>(first.port() + 1));
        if (second.port() == 0) continue;
        // Pushed in order, so the pair sits at consecutive indices of reserved.
        reserved.push_back(std::move(first));
        reserved.push_back(std::move(second));
        return true;
    }
    return false;
}

// Escapes values placed in element text of the configuration, such as the passwords and the
// Shoutcast mount.
std::string xmlEscape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QJsonArray sourcesOf(const std::string& statusJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(statusJson));
    const QJsonValue source = document.object().value("icestats").toObject().value("source");
    // Accepts both a list of sources and a single source object; invalid JSON or a missing
    // "source" gives an empty array.
    if (source.isArray()) return source.toArray();
    QJsonArray one;
    if (source.isObject()) one.append(source);
    return one;
}

bool handToIcecastUser(const std::string& path, std::string& error)
{
    const passwd* user = ::getpwnam("icecast2");
    if (!user) {
        error = "there is no icecast2 user to run icecast2 as";
        return false;
    }
    // Hands the path to the user's own uid and primary gid.
    if (::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
        error = "cannot hand " + path + " to icecast2";
        return false;
    }
    return true;
}

QJsonObject findMount(const std::string& statusJson, const std::string& mount)
{
    for (const QJsonValue& value : sourcesOf(statusJson)) {
        const std::string url = value.toObject().value("listenurl").toString().toStdString();
        if (url.size() >= mount.size() && url.compare(url.size() - mount.size(), mount.size(), mount) == 0)
            return value.toObject();
    }
    return {};
}

}  // namespace

IcecastServer::IcecastServer() = default;

IcecastServer::~IcecastServer()
{
    stop();
}

std::string IcecastServer::configText() const
{
    // Needs m_dir, so it is only valid after start has created the folder.
    const std::string dir = m_dir->path();
    std::string xml = "<icecast>\n"
                      "  <location>loopback</location>\n"
                      "  <admin>test@127.0.0.1</admin>\n"
                      "  <hostname>127.0.0.1</hostname>\n"
                      "  <limits><clients>50</clients><sources>10</sources><queue-size>524288</queue-size>"
                      "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
                      "<source-timeout>" +
                      std::to_string(m_options.sourceTimeoutSeconds) +
                      "</source-timeout><burst-on-connect>1</burst-on-connect>"
                      "<burst-size>65535</burst-size></limits>\n";
    xml += "  <authentication><source-password>" + xmlEscape(m_options.sourcePassword) +
           "</source-password><relay-password>" + xmlEscape(m_options.sourcePassword) +
           "</relay-password><admin-user>admin</admin-user><admin-password>" +
           xmlEscape(m_options.adminPassword) + "</admin-password></authentication>\n";
    xml += "  <listen-socket><port>" + std::to_string(m_port) +
           "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n";
    if (m_options.ipv6Loopback)
        xml += "  <listen-socket><port>" + std::to_string(m_port) +
               "</port><bind-address>::1</bind-address></listen-socket>\n";
    if (m_tlsPort != 0)
        xml += "  <listen-socket><port>" + std::to_string(m_tlsPort) +
               "</port><bind-address>127.0.0.1</bind-address><ssl>1</ssl></listen-socket>\n";
    // The Shoutcast source port, m_shoutcastPort + 1, is opened by icecast2 itself; launch waits
    // for it as well.
    xml += "  <listen-socket><port>" + std::to_string(m_shoutcastPort) +
           "</port><bind-address>127.0.0.1</bind-address><shoutcast-mount>" +
           xmlEscape(m_options.shoutcastMount) + "</shoutcast-mount></listen-socket>\n";
    xml += "  <fileserve>1</fileserve>\n"
           "  <paths><basedir>" +
           dir + "</basedir><logdir>" + dir + "/log</logdir><webroot>" + dir + "/web</webroot><adminroot>" +
           dir + "/admin</adminroot>";
    if (m_tlsPort != 0) xml += "<ssl-certificate>" + dir + "/server.pem</ssl-certificate>";
    xml += "</paths>\n"
           "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
           "<loglevel>3</loglevel></logging>\n";
    // icecast2 refuses to run as root; it binds first, then drops to its own user.
    if (::geteuid() == 0)
        xml += "  <security><chroot>0</chroot><changeowner><user>icecast2</user>"
               "<group>icecast</group></changeowner></security>\n";
    xml += "</icecast>\n";
    return xml;
}

bool IcecastServer::start(const Options& options, std::string& error)
{
    // Stops any earlier instance; the temporary folder below replaces the old one.
    stop();
    m_options = options;
    m_dir = std::make_unique<TempDir>();
    const std::string dir = m_dir->path();
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::copy(std::string(kDataFolder) + "/web", dir + "/web", fs::copy_options::recursive, ec);
    if (!ec) fs::copy(std::string(kDataFolder) + "/admin", dir + "/admin", fs::copy_options::recursive, ec);
    if (ec) {
        error = "cannot copy icecast2's web files: " + ec.message();
        return false;
    }
    fs::create_directory(dir + "/log", ec);
    if (!options.tlsPemPath.empty()) {
        fs::copy_file(options.tlsPemPath, dir + "/server.pem", ec);
        if (ec) {
            error = "cannot copy the certificate: " + ec.message();
            return false;
        }
    }
    // Only the contents get the icecast2 owner; the folder itself stays with the caller but is
    // opened for reading and traversal.
    if (::geteuid() == 0) {
        // After dropping to its user, icecast2 still reads the web files and the key and writes logs.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!handToIcecastUser(entry.path().string(), error)) return false;
    }

    // Each attempt picks new ports, so the configuration is rewritten and, under root, handed over
    // again. Port clashes and crashes are retried, while other failures end start at once.
    for (int attempt = 1;; ++attempt) {
        if (!pickPorts(error)) return false;
        writeFile(dir + "/icecast.xml", configText());
        if (::geteuid() == 0 && !handToIcecastUser(dir + "/icecast.xml", error)) return false;
        const Launch outcome = launch(error);
        if (outcome == Launch::Up) return true;
        stop();
        if (outcome == Launch::Failed || attempt == kStartAttempts) return false;
    }
}

bool IcecastServer::restart(std::string& error)
{
    stop();
    // Without m_dir there is no written configuration to launch.
    if (!m_dir) {
        error = "icecast2 was never started";
        return false;
    }
    // Same ports: a port taken while it was stopped cannot be helped, a crash on its first client can.
    for (int attempt = 1;; ++attempt) {
        const Launch outcome = launch(error);
        if (outcome == Launch::Up) return true;
        stop();
        // Only a crash is retried, because the ports cannot change here.
        if (outcome != Launch::Crashed || attempt == kStartAttempts) return false;
    }
}

bool IcecastServer::pickPorts(std::string& error)
{
    // Held until the server is gone, so that a restart finds them free: a port that was only found
    // free could be any outgoing connection's by then.
    m_reserved.clear();
    // Layout of m_reserved: [0] is the plain port, [1] and [2] are the Shoutcast pair, and [3] is
    // the TLS port when a PEM file is given.
    m_reserved.emplace_back();
    const bool pair = reservePortPair(m_reserved);
    if (!m_options.tlsPemPath.empty()) m_reserved.emplace_back();
    for (const PortReservation& reservation : m_reserved) {
        // Any failed reservation releases all of them, so no partial set is kept.
        if (!pair || reservation.port() == 0) {
            m_reserved.clear();
            error = "no free loopback ports";
            return false;
        }
    }
    m_port = m_reserved[0].port();
    m_shoutcastPort = m_reserved[1].port();
    // Index 3, because the pair took indices 1 and 2.
    m_tlsPort = m_options.tlsPemPath.empty() ? 0 : m_reserved[3].port();
    return true;
}

IcecastServer::Launch IcecastServer::launch(std::string& error)
{
    const std::string dir = m_dir->path();
    // a fresh log for each start: readiness is read from it
    std::error_code ec;
    // Removing the old logs makes portTaken and the error text describe this launch only.
    std::filesystem::remove(dir + "/console.log", ec);
    std::filesystem::remove(dir + "/log/error.log", ec);
    if (!m_process.start({"icecast2", "-c", dir + "/icecast.xml"}, {}, dir + "/console.log")) {
        error = "cannot start icecast2";
        return Launch::Failed;
    }
    // All listens must show up, including the Shoutcast source port and the TLS port when one is
    // set.
    std::vector<uint16_t> ports = {m_port, m_shoutcastPort, static_cast<uint16_t>(m_shoutcastPort + 1)};
    if (m_tlsPort != 0) ports.push_back(m_tlsPort);
    const auto portTaken = [&] {
        // icecast2 goes on without a listen socket it could not bind, and says so only here
        return readFile(dir + "/console.log").find("Could not create listener socket") != std::string::npos;
    };
    const auto listening = [&] {
        for (const uint16_t port : ports)
            if (!listensOn(m_process.pid(), port)) return false;
        return true;
    };
    bool answering = false;
    waitUntil(
        [&] {
            if (!m_process.running() || portTaken()) return true;
            // every port held by icecast2 itself, looked up without connecting
            if (!listening()) return false;
            // icecast2 2.4 crashes (strdup of a null value in its stats thread) when it accepts a
            // client before that thread has set up the server's counters. An answer that shows
            // them (server_start) proves that this fetch, and any before it, came after that.
            answering = fetch("/status-json.xsl").find("\"server_start\"") != std::string::npos;
            return answering;
        },
        kStartDeadline);
    if (answering) return Launch::Up;
    const bool taken = portTaken();
    // A crash is a process state that begins with "killed", unless a port clash already explains
    // the failure.
    const bool crashed = !taken && m_process.state().starts_with("killed");
    // The error carries the process state, the console output and icecast2's own error log.
    error = std::string(taken ? "icecast2 could not bind its ports" : "icecast2 did not come up") + " (" +
            m_process.state() + "): " + readFile(dir + "/console.log") + errorLog();
    // An exit or a timeout without a port clash or a kill counts as Failed, which start and
    // restart do not retry.
    return taken ? Launch::PortTaken : crashed ? Launch::Crashed : Launch::Failed;
}

void IcecastServer::stop()
{
    m_process.stop();
}

std::string IcecastServer::fetch(const std::string& pathAndQuery) const
{
    const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
    // curl -s -S prints only errors, and its 10 s limit sits under the 15 s given to runCommand.
    // Any non-zero exit gives an empty string.
    auto [code, output] = runCommand({"curl", "-s", "-S", "--max-time", "10", url}, std::chrono::seconds(15));
    return code == 0 ? output : std::string();
}

std::string IcecastServer::mountTitle(const std::string& mount) const
{
    // A missing mount or title gives an empty string.
    return findMount(fetch("/status-json.xsl"), mount).value("title").toString().toStdString();
}

bool IcecastServer::mountIsLive(const std::string& mount) const
{
    return !findMount(fetch("/status-json.xsl"), mount).isEmpty();
}

int IcecastServer::mountListeners(const std::string& mount) const
{
    const QJsonObject source = findMount(fetch("/status-json.xsl"), mount);
    // Also -1 when the mount lacks a numeric "listeners".
    return source.isEmpty() ? -1 : source.value("listeners").toInt(-1);
}

std::string IcecastServer::errorLog() const
{
    // Empty before the first start.
    return m_dir ? readFile(m_dir->path() + "/log/error.log") : std::string();
}

}  // namespace qwtest
