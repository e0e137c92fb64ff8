// Encodes a 16-bit PCM WAV file with one of our encoders, in the capture pump's 1152-frame blocks, so
// that bench/compare-ffmpeg can set its CPU time beside ffmpeg's.
#include "engine/iencoder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlockFrames = 1152;

// Reads count bytes at offset at as a little-endian unsigned value, highest byte first. The
// uint8_t cast stops sign extension of char. Bytes 0x10 0x00 with count 2 give 16.
uint32_t le(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The position of the name in this list is passed to createEncoder as the format code, and an
// unknown name gives -1.
int formatCode(const std::string& name)
{
    const char* names[] = {"mp3", "opus", "vorbis", "flac", "aac"};
    for (int i = 0; i < 5; ++i) {
        if (name == names[i]) return i;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s mp3|opus|vorbis|flac|aac KBPS INPUT.wav OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    std::string head(12, '\0');
    if (!in.read(head.data(), 12) || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) {
        std::fprintf(stderr, "%s is not a WAV file\n", argv[3]);
        return 1;
    }
    kestrelux::EncoderConfig config;
    config.bitrateKbps = static_cast<uint32_t>(std::stoul(argv[2]));
    size_t dataBytes = 0;
    bool pcm16 = false;
    std::string chunk(8, '\0');
    // Walks the RIFF chunks, each an 8-byte id and little-endian size. Non-data bodies are skipped
    // and padded to an even length (size 17 reads 18). The loop stops at the data chunk's header,
    // leaving the stream at the first sample.
    while (in.read(chunk.data(), 8)) {
        const uint32_t size = le(chunk, 4, 4);
        if (chunk.compare(0, 4, "data") == 0) {
            dataBytes = size;
            break;
        }
        std::string body(size + (size & 1), '\0');
        if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) break;
        // In the fmt chunk, offset 0 holds the format tag (1 for PCM), offset 2 the channels,
        // offset 4 the sample rate and offset 14 the bits per sample.
        if (chunk.compare(0, 4, "fmt ") == 0 && size >= 16) {
            config.channels = static_cast<uint16_t>(le(body, 2, 2));
            config.sampleRate = le(body, 4, 4);
            pcm16 = le(body, 0, 2) == 1 && le(body, 14, 2) == 16;
        }
    }
    if (!pcm16 || dataBytes == 0) {
        std::fprintf(stderr, "%s: only 16-bit PCM WAV files are read\n", argv[3]);
        return 1;
    }
    const auto encoder = kestrelux::createEncoder(formatCode(argv[1]));
    if (!encoder || !encoder->open(config)) {
        std::fprintf(stderr, "the %s encoder did not open\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    // The buffers are sized for a full block. A shorter last block uses only the first count
    // entries.
    std::vector<int16_t> pcm(kBlockFrames * config.channels);
    std::vector<float> samples(pcm.size());
    std::vector<uint8_t> bytes;
    // Frames are data bytes over 2 bytes per sample over the channels. Stereo data of 4 608 000
    // bytes gives 1 152 000 frames, which is 1000 full blocks.
    for (size_t left = dataBytes / 2 / config.channels; left > 0;) {
        const size_t frames = std::min(kBlockFrames, left);
        const size_t count = frames * config.channels;
        if (!in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(count * 2)))
            break;  // a short file ends the stream
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(pcm[i]) * (1.0f / 32768.0f);
        if (!encoder->encode(samples.data(), frames, bytes)) {
            std::fprintf(stderr, "encoding failed\n");
            return 1;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        left -= frames;
    }
    if (!encoder->flush(bytes)) {
        std::fprintf(stderr, "encoding failed\n");
        return 1;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // After the flush, an encoder can ask for bytes at a given offset to be rewritten. This seeks
    // back and overwrites them in place.
    if (const kestrelux::HeaderPatch patch = encoder->headerPatch(); !patch.bytes.empty()) {
        out.seekp(static_cast<std::streamoff>(patch.offset));
        out.write(reinterpret_cast<const char*>(patch.bytes.data()),
                  static_cast<std::streamsize>(patch.bytes.size()));
    }
    // The exit code is 1 if any write or seek on the output failed.
    return out ? 0 : 1;
}
