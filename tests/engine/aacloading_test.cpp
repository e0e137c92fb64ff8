// Its own executable: whether libavcodec is in the process depends on everything that ran before.
#include "engine/aacencoder.h"
#include "engine/avcodeclibrary.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kestrelux {
namespace {

// Reads this process's memory map and reports whether any mapping names libavcodec.so, that is,
// whether the library is loaded at this moment.
bool avcodecMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libavcodec.so") != std::string::npos;
}

TEST(AacLoading, LibavcodecIsLoadedOnlyByTheFirstAacEncoder)
{
    const std::vector<double> tones = {440.0, 660.0};
    const std::vector<float> samples = qwtest::sineTones(tones, 0.5, 48000, 48000);
    // Every other format encodes first, so if any of them loaded libavcodec the check after the
    // loop would catch it.
    for (const int format : {kFormatMp3, kFormatOpus, kFormatVorbis, kFormatFlac}) {
        SCOPED_TRACE(format);
        const std::unique_ptr<IEncoder> encoder = createEncoder(format);
        EncoderConfig config;
        config.sampleRate = 48000;
        config.channels = 2;
        ASSERT_TRUE(encoder->open(config));
        std::string stream;
        ASSERT_TRUE(testing::encodeStream(*encoder, samples, 1152, stream));
        EXPECT_FALSE(stream.empty());
    }
    // Only creating the AAC encoder, without opening it, must still leave libavcodec unmapped.
    const std::unique_ptr<IEncoder> aac = createEncoder(kFormatAac);
    EXPECT_FALSE(avcodecMapped()) << "loaded before any AAC encoder was opened";

    EncoderConfig config;
    config.sampleRate = 48000;
    config.channels = 2;
    ASSERT_TRUE(aac->open(config)) << aac->openError().render();
    EXPECT_TRUE(avcodecMapped());
    std::string stream;
    ASSERT_TRUE(testing::encodeStream(*aac, samples, 1152, stream));
    ASSERT_GT(stream.size(), 7u);
    // The output must start with the same two header bytes the ADTS header test expects.
    EXPECT_EQ(stream.substr(0, 2), "\xFF\xF1");
}

TEST(AacLoading, AMissingLibraryIsNamedInTheError)
{
    struct Case {
        std::string codec;
        std::string util;
        std::string named;
    };
    // Real file names built from the major versions compiled against, so each case breaks exactly
    // one of the two libraries.
    const std::string codec = SharedLibrary::fileName("avcodec", LIBAVCODEC_VERSION_MAJOR);
    const std::string util = SharedLibrary::fileName("avutil", LIBAVUTIL_VERSION_MAJOR);
    const Case cases[] = {
        {"libavcodec.so.1", util, "libavcodec.so.1"},
        {codec, "libavutil-missing.so.0", "libavutil-missing.so.0"},
        // A library of the wrong kind lacks the functions: the one that is missing is named.
        {"libm.so.6", util, "avcodec_find_encoder_by_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        Message error;
        // On failure open returns null and fills error; the text must say AAC needs a library and
        // name the missing file or function.
        EXPECT_EQ(AvCodecLibrary::open(c.codec, c.util, error), nullptr);
        const std::string text = error.render();
        EXPECT_NE(text.find("AAC needs the library"), std::string::npos) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kestrelux
