#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace qwtest {

// A small TCP server on 127.0.0.1 and a free port that plays a script written in the test: the
// handler gets each accepted connection in turn, on the server's own thread, and the connection
// is closed when the handler returns. Without a handler it listens but never accepts (a server
// that does not answer once its backlog is full). Stopped and joined on destruction.
class ScriptedServer {
public:
    using Handler = std::function<void(int fd, std::stop_token stop)>;

    ScriptedServer() = default;
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // receiveBufferBytes > 0 makes the accepted connections' receive buffers that small, so that a
    // handler that stops reading holds its client's sends up after little data.
    bool start(Handler handler, int backlog = 16, int receiveBufferBytes = 0);
    // Asks the handler to end (its stop token; blocked reads and writes of the current
    // connection are shut down), then joins. Safe to call twice.
    void stop();
    uint16_t port() const { return m_port; }
    int connectionsAccepted() const { return m_accepted.load(); }

private:
    void run(std::stop_token stop);

    Handler m_handler;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    int m_connectionFd = -1;  // guarded by m_mutex
    std::jthread m_thread;
};

// For handlers: blocks until the server is stopped.
void holdUntilStopped(std::stop_token stop);
// Reads until text ends with terminator, the peer closes, or maxBytes are read.
std::string readUntil(int fd, const std::string& terminator, size_t maxBytes = 65536);
// Writes everything (MSG_NOSIGNAL); false when the peer is gone.
bool writeAll(int fd, const std::string& data);

}  // namespace qwtest
