/*
 * Encodes interleaved float audio into 20 ms Opus packets and wraps them in an Ogg Opus stream
 * through OggStream, appending the bytes to caller-supplied vectors. open configures the libopus
 * encoder and resets all state. The first encode or flush writes the OpusHead and OpusTags pages.
 * encode queues samples in a FIFO and encodes each whole frame, and flush pads with silence so the
 * encoder's look-ahead comes out, then marks the end of the stream. Granules are counted at 48 kHz
 * across every logical stream. A retitle after the headers starts a chained logical stream with
 * the new tags, primed by replaying the latest packets.
 */
#include "engine/opusoggencoder.h"

#include <algorithm>
#include <opus/opus.h>

namespace kestrelux {
namespace {

// Capacity of m_packet, passed to opus_encode_float as the most bytes one packet may take.
constexpr size_t kMaxPacketBytes = 4000;
constexpr int64_t kGranuleRate = 48000;  // Ogg Opus counts granules at 48 kHz whatever the input rate
// Written as the vendor string of every OpusTags header.
constexpr char kVendor[] = "Quillonwave";
// Used in the error messages that open produces.
constexpr char kName[] = "Opus";
// A logical stream that starts in the middle of the audio repeats this many packets of the one
// before (80 ms), which its pre-skip hides: a listener's decoder that starts afresh there has
// settled when the new audio begins.
constexpr size_t kPrimingPackets = 4;

// Writes the low 16 bits least significant byte first, as the Ogg Opus headers store them; for
// example, 0x0138 gives 0x38 then 0x01.
void appendLe16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Low half first, so the four bytes come out least significant first.
void appendLe32(std::vector<uint8_t>& out, uint32_t value)
{
    appendLe16(out, value & 0xFFFF);
    appendLe16(out, value >> 16);
}

// A 32-bit length followed by the bytes, with no terminator: the layout of the vendor string and
// of each comment in OpusTags.
void appendText(std::vector<uint8_t>& out, std::string_view text)
{
    appendLe32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// These are the only input rates that open accepts; checking here gives the user a specific
// message instead of the generic refusal that follows a failed encoder creation.
bool isOpusRate(uint32_t rate)
{
    return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

}  // namespace

// Lets the unique_ptr release the libopus encoder with its own destroy call.
void OpusOggEncoder::OpusDeleter::operator()(OpusEncoder* encoder) const
{
    opus_encoder_destroy(encoder);
}

OpusOggEncoder::OpusOggEncoder() = default;
OpusOggEncoder::~OpusOggEncoder() = default;

bool OpusOggEncoder::open(const EncoderConfig& config)
{
    // A second open while already open is refused and leaves the running encoder untouched.
    if (m_opus) return false;
    m_openError = basicSettingsError(kName, config);
    if (!m_openError.isEmpty()) return false;
    if (!isOpusRate(config.sampleRate)) {
        m_openError = Message(KX_MSG("Opus cannot encode at %1 Hz; it takes 8000, 12000, 16000, 24000 or 48000 Hz."),
                              {std::to_string(config.sampleRate)});
        return false;
    }
    // libopus reports the reason through this out-parameter, and opus_strerror turns it into the
    // refusal text.
    int error = OPUS_OK;
    std::unique_ptr<OpusEncoder, OpusDeleter> opus(opus_encoder_create(
        static_cast<opus_int32>(config.sampleRate), config.channels, OPUS_APPLICATION_AUDIO, &error));
    if (!opus || error != OPUS_OK) {
        m_openError = refusedSettingsError(kName, config, opus_strerror(error));
        return false;
    }
    // The config holds kbit/s; for example, 96 becomes 96000 bit/s.
    opus_encoder_ctl(opus.get(), OPUS_SET_BITRATE(static_cast<opus_int32>(config.bitrateKbps * 1000)));
    // Only the value 1 turns VBR on; any other value gives constant bitrate.
    opus_encoder_ctl(opus.get(), OPUS_SET_VBR(config.variableBitrate == 1 ? 1 : 0));
    // Complexity is 10 minus quality, clamped: quality 0 gives 10, quality 3 gives 7, and quality
    // 12 or -2 gives 0 or 10.
    opus_encoder_ctl(opus.get(), OPUS_SET_COMPLEXITY(std::clamp(10 - config.quality, 0, 10)));
    opus_int32 lookahead = 0;
    opus_encoder_ctl(opus.get(), OPUS_GET_LOOKAHEAD(&lookahead));
    // Nothing is committed before this point, so any failure above leaves m_opus null and the
    // object closed.
    if (!m_ogg.open()) {
        m_openError = refusedSettingsError(kName, config, "the Ogg stream could not start");
        return false;
    }

    m_config = config;
    m_opus = std::move(opus);
    m_lookahead = lookahead;
    // The look-ahead is in samples at the input rate, and the pre-skip is at 48 kHz; for example,
    // 104 samples at 16000 Hz becomes 104 * 48000 / 16000 = 312.
    m_preSkip = static_cast<uint16_t>(int64_t{lookahead} * kGranuleRate / config.sampleRate);
    m_headPreSkip = m_preSkip;
    m_granuleOffset = 0;
    m_nextTags.reset();
    m_recentPackets.clear();
    // 20 ms of samples per channel: 960 at 48000 Hz and 160 at 8000 Hz. Every accepted rate
    // divides evenly.
    m_frameSize = config.sampleRate * 20 / 1000;
    m_fifo.clear();
    m_fifoStart = 0;
    m_packet.resize(kMaxPacketBytes);
    m_granule = 0;
    m_inputFrames = 0;
    m_headersWritten = false;
    return true;
}

// Submits the head packet alone with granule 0, then the tags packet, and flushes both so the
// header pages are out before any audio page.
bool OpusOggEncoder::writeHeaders(std::vector<uint8_t>& out)
{
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H',
                                 'e', 'a', 'd', 1,   static_cast<uint8_t>(m_config.channels)};
    // The head carries m_headPreSkip, not m_preSkip, because a chained stream must also skip its
    // replayed priming packets.
    appendLe16(head, m_headPreSkip);
    appendLe32(head, m_config.sampleRate);
    appendLe16(head, 0);  // output gain
    head.push_back(0);    // channel mapping family: mono or stereo
    // Only the head sets the third argument, which audio packets always leave false.
    if (!m_ogg.submit(head.data(), head.size(), true, false, 0)) return false;

    std::vector<uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    appendText(tags, kVendor);
    // The pairs refer to the config strings and do not copy them.
    const std::pair<std::string_view, const std::string&> comments[] = {{"TITLE", m_config.title},
                                                                        {"ARTIST", m_config.artist},
                                                                        {"ALBUM", m_config.album},
                                                                        {"DATE", m_config.date}};
    // The count must equal the number of comments written below, so both skip empty fields; for
    // example, only title and artist set gives 2.
    const auto count = std::count_if(std::begin(comments), std::end(comments),
                                     [](const auto& comment) { return !comment.second.empty(); });
    appendLe32(tags, static_cast<uint32_t>(count));
    for (const auto& [name, value] : comments) {
        if (!value.empty()) appendText(tags, std::string(name) + "=" + value);
    }
    if (!m_ogg.submit(tags.data(), tags.size(), false, false, 0)) return false;
    m_ogg.flush(out);
    m_headersWritten = true;
    return true;
}

// Consumes one frame from the FIFO front and submits its packet. It then either ends the logical
// stream for a pending retitle, or emits whatever pages are ready.
bool OpusOggEncoder::encodeFrame(bool endOfStream, std::vector<uint8_t>& out)
{
    const int bytes =
        opus_encode_float(m_opus.get(), m_fifo.data() + m_fifoStart, static_cast<int>(m_frameSize),
                          m_packet.data(), static_cast<opus_int32>(m_packet.size()));
    // A negative value is a libopus error, and the FIFO is not advanced.
    if (bytes < 0) return false;
    m_fifoStart += m_frameSize * m_config.channels;
    // Always 960 for the accepted rates, because a frame is 20 ms; for example, at 8000 Hz, 160 *
    // 48000 / 8000 = 960.
    const int64_t frameGranule = static_cast<int64_t>(m_frameSize) * kGranuleRate / m_config.sampleRate;
    int64_t granule = m_granule + frameGranule;
    if (endOfStream) {
        // The last packets carry padding; a smaller end granule makes decoders trim it, so the decoded
        // length equals what was handed in.
        const int64_t exactEnd = m_inputFrames * kGranuleRate / m_config.sampleRate + m_preSkip;
        // Example: 1000 input frames at 48 kHz with pre-skip 312 give exactEnd 1312. With the
        // previous granule at 960 and this packet reaching 1920, the end granule becomes 1312. The
        // clamp never moves it below the previous packet's granule.
        granule = std::clamp(exactEnd, m_granule, granule);
    }
    m_granule = granule;
    // A pending retitle ends this logical stream on this packet, unless the whole stream ends here
    // anyway.
    const bool nextStream = m_nextTags && !endOfStream;
    if (!submitAudio(m_packet.data(), static_cast<size_t>(bytes), endOfStream || nextStream, m_granule))
        return false;
    // The copy is taken after submission, so the replay in startNextStream includes the packet
    // that ended the old stream.
    m_recentPackets.emplace_back(m_packet.begin(), m_packet.begin() + bytes);
    if (m_recentPackets.size() > kPrimingPackets) m_recentPackets.pop_front();
    if (nextStream) return startNextStream(out);
    m_ogg.pageOut(out);
    return true;
}

// Shifts the stream-wide granule by the current logical stream's offset, which is 0 in the first
// stream.
bool OpusOggEncoder::submitAudio(const uint8_t* packet, size_t size, bool endOfStream, int64_t granule)
{
    return m_ogg.submit(packet, size, false, endOfStream, granule + m_granuleOffset);
}

bool OpusOggEncoder::startNextStream(std::vector<uint8_t>& out)
{
    // The old stream's pages must be out before it is closed and a new one opened on m_ogg.
    m_ogg.flush(out);
    m_ogg.close();
    if (!m_ogg.open()) return false;
    m_config.title = m_nextTags->title;
    m_config.artist = m_nextTags->artist;
    m_config.album = m_nextTags->album;
    // The tags' year goes into the DATE comment.
    m_config.date = m_nextTags->year;
    m_nextTags.reset();
    // The repeated packets end where the last stream ended; the pre-skip drops what they decode to,
    // so the new stream's first sample follows the old stream's last one.
    const int64_t frameGranule = static_cast<int64_t>(m_frameSize) * kGranuleRate / m_config.sampleRate;
    const auto priming = static_cast<int64_t>(m_recentPackets.size());
    // There are up to four packets of 960 each, so at most 3840, which fits uint16_t.
    m_headPreSkip = static_cast<uint16_t>(priming * frameGranule);
    // Example: with 4 replayed packets and pre-skip 312, the offset is 3840 - 312 = 3528, added to
    // every granule of the new stream.
    m_granuleOffset = m_headPreSkip - int64_t{m_preSkip};
    if (!writeHeaders(out)) return false;
    // The replayed packets take the granules they had in the old stream, so the last one lands on
    // m_granule again.
    int64_t granule = m_granule - priming * frameGranule;
    for (const std::vector<uint8_t>& packet : m_recentPackets) {
        granule += frameGranule;
        if (!submitAudio(packet.data(), packet.size(), false, granule)) return false;
    }
    m_ogg.pageOut(out);
    return true;
}

// Before the headers exist, the tags go straight into the first OpusTags. After that, they wait
// for the next packet, and a later call replaces tags still waiting.
bool OpusOggEncoder::retitle(const StreamMetadata& tags)
{
    if (!m_opus) return false;
    if (m_headersWritten) {
        m_nextTags = tags;
        return true;
    }
    m_config.title = tags.title;
    m_config.artist = tags.artist;
    m_config.album = tags.album;
    m_config.date = tags.year;
    return true;
}

bool OpusOggEncoder::encode(const float* samples, size_t frames, std::vector<uint8_t>& out)
{
    // out holds only the bytes produced by this call.
    out.clear();
    if (!m_opus) return false;
    // The first call writes the headers even when it brings no samples.
    if (!m_headersWritten && !writeHeaders(out)) return false;
    if (frames == 0 || !samples) return true;
    // The consumed front is erased once per call rather than once per frame, before new samples
    // are appended.
    if (m_fifoStart > 0) {
        m_fifo.erase(m_fifo.begin(), m_fifo.begin() + static_cast<ptrdiff_t>(m_fifoStart));
        m_fifoStart = 0;
    }
    // frames counts per-channel frames; the FIFO holds frames * channels interleaved floats.
    m_fifo.insert(m_fifo.end(), samples, samples + frames * m_config.channels);
    m_inputFrames += static_cast<int64_t>(frames);
    const size_t frameSamples = m_frameSize * m_config.channels;
    // A partial frame stays in the FIFO until more samples arrive or flush pads it.
    while (m_fifo.size() - m_fifoStart >= frameSamples) {
        if (!encodeFrame(false, out)) return false;
    }
    return true;
}

bool OpusOggEncoder::flush(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_opus) return false;
    if (!m_headersWritten && !writeHeaders(out)) return false;
    // Any retitle still waiting is dropped, because no stream follows.
    m_nextTags.reset();  // the stream ends here anyway
    // The encoder holds back its look-ahead: pad with silence until the last real sample is out, at
    // least one frame, so that the end-of-stream mark sits on a real packet.
    const size_t pending = (m_fifo.size() - m_fifoStart) / m_config.channels;
    const size_t needed = pending + static_cast<size_t>(m_lookahead);
    const size_t frameCount = std::max<size_t>(1, (needed + m_frameSize - 1) / m_frameSize);
    // The padding is zeros, appended after the real samples.
    m_fifo.resize(m_fifoStart + frameCount * m_frameSize * m_config.channels, 0.0f);
    for (size_t i = 0; i < frameCount; ++i) {
        // Only the last frame carries the end-of-stream mark and the trimmed end granule.
        if (!encodeFrame(i + 1 == frameCount, out)) return false;
    }
    m_fifo.clear();
    m_fifoStart = 0;
    m_ogg.flush(out);
    return true;
}

// Clearing m_headersWritten makes the next open write fresh headers.
void OpusOggEncoder::close()
{
    m_ogg.close();
    m_opus.reset();
    m_fifo.clear();
    m_fifoStart = 0;
    m_headersWritten = false;
    m_nextTags.reset();
    m_recentPackets.clear();
}

}  // namespace kestrelux
