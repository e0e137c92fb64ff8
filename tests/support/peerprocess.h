#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qwtest {

// A peer program (a server or a tool) started for one test and stopped by its process id when the
// object goes, even when the test failed.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // argv[0] is looked up in PATH. extraEnv entries are "NAME=value". Output goes to logPath
    // (or /dev/null when empty).
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
               const std::string& logPath = {});
    // The file the next start() gives the program as its input (/dev/null when empty).
    void setInputFile(const std::string& path) { m_inputPath = path; }
    // SIGTERM, then SIGKILL when it has not ended within the grace time. Safe to call twice.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
    // Waits for the process to end by itself; returns its exit code, or -1 on time-out or signal.
    int wait(std::chrono::milliseconds deadline);
    bool running();
    pid_t pid() const { return m_pid; }
    // For failure messages: "running", "exited with code N" or "killed by signal N".
    std::string state();

private:
    pid_t m_pid = -1;
    std::string m_inputPath;
    int m_status = 0;
    bool m_reaped = false;
};

// Full path of a program in PATH (or the usual sbin folders), empty when it is not installed.
std::string findProgram(const std::string& name);

// Runs a command to its end and returns its exit code and everything it printed (stdout and stderr).
std::pair<int, std::string> runCommand(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds deadline = std::chrono::seconds(60),
                                       const std::vector<std::string>& extraEnv = {});

// Polls condition() until it holds (true) or the deadline passes (false). The deadline only bounds
// a failure: pick it generously, a loaded machine is the normal case.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

// True when the test command runs (CI is set): then a missing peer is a failure, not a skip.
bool peersRequired();

}  // namespace qwtest

// Skips the test on a developer's machine without the program, fails it where peers are required.
#define QW_REQUIRE_PROGRAM(name)                                                                             \
    do {                                                                                                     \
        if (::qwtest::findProgram(name).empty()) {                                                           \
            if (::qwtest::peersRequired()) FAIL() << name << " is not installed";                            \
            GTEST_SKIP() << name << " is not installed";                                                     \
        }                                                                                                    \
    } while (0)
