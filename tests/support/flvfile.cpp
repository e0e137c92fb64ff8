/*
 * Reads FLV files tag by tag and has ffmpeg generate the media that tests feed in. makeAdtsAac
 * writes a sine tone as an ADTS file and returns its raw bytes. makeH264Clip writes an FLV video
 * file, then uses readFlvTags to split it into the AVC decoder configuration and the individual
 * frames. Both run ffmpeg through runCommand and return an empty result when it exits with a
 * non-zero code.
 */
#include "tests/support/flvfile.h"

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

namespace qwtest {

std::vector<FlvTag> readFlvTags(const std::string& path)
{
    const std::string file = readFile(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    std::vector<FlvTag> tags;
    // The 9-byte file header plus the 4-byte size of the previous tag (before the first tag) make
    // 13 bytes, so a shorter file cannot hold a single tag.
    if (file.size() < 13 || file.compare(0, 3, "FLV") != 0) return tags;
    // Bytes 5 to 8 hold the big-endian offset of the data. The extra 4 skip the first previous-tag
    // size, so the usual offset of 9 puts the first tag at 13.
    size_t offset = (static_cast<size_t>(bytes[5]) << 24 | bytes[6] << 16 | bytes[7] << 8 | bytes[8]) + 4;
    // Each tag has an 11-byte head: the type, a 24-bit body size, a 24-bit timestamp, one extended
    // timestamp byte and a 3-byte stream id.
    while (offset + 11 <= file.size()) {
        const uint8_t* tag = bytes + offset;
        const size_t size = static_cast<size_t>(tag[1]) << 16 | tag[2] << 8 | tag[3];
        // A truncated last tag ends the scan, and the tags before it are still returned.
        if (offset + 11 + size > file.size()) break;
        FlvTag out;
        // Only the low five bits hold the tag type; the bits above them are flags.
        out.type = tag[0] & 0x1F;
        // tag[7] extends the timestamp and supplies its most significant byte, ahead of the 24
        // bits in tag[4..6].
        out.timestamp = static_cast<uint32_t>(tag[7]) << 24 | tag[4] << 16 | tag[5] << 8 | tag[6];
        out.body.assign(tag + 11, tag + 11 + size);
        tags.push_back(std::move(out));
        // Skips the body and the 4-byte size that follows each tag.
        offset += 11 + size + 4;
    }
    return tags;
}

std::vector<uint8_t> makeAdtsAac(const std::string& folder, double seconds, int sampleRate, int channels)
{
    const std::string path = folder + "/tone.aac";
    const auto [code, output] =
        runCommand({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=" + std::to_string(sampleRate) +
                        ":duration=" + std::to_string(seconds),
                    "-ac", std::to_string(channels), "-c:a", "aac", "-b:a", "128k", "-f", "adts", path});
    // The ffmpeg output is dropped, so a caller only sees an empty vector.
    if (code != 0) return {};
    const std::string data = readFile(path);
    return {data.begin(), data.end()};
}

H264Clip makeH264Clip(const std::string& folder, double seconds, int keyframeInterval)
{
    const std::string path = folder + "/clip.flv";
    const auto [code, output] =
        runCommand({"ffmpeg",
                    "-nostdin",
                    "-hide_banner",
                    "-loglevel",
                    "error",
                    "-y",
                    "-f",
                    "lavfi",
                    "-i",
                    "testsrc=size=320x180:rate=30:duration=" + std::to_string(seconds),
                    "-c:v",
                    "libx264",
                    "-preset",
                    "veryfast",
                    "-tune",
                    "zerolatency",
                    "-pix_fmt",
                    "yuv420p",
                    "-g",
                    std::to_string(keyframeInterval),
                    "-keyint_min",
                    std::to_string(keyframeInterval),
                    "-sc_threshold",
                    "0",
                    "-an",
                    "-f",
                    "flv",
                    path});
    H264Clip clip;
    if (code != 0) return clip;
    for (const FlvTag& tag : readFlvTags(path)) {
        // A video body starts with the frame type and codec in byte 0, the AVC packet type in byte
        // 1 and a 3-byte composition time. The frame data begins at byte 5, so bodies shorter than
        // that are skipped.
        if (tag.type != 9 || tag.body.size() < 5) continue;
        // Packet type 0 is the sequence header; a later one replaces an earlier one. Type 1
        // carries the frame data, and any other type is ignored.
        if (tag.body[1] == 0) {
            clip.decoderConfiguration.assign(tag.body.begin() + 5, tag.body.end());
        } else if (tag.body[1] == 1) {
            H264Clip::Frame frame;
            frame.data.assign(tag.body.begin() + 5, tag.body.end());
            // Frame type 1 in the high nibble marks a keyframe.
            frame.keyframe = (tag.body[0] >> 4) == 1;
            frame.timestampMs = tag.timestamp;
            clip.frames.push_back(std::move(frame));
        }
    }
    return clip;
}

}  // namespace qwtest
