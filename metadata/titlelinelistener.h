#pragma once

#include "engine/message.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrelux::metadata {

// Listens on a TCP port for texts that playout programs push (one client at a time) and hands each
// text to a callback on its own thread: what a client sends in one burst, or before it hangs up, is
// one text. A client stays connected, silent or not, until it hangs up or a new client replaces it,
// and may send its next text whenever it likes. Start and stop from one thread (the GUI thread);
// the callback runs on the listener's.
class TitleLineListener {
public:
    using TextCallback = std::function<void(const std::string& text)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr size_t kReceiveBytes = 4096;
    static constexpr size_t kMaxTextBytes = 65536;  // more in one text is dropped
    static constexpr std::chrono::milliseconds kWait{100};
    static constexpr std::chrono::milliseconds kQuiet{300};  // a text is complete after this long without bytes
    static constexpr int kBacklog = 4;

    // clock: empty for the steady clock; tests pass their own. Must outlive a running listener.
    explicit TitleLineListener(Clock clock = {});
    ~TitleLineListener();
    TitleLineListener(const TitleLineListener&) = delete;
    TitleLineListener& operator=(const TitleLineListener&) = delete;

    // Stops a running listener, then listens on 127.0.0.1 (or every interface) at port. False with
    // outcome set when the port cannot be had; outcome is empty on success.
    bool start(uint16_t port, bool anyInterface, TextCallback onText, Message& outcome);
    // Stops and joins the thread; returns at once (the thread is woken). Nothing when not started.
    void stop();
    // Bytes taken from clients so far, dropped ones included (tests wait on it).
    uint64_t bytesReceived() const;
    // Clients accepted so far.
    int clientsAccepted() const;
    // Times the thread woke from its wait (tests check that nothing wakes it without cause).
    uint64_t wakeUps() const;
    // True while the thread waits without a time-out, after it has dealt with everything before:
    // only a client, a newcomer or stop can wake it (tests wait on it).
    bool waitsWithoutTimeOut() const;

private:
    struct State;
    static void run(State& state);

    Clock m_clock;
    std::unique_ptr<State> m_state;
};

}  // namespace kestrelux::metadata
