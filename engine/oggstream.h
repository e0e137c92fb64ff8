#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrelux {

// One Ogg logical stream: packets in, pages (header then body) appended to a byte vector.
class OggStream {
public:
    OggStream();
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;
    OggStream(OggStream&&) = delete;
    OggStream& operator=(OggStream&&) = delete;

    // Starts a new logical stream with a serial number that differs between runs.
    bool open();
    void close();
    bool isOpen() const { return m_state != nullptr; }

    // Packet numbers count up from 0 on their own.
    bool submit(const uint8_t* data, size_t size, bool beginOfStream, bool endOfStream,
                int64_t granulePosition);
    // Every complete page.
    void pageOut(std::vector<uint8_t>& out);
    // Everything submitted, closing the current page early.
    void flush(std::vector<uint8_t>& out);

private:
    struct State;  // libogg's state, cleared by its destructor

    std::unique_ptr<State> m_state;
    int64_t m_packetNumber = 0;
};

}  // namespace kestrelux
