#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <string>
#include <vector>

namespace qwtest {

// A private session bus (dbus-daemon without service activation) and gnome-keyring-daemon serving the
// Secret Service on it with an unlocked login keyring, in a folder of their own. Stops both on
// destruction. Needs dbus-daemon, dbus-send and gnome-keyring-daemon.
class SecretServiceSession {
public:
    SecretServiceSession() = default;
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    static std::vector<std::string> requiredPrograms();

    // Starts the bus and the keyring. False with a reason in error.
    bool start(std::string& error);
    // "NAME=value" entries that put a program on this bus with this session's home folders.
    std::vector<std::string> environment() const;
    const std::string& busAddress() const { return m_address; }

    // The keyring daemon alone; its keyring stays on disk, and startKeyring unlocks it again.
    bool startKeyring(std::string& error);
    void stopKeyring();
    // Locks the login keyring; no prompt can unlock it on this bus.
    bool lockKeyring();
    // Runs dbus-send on this bus; true when it succeeded, its output in output.
    bool dbusSend(const std::vector<std::string>& arguments, std::string& output) const;

private:
    TempDir m_dir;
    PeerProcess m_bus;
    PeerProcess m_keyring;
    std::string m_address;
};

}  // namespace qwtest
