/*
 * Keeps one process-wide log file behind a mutex. write builds a time-stamped, tagged line, turns
 * line breaks into spaces, masks every registered secret, then opens the file on demand and
 * appends. Opening requires a folder owned by the effective user and closed to others, refuses
 * links and non-regular files, and narrows the file's mode. Once the byte count reaches the 20 MiB
 * limit, the next write renames the file to ".1", replacing any earlier one, and starts a new
 * file. Logging is on when setEnabled turned it on or either environment variable is set.
 */
#include "engine/debuglog.h"

#include "engine/immortal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelux {

namespace {

constexpr const char* kFileName = "quillonwave-debug.log";

std::string folderFor(const std::string& filePath)
{
    return std::filesystem::path(filePath).parent_path().string();
}

std::string systemError(int code)
{
    return std::strerror(code);
}

// The shared temporary folder lets anyone plant a link under a fixed name, so the log lives in a
// folder that only this user owns and can enter.
bool ensurePrivateFolder(const std::string& folder, Message& why)
{
    if (folder.empty()) return true;
    // EEXIST is accepted because the folder may remain from an earlier run; the lstat below
    // decides whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = Message(KX_MSG("the folder %1 could not be made: %2"), {folder, systemError(errno)});
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a link at the folder's name fails S_ISDIR and is rejected. A
    // folder of this user's that is open to others is narrowed to 0700, and if that fails it is
    // rejected.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)) {
        why = Message(KX_MSG("%1 is not a folder of this user's own"), {folder});
        return false;
    }
    return true;
}

}  // namespace

DebugLog::DebugLog() : m_path(defaultPath()) {}

DebugLog::~DebugLog()
{
    std::lock_guard lock(m_mutex);
    closeLocked();
}

DebugLog& DebugLog::instance()
{
    // Detached title and listener threads may still log while the program ends.
    static Immortal<DebugLog> log([] { return DebugLog(); });
    return log.get();
}

std::string DebugLog::defaultPath()
{
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    // The effective user id in the name gives each user a separate folder in the shared temporary
    // folder.
    const std::string folder = "quillonwave-" + std::to_string(::geteuid());
    // When the temporary folder is unknown, the result is the relative
    // "quillonwave-<uid>/quillonwave-debug.log" under the working folder.
    return ((error ? std::filesystem::path() : temp) / folder / kFileName).string();
}

bool DebugLog::switchFromValues(const char* debugValue, const char* rtmpDebugValue)
{
    return (debugValue && *debugValue) || (rtmpDebugValue && *rtmpDebugValue);
}

bool DebugLog::environmentSwitch()
{
    // A function-local static is initialised once, thread-safely, so later changes to the
    // variables are not seen.
    static const bool on =
        switchFromValues(std::getenv("QUILLONWAVE_DEBUG"), std::getenv("QUILLONWAVE_RTMP_DEBUG"));
    return on;
}

bool DebugLog::isEnabled()
{
    // A relaxed load is enough: the flag only gates logging and orders no other data.
    return instance().m_enabled.load(std::memory_order_relaxed) || environmentSwitch();
}

void DebugLog::setEnabled(bool enabled)
{
    DebugLog& log = instance();
    std::lock_guard lock(log.m_mutex);
    log.m_enabled.store(enabled, std::memory_order_relaxed);
    // The file stays open while the environment switch still keeps logging on.
    if (!enabled && !environmentSwitch()) log.closeLocked();
}

std::string DebugLog::path()
{
    DebugLog& log = instance();
    std::lock_guard lock(log.m_mutex);
    return log.m_path;
}

void DebugLog::registerSecret(std::string secret)
{
    if (secret.empty()) return;
    DebugLog& log = instance();
    std::lock_guard lock(log.m_mutex);
    // Duplicates are skipped. Sorting longest first masks a secret that contains a shorter one
    // before the shorter can break it up. For example, with "abc123" and "abc", masking "abc"
    // first would leave "***123", which "abc123" no longer matches.
    if (std::find(log.m_secrets.begin(), log.m_secrets.end(), secret) != log.m_secrets.end()) return;
    log.m_secrets.push_back(std::move(secret));
    std::stable_sort(log.m_secrets.begin(), log.m_secrets.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string DebugLog::timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder gives the milliseconds past the whole second.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char buffer[80];  // room for any int the format could print
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

std::string DebugLog::maskSecret(std::string line, std::string_view secret)
{
    if (secret.empty()) return line;
    size_t at = line.find(secret);
    while (at != std::string::npos) {
        // Each match is replaced by as many asterisks as it has characters, so the line length
        // stays the same. The search then resumes after the masked stretch.
        line.replace(at, secret.size(), secret.size(), '*');
        at = line.find(secret, at + secret.size());
    }
    return line;
}

void DebugLog::write(std::string_view tag, std::string_view text)
{
    // Checked before formatting, so a disabled log takes no lock and builds no string.
    if (!isEnabled()) return;
    std::string line = timestamp();
    line += ' ';
    line += tag;
    line += ' ';
    line += text;
    // Breaks become spaces so that each entry stays on one line of the file.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');

    DebugLog& log = instance();
    std::lock_guard lock(log.m_mutex);
    // Masking runs under the mutex because registerSecret may change m_secrets from another
    // thread.
    for (const std::string& secret : log.m_secrets)
        line = maskSecret(std::move(line), secret);
    line += '\n';
    Message ignored;
    // If the file cannot be opened, the line is dropped without telling the caller; the reason is
    // discarded.
    if (!log.openLocked(ignored)) return;
    std::fwrite(line.data(), 1, line.size(), log.m_file);
    // Flushing every line keeps the file complete up to the last write should the process end
    // abruptly.
    std::fflush(log.m_file);
    // This count drives the size check in openLocked.
    log.m_bytesWritten += line.size();
}

bool DebugLog::open(Message& why)
{
    DebugLog& log = instance();
    std::lock_guard lock(log.m_mutex);
    return log.openLocked(why);
}

// Closing first makes the next write open the new path.
void DebugLog::setPathForTests(std::string path)
{
    DebugLog& log = instance();
    std::lock_guard lock(log.m_mutex);
    log.closeLocked();
    log.m_path = std::move(path);
}

bool DebugLog::openLocked(Message& why)
{
    // An open file under the limit needs nothing more. At or over the limit, the file is closed,
    // the old ".1" is removed and the current file is renamed to ".1". O_CREAT below then starts
    // an empty file.
    if (m_file && m_bytesWritten < kSizeLimitBytes) return true;
    if (m_file) {
        closeLocked();
        const std::string older = m_path + ".1";
        ::unlink(older.c_str());
        ::rename(m_path.c_str(), older.c_str());
    }
    // The folder is checked again on every reopen, rotation included.
    if (!ensurePrivateFolder(folderFor(m_path), why)) return false;
    // Non-blocking, so that a FIFO planted there cannot hold the caller; regular files ignore the flag.
    const int fd =
        ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = errno == ELOOP ? Message(KX_MSG("%1 is a link, and links are not followed"), {m_path})
                             : Message(KX_MSG("%1: %2"), {m_path, systemError(errno)});
        return false;
    }
    struct stat info {};
    // fstat checks the file actually opened through fd, not whatever the name points at later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = Message(KX_MSG("%1 is not a regular file"), {m_path});
        return false;
    }
    // A file made before the log was private keeps its mode unless told: it holds addresses and user names.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        why = Message(KX_MSG("%1: %2"), {m_path, systemError(errno)});
        ::close(fd);
        return false;
    }
    // On success, fdopen takes over fd and closeLocked's fclose closes it. On failure, fd is still
    // open and is closed here.
    m_file = ::fdopen(fd, "ab");
    if (!m_file) {
        why = Message(KX_MSG("%1: %2"), {m_path, systemError(errno)});
        ::close(fd);
        return false;
    }
    // Counting from the existing size makes rotation include what earlier runs appended.
    m_bytesWritten = static_cast<uint64_t>(info.st_size);
    return true;
}

void DebugLog::closeLocked()
{
    if (m_file) {
        // Clearing m_file makes openLocked reopen on the next write.
        std::fclose(m_file);
        m_file = nullptr;
    }
}

}  // namespace kestrelux
