#pragma once

#include "engine/h264output.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrelux {

// Where a NAL unit lies in an Annex B byte stream, start code excluded.
struct NalRange {
    size_t offset = 0;
    size_t size = 0;
    bool operator==(const NalRange&) const = default;
};

// Finds the NAL units of an Annex B stream (3- and 4-byte start codes). Empty units are left out.
std::vector<NalRange> splitAnnexB(const uint8_t* data, size_t size);

// Encodes NV12 pictures into H.264 (High profile, constant bit rate, low latency: one picture in, its
// access unit out) repackaged for FLV: length-prefixed NAL units and, with each keyframe, the decoder
// configuration record. One thread at a time.
class H264Encoder {
public:
    // Failure steps reported by lastStep().
    static constexpr uint32_t kStepNoPicture = 0xE0000000;
    static constexpr uint32_t kStepEncode = 0xE1000000;
    static constexpr uint32_t kStepNoParameterSets = 0xE3000001;
    static constexpr uint32_t kStepEmptyKeyframe = 0xE3000002;
    static constexpr uint32_t kStepEmptyPicture = 0xE3000003;

    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // Refuses (false, nothing changed) when open already, when a size is 0 or odd, or without a bit rate.
    // fps 0 means 30.
    bool open(unsigned width, unsigned height, unsigned bitrateKbps, unsigned fps);
    bool isOpen() const;
    // picture: width x height x 3 / 2 bytes of NV12. The output is cleared first; after a failure it is
    // incomplete and lastStep()/lastResult() say why. An output without data is a success (nothing to
    // send for this picture).
    bool encode(const uint8_t* picture, bool forceKeyframe, H264Output& output);
    void close();

    uint32_t lastStep() const { return m_lastStep; }
    int32_t lastResult() const { return m_lastResult; }

private:
    bool package(H264Output& output);

    struct Codec;
    std::unique_ptr<Codec> m_codec;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_fps = 30;
    int64_t m_nextPts = 0;
    std::vector<uint8_t> m_sps;  // with its header byte
    std::vector<uint8_t> m_pps;
    std::vector<uint8_t> m_annexB;  // the output of the current picture
    uint32_t m_lastStep = 0;
    int32_t m_lastResult = 0;
};

}  // namespace kestrelux
