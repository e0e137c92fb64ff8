#pragma once

#include "engine/message.h"
#include "metadata/ititlesource.h"
#include "metadata/titlelinelistener.h"
#include "metadata/titlepattern.h"

#include <mutex>
#include <optional>
#include <string>

namespace kestrelux::metadata {

// Titles pushed by a playout program over a TCP connection: each received text is parsed like a
// now-playing file and the newest one is kept for the main window's poll. Built and polled on the
// GUI thread; texts arrive on the listener's thread.
class TcpTitleSource final : public ITitleSource {
public:
    // Starts listening at once; status() tells whether that worked (the source is silent otherwise).
    TcpTitleSource(uint16_t port, bool anyInterface, const std::string& pattern, std::string coverFolder,
                   TitleLineListener::Clock clock = {});
    ~TcpTitleSource() override;
    TcpTitleSource(const TcpTitleSource&) = delete;
    TcpTitleSource& operator=(const TcpTitleSource&) = delete;

    // Empty when listening, else why not.
    const Message& status() const { return m_status; }
    // The newest text's title, again on every poll; nothing before the first text.
    std::optional<std::string> poll() override;
    StreamMetadata currentTags() const override;
    // The listener's counters, for tests.
    const TitleLineListener& listener() const { return m_listener; }

private:
    void take(const std::string& bytes);

    const TitlePattern m_pattern;
    const std::string m_coverFolder;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_title;
    StreamMetadata m_tags;
    Message m_status;
    TitleLineListener m_listener;  // last: stopped before the members its thread writes
};

}  // namespace kestrelux::metadata
