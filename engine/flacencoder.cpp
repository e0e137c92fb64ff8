/*
 * Turns interleaved float samples into 16-bit FLAC held in memory, using libFLAC's stream encoder.
 * open configures the encoder, builds a Vorbis comment block from the non-empty tags, and starts
 * the encoder with callbacks. One callback appends output to the Library's byte buffer; the other
 * keeps the STREAMINFO block that libFLAC reports when encoding finishes. encode and flush hand
 * over the bytes gathered since the last call. After flush the encoder is finished and both return
 * false. headerPatch then offers the final STREAMINFO so that a writer can overwrite the copy near
 * the start of the file.
 */
#include "engine/flacencoder.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <algorithm>
#include <cmath>

namespace kestrelux {
namespace {

constexpr char kName[] = "FLAC";
// The 34 bytes are 18 bytes of packed fields (16+16+24+24+20+3+5+36 = 144 bits) plus the 16-byte
// MD5.
constexpr size_t kStreamInfoBytes = 34;
constexpr uint64_t kStreamInfoOffset = 8;  // after "fLaC" and the 4-byte block header

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
struct MetadataDeleter {
    void operator()(FLAC__StreamMetadata* metadata) const { FLAC__metadata_object_delete(metadata); }
};

// Most significant bit first, as the STREAMINFO layout wants.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    // For example, put(5, 3) on an empty writer appends one byte and sets bits 0x80 and 0x20,
    // giving 0xA0 with three bits used.
    void put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A byte is appended only when the previous one is full, so a field that crosses a
            // byte boundary continues in the partly filled byte.
            if (m_used == 0) m_out.push_back(0);
            if ((value >> i) & 1U) m_out.back() |= static_cast<uint8_t>(0x80U >> m_used);
            m_used = (m_used + 1) % 8;
        }
    }

private:
    std::vector<uint8_t>& m_out;
    int m_used = 0;
};

}  // namespace

struct FlacEncoder::Library {
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder;
    std::unique_ptr<FLAC__StreamMetadata, MetadataDeleter> comments;
    std::vector<uint8_t> written;
    std::vector<FLAC__int32> samples;
    // Set once FLAC__stream_encoder_finish has run; flush and close use it so finish runs only
    // once.
    bool finished = false;
    // Empty until the metadata callback delivers STREAMINFO.
    std::vector<uint8_t> streamInfo;
};

namespace {

FLAC__StreamEncoderWriteStatus writeBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                          uint32_t, uint32_t, void* client)
{
    // client is the Library's written vector, passed by writeCallback.
    auto& written = *static_cast<std::vector<uint8_t>*>(client);
    written.insert(written.end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

}  // namespace

FlacEncoder::FlacEncoder() = default;

FlacEncoder::~FlacEncoder()
{
    close();
}

void FlacEncoder::captureStreamInfo(Library& library, const FLAC__StreamMetadata& metadata)
{
    // Any other block type is ignored.
    if (metadata.type != FLAC__METADATA_TYPE_STREAMINFO) return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata.data.stream_info;
    std::vector<uint8_t> bytes;
    BitWriter bits(bytes);
    bits.put(info.min_blocksize, 16);
    bits.put(info.max_blocksize, 16);
    bits.put(info.min_framesize, 24);
    bits.put(info.max_framesize, 24);
    bits.put(info.sample_rate, 20);
    // Channels and bits per sample are stored minus one: stereo 16-bit becomes 1 and 15.
    bits.put(info.channels - 1, 3);
    bits.put(info.bits_per_sample - 1, 5);
    bits.put(info.total_samples, 36);
    // The 16-byte MD5 follows the 18 packed bytes unchanged.
    bytes.insert(bytes.end(), std::begin(info.md5sum), std::end(info.md5sum));
    library.streamInfo = std::move(bytes);
}

bool FlacEncoder::open(const EncoderConfig& config)
{
    // A second open is refused and leaves the running encoder untouched.
    if (m_library) return false;
    // A non-empty message means the settings were refused; it is kept for the caller.
    m_openError = basicSettingsError(kName, config);
    if (!m_openError.isEmpty()) return false;
    auto library = std::make_unique<Library>();
    library->encoder.reset(FLAC__stream_encoder_new());
    if (!library->encoder) {
        m_openError = refusedSettingsError(kName, config, "out of memory");
        return false;
    }
    FLAC__StreamEncoder* encoder = library->encoder.get();
    FLAC__stream_encoder_set_channels(encoder, config.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, config.sampleRate);
    FLAC__stream_encoder_set_compression_level(encoder,
                                               static_cast<uint32_t>(std::clamp(8 - config.quality, 0, 8)));
    FLAC__stream_encoder_set_streamable_subset(encoder, true);

    // The pairs refer to config's own strings, which outlive this function's use of them.
    const std::pair<const char*, const std::string&> tags[] = {
        {"TITLE", config.title}, {"ARTIST", config.artist}, {"ALBUM", config.album}, {"DATE", config.date}};
    if (std::any_of(std::begin(tags), std::end(tags), [](const auto& tag) { return !tag.second.empty(); })) {
        library->comments.reset(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
        if (!library->comments) {
            m_openError = refusedSettingsError(kName, config, "out of memory");
            return false;
        }
        for (const auto& [name, value] : tags) {
            // Only non-empty tags become entries; any_of above guarantees at least one.
            if (value.empty()) continue;
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name,
                                                                                value.c_str()) ||
                !FLAC__metadata_object_vorbiscomment_append_comment(library->comments.get(), entry, false)) {
                m_openError = refusedSettingsError(kName, config, std::string("the tag ") + name + " is not valid");
                return false;
            }
        }
        FLAC__StreamMetadata* blocks[] = {library->comments.get()};
        // libFLAC keeps this pointer, which is why the block is owned by the Library for the
        // encoder's lifetime.
        FLAC__stream_encoder_set_metadata(encoder, blocks, 1);
    }

    // The library block moves into m_library below; its address stays, so it can be the client data.
    const auto metadataCallback = [](const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata,
                                     void* client) {
        // The lambdas capture nothing, so they convert to the plain function pointers libFLAC
        // takes.
        captureStreamInfo(*static_cast<Library*>(client), *metadata);
    };
    const auto writeCallback = [](const FLAC__StreamEncoder* e, const FLAC__byte buffer[], size_t bytes,
                                  uint32_t samples, uint32_t frame, void* client) {
        // Forwards to writeBytes with the Library's written vector as the target.
        return writeBytes(e, buffer, bytes, samples, frame, &static_cast<Library*>(client)->written);
    };
    if (const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
            encoder, writeCallback, nullptr, nullptr, metadataCallback, library.get());
        status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        // The status indexes libFLAC's table of status names to give the reason.
        m_openError = refusedSettingsError(kName, config, FLAC__StreamEncoderInitStatusString[status]);
        return false;
    }

    // On any earlier return, the local unique_ptr frees the Library and its libFLAC objects.
    m_library = std::move(library);
    m_config = config;
    // Zeroed because FLAC has no bitrate setting.
    m_config.bitrateKbps = 0;
    return true;
}

bool FlacEncoder::encode(const float* samples, size_t frames, std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_library || m_library->finished) return false;
    // With no frames or null samples, nothing is encoded, but pending bytes are still handed over.
    // This includes the stream header the encoder wrote when it started.
    if (frames > 0 && samples) {
        const size_t count = frames * m_config.channels;
        // The scratch buffer only grows and is reused across calls.
        if (m_library->samples.size() < count) m_library->samples.resize(count);
        FLAC__int32* converted = m_library->samples.data();
        for (size_t i = 0; i < count; ++i) {
            // Halves round away from zero: truncate after adding a signed half (cheaper than lround).
            const double scaled = static_cast<double>(std::clamp(samples[i], -1.0f, 1.0f)) * 32767.0;
            // Examples: 0.5 gives 16383.5 + 0.5, so 16384, and -0.5 gives -16384. Full scale maps
            // to ±32767, never -32768.
            converted[i] = static_cast<FLAC__int32>(scaled + std::copysign(0.5, scaled));
        }
        // On failure, out stays empty and the gathered bytes stay in written.
        if (!FLAC__stream_encoder_process_interleaved(m_library->encoder.get(), m_library->samples.data(),
                                                      static_cast<uint32_t>(frames)))
            return false;
    }
    // Swapping hands over the bytes without copying; written takes out's emptied storage for
    // reuse.
    out.swap(m_library->written);
    m_library->written.clear();
    return true;
}

bool FlacEncoder::flush(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_library || m_library->finished) return false;
    // finish encodes the last partial block and triggers the STREAMINFO callback, so those bytes
    // and streamInfo are ready afterwards.
    const bool finished = FLAC__stream_encoder_finish(m_library->encoder.get());
    // Marked finished even when finish fails, so neither flush nor close calls it again.
    m_library->finished = true;
    out.swap(m_library->written);
    m_library->written.clear();
    return finished;
}

void FlacEncoder::close()
{
    if (!m_library) return;
    if (!m_library->finished)
        FLAC__stream_encoder_finish(m_library->encoder.get());  // libFLAC wants this before delete
    // Frees the encoder, the comment block and streamInfo, so headerPatch is empty after close.
    m_library.reset();
}

HeaderPatch FlacEncoder::headerPatch() const
{
    // The patch is empty before flush, after close, or when no complete STREAMINFO was captured.
    if (!m_library || m_library->streamInfo.size() != kStreamInfoBytes) return {};
    return {kStreamInfoOffset, m_library->streamInfo};
}

}  // namespace kestrelux
