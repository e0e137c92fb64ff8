/*
 * Tests the encoder factory and the shared encoder interface for the five formats. It checks a
 * fresh encoder's names and defaults, refusals of bad settings and of calls made out of order, the
 * wording of open errors, and the configuration kept after open. A parameterised round trip
 * encodes sine tones in 1152-frame blocks through encodeStream, then writes any header patch over
 * the stream at its offset. It saves the file and requires ffprobe, a decode back to samples, and
 * each format's own checker to accept it.
 */
#include "engine/iencoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using testing::encodeStream;

// Every encoder must accept input in blocks of this size, plus a shorter final block when the
// frame count does not divide evenly.
constexpr size_t kBlockFrames = 1152;  // what the capture pump hands out

// Apart from Opus, this keeps the factory defaults: 44100 Hz, two channels, 128 kbit/s and quality
// 3. Opus is given 48000 Hz because it refuses 44100 Hz.
EncoderConfig validConfig(int format)
{
    EncoderConfig config;
    if (format == kFormatOpus) config.sampleRate = 48000;  // Opus takes no 44.1 kHz
    return config;
}

TEST(EncoderFactory, MakesEachFormatClosedWithDefaults)
{
    struct Case {
        int code;
        const char* name;
        const char* extension;
        const char* mime;
    };
    const Case cases[] = {
        {kFormatMp3, "MP3 (LAME)", "mp3", "audio/mpeg"},
        {kFormatOpus, "Opus (Ogg)", "opus", "audio/ogg"},
        {kFormatVorbis, "Vorbis (Ogg)", "ogg", "audio/ogg"},
        {kFormatFlac, "FLAC", "flac", "audio/flac"},
        {kFormatAac, "AAC", "aac", "audio/aac"},
    };
    for (const Case& c : cases) {
        const auto encoder = createEncoder(c.code);
        ASSERT_NE(encoder, nullptr) << c.code;
        EXPECT_EQ(encoder->displayName(), c.name);
        EXPECT_EQ(encoder->fileExtension(), c.extension);
        EXPECT_EQ(encoder->mimeType(), c.mime);
        EXPECT_FALSE(encoder->isOpen());
        const EncoderConfig config = encoder->config();
        EXPECT_EQ(config.sampleRate, 44100u);
        EXPECT_EQ(config.channels, 2u);
        EXPECT_EQ(config.bitrateKbps, 128u);
        EXPECT_EQ(config.quality, 3);
    }
    // Codes outside the known set give a null pointer, not a default encoder.
    for (const int code : {5, -1, 100})
        EXPECT_EQ(createEncoder(code), nullptr) << code;
}

TEST(EncoderLifecycle, RefusesBadSettingsAndCallsOutOfOrder)
{
    for (const int code : {kFormatMp3, kFormatOpus, kFormatVorbis, kFormatFlac, kFormatAac}) {
        SCOPED_TRACE(code);
        const auto encoder = createEncoder(code);
        // The output buffer starts non-empty, so the test can see that a refused call clears it
        // rather than leaving stale bytes behind.
        std::vector<uint8_t> out = {1, 2, 3};
        const float silence[2] = {0.0f, 0.0f};
        EXPECT_FALSE(encoder->encode(silence, 1, out));
        EXPECT_TRUE(out.empty());
        out = {1};
        EXPECT_FALSE(encoder->flush(out));
        EXPECT_TRUE(out.empty());

        // A zero rate, zero channels and three channels must each be refused, and the encoder must
        // stay closed after each refusal.
        for (const auto& [rate, channels] : {std::pair<uint32_t, uint16_t>{0, 2}, {48000, 0}, {48000, 3}}) {
            EncoderConfig bad = validConfig(code);
            bad.sampleRate = rate;
            bad.channels = channels;
            EXPECT_FALSE(encoder->open(bad)) << rate << " Hz " << channels << " ch";
            EXPECT_FALSE(encoder->isOpen());
        }

        EncoderConfig first = validConfig(code);
        first.channels = 1;
        first.title = "first";
        ASSERT_TRUE(encoder->open(first));
        EncoderConfig second = validConfig(code);
        second.title = "second";
        // A second open while the encoder is already open is refused, and the configuration from
        // the first open is kept.
        EXPECT_FALSE(encoder->open(second));
        EXPECT_EQ(encoder->config().channels, 1u);
        EXPECT_EQ(encoder->config().title, "first");
        // No header patch exists before any audio has been encoded.
        EXPECT_TRUE(encoder->headerPatch().bytes.empty());

        ASSERT_TRUE(encoder->encode(silence, 2, out));
        ASSERT_TRUE(encoder->flush(out));
        // Of the five formats, only FLAC is allowed a patch after flush.
        if (code != kFormatFlac) {
            EXPECT_TRUE(encoder->headerPatch().bytes.empty());
        }
        // Calling close twice must be harmless. After close the patch is gone and the encoder can
        // be opened again.
        encoder->close();
        encoder->close();
        EXPECT_FALSE(encoder->isOpen());
        EXPECT_TRUE(encoder->headerPatch().bytes.empty());
        EXPECT_TRUE(encoder->open(second)) << "a closed encoder opens again";
    }
}

TEST(EncoderLifecycle, ARefusalNamesTheSettingAndWhy)
{
    struct Case {
        int format;
        uint32_t rate;
        uint16_t channels;
        uint32_t kbps;
        const char* text;
    };
    const Case cases[] = {
        {kFormatOpus, 44100, 2, 96, "Opus cannot encode at 44100 Hz; it takes 8000, 12000, 16000, 24000 or 48000 Hz."},
        {kFormatMp3, 0, 2, 128, "The MP3 encoder needs a sample rate; none was given."},
        {kFormatAac, 48000, 3, 128, "The AAC encoder takes 1 or 2 channels, not 3."},
        {kFormatFlac, 48000, 0, 0, "The FLAC encoder takes 1 or 2 channels, not 0."},
        {kFormatVorbis, 8000, 2, 500,
         "The Vorbis encoder refused 8000 Hz, 2 channels, 500 kbit/s: libvorbis has no mode for this bitrate at "
         "this sample rate and channel count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto encoder = createEncoder(c.format);
        EncoderConfig config = validConfig(c.format);
        config.sampleRate = c.rate;
        config.channels = c.channels;
        config.bitrateKbps = c.kbps;
        ASSERT_FALSE(encoder->open(config));
        // render() fills the message's placeholders, so this compares the full sentence a user
        // would see.
        EXPECT_EQ(encoder->openError().render(), c.text);
        // a later open that works clears the reason
        ASSERT_TRUE(encoder->open(validConfig(c.format)));
        EXPECT_TRUE(encoder->openError().isEmpty());
    }
}

TEST(EncoderLifecycle, StoredConfigurationAfterOpen)
{
    struct Case {
        int code;
        uint32_t rate;
        uint32_t askedKbps;
        int32_t variableBitrate;
        uint32_t storedKbps;
    };
    // FLAC stores 0 kbit/s because it takes no bitrate. MP3 stores the requested bitrate even in
    // the variable-bitrate rows, and each variableBitrate value (0, 1 or 2) is kept as given.
    const Case cases[] = {
        {kFormatMp3, 44100, 128, 0, 128},    {kFormatMp3, 44100, 192, 1, 192},  // LAME says 0 in VBR mode
        {kFormatMp3, 32000, 96, 2, 96},      {kFormatOpus, 48000, 96, 1, 96},
        {kFormatVorbis, 44100, 160, 0, 160}, {kFormatFlac, 44100, 128, 0, 0},
        {kFormatAac, 48000, 256, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto encoder = createEncoder(c.code);
        EncoderConfig config;
        config.sampleRate = c.rate;
        config.bitrateKbps = c.askedKbps;
        config.variableBitrate = c.variableBitrate;
        config.artist = "someone";
        ASSERT_TRUE(encoder->open(config));
        EXPECT_EQ(encoder->config().bitrateKbps, c.storedKbps);
        EXPECT_EQ(encoder->config().sampleRate, c.rate);
        EXPECT_EQ(encoder->config().channels, 2u);
        EXPECT_EQ(encoder->config().variableBitrate, c.variableBitrate);
        EXPECT_EQ(encoder->config().artist, "someone");
    }
}

// Every format, encoded from a tone with tags, must satisfy the real decoders and checkers.
struct RoundTrip {
    const char* name;
    int format;
    uint32_t rate;
    uint16_t channels;
    uint32_t kbps;
    int32_t variableBitrate;
    const char* codec;
    size_t codecFrame;  // 0: the container says where the audio ends; else the decoder may add up to 3 frames
    // False for AAC, so its tags are not compared.
    bool tags;
};

// Makes failure messages name the case instead of dumping the struct's bytes.
void PrintTo(const RoundTrip& roundTrip, std::ostream* os)
{
    *os << roundTrip.name;
}

class EncoderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(EncoderRoundTrip, RealToolsAcceptTheStream)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("ffprobe");
    const RoundTrip& c = GetParam();
    const qwtest::TempDir folder;
    const auto encoder = createEncoder(c.format);
    EncoderConfig config;
    config.sampleRate = c.rate;
    config.channels = c.channels;
    config.bitrateKbps = c.kbps;
    config.variableBitrate = c.variableBitrate;
    config.title = "Tönë Tést";
    config.artist = "Quillonwave Tests";
    config.album = "Sines";
    config.date = "2024";
    ASSERT_TRUE(encoder->open(config));

    // Stereo uses a different tone on each channel, so a channel swap would show up in the
    // frequency check below.
    const std::vector<double> tones =
        c.channels == 2 ? std::vector<double>{440.0, 1000.0} : std::vector<double>{440.0};
    // Three seconds of input at the case's rate.
    const size_t inputFrames = 3 * c.rate;
    const std::vector<float> input = qwtest::sineTones(tones, 0.5, c.rate, inputFrames);
    std::string stream;
    ASSERT_TRUE(encodeStream(*encoder, input, kBlockFrames, stream));
    const std::string path = folder.file(std::string("tone.") + encoder->fileExtension());
    const HeaderPatch patch = encoder->headerPatch();
    // The patch is spliced over the stream only when the encoder has one, which among these
    // formats is FLAC.
    if (!patch.bytes.empty())
        stream.replace(patch.offset, patch.bytes.size(), testing::toString(patch.bytes));
    qwtest::writeFile(path, stream);

    const uint32_t decodedRate = c.format == kFormatOpus ? 48000 : c.rate;  // Opus always decodes at 48 kHz
    auto probe = qwtest::probeAudio(path);
    EXPECT_EQ(probe["codec_name"], c.codec);
    EXPECT_EQ(probe["sample_rate"], std::to_string(decodedRate));
    EXPECT_EQ(probe["channels"], std::to_string(c.channels));
    if (c.format == kFormatAac) {
        EXPECT_EQ(probe["profile"], "LC");
    }
    if (c.tags) {
        EXPECT_EQ(probe["tag:title"], config.title);
        EXPECT_EQ(probe["tag:artist"], config.artist);
        EXPECT_EQ(probe["tag:album"], config.album);
        EXPECT_EQ(probe["tag:date"], config.date);
    }

    std::vector<float> decoded;
    std::string log;
    ASSERT_TRUE(qwtest::decodeAudio(path, folder.path(), decoded, log)) << log;
    const size_t decodedFrames = decoded.size() / c.channels;
    // Scales the frame count to the decoded rate. For OpusMono24k, 72000 input frames times
    // 48000/24000 gives 144000.
    const size_t expectedFrames = inputFrames * decodedRate / c.rate;
    if (c.codecFrame == 0) {
        EXPECT_EQ(decodedFrames, expectedFrames);
    } else {
        // Codecs with a fixed frame may pad the end. For MP3 the allowance is up to 3 × 1152 =
        // 3456 extra frames.
        EXPECT_GE(decodedFrames, expectedFrames);
        EXPECT_LE(decodedFrames, expectedFrames + 3 * c.codecFrame);
    }
    // Codec delays shift the tone a little; look at its steady middle.
    const size_t from = decodedRate / 4;
    // Skips a quarter second at each end, 12000 frames at 48 kHz.
    const size_t to = decodedFrames - decodedRate / 4;
    for (size_t channel = 0; channel < c.channels; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_NEAR(qwtest::toneFrequency(decoded, c.channels, channel, decodedRate, from, to),
                    tones[channel], 1.0);
        // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354. The decoded level must stay
        // within 0.5 dB of that.
        const double levelDb = 20.0 * std::log10(qwtest::rmsLevel(decoded, c.channels, channel, from, to) /
                                                 (0.5 / std::sqrt(2.0)));
        EXPECT_NEAR(levelDb, 0.0, 0.5);
    }

    std::vector<std::string> check;
    switch (c.format) {
    case kFormatMp3:
        check = {"mp3val", path};
        break;
    case kFormatOpus:
        check = {"opusinfo", path};
        break;
    case kFormatVorbis:
        check = {"ogginfo", path};
        break;
    case kFormatFlac:
        check = {"flac", "-t", "--silent", path};
        break;
    default:
        // AAC has no checker here, so its test ends after the decode checks.
        return;
    }
    QW_REQUIRE_PROGRAM(check.front());
    auto [code, output] = qwtest::runCommand(check);
    EXPECT_EQ(code, 0) << output;
    if (c.format == kFormatMp3 && c.variableBitrate != 0) {
        // A seek header needs the finished file; a stream cannot carry one.
        const std::string unavoidable = "VBR detected, but no VBR header is present.";
        // Removes only the line that holds this message, from just after the preceding newline up
        // to the next one, so that other complaints are still seen.
        if (const auto at = output.find(unavoidable); at != std::string::npos)
            output.erase(output.rfind('\n', at) + 1, output.find('\n', at) - output.rfind('\n', at));
    }
    // Any other warning or error word in the checker's output fails the case.
    for (const char* complaint : {"WARNING", "Warning", "warning", "PROBLEM", "ERROR", "error"})
        EXPECT_EQ(output.find(complaint), std::string::npos) << output;
}

// The last argument turns each case's name field into its test name.
INSTANTIATE_TEST_SUITE_P(
    Formats, EncoderRoundTrip,
    ::testing::Values(RoundTrip{"Mp3Stereo", kFormatMp3, 44100, 2, 128, 0, "mp3", 1152, true},
                      RoundTrip{"Mp3MonoVbr", kFormatMp3, 32000, 1, 96, 1, "mp3", 1152, true},
                      RoundTrip{"OpusStereo", kFormatOpus, 48000, 2, 128, 0, "opus", 0, true},
                      RoundTrip{"OpusMono24k", kFormatOpus, 24000, 1, 64, 1, "opus", 0, true},
                      RoundTrip{"VorbisStereo", kFormatVorbis, 44100, 2, 128, 0, "vorbis", 0, true},
                      RoundTrip{"VorbisMonoVbr", kFormatVorbis, 48000, 1, 96, 1, "vorbis", 0, true},
                      RoundTrip{"FlacStereo", kFormatFlac, 44100, 2, 0, 0, "flac", 0, true},
                      RoundTrip{"FlacMono", kFormatFlac, 22050, 1, 0, 0, "flac", 0, true},
                      RoundTrip{"AacStereo", kFormatAac, 44100, 2, 128, 0, "aac", 1024, false},
                      RoundTrip{"AacMono", kFormatAac, 48000, 1, 64, 0, "aac", 1024, false}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrelux
