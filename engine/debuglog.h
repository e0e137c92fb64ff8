#pragma once

#include "engine/message.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelux {

template <typename T>
class Immortal;

// The process-wide diagnostic log: tagged, time-stamped lines in a per-user file, registered secrets
// masked. Every operation may be called from any thread and never fails its caller.
class DebugLog {
public:
    static constexpr uint64_t kSizeLimitBytes = 20'971'520;  // 20 MiB, then one older file ".1"

    static bool isEnabled();
    // "QUILLONWAVE_DEBUG" or "QUILLONWAVE_RTMP_DEBUG" present and non-empty; read once.
    static bool environmentSwitch();
    // The rule behind environmentSwitch, for the values of the two variables (null when unset).
    static bool switchFromValues(const char* debugValue, const char* rtmpDebugValue);
    static void setEnabled(bool enabled);
    static std::string path();
    // Opens the file now, so that a caller can say whether the log really lands there; false with the
    // reason when it cannot be opened. Lines are still dropped while that lasts.
    static bool open(Message& why);
    // Moves the log to another file (closing the current one), for tests that need a path of their own.
    static void setPathForTests(std::string path);
    // The per-user file under the temporary folder; a relative name when that folder is unknown.
    static std::string defaultPath();
    static void registerSecret(std::string secret);
    static void write(std::string_view tag, std::string_view text);
    static std::string timestamp();
    static std::string maskSecret(std::string line, std::string_view secret);

    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

private:
    template <typename>
    friend class Immortal;

    DebugLog();
    ~DebugLog();
    static DebugLog& instance();
    bool openLocked(Message& why);
    void closeLocked();

    std::mutex m_mutex;
    std::atomic<bool> m_enabled{false};
    std::FILE* m_file = nullptr;
    uint64_t m_bytesWritten = 0;
    std::vector<std::string> m_secrets;  // longest first
    std::string m_path;
};

}  // namespace kestrelux
