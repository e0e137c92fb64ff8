/*
 * Turns NV12 pictures into H.264 laid out for FLV, using x264. open sets up one single-threaded,
 * constant-bit-rate, High-profile encoder with Annex B output and repeated headers. encode hands
 * x264 one picture and copies the bytes of that call into m_annexB. package then splits those
 * bytes with splitAnnexB, keeps the latest SPS and PPS, and rewrites the slices and filler as
 * units with a 4-byte length prefix. On a keyframe it also builds the decoder configuration record
 * from the stored parameter sets. A failure records a step code and, for x264 errors, the return
 * value of the call.
 */
#include "engine/h264encoder.h"

#include "engine/debuglog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <x264.h>
}

namespace kestrelux {

namespace {

constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdrSlice = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalFiller = 12;

void logFromX264(void*, int level, const char* format, va_list args)
{
    // Only warnings and errors are logged, since x264 log levels rise with verbosity.
    if (level > X264_LOG_WARNING) return;
    char line[512];
    // Long messages are cut to 511 characters, and the buffer is always terminated.
    std::vsnprintf(line, sizeof line, format, args);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    DebugLog::write("VIDEO", "x264: " + text);
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Writes the low bytes of value, most significant first: value 0x1234 with bytes 2 gives 0x12,
    // 0x34.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

bool isStartCodeAt(const uint8_t* data, size_t size, size_t at)
{
    // Matches 00 00 01 or 00 00 00 01 beginning at position at; the bounds checks keep every read
    // inside size.
    if (at + 2 >= size || data[at] != 0 || data[at + 1] != 0) return false;
    return data[at + 2] == 1 || (data[at + 2] == 0 && at + 3 < size && data[at + 3] == 1);
}

}  // namespace

std::vector<NalRange> splitAnnexB(const uint8_t* data, size_t size)
{
    std::vector<NalRange> units;
    if (!data) return units;
    size_t i = 0;
    // i + 3 < size keeps room for a start code plus at least one byte, so a code that ends the
    // buffer is ignored.
    while (i + 3 < size) {
        if (!isStartCodeAt(data, size, i)) {
            ++i;
            continue;
        }
        const size_t start = i + (data[i + 2] == 1 ? 3 : 4);
        size_t end = start;
        while (end < size && !isStartCodeAt(data, size, end))
            ++end;
        if (end > start) units.push_back({start, end - start});
        // Scanning resumes at the next start code, so no payload is scanned twice.
        i = end;
    }
    return units;
}

// Owns the x264 handle and the input picture that is reused for every call; destroying it closes
// x264, so resetting m_codec is the whole teardown.
struct H264Encoder::Codec {
    x264_t* handle = nullptr;
    x264_picture_t picture{};
    ~Codec()
    {
        if (handle) x264_encoder_close(handle);
    }
};

H264Encoder::H264Encoder() = default;

H264Encoder::~H264Encoder()
{
    close();
}

bool H264Encoder::isOpen() const
{
    return m_codec != nullptr;
}

bool H264Encoder::open(unsigned width, unsigned height, unsigned bitrateKbps, unsigned fps)
{
    // Odd sizes are refused because NV12 chroma is subsampled by two in both directions.
    if (m_codec || width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0 || bitrateKbps == 0)
        return false;
    if (fps == 0) fps = 30;

    x264_param_t param;
    // Not "ultrafast": it turns off the tools that make the stream High profile.
    if (x264_param_default_preset(&param, "veryfast", "zerolatency") < 0) return false;
    param.i_csp = X264_CSP_NV12;
    param.i_width = static_cast<int>(width);
    param.i_height = static_cast<int>(height);
    param.i_fps_num = fps;
    param.i_fps_den = 1;
    param.i_timebase_num = 1;
    // A 1/fps timebase makes each pts step of 1 exactly one frame, which matches m_nextPts++ in
    // encode.
    param.i_timebase_den = fps;
    param.b_vfr_input = 0;
    // One thread per stream: several streams run side by side, and one slice per picture.
    param.i_threads = 1;
    param.b_sliced_threads = 0;
    // Keyframes come only when the caller asks for one (and with the first picture).
    param.i_keyint_max = X264_KEYINT_MAX_INFINITE;
    param.i_scenecut_threshold = 0;
    param.b_repeat_headers = 1;
    param.b_annexb = 1;
    param.b_aud = 0;
    // Constant bit rate: the average held to the target, no peak above it, and filler data where a
    // simple picture needs fewer bits, as streaming platforms judge a stream by its rate.
    param.rc.i_rc_method = X264_RC_ABR;
    param.rc.i_bitrate = static_cast<int>(bitrateKbps);
    param.rc.i_vbv_max_bitrate = static_cast<int>(bitrateKbps);
    // The buffer equals one second at the target rate: 4000 kbps gives a 4000 kbit buffer and a
    // 4000 kbps peak.
    param.rc.i_vbv_buffer_size = static_cast<int>(bitrateKbps);
    param.i_nal_hrd = X264_NAL_HRD_CBR;
    param.rc.b_filler = 1;
    param.vui.i_sar_width = 1;
    param.vui.i_sar_height = 1;
    param.pf_log = logFromX264;
    param.p_log_private = nullptr;
    param.i_log_level = X264_LOG_WARNING;
    // If this fails, nothing has been stored yet, so the encoder stays closed.
    if (x264_param_apply_profile(&param, "high") < 0) return false;

    auto codec = std::make_unique<Codec>();
    codec->handle = x264_encoder_open(&param);
    // A failed open destroys codec here and leaves every member untouched.
    if (!codec->handle) return false;
    x264_picture_init(&codec->picture);
    codec->picture.img.i_csp = X264_CSP_NV12;
    codec->picture.img.i_plane = 2;
    // Both planes are width bytes per row: the Y plane, and the interleaved UV plane at half
    // height.
    codec->picture.img.i_stride[0] = static_cast<int>(width);
    codec->picture.img.i_stride[1] = static_cast<int>(width);

    m_codec = std::move(codec);
    m_width = width;
    m_height = height;
    m_fps = fps;
    m_nextPts = 0;
    m_lastStep = 0;
    m_lastResult = 0;
    return true;
}

bool H264Encoder::encode(const uint8_t* picture, bool forceKeyframe, H264Output& output)
{
    output.clear();
    if (!m_codec) return false;
    m_lastStep = 0;
    m_lastResult = 0;
    if (!picture) {
        m_lastStep = kStepNoPicture;
        return false;
    }

    x264_picture_t& in = m_codec->picture;
    // x264 only reads the planes.
    in.img.plane[0] = const_cast<uint8_t*>(picture);
    // The UV plane follows the width*height luma bytes: at 1280x720 it starts at offset 921'600,
    // and the whole picture is 1'382'400 bytes.
    in.img.plane[1] = const_cast<uint8_t*>(picture) + static_cast<size_t>(m_width) * m_height;
    in.i_pts = m_nextPts++;
    in.i_type = forceKeyframe ? X264_TYPE_IDR : X264_TYPE_AUTO;

    x264_nal_t* nals = nullptr;
    int nalCount = 0;
    x264_picture_t out;
    x264_picture_init(&out);
    // x264 returns the total payload size of this call, or a negative value on error.
    const int bytes = x264_encoder_encode(m_codec->handle, &nals, &nalCount, &in, &out);
    if (bytes < 0) {
        m_lastStep = kStepEncode;
        m_lastResult = bytes;
        return false;
    }
    // Cleared even when nothing came out, so package finds no units and succeeds with empty
    // output.
    m_annexB.clear();
    // The payloads of one call lie back to back in memory.
    if (bytes > 0 && nalCount > 0) m_annexB.assign(nals[0].p_payload, nals[0].p_payload + bytes);
    return package(output);
}

bool H264Encoder::package(H264Output& output)
{
    const std::vector<NalRange> units = splitAnnexB(m_annexB.data(), m_annexB.size());
    // First pass: store the SPS and PPS, which are kept across calls for later headers, and note
    // which kind of slice the access unit holds.
    bool idr = false;
    bool nonIdr = false;
    for (const NalRange& unit : units) {
        const uint8_t* start = m_annexB.data() + unit.offset;
        // The NAL unit type is the low five bits of the first byte.
        switch (start[0] & 0x1F) {
        case kNalSps:
            m_sps.assign(start, start + unit.size);
            break;
        case kNalPps:
            m_pps.assign(start, start + unit.size);
            break;
        case kNalIdrSlice:
            idr = true;
            break;
        case kNalSlice:
            nonIdr = true;
            break;
        default:  // SEI, delimiters: not carried in FLV
            break;
        }
    }
    // No picture slices, such as only parameter sets or SEI: success with empty output.
    if (!idr && !nonIdr) return true;

    // An IDR access unit keeps only its IDR slices; any other access unit keeps only its non-IDR
    // slices.
    const uint8_t wanted = idr ? kNalIdrSlice : kNalSlice;
    bool sliced = false;
    for (const NalRange& unit : units) {
        const uint8_t* start = m_annexB.data() + unit.offset;
        const uint8_t type = start[0] & 0x1F;
        // Filler data travels with the picture: it is what keeps the rate constant.
        if (type != wanted && type != kNalFiller) continue;
        sliced = sliced || type == wanted;
        appendBigEndian(output.data, static_cast<uint32_t>(unit.size), 4);
        output.data.insert(output.data.end(), start, start + unit.size);
    }
    // Filler alone carries no picture, so it is dropped when no wanted slice came with it.
    if (!sliced) output.data.clear();

    if (!idr) {
        if (output.data.empty()) {
            m_lastStep = kStepEmptyPicture;
            return false;
        }
        return true;
    }
    // The record copies SPS bytes 1 to 3, so an SPS shorter than 4 bytes cannot build it.
    if (m_sps.size() < 4 || m_pps.empty()) {
        m_lastStep = kStepNoParameterSets;
        return false;
    }
    if (output.data.empty()) {
        m_lastStep = kStepEmptyKeyframe;
        return false;
    }
    std::vector<uint8_t>& header = output.sequenceHeader;
    // Record version 1, then profile, compatibility flags and level copied from SPS bytes 1 to 3.
    header = {1, m_sps[1], m_sps[2], m_sps[3], 0xFF, 0xE1};
    appendBigEndian(header, static_cast<uint32_t>(m_sps.size()), 2);
    header.insert(header.end(), m_sps.begin(), m_sps.end());
    // One PPS follows.
    header.push_back(1);
    appendBigEndian(header, static_cast<uint32_t>(m_pps.size()), 2);
    header.insert(header.end(), m_pps.begin(), m_pps.end());
    const uint8_t profile = m_sps[1];
    if (profile == 100 || profile == 110 || profile == 122 || profile == 144) {
        // chroma 4:2:0, 8-bit luma and chroma, no SPS extensions
        header.insert(header.end(), {0xFD, 0xF8, 0xF8, 0x00});
    }
    output.keyframe = true;
    return true;
}

void H264Encoder::close()
{
    // Resetting the codec closes x264 through Codec's destructor; clearing SPS and PPS keeps a
    // reopened encoder from building its first header out of old parameter sets.
    m_codec.reset();
    m_sps.clear();
    m_pps.clear();
    m_annexB.clear();
    m_lastStep = 0;
    m_lastResult = 0;
}

}  // namespace kestrelux
