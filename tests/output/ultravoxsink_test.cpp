#include "output/istreamsink.h"
#include "output/ultravoxsink.h"
#include "output/ultravoxtext.h"
#include "output/xtea.h"
#include "tests/support/shoutcast2server.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 15];
    }
    return hex;
}

const std::string kCountingKey("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
const std::string kZeroKey(16, '\0');

// Published XTEA test vectors (64 rounds), key and block as big-endian words.
struct Vector {
    const std::string& key;
    std::string plain;
    const char* cipherHex;
};
const Vector kVectors[] = {
    {kCountingKey, "ABCDEFGH", "497df3d072612cb5"},
    {kCountingKey, "AAAAAAAA", "e78f2d13744341d8"},
    {kZeroKey, "ABCDEFGH", "a0390589f8b8efa5"},
    {kZeroKey, "AAAAAAAA", "ed23375a821a8c2d"},
};

TEST(UltravoxCipher, MatchesPublishedVectorsInBothDirections)
{
    for (const Vector& v : kVectors) {
        EXPECT_EQ(xteaHex(v.plain, v.key), v.cipherHex) << v.plain;
        // the test server's own deciphering, which the sink tests rely on
        EXPECT_EQ(qwtest::Shoutcast2Server::decipherHex(v.cipherHex, v.key), v.plain) << v.cipherHex;
    }
}

TEST(UltravoxCipher, PadsTextAndKeyWithZeroBytes)
{
    const std::string key = "0123456789abcdef";
    const struct {
        std::string text;
        std::string key;
        std::string sameAs;  // xteaHex of this text under the 16-byte key
        size_t hexDigits;
    } cases[] = {
        {"", key, "", 0},
        {"12345678", key, "12345678", 16},
        {"123456789", key, std::string("123456789") + std::string(7, '\0'), 32},
        {"secret", key + "-ignored-tail", "secret", 16},
        {"secret", "short", "", 16},
    };
    for (const auto& c : cases) {
        const std::string hex = xteaHex(c.text, c.key);
        EXPECT_EQ(hex.size(), c.hexDigits) << c.text;
        if (c.key.size() >= 16)
            EXPECT_EQ(hex, xteaHex(c.sameAs, key)) << c.text;
        else
            EXPECT_EQ(hex, xteaHex(c.text, c.key + std::string(16 - c.key.size(), '\0'))) << c.text;
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    }
}

TEST(UltravoxSinkText, LoginPayloadCarriesStreamIdAndEncipheredPassword)
{
    const std::string key = "Hx7Qp2Lm9Zt4Wv1K";
    const struct {
        int32_t streamId;
        std::string password;
        std::string prefix;
        size_t hexDigits;
    } cases[] = {
        {0, "12345678", "2.1:1::", 16},
        {1, "123456789", "2.1:1::", 32},
        {7, "", "2.1:7::", 0},
        {-3, "pw", "2.1:1::", 16},
    };
    for (const auto& c : cases) {
        SinkConfig config;
        config.streamId = c.streamId;
        config.address.password = c.password;
        const std::string payload = UltravoxSink::loginPayload(config, key);
        ASSERT_EQ(payload.rfind(c.prefix, 0), 0u) << payload;
        const std::string hex = payload.substr(c.prefix.size());
        EXPECT_EQ(hex.size(), c.hexDigits);
        EXPECT_EQ(qwtest::Shoutcast2Server::decipherHex(hex, key), c.password);
    }
}

TEST(UltravoxSinkText, FrameLayout)
{
    const std::string payload = std::string("2.1") + '\0';
    const std::vector<uint8_t> frame =
        UltravoxSink::buildFrame(0x1009, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    EXPECT_EQ(frame, (std::vector<uint8_t>{0x5A, 0x00, 0x10, 0x09, 0x00, 0x04, '2', '.', '1', 0x00, 0x00}));
    EXPECT_EQ(UltravoxSink::buildFrame(0x1004, nullptr, 0),
              (std::vector<uint8_t>{0x5A, 0x00, 0x10, 0x04, 0x00, 0x00, 0x00}));
    const std::vector<uint8_t> big(16377, 0xAB);
    const std::vector<uint8_t> audio = UltravoxSink::buildFrame(0x7000, big.data(), big.size());
    ASSERT_EQ(audio.size(), 16377u + 7);
    EXPECT_EQ(audio[4], 0x3F);
    EXPECT_EQ(audio[5], 0xF9);
    EXPECT_EQ(audio.back(), 0x00);
}

TEST(UltravoxSinkText, AnswersAndDescriptions)
{
    const struct {
        std::string answer;
        bool ack;
        std::string text;
    } answers[] = {
        {"ACK", true, "ACK"},
        {"ACK:16377", true, "ACK:16377"},
        {"ACKNOWLEDGED", false, "ACKNOWLEDGED"},
        {"NAK:2.1:Deny", false, "Deny"},
        {"NAK:Stream In Use", false, "Stream In Use"},
        {"NAK:Bad\r\nline", false, "Badline"},
        {"NAK:" + std::string(200, 'x'), false, std::string(120, 'x')},
        {"", false, ""},
    };
    for (const auto& a : answers) {
        EXPECT_EQ(UltravoxSink::isAck(a.answer), a.ack) << a.answer;
        EXPECT_EQ(UltravoxSink::answerText(a.answer), a.text) << a.answer;
    }

    const struct {
        std::string bytes;
        std::string described;
    } described[] = {
        {"HTTP/1.0 400 Bad Request", "'HTTP/1.0 400 Bad Request'"},
        {"ICY 401 Service Unavailable", "'ICY 401 Service Unavaila'"},
        {"HTTP/1", "'HTTP/1'"},
        {std::string("\x89PNG\r\n", 6), "89 50 4E 47 0D 0A "},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e", 14),
         "01 02 03 04 05 06 07 08 09 0A 0B 0C "},
    };
    for (const auto& d : described)
        EXPECT_EQ(describeBytes(reinterpret_cast<const uint8_t*>(d.bytes.data()), d.bytes.size()),
                  d.described);
}

TEST(UltravoxSinkText, SetupTextsAreCutToThePayloadOfOneMessage)
{
    const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
    const struct {
        std::string text;
        size_t maxPayload;
        std::string fitted;
    } cases[] = {
        {"Radio", 16377, "Radio"},
        {std::string(70000, 'n'), 16377, std::string(16376, 'n')},
        {"abcdefghij", 8, "abcdefg"},
        {"ab" + euro + euro, 7, "ab" + euro},  // the cut would fall inside the second sign
        {"abcdef" + euro, 8, "abcdef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UltravoxSink::fitText(c.text, c.maxPayload), c.fitted) << c.text.substr(0, 20);
}

TEST(UltravoxSinkText, ItemsAreSplitIntoNumberedParts)
{
    const struct {
        size_t dataBytes;
        size_t maxPayload;
        std::vector<size_t> partDataBytes;  // empty: not sent
    } cases[] = {
        {0, 16377, {0}},
        {40, 16, {10, 10, 10, 10}},
        {41, 16, {10, 10, 10, 10, 1}},
        {32 * 10, 16, std::vector<size_t>(32, 10)},
        {32 * 10 + 1, 16, {}},
        {32 * 16371 + 1, 16377, {}},
        {5, 6, {}},
        {5, 7, {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data(c.dataBytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7);
        const auto frames = UltravoxSink::splitParts(0x4101, 0x0203, data, c.maxPayload);
        ASSERT_EQ(frames.size(), c.partDataBytes.size()) << c.dataBytes << " in " << c.maxPayload;
        std::vector<uint8_t> joined;
        for (size_t k = 0; k < frames.size(); ++k) {
            const auto& f = frames[k];
            const size_t payload = 6 + c.partDataBytes[k];
            ASSERT_EQ(f.size(), payload + 7);
            const std::vector<uint8_t> head{0x5A,
                                            0x00,
                                            0x41,
                                            0x01,
                                            static_cast<uint8_t>(payload >> 8),
                                            static_cast<uint8_t>(payload & 0xFF),
                                            0x02,
                                            0x03,
                                            0x00,
                                            static_cast<uint8_t>(frames.size()),
                                            0x00,
                                            static_cast<uint8_t>(k + 1)};
            EXPECT_TRUE(std::equal(head.begin(), head.end(), f.begin())) << "part " << k + 1;
            joined.insert(joined.end(), f.begin() + 12, f.end() - 1);
        }
        if (!frames.empty()) {
            EXPECT_EQ(joined, data);
        }
    }
}

TEST(UltravoxSinkText, ImageTypes)
{
    const struct {
        std::string bytes;
        int type;
    } cases[] = {
        {"\xFF\xD8\xFF", 0},
        {"\xFF\xD8", -1},
        {"\x89PNG\r\n\x1a\n", 1},
        {"\x89PNG\r\n\x1a", -1},
        {"\x89XYZ\r\n\x1a\n", -1},
        {"BM", 2},
        {"B", -1},
        {"GIF89a", 3},
        {"GIF8", 3},
        {"GIF", -1},
        {"<svg/>", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imageTypeOf(bytesOf(c.bytes)), c.type) << hexOf(c.bytes);
}

TEST(UltravoxSinkText, TitleDocument)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<metadata>\n";
    const std::string tail = "<TENC>Quillonwave</TENC>\n</metadata>\n";
    const struct {
        StreamMetadata metadata;
        std::string elements;
    } cases[] = {
        {{"Artist", "Song", "Album", "cover.jpg", "1999"},
         "<TIT2>Song</TIT2>\n<TPE1>Artist</TPE1>\n<TALB>Album</TALB>\n"},
        {{"Only Artist", "", "", "", ""}, "<TPE1>Only Artist</TPE1>\n"},
        {{"", "", "", "", ""}, ""},
        {{"Tom & \"Jerry\" <live>", "It's\tme\x01\n", "", "", ""},
         "<TIT2>It&apos;s\tme</TIT2>\n<TPE1>Tom &amp; &quot;Jerry&quot; &lt;live&gt;</TPE1>\n"},
        {{"Ž\xC3\xA9\x7F", "", "", "", ""}, "<TPE1>Ž\xC3\xA9\x7F</TPE1>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildMetadataXml(c.metadata), head + c.elements + tail);
}

TEST(UltravoxSinkText, SinkBeforeItsFirstConnection)
{
    const std::unique_ptr<IStreamSink> sink = createStreamSink(kServerShoutcast2);
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->typeName(), "Shoutcast 2");
    EXPECT_EQ(sink->state(), SinkState::Idle);
    EXPECT_TRUE(sink->supportsTitles());
    EXPECT_NE(sink->inbandMetadata(), nullptr);
    EXPECT_EQ(sink->inbandMetadata(), sink->inbandMetadata());
    EXPECT_EQ(sink->videoFrame(), nullptr);
    EXPECT_EQ(sink->pollInterval().count(), 0);
    EXPECT_EQ(sink->send("x", 1), 0u);
    Message error;
    EXPECT_FALSE(sink->updateTitle(SinkConfig(), StreamMetadata(), error));
    EXPECT_STREQ(error.text, "Shoutcast 2 sends titles with the stream");
    sink->disconnect();
    EXPECT_EQ(sink->state(), SinkState::Idle);
}

}  // namespace
}  // namespace kestrelux
