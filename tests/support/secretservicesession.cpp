/*
 * Builds a private D-Bus session bus with a gnome-keyring-daemon on it, both child processes whose
 * files live in one temporary folder. start writes a bus config that listens on a socket in that
 * folder, starts dbus-daemon and waits until GetId answers; startKeyring then launches the keyring
 * daemon and waits until org.freedesktop.secrets has an owner. Every dbus-send runs with
 * environment(), which carries m_address, so start must set the address before any call. The
 * keyring can be stopped and started again on the same folder.
 */
#include "tests/support/secretservicesession.h"

#include <chrono>
#include <sys/stat.h>

namespace qwtest {

namespace {

// Limit for each of the two readiness waits, one in start and one in startKeyring.
constexpr auto kStartDeadline = std::chrono::seconds(20);

}  // namespace

SecretServiceSession::~SecretServiceSession()
{
    // The keyring stops first, while its bus is still running.
    m_keyring.stop();
    m_bus.stop();
}

std::vector<std::string> SecretServiceSession::requiredPrograms()
{
    return {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"};
}

std::vector<std::string> SecretServiceSession::environment() const
{
    // All paths point into the temporary folder, so neither the keyring nor a program under test
    // touches the user's real keyring or settings; start creates these folders.
    return {"DBUS_SESSION_BUS_ADDRESS=" + m_address,
            "HOME=" + m_dir.file("home"),
            "XDG_RUNTIME_DIR=" + m_dir.file("run"),
            "XDG_DATA_HOME=" + m_dir.file("data"),
            "XDG_CONFIG_HOME=" + m_dir.file("config"),
            "XDG_CACHE_HOME=" + m_dir.file("cache"),
            "DISPLAY="};
}

bool SecretServiceSession::dbusSend(const std::vector<std::string>& arguments, std::string& output) const
{
    std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto [code, text] = runCommand(argv, std::chrono::seconds(30), environment());
    output = std::move(text);
    return code == 0;
}

bool SecretServiceSession::start(std::string& error)
{
    // mkdir results are ignored, so a folder that already exists is simply reused.
    for (const char* folder : {"home", "run", "data", "config", "cache"})
        ::mkdir(m_dir.file(folder).c_str(), 0700);
    const std::string socket = m_dir.file("bus");
    // The address names a socket inside the folder; the config written below listens there, and
    // environment() hands the same string to clients.
    m_address = "unix:path=" + socket;
    // Nothing is started on demand: the only Secret Service here is the one this fixture runs.
    writeFile(m_dir.file("bus.conf"), "<busconfig>\n"
                                      "  <type>session</type>\n"
                                      "  <listen>" +
                                          m_address +
                                          "</listen>\n"
                                          "  <auth>EXTERNAL</auth>\n"
                                          "  <policy context=\"default\">\n"
                                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                          "    <allow eavesdrop=\"true\"/>\n"
                                          "    <allow own=\"*\"/>\n"
                                          "  </policy>\n"
                                          "</busconfig>\n");
    // The bus config uses EXTERNAL authentication and lets anyone send, eavesdrop and own any
    // name. --nofork keeps dbus-daemon as the tracked child, and it is given an empty environment
    // list.
    if (!m_bus.start({"dbus-daemon", "--config-file=" + m_dir.file("bus.conf"), "--nofork"}, {},
                     m_dir.file("bus.log"))) {
        error = "dbus-daemon did not start";
        return false;
    }
    std::string reply;
    const bool answers = waitUntil(
        [&] {
            // The bus counts as up only while the daemon is still running and a GetId call
            // round-trips through dbus-send.
            return m_bus.running() && dbusSend({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus.GetId"},
                                               reply);
        },
        kStartDeadline);
    if (!answers) {
        // The error carries the process state and the bus log, so a failing test shows why.
        error = "the bus does not answer (" + m_bus.state() + "): " + readFile(m_dir.file("bus.log"));
        return false;
    }
    return startKeyring(error);
}

bool SecretServiceSession::startKeyring(std::string& error)
{
    // --unlock reads the login keyring's password from the input; the keyring is made on first use.
    writeFile(m_dir.file("password"), "qwtest-keyring");
    // The password file is fed to the daemon's input, where --unlock reads it to create or unlock
    // the login keyring.
    m_keyring.setInputFile(m_dir.file("password"));
    if (!m_keyring.start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         environment(), m_dir.file("keyring.log"))) {
        error = "gnome-keyring-daemon did not start";
        return false;
    }
    std::string reply;
    const bool owned = waitUntil(
        [&] {
            // A started daemon is not enough: it must own org.freedesktop.secrets, which
            // NameHasOwner reports as "boolean true" in the printed reply.
            return m_keyring.running() &&
                   dbusSend({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                            reply) &&
                   reply.find("boolean true") != std::string::npos;
        },
        kStartDeadline);
    if (!owned) {
        error = "gnome-keyring-daemon does not serve the Secret Service (" + m_keyring.state() +
                "): " + readFile(m_dir.file("keyring.log"));
        return false;
    }
    return true;
}

void SecretServiceSession::stopKeyring()
{
    // The keyring files stay in the temporary folder; a later startKeyring writes the same
    // password and unlocks that keyring again.
    m_keyring.stop();
}

bool SecretServiceSession::lockKeyring()
{
    std::string reply;
    // Locks the login collection through the Secret Service. The reply is discarded, and only
    // dbus-send's exit status counts.
    return dbusSend({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                     "org.freedesktop.Secret.Service.Lock",
                     "array:objpath:/org/freedesktop/secrets/collection/login"},
                    reply);
}

}  // namespace qwtest
