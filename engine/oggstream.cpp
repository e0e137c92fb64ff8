/*
 * Wraps one libogg stream state: open creates it with a random serial, submit queues packets with
 * rising packet numbers, and pageOut or flush append the pages libogg produces to a caller's byte
 * vector without clearing it. While no stream is open, every call but open either does nothing or
 * fails.
 */
#include "engine/oggstream.h"

#include <ogg/ogg.h>
#include <random>

namespace kestrelux {
namespace {

void appendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

struct OggStream::State {
    State() = default;
    ~State()
    {
        // Only a state whose init succeeded is cleared.
        if (ready) ogg_stream_clear(&stream);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    State(State&&) = delete;
    State& operator=(State&&) = delete;

    ogg_stream_state stream{};
    bool ready = false;
};

OggStream::OggStream() = default;
OggStream::~OggStream() = default;

bool OggStream::open()
{
    // Any open stream is dropped first, so a failed open leaves the object closed.
    close();
    auto state = std::make_unique<State>();
    std::random_device random;
    const auto serial = static_cast<int>(random());
    if (ogg_stream_init(&state->stream, serial) != 0) return false;
    state->ready = true;
    m_state = std::move(state);
    m_packetNumber = 0;
    return true;
}

void OggStream::close()
{
    m_state.reset();
}

bool OggStream::submit(const uint8_t* data, size_t size, bool beginOfStream, bool endOfStream,
                       int64_t granulePosition)
{
    if (!m_state) return false;
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(data);  // libogg copies, never writes
    packet.bytes = static_cast<long>(size);
    packet.b_o_s = beginOfStream ? 1 : 0;
    packet.e_o_s = endOfStream ? 1 : 0;
    packet.granulepos = granulePosition;
    // Numbers restart at 0 on each open.
    packet.packetno = m_packetNumber++;
    return ogg_stream_packetin(&m_state->stream, &packet) == 0;
}

void OggStream::pageOut(std::vector<uint8_t>& out)
{
    if (!m_state) return;
    ogg_page page;
    // Appends only full pages; packets left over wait for more data or for flush.
    while (ogg_stream_pageout(&m_state->stream, &page) != 0)
        appendPage(page, out);
}

void OggStream::flush(std::vector<uint8_t>& out)
{
    if (!m_state) return;
    ogg_page page;
    while (ogg_stream_flush(&m_state->stream, &page) != 0)
        appendPage(page, out);
}

}  // namespace kestrelux
