#pragma once

#include "output/inbandmetadata.h"
#include "output/streamsinkbase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrelux {

// Shoutcast 2 source client: framed messages (Ultravox 2.1) on the server's own port, an XTEA-
// enciphered login, a row of setup messages, then audio in data messages. Titles, the cover and the
// station logo travel in the same connection: the title thread leaves them in the in-band slot and
// the sink sends them ahead of the next audio. Always plain TCP.
class UltravoxSink final : public StreamSinkBase {
public:
    static constexpr size_t kMaxPayloadBytes = 16377;
    static constexpr size_t kMinPayloadBytes = 7;
    static constexpr size_t kFrameOverheadBytes = 7;  // sync, 0, type, length, terminator
    static constexpr size_t kPartHeaderBytes = 6;     // item id, part count, part number
    static constexpr size_t kMaxItemParts = 32;
    static constexpr int kMaxSkippedMessages = 8;  // of other types while waiting for an answer
    static constexpr size_t kMaxAnswerTextBytes = 120;

    // message types (class in the high 4 bits)
    static constexpr uint16_t kCipherRequest = 0x1009;
    static constexpr uint16_t kLogin = 0x1001;
    static constexpr uint16_t kStreamType = 0x1040;
    static constexpr uint16_t kBitrate = 0x1002;
    static constexpr uint16_t kBufferSize = 0x1003;
    static constexpr uint16_t kMessageSize = 0x1008;
    static constexpr uint16_t kStationName = 0x1100;
    static constexpr uint16_t kGenre = 0x1101;
    static constexpr uint16_t kHomepage = 0x1102;
    static constexpr uint16_t kPublicFlag = 0x1103;
    static constexpr uint16_t kStreamStart = 0x1004;
    static constexpr uint16_t kStreamEnd = 0x1005;
    static constexpr uint16_t kAudio = 0x7000;
    static constexpr uint16_t kXmlTitle = 0x3902;
    static constexpr uint16_t kStationLogo = 0x4000;  // + image type
    static constexpr uint16_t kCoverImage = 0x4100;   // + image type

    UltravoxSink();
    ~UltravoxSink() override;

    // Sender thread only.
    bool connect(const SinkConfig& config) override;
    void disconnect() override;
    size_t send(const char* data, size_t length) override;
    // Titles go in-band: always false.
    bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) override;
    // Any thread; the slot carries its own mutex.
    std::shared_ptr<InbandMetadata> inbandMetadata() const override { return m_slot; }
    const char* typeName() const override { return "Shoutcast 2"; }
    Message connectingMessage(const SinkConfig& config) const override;
    bool loadStationLogo(const std::string& path, SinkConfig& config, Message& error) override;

    // The largest payload of one message on the current connection.
    size_t maxPayload() const { return m_maxPayload; }

    // sync byte, 0, type and length (big-endian), payload, terminator. length must fit 16 bits.
    static std::vector<uint8_t> buildFrame(uint16_t type, const uint8_t* payload, size_t length);
    static bool isAck(const std::string& answer);
    // A refusal without "NAK:" and "2.1:", at most 120 bytes, without NUL, CR and LF.
    static std::string answerText(const std::string& answer);
    static std::string loginPayload(const SinkConfig& config, const std::string& cipherKey);
    // The text cut so that it and its NUL fit into maxPayload, never inside a UTF-8 sequence.
    static std::string fitText(const std::string& text, size_t maxPayload);
    // One frame per part of an item; none when maxPayload leaves no room for data or the item
    // would need more than kMaxItemParts parts.
    static std::vector<std::vector<uint8_t>> splitParts(uint16_t type, uint16_t id,
                                                        const std::vector<uint8_t>& data, size_t maxPayload);

private:
    // One request and its answer; stepName is a marked noun phrase ("the login").
    bool exchange(uint16_t type, const std::string& text, std::string& answer, const char* stepName);
    bool readMessage(uint16_t& type, std::string& payload);
    bool receiveExactly(uint8_t* buffer, size_t size);
    bool sendFrame(const std::vector<uint8_t>& frame);
    // Sends one multi-part item; false (after failing the sink) when a write failed.
    bool sendItem(uint16_t type, const std::vector<uint8_t>& data, const char* what);
    void sendPendingMetadata();
    void failLost();
    bool setup(const SinkConfig& config);

    std::shared_ptr<InbandMetadata> m_slot;
    size_t m_maxPayload = kMaxPayloadBytes;
    uint16_t m_messageId = 0;  // of multi-part items; kept across reconnects
    std::vector<uint8_t> m_stationLogo;
    bool m_logoPending = false;
    Message m_lastReceiveError;
    bool m_protocolViolation = false;
};

}  // namespace kestrelux
