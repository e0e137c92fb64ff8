/*
 * Emulates the receiving side of a framed TCP streaming protocol on loopback, to test a source.
 * One thread accepts connections one after another: serve reads bytes, handleFrames cuts them into
 * frames, and handleFrame answers each frame by type according to Options and records what arrived
 * in a Connection. Connections live in m_connections under m_mutex, and m_changed is notified on
 * every change so that waitFor can block on a condition. Metadata parts are gathered in m_partial
 * and m_partCounts, which serve clears for each new connection, and a pipe wakes the thread for
 * stop.
 */
#include "tests/support/shoutcast2server.h"

#include "tests/support/scriptedserver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qwtest {

namespace {

// Every frame starts with this byte followed by a zero byte; handleFrames rejects anything else.
constexpr uint8_t kSync = 0x5A;
// Frame head: sync byte, zero byte, big-endian 16-bit type, then big-endian 16-bit payload length.
// One zero byte follows the payload.
constexpr size_t kHeadBytes = 6;
constexpr uint16_t kCipher = 0x1009;
constexpr uint16_t kLogin = 0x1001;
constexpr uint16_t kStreamType = 0x1040;
constexpr uint16_t kBitrate = 0x1002;
constexpr uint16_t kBufferSize = 0x1003;
constexpr uint16_t kMessageSize = 0x1008;
constexpr uint16_t kStationName = 0x1100;
constexpr uint16_t kPublicFlag = 0x1103;
constexpr uint16_t kStart = 0x1004;
constexpr uint16_t kEnd = 0x1005;
constexpr uint16_t kAudio = 0x7000;
constexpr uint16_t kUnrelated = 0x2000;  // nothing a source waits for
// Metadata payloads begin with three big-endian 16-bit fields: item id, number of parts, and part
// number.
constexpr size_t kPartHeadBytes = 6;
constexpr uint32_t kDelta = 0x9E3779B9;

// Setup messages carry NUL-ended text and are accepted only after login; the range includes every
// type from kStationName to kPublicFlag.
bool isSetupType(uint16_t type)
{
    return type == kStreamType || type == kBitrate || type == kBufferSize || type == kMessageSize ||
           (type >= kStationName && type <= kPublicFlag);
}

// Types that are collected as metadata parts by addPart.
bool isMetadataType(uint16_t type)
{
    return type == 0x3902 || (type >= 0x4000 && type <= 0x4003) || (type >= 0x4100 && type <= 0x4103);
}

// Reads the two bytes at at as a big-endian value; both callers check the size first.
uint16_t be16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

uint32_t be32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// Undoes 32 cycles of a block cipher on one 64-bit block held as two words. The rounds run
// backwards from sum = kDelta * 32, wrapping modulo 2^32, down to zero.
void decipherBlock(uint32_t& v0, uint32_t& v1, const uint32_t key[4])
{
    uint32_t sum = kDelta * 32;
    for (int cycle = 0; cycle < 32; ++cycle) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // the cipher text is lower-case hex
}

// A zero linger timeout makes close drop unsent data and send a reset, so the client sees an
// aborted connection rather than an orderly close.
void closeWithReset(int fd)
{
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

}  // namespace

Shoutcast2Server::~Shoutcast2Server()
{
    stop();
}

bool Shoutcast2Server::start(const Options& options, std::string& error)
{
    m_options = options;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free port; getsockname after listen reads it back for m_port.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        return false;
    }
    m_port = ntohs(address.sin_port);
    // The thread starts after the port is known, so port() is valid once start returns true.
    m_thread = std::thread([this] { run(); });
    return true;
}

void Shoutcast2Server::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // m_stopping is set under the lock so that run sees it once serve returns; the pipe byte
        // wakes any poll in run or serve.
        m_stopping = true;
    }
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable()) m_thread.join();
    // The descriptors are closed only after join, so the thread never polls a closed one; each is
    // reset to -1 so a second stop closes nothing again.
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

std::vector<Shoutcast2Server::Connection> Shoutcast2Server::connections() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers can inspect it without holding the lock while the thread keeps
    // changing the original.
    return m_connections;
}

bool Shoutcast2Server::waitFor(const std::function<bool(const std::vector<Connection>&)>& condition,
                               std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    // condition runs with m_mutex held and reads m_connections directly; it is rechecked on each
    // notify until it holds or the deadline passes.
    return m_changed.wait_for(lock, deadline, [&] { return condition(m_connections); });
}

// Example: kLogin with payload "ACK\0" gives 5A 00 10 01 00 04, then the four payload bytes, then
// 00. The length keeps only the low 16 bits of the payload size.
std::string Shoutcast2Server::frame(uint16_t type, const std::string& payload)
{
    std::string bytes;
    bytes += static_cast<char>(kSync);
    bytes += '\0';
    bytes += static_cast<char>(type >> 8);
    bytes += static_cast<char>(type & 0xFF);
    bytes += static_cast<char>((payload.size() >> 8) & 0xFF);
    bytes += static_cast<char>(payload.size() & 0xFF);
    bytes += payload;
    bytes += '\0';
    return bytes;
}

std::string Shoutcast2Server::decipherHex(const std::string& hex, const std::string& key)
{
    // Each 16 hex digits make one 8-byte block. Any other length, or a digit outside 0-9 and a-f,
    // yields an empty string.
    if (hex.size() % 16 != 0) return {};
    uint8_t keyBytes[16] = {};
    // The key's first 16 bytes, zero-padded if the key is shorter, form four big-endian words.
    std::memcpy(keyBytes, key.data(), std::min<size_t>(key.size(), 16));
    const uint32_t words[4] = {be32(keyBytes), be32(keyBytes + 4), be32(keyBytes + 8), be32(keyBytes + 12)};
    std::string plain;
    for (size_t block = 0; block < hex.size(); block += 16) {
        uint8_t bytes[8];
        for (size_t i = 0; i < 8; ++i) {
            const int high = hexValue(hex[block + 2 * i]);
            const int low = hexValue(hex[block + 2 * i + 1]);
            if (high < 0 || low < 0) return {};
            bytes[i] = static_cast<uint8_t>(high * 16 + low);
        }
        uint32_t v0 = be32(bytes);
        uint32_t v1 = be32(bytes + 4);
        decipherBlock(v0, v1, words);
        // Deciphered words are written back big-endian, high byte first.
        for (const uint32_t word : {v0, v1})
            for (int shift = 24; shift >= 0; shift -= 8)
                plain += static_cast<char>((word >> shift) & 0xFF);
    }
    // Trailing zero bytes are padding of the last block and are dropped.
    while (!plain.empty() && plain.back() == '\0')
        plain.pop_back();
    return plain;
}

// The change runs under the lock, and waiters are notified after the lock is released.
void Shoutcast2Server::record(const std::function<void(Connection&)>& change, size_t index)
{
    {
        std::lock_guard lock(m_mutex);
        change(m_connections[index]);
    }
    m_changed.notify_all();
}

void Shoutcast2Server::run()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A signal makes poll fail with EINTR; revents then stay zero and the loop retries.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // Any event on the wake pipe, hang-up included, ends the thread.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Connections are served one at a time; another client waits in the backlog of 4 until
        // this one ends.
        serve(client);
        std::lock_guard lock(m_mutex);
        // Checked after each connection, so a stop requested while serving ends the thread before
        // it accepts another.
        if (m_stopping) return;
    }
}

void Shoutcast2Server::serve(int client)
{
    size_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        // Each accepted connection gets a new entry; its index stays valid because entries are
        // only ever appended.
        m_connections.emplace_back();
        index = m_connections.size() - 1;
        // Metadata parts left over from the previous connection are discarded, so parts never join
        // across connections.
        m_partial.clear();
        m_partCounts.clear();
    }
    m_changed.notify_all();
    std::string buffer;
    bool open = true;
    while (open) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        if (fds[0].revents == 0) continue;
        char chunk[65536];
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        // OtherProtocol answers the first data with the configured bytes and then closes the
        // connection normally, not with a reset.
        if (m_options.behaviour == Behaviour::OtherProtocol) {
            writeAll(client, m_options.otherProtocolAnswer);
            break;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        // handleFrames returns false on a protocol error or a configured drop; that ends the loop
        // and the connection is reset.
        open = handleFrames(client, buffer, index);
    }
    // An orderly close when the peer, stop or a poll error ended the connection; a reset when the
    // server gave up on it.
    if (open)
        ::close(client);
    else
        closeWithReset(client);
    // closed is set last, so a test waiting for it sees every frame and error already recorded.
    record([](Connection& c) { c.closed = true; }, index);
}

bool Shoutcast2Server::handleFrames(int client, std::string& buffer, size_t index)
{
    // Frames are taken from the front, and an incomplete frame stays in buffer until the next
    // recv.
    while (buffer.size() >= kHeadBytes) {
        if (static_cast<uint8_t>(buffer[0]) != kSync || buffer[1] != '\0') {
            record([](Connection& c) { c.errors.push_back("bytes that are not a message"); }, index);
            return false;
        }
        const size_t length = be16(buffer, 4);
        // Example: a length of 4 needs 6 + 4 + 1 = 11 bytes in buffer before the frame is taken.
        if (buffer.size() < kHeadBytes + length + 1) return true;
        if (buffer[kHeadBytes + length] != '\0') {
            record([](Connection& c) { c.errors.push_back("message without its terminator"); }, index);
            return false;
        }
        const Frame received{be16(buffer, 2), buffer.substr(kHeadBytes, length)};
        buffer.erase(0, kHeadBytes + length + 1);
        // A false result drops the connection, leaving any later frames in buffer unhandled.
        if (!handleFrame(client, received, index)) return false;
    }
    return true;
}

bool Shoutcast2Server::answer(int client, uint16_t type, const std::string& text)
{
    // Options can put unrelated frames before each answer, so a source must skip messages it is
    // not waiting for.
    for (int i = 0; i < m_options.unrelatedBeforeAnswer; ++i)
        if (!writeAll(client, frame(kUnrelated, std::string("noise") + '\0'))) return false;
    // An answer is NUL-ended text in a frame of the same type as the request.
    return writeAll(client, frame(type, text + '\0'));
}

bool Shoutcast2Server::handleFrame(int client, const Frame& received, size_t index)
{
    // The copy is taken under the lock before this frame's own changes, so the checks below read
    // loggedIn, started and audioSizes as they stood before it.
    Connection state;
    {
        std::lock_guard lock(m_mutex);
        m_connections[index].frames.push_back(received);
        state = m_connections[index];
    }
    m_changed.notify_all();
    auto fault = [&](const std::string& what) {
        record([&](Connection& c) { c.errors.push_back(what); }, index);
    };

    const uint16_t type = received.type;
    const bool isText = type == kCipher || type == kLogin || isSetupType(type);
    std::string text = received.payload;
    // Text must end in exactly one NUL. Otherwise a fault is recorded, but the message is still
    // handled with its trailing NULs removed.
    if (isText) {
        if (text.empty() || text.back() != '\0' || text.find('\0') != text.size() - 1)
            fault("text message " + std::to_string(type) + " not ended by exactly one NUL");
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
    }
    // Silent records frames but never answers, so the source waits for replies that never come.
    if (m_options.behaviour == Behaviour::Silent) return true;

    if (type == kCipher) {
        // Only version "2.1" is accepted; the ACK carries the key that decipherHex later uses for
        // the login's user and password.
        if (text != "2.1") return answer(client, type, "NAK:2.1:Unsupported version");
        return answer(client, type, "ACK:" + m_options.cipherKey);
    }
    if (type == kLogin) {
        // "2.1:<stream id>:<enciphered user>:<enciphered password>"
        std::vector<std::string> fields;
        size_t from = 0;
        // Splits on every colon, so "2.1:1:ab:cd" gives four fields; any extra colon makes more
        // than four, which is a parse error.
        for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
            fields.push_back(text.substr(from, colon - from));
        fields.push_back(text.substr(from));
        if (fields.size() != 4 || fields[0] != "2.1") return answer(client, type, "NAK:2.1:Parse Error");
        // A stream id that is empty or contains a non-digit becomes -1.
        const int streamId =
            fields[1].empty() || fields[1].find_first_not_of("0123456789") != std::string::npos
                ? -1
                : std::stoi(fields[1]);
        const std::string user = decipherHex(fields[2], m_options.cipherKey);
        const std::string password = decipherHex(fields[3], m_options.cipherKey);
        // The login fields are recorded before answering, even when the answer is a refusal, so
        // tests can check what the source sent.
        record(
            [&](Connection& c) {
                c.loginStreamId = streamId;
                c.loginUser = user;
                c.loginPassword = password;
            },
            index);
        // The password is checked before the stream id, so a wrong password is answered Deny
        // whatever id was sent.
        if (m_options.behaviour == Behaviour::RefuseLogin || password != m_options.password)
            return answer(client, type, "NAK:2.1:Deny");
        if (streamId != m_options.streamId) return answer(client, type, "NAK:2.1:Stream ID Error");
        record([](Connection& c) { c.loggedIn = true; }, index);
        // With standbyLogin the stream is marked started, and the login is answered with a start
        // frame carrying "standby" instead of an ACK.
        if (m_options.standbyLogin) {
            record([](Connection& c) { c.started = true; }, index);
            return writeAll(client, frame(kStart, std::string("standby") + '\0'));
        }
        return answer(client, type, "ACK");
    }
    if (isSetupType(type)) {
        if (!state.loggedIn) return answer(client, type, "NAK:Not logged in");
        record([&](Connection& c) { c.setup[type] = text; }, index);
        // A refusal configured for this type is sent only after the value has been recorded.
        if (const auto refusal = m_options.refusals.find(type); refusal != m_options.refusals.end())
            return answer(client, type, "NAK:" + refusal->second);
        if (type == kMessageSize) {
            // The text before the first colon is echoed unless messageSizeAnswer overrides it; for
            // example, "16384:0" is answered "ACK:16384".
            const std::string asked = text.substr(0, text.find(':'));
            return answer(client, type,
                          "ACK:" +
                              (m_options.messageSizeAnswer.empty() ? asked : m_options.messageSizeAnswer));
        }
        return answer(client, type, "ACK");
    }
    if (type == kStart) {
        // The start request must have an empty payload, unlike text messages.
        if (!received.payload.empty()) fault("stream start with a payload");
        if (!state.loggedIn) return answer(client, type, "NAK:Not logged in");
        // StreamBusy refuses only after login, so the source sees the stream in use rather than a
        // failed login.
        if (m_options.behaviour == Behaviour::StreamBusy) return answer(client, type, "NAK:Stream In Use");
        record([](Connection& c) { c.started = true; }, index);
        return answer(client, type, "ACK");
    }
    if (type == kEnd) {
        // The end of a stream gets no answer.
        record([](Connection& c) { c.ended = true; }, index);
        return true;
    }
    if (type == kAudio) {
        // A fault is recorded, but the audio is still kept.
        if (!state.started) fault("audio before the stream start");
        record(
            [&](Connection& c) {
                c.audio += received.payload;
                c.audioSizes.push_back(received.payload.size());
            },
            index);
        const int drop = m_options.dropAfterAudioMessages;
        // state was copied before this frame, so the count + 1 includes it. With
        // dropAfterAudioMessages 3, the third audio frame returns false and the connection is
        // reset; 0 never drops.
        return drop == 0 || static_cast<int>(state.audioSizes.size()) + 1 < drop;
    }
    if (isMetadataType(type)) {
        if (!state.started) fault("metadata before the stream start");
        // addPart needs m_mutex held because it changes the shared part maps as well as the
        // connection.
        std::lock_guard lock(m_mutex);
        addPart(m_connections[index], received);
        m_changed.notify_all();
        return true;
    }
    // An unknown type is recorded as a fault, but the connection stays open.
    fault("unknown message type " + std::to_string(type));
    return true;
}

// Called with m_mutex held.
void Shoutcast2Server::addPart(Connection& connection, const Frame& received)
{
    const std::string& payload = received.payload;
    // A part shorter than the six-byte header is recorded as an error and dropped.
    if (payload.size() < kPartHeadBytes) {
        connection.errors.push_back("metadata part without its header");
        return;
    }
    const uint16_t id = be16(payload, 0);
    const uint16_t parts = be16(payload, 2);
    const uint16_t number = be16(payload, 4);
    const auto key = std::make_pair(received.type, id);
    // Part numbers count from 1, so part 0, or part 3 of 2, is an error and the part is dropped.
    if (parts == 0 || number == 0 || number > parts) {
        connection.errors.push_back("metadata part " + std::to_string(number) + " of " +
                                    std::to_string(parts));
        return;
    }
    // The first part seen fixes the item's part count. A later part giving another count is an
    // error, but the first count still decides completion.
    auto count = m_partCounts.find(key);
    if (count == m_partCounts.end())
        count = m_partCounts.emplace(key, parts).first;
    else if (count->second != parts)
        connection.errors.push_back("metadata item " + std::to_string(id) + " changed its number of parts");
    auto& collected = m_partial[key];
    // A repeated part number keeps the first data and records an error.
    if (!collected.emplace(number, payload.substr(kPartHeadBytes)).second)
        connection.errors.push_back("metadata part " + std::to_string(number) + " arrived twice");
    // An item is complete once it holds as many distinct parts as its count; for example, parts 2
    // then 1 of 2 complete it at the second.
    if (collected.size() < count->second) return;
    Item item{received.type, id, count->second, {}};
    for (const auto& [part, data] : collected)
        item.data += data;
    connection.items.push_back(std::move(item));
    // Both maps drop the key, so the same type and id can start a new item afterwards.
    m_partial.erase(key);
    m_partCounts.erase(count);
}

}  // namespace qwtest
