#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qwtest {

// A Shoutcast 2 (Ultravox 2.1) source port on 127.0.0.1 and a port the kernel picks. It takes one
// source connection at a time: answers the cipher request with its key, deciphers the XTEA-enciphered
// password of the login, answers the setup messages and the stream start, and then takes audio and
// multi-part metadata, which it reassembles. Everything it receives is recorded per connection.
// One thread of its own, stopped by stop() or the destructor.
class Shoutcast2Server {
public:
    enum class Behaviour {
        Normal,
        RefuseLogin,    // every login is denied, whatever the password
        StreamBusy,     // the stream start is refused: another source feeds this stream
        OtherProtocol,  // the first bytes are answered with otherProtocolAnswer, then the socket closes
        Silent,         // reads everything and never answers
    };

    struct Options {
        Behaviour behaviour = Behaviour::Normal;
        std::string password = "source-secret";
        int streamId = 1;                            // the only stream id this server knows
        std::string cipherKey = "Hx7Qp2Lm9Zt4Wv1K";  // sent as the answer to the cipher request
        // Answer to the login: a stream-start message in place of an ACK (a server that skips setup)
        bool standbyLogin = false;
        // Setup message types answered with a refusal, and the refusal text (without "NAK:")
        std::map<uint16_t, std::string> refusals;
        // The value put after "ACK:" for the message size; empty = the size the source asked for
        std::string messageSizeAnswer;
        // Messages of an unrelated type sent ahead of every answer
        int unrelatedBeforeAnswer = 0;
        // Close the connection (with a reset) once this many audio messages have arrived; 0 = never
        int dropAfterAudioMessages = 0;
        std::string otherProtocolAnswer = "HTTP/1.0 400 Bad Request\r\nContent-Type: text/html\r\n\r\n";
    };

    struct Frame {
        uint16_t type = 0;
        std::string payload;  // as received, NUL bytes included
    };

    // One metadata item whose parts all arrived.
    struct Item {
        uint16_t type = 0;
        uint16_t id = 0;
        uint16_t parts = 0;
        std::string data;
    };

    // What one source connection sent.
    struct Connection {
        std::vector<Frame> frames;              // every message, in order
        std::map<uint16_t, std::string> setup;  // setup texts by type, without the NUL
        int loginStreamId = -1;
        std::string loginUser;      // deciphered
        std::string loginPassword;  // deciphered
        bool loggedIn = false;
        bool started = false;
        bool ended = false;  // the end-of-stream message arrived
        bool closed = false;
        std::string audio;
        std::vector<size_t> audioSizes;   // payload bytes of each audio message
        std::vector<Item> items;          // completed metadata items, in order of completion
        std::vector<std::string> errors;  // protocol faults the server noticed
    };

    Shoutcast2Server() = default;
    ~Shoutcast2Server();
    Shoutcast2Server(const Shoutcast2Server&) = delete;
    Shoutcast2Server& operator=(const Shoutcast2Server&) = delete;

    // Listens and starts serving; false with error when the socket cannot be opened.
    bool start(const Options& options, std::string& error);
    void stop();
    uint16_t port() const { return m_port; }

    std::vector<Connection> connections() const;
    // Waits until the recorded connections satisfy the condition; false when the deadline passes
    // (which bounds a failure only).
    bool waitFor(const std::function<bool(const std::vector<Connection>&)>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds(60)) const;

    // The password of a login, deciphered with the key: the published XTEA in deciphering
    // direction over the hex text, trailing NUL bytes removed. Empty on malformed hex.
    static std::string decipherHex(const std::string& hex, const std::string& key);
    static std::string frame(uint16_t type, const std::string& payload);

private:
    void run();
    void serve(int client);
    // Handles the complete frames at the front of buffer; false when the connection must close.
    bool handleFrames(int client, std::string& buffer, size_t index);
    bool handleFrame(int client, const Frame& frame, size_t index);
    bool answer(int client, uint16_t type, const std::string& text);
    void addPart(Connection& connection, const Frame& frame);
    void record(const std::function<void(Connection&)>& change, size_t index);

    Options m_options;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};  // a byte written here ends the server thread's wait
    uint16_t m_port = 0;
    std::thread m_thread;
    bool m_stopping = false;  // under m_mutex

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Connection> m_connections;
    // parts of items not yet complete, per connection: (type, id) -> part number -> data
    std::map<std::pair<uint16_t, uint16_t>, std::map<uint16_t, std::string>> m_partial;
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> m_partCounts;
};

}  // namespace qwtest
