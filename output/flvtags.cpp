/*
 * Builds the FLV audio and video tag bodies and the onMetaData script payload that an RTMP
 * publisher sends. AAC input arrives as ADTS frames: inspectAdts finds each frame's length,
 * aacSequenceHeader announces the codec configuration, and aacFrameBody strips the ADTS header
 * from each frame. H.264 is wrapped the same way by avcSequenceHeader and avcFrameBody.
 * metadataPayload describes the stream as AMF0 properties.
 */
#include "output/flvtags.h"

#include "output/amf0.h"
#include "output/rtmpwire.h"

namespace kestrelux::flv {
namespace {

constexpr double kAacCodecId = 10;
constexpr double kAvcCodecId = 7;
constexpr double kFrameRate = 30;
constexpr double kDefaultAudioKbps = 320;
constexpr uint8_t kAacLowComplexity = 2;

// Returns the rate's position in the AAC sampling frequency table; a rate not in the table falls
// back to index 3, which is 48000 Hz.
uint8_t samplingFrequencyIndex(uint32_t sampleRate)
{
    constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
    for (uint8_t i = 0; i < std::size(kRates); ++i)
        if (kRates[i] == sampleRate) return i;
    return 3;
}

void numberProperty(std::vector<uint8_t>& out, const char* name, double value)
{
    amf0::writePropertyName(out, name);
    amf0::writeNumber(out, value);
}

void booleanProperty(std::vector<uint8_t>& out, const char* name, bool value)
{
    amf0::writePropertyName(out, name);
    amf0::writeBoolean(out, value);
}

}  // namespace

AdtsFrame inspectAdts(const uint8_t* bytes, size_t available, size_t& frameLength)
{
    frameLength = 0;
    // The sync word is the first 12 bits all set. The lowest bit of byte 1 is protection_absent,
    // and 0 there means a CRC follows.
    if (bytes[0] != 0xFF || (bytes[1] & 0xF0) != 0xF0) return AdtsFrame::Invalid;
    if ((bytes[1] & 0x01) == 0) return AdtsFrame::HasCrc;
    // The 13-bit frame length spans the low 2 bits of byte 3, all of byte 4 and the top 3 bits of
    // byte 5. Bytes 3 to 5 of 0x01, 0x00 and 0x00 give 1 << 11 = 2048.
    const size_t length =
        (static_cast<size_t>(bytes[3] & 0x03) << 11) | (static_cast<size_t>(bytes[4]) << 3) | (bytes[5] >> 5);
    if (length < kAdtsHeaderBytes || length > available) return AdtsFrame::NeedMore;
    frameLength = length;
    return AdtsFrame::Complete;
}

uint8_t aacTagHeader(uint16_t channels)
{
    return channels == 1 ? 0xAE : 0xAF;
}

std::array<uint8_t, 2> audioSpecificConfig(uint32_t sampleRate, uint16_t channels)
{
    const uint8_t index = samplingFrequencyIndex(sampleRate);
    // Any channel count other than 1 is announced as channel configuration 2.
    const uint8_t configuration = channels == 1 ? 1 : 2;
    // Five bits of object type, four bits of frequency index and four bits of channel
    // configuration, padded with zeros. 44100 Hz stereo gives index 4 and the bytes 0x12 0x10.
    return {static_cast<uint8_t>(kAacLowComplexity << 3 | index >> 1),
            static_cast<uint8_t>((index & 1) << 7 | configuration << 3)};
}

std::vector<uint8_t> aacSequenceHeader(uint32_t sampleRate, uint16_t channels)
{
    const auto config = audioSpecificConfig(sampleRate, channels);
    // The second byte, 0x00, marks the AAC sequence header; aacFrameBody uses 0x01 for raw frames.
    return {aacTagHeader(channels), 0x00, config[0], config[1]};
}

std::vector<uint8_t> aacFrameBody(uint16_t channels, const uint8_t* adtsFrame, size_t frameLength)
{
    std::vector<uint8_t> body;
    // Two tag bytes plus the frame without its 7 header bytes. frameLength must be at least
    // kAdtsHeaderBytes, which inspectAdts ensures for Complete frames.
    body.reserve(2 + frameLength - kAdtsHeaderBytes);
    body.push_back(aacTagHeader(channels));
    body.push_back(0x01);
    body.insert(body.end(), adtsFrame + kAdtsHeaderBytes, adtsFrame + frameLength);
    return body;
}

std::vector<uint8_t> avcSequenceHeader(const std::vector<uint8_t>& decoderConfiguration)
{
    // 0x17 means keyframe plus codec 7 (AVC). Then come packet type 0 for the sequence header and
    // a zero 3-byte composition time.
    std::vector<uint8_t> body{0x17, 0x00, 0x00, 0x00, 0x00};
    body.insert(body.end(), decoderConfiguration.begin(), decoderConfiguration.end());
    return body;
}

std::vector<uint8_t> avcFrameBody(bool keyframe, const std::vector<uint8_t>& accessUnit)
{
    std::vector<uint8_t> body;
    body.reserve(5 + accessUnit.size());
    // 0x27 marks an inter frame, and packet type 1 carries NAL units; the composition time stays
    // 0.
    body.insert(body.end(), {static_cast<uint8_t>(keyframe ? 0x17 : 0x27), 0x01, 0x00, 0x00, 0x00});
    body.insert(body.end(), accessUnit.begin(), accessUnit.end());
    return body;
}

std::vector<uint8_t> metadataPayload(const StreamInfo& info)
{
    std::vector<uint8_t> out;
    amf0::writeString(out, "@setDataFrame");
    amf0::writeString(out, "onMetaData");
    out.push_back(amf0::kEcmaArray);
    // The declared count matches the properties written below: 15 without video (2 + 5 audio +
    // stereo + 6 layouts + encoder), and 20 with the five video ones.
    rtmp::appendU32(out, info.withVideo ? 20 : 15);
    numberProperty(out, "duration", 0);
    numberProperty(out, "fileSize", 0);
    if (info.withVideo) {
        numberProperty(out, "width", info.width);
        numberProperty(out, "height", info.height);
        numberProperty(out, "videocodecid", kAvcCodecId);
        numberProperty(out, "videodatarate", info.videoKbps);
        numberProperty(out, "framerate", kFrameRate);
    }
    numberProperty(out, "audiocodecid", kAacCodecId);
    numberProperty(out, "audiodatarate", info.audioKbps == 0 ? kDefaultAudioKbps : info.audioKbps);
    numberProperty(out, "audiosamplerate", info.sampleRate);
    numberProperty(out, "audiosamplesize", 16);
    numberProperty(out, "audiochannels", info.channels);
    booleanProperty(out, "stereo", info.channels == 2);
    for (const char* layout : {"2.1", "3.1", "4.0", "4.1", "5.1", "7.1"})
        booleanProperty(out, layout, false);
    amf0::writePropertyName(out, "encoder");
    amf0::writeString(out, "Quillonwave");
    // An ECMA array ends with the same empty name and end marker as an object.
    amf0::writeObjectEnd(out);
    return out;
}

}  // namespace kestrelux::flv
