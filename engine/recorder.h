#pragma once

#include "engine/diskspacemonitor.h"
#include "engine/encoderconfig.h"
#include "engine/iencoder.h"
#include "engine/message.h"
#include "engine/splitpolicy.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelux {

// The UTF-8 text of a path, for messages and the session's state.
std::string pathToUtf8(const std::filesystem::path& path);
// A path from UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view text);

// Writes the session's sound to files while a recording runs: names them from a pattern, starts new
// files by the split rules and watches the free disk space.
// Threads: start and setTitle before the session hands it to its RecordingWriter; afterwards every
// call comes from that writer's thread. takeMessage may be called from any thread.
class Recorder {
public:
    struct Config {
        int32_t format = 0;
        EncoderConfig encoder;  // rate and channels are the session's; the recorder fills the tags
        std::filesystem::path directory;
        std::string pattern = "%Y-%m-%d %H-%M-%S - %station%.%ext%";
        std::string station;
        int64_t splitSeconds = 0;
        int64_t maxFileBytes = 0;
        bool splitOnTitleChange = false;
        bool splitOnWholeHour = false;
        bool splitNearHourOnTitle = false;
        int64_t hourBeforeSeconds = 120;
        int64_t hourAfterSeconds = 300;
        std::string splitHourTitle;
        int64_t diskWarnBytes = 2'000'000'000;
        int64_t diskStopBytes = 200'000'000;
    };

    using Clock = std::function<long long()>;  // seconds since the Unix epoch

    explicit Recorder(Clock clock = {}, FreeSpaceFunction freeSpace = {});
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool start(const Config& config);
    // False: the block was not recorded (not active, or the recording has just ended).
    bool write(const float* samples, size_t frames);
    // Closes the current file. False when finishing it failed; lastMessage says why.
    bool stop();
    void setTitle(std::string artist, std::string title);
    // The pending warning or error, moved out; empty when none.
    Message takeMessage();

    bool isActive() const { return m_active; }
    int64_t bytesWritten() const { return m_bytesWritten; }
    const std::filesystem::path& currentFile() const { return m_currentFile; }
    const Message& lastMessage() const { return m_lastMessage; }
    const std::vector<std::filesystem::path>& finishedFiles() const { return m_finishedFiles; }

    // The clock's time as local calendar time read as if it were UTC, so hours fall on the local clock.
    int64_t localNow() const;

private:
    bool openFile();
    bool closeFile();
    bool writeBytes(const std::vector<uint8_t>& bytes);
    bool flushToDisk();
    bool checkDisk(int64_t now);
    void fail(Message message);
    void postMessage(Message message);
    void closeStream();
    Message writeFailed() const;

    Clock m_clock;
    FreeSpaceFunction m_freeSpace;
    Config m_config;
    DiskSpaceMonitor m_disk;
    SplitPolicy m_split;
    int m_diskState = DiskReport::Unknown;
    int64_t m_startTime = 0;
    int64_t m_lastDiskCheck = 0;
    std::unique_ptr<IEncoder> m_encoder;
    std::vector<uint8_t> m_buffer;
    std::FILE* m_file = nullptr;
    std::filesystem::path m_currentFile;
    int64_t m_bytesInFile = 0;
    std::vector<uint8_t> m_unflushedBytes;
    int64_t m_bytesWritten = 0;
    std::vector<std::filesystem::path> m_finishedFiles;
    bool m_active = false;
    Message m_lastMessage;

    std::mutex m_messageMutex;
    Message m_pending;

    mutable std::mutex m_titleMutex;
    std::string m_artist;
    std::string m_title;
};

}  // namespace kestrelux
