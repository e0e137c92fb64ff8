#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qwtest {

// A private sound server for one test: `pulseaudio -n` with its own runtime, home and config folders
// and only the modules the test names, reachable through its own socket with anonymous access.
// Works as root and as a normal user. Stopped by its process id when the object goes.
class PulseDaemon {
public:
    PulseDaemon() = default;
    ~PulseDaemon();
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    // scriptLines are lines of a pulse script ("load-module module-null-sink sink_name=out");
    // returns once the server answers, false when it did not within the deadline.
    bool start(const std::vector<std::string>& scriptLines,
               std::chrono::milliseconds deadline = std::chrono::seconds(60));
    void stop();
    // Kills the server at once, as a crash would.
    void kill();

    // The address for clients, "unix:/.../native".
    std::string server() const { return "unix:" + m_dir.file("native"); }
    // A file path inside the daemon's private folder (pipes, sound files).
    std::string file(const std::string& name) const { return m_dir.file(name); }
    // Environment that points pulse tools at this server only.
    std::vector<std::string> environment() const;
    // The server's log, for failure messages.
    std::string log() const;

    // pactl with this server; exit code and output.
    std::pair<int, std::string> pactl(const std::vector<std::string>& args) const;
    // Loads a module; its index, or -1 on failure.
    int loadModule(const std::string& name, const std::string& arguments);
    bool unloadModule(int index);
    // Plays raw interleaved s16le audio into a sink with paplay, to its end.
    bool playRaw(const std::string& sink, const std::vector<int16_t>& samples, unsigned rate,
                 unsigned channels);

private:
    TempDir m_dir;
    PeerProcess m_process;
};

}  // namespace qwtest
