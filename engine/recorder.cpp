/*
 * Runs a recording as a chain: start checks the folder and free space and opens the first file;
 * write encodes each block, buffers the bytes, checks the disk every five seconds and asks the
 * split policy whether to roll over to a new file. Closing a file flushes the encoder, patches its
 * header and lists it as finished. Failures land in lastMessage, and disk warnings are posted for
 * takeMessage, which is guarded by its own mutex, as are the title strings.
 */
#include "engine/recorder.h"

#include "engine/recordingnames.h"
#include "engine/textformat.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kestrelux {

namespace {

constexpr int64_t kDiskCheckIntervalSeconds = 5;
constexpr int64_t kFlushThresholdBytes = 65535;

long long systemClock()
{
    return static_cast<long long>(std::time(nullptr));
}

std::tm localCalendar(long long seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

SplitSettings splitSettingsOf(const Recorder::Config& config)
{
    SplitSettings s;
    s.splitSeconds = config.splitSeconds;
    s.maxFileBytes = config.maxFileBytes;
    s.splitOnTitleChange = config.splitOnTitleChange;
    s.splitOnWholeHour = config.splitOnWholeHour;
    s.splitNearHourOnTitle = config.splitNearHourOnTitle;
    s.hourBeforeSeconds = config.hourBeforeSeconds;
    s.hourAfterSeconds = config.hourAfterSeconds;
    s.splitHourTitle = config.splitHourTitle;
    return s;
}

uint64_t nonNegative(int64_t value)
{
    return value < 0 ? 0 : static_cast<uint64_t>(value);
}

}  // namespace

std::string pathToUtf8(const std::filesystem::path& path)
{
    // u8string yields char8_t; copying byte by byte keeps the UTF-8 without any locale conversion.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

Recorder::Recorder(Clock clock, FreeSpaceFunction freeSpace)
    : m_clock(clock ? std::move(clock) : Clock(systemClock)), m_freeSpace(std::move(freeSpace)),
      m_disk(nonNegative(m_config.diskWarnBytes), nonNegative(m_config.diskStopBytes), m_freeSpace)
{
    // Reserved once so the flush buffer, which grows past the threshold before each flush, rarely
    // has to reallocate.
    m_unflushedBytes.reserve(2 * (kFlushThresholdBytes + 1));
}

Recorder::~Recorder()
{
    stop();
}

int64_t Recorder::localNow() const
{
    std::tm local = localCalendar(m_clock());
    // timegm reads the local fields as UTC, so the result carries the zone offset: 10:00 UTC seen
    // as 12:00 in UTC+2 yields the epoch value of 12:00 UTC, and whole local hours fall on
    // multiples of 3600.
    return static_cast<int64_t>(::timegm(&local));
}

bool Recorder::start(const Config& config)
{
    // Starting again finishes any file still open; its result is dropped, since the state below is
    // reset.
    if (m_active || m_file || m_encoder) closeFile();
    m_active = false;
    m_config = config;
    m_lastMessage = Message();
    m_finishedFiles.clear();
    m_bytesWritten = 0;
    // A fresh policy built from the new settings, so nothing of the previous recording's splitting
    // carries over.
    m_split = SplitPolicy(splitSettingsOf(m_config));

    std::error_code error;
    std::filesystem::create_directories(m_config.directory, error);
    if (error) {
        m_lastMessage = Message(KX_MSG("Cannot create the recording folder: %1"), {error.message()});
        return false;
    }
    m_disk = DiskSpaceMonitor(nonNegative(m_config.diskWarnBytes), nonNegative(m_config.diskStopBytes),
                              m_freeSpace);
    // Both start now, so the first disk check in write comes five seconds in and the write rate is
    // measured from here.
    m_startTime = m_lastDiskCheck = localNow();
    m_diskState = DiskReport::Unknown;
    if (m_disk.check(m_config.directory, 0).state == DiskReport::Stop) {
        m_lastMessage = Message(KX_MSG("The recording disk is too full to start a recording."));
        return false;
    }
    m_active = openFile();
    return m_active;
}

bool Recorder::openFile()
{
    std::string artist;
    std::string title;
    {
        std::lock_guard lock(m_titleMutex);
        artist = m_artist;
        title = m_title;
    }
    const long long now = m_clock();
    const std::tm local = localCalendar(now);
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);

    EncoderConfig encoderConfig = m_config.encoder;
    encoderConfig.title = title.empty() ? m_config.station : title;
    encoderConfig.artist = artist;
    encoderConfig.album = m_config.station;
    encoderConfig.date = date;
    m_encoder = createEncoder(m_config.format);
    if (!m_encoder) {
        m_lastMessage = Message(KX_MSG("The recording encoder could not start."));
        return false;
    }
    if (!m_encoder->open(encoderConfig)) {
        m_lastMessage = Message(KX_MSG("The recording encoder could not start: %1"), {m_encoder->openError()});
        m_encoder.reset();
        return false;
    }

    const RecordingNames names{artist, title, m_config.station, m_encoder->fileExtension()};
    const std::string name = expandFileNamePattern(m_config.pattern, names, local);
    // An empty path from uniquePath leaves m_file null, which is reported as an open failure
    // below.
    m_currentFile = uniquePath(m_config.directory / pathFromUtf8(name));
    if (!m_currentFile.empty()) m_file = std::fopen(m_currentFile.c_str(), "wb");
    if (!m_file) {
        m_lastMessage = Message(KX_MSG("Cannot open %1 for writing."), {pathToUtf8(m_currentFile)});
        m_encoder->close();
        m_encoder.reset();
        return false;
    }
    // Per-file counters start over; m_bytesWritten keeps the recording's total for the disk rate.
    m_bytesInFile = 0;
    m_unflushedBytes.clear();
    m_split.beginFile(localNow(), artist + " - " + title);
    return true;
}

bool Recorder::write(const float* samples, size_t frames)
{
    if (!m_active) return false;
    // A failed encode ends the recording: fail closes the stream without finishing the file, so it
    // is not listed as finished.
    if (!m_encoder || !m_encoder->encode(samples, frames, m_buffer)) {
        fail(Message(KX_MSG("The recording encoder gave an error.")));
        return false;
    }
    if (!writeBytes(m_buffer)) return false;

    std::string titleText;
    {
        std::lock_guard lock(m_titleMutex);
        if (!m_artist.empty() || !m_title.empty()) titleText = m_artist + " - " + m_title;
    }
    const int64_t now = localNow();
    if (now - m_lastDiskCheck >= kDiskCheckIntervalSeconds) {
        m_lastDiskCheck = now;
        // A disk stop closes the file and ends the recording; this block was already buffered.
        if (!checkDisk(now)) return false;
    }
    if (m_split.check(now, m_bytesInFile, titleText) == SplitReason::None) return true;
    // Split: finish this file and start the next; if either fails the recording ends with the
    // reason in lastMessage.
    if (!closeFile() || !openFile()) {
        m_active = false;
        return false;
    }
    return true;
}

bool Recorder::writeBytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) return true;
    if (!m_file) {
        fail(writeFailed());
        return false;
    }
    m_unflushedBytes.insert(m_unflushedBytes.end(), bytes.begin(), bytes.end());
    const auto count = static_cast<int64_t>(bytes.size());
    m_bytesInFile += count;
    m_bytesWritten += count;
    // With a threshold of 65535 the buffer is written once it holds at least 65536 bytes.
    if (static_cast<int64_t>(m_unflushedBytes.size()) > kFlushThresholdBytes) return flushToDisk();
    return true;
}

// The C stream would hand large writes straight to the system; our own buffer keeps disk writes at
// one per 64 KiB.
bool Recorder::flushToDisk()
{
    if (!m_file) return false;
    // fwrite and then fflush push the bytes past the C stream as well, so a full disk shows up
    // here rather than at fclose.
    const bool written =
        m_unflushedBytes.empty() ||
        std::fwrite(m_unflushedBytes.data(), 1, m_unflushedBytes.size(), m_file) == m_unflushedBytes.size();
    // Cleared even on failure: fail closes the stream anyway, and stale bytes must not reach a
    // later file.
    m_unflushedBytes.clear();
    if (!written || std::fflush(m_file) != 0) {
        fail(writeFailed());
        return false;
    }
    return true;
}

bool Recorder::checkDisk(int64_t now)
{
    // Elapsed is floored at 1 so the division never sees zero; e.g. 10,000,000 bytes after 5 s
    // gives a rate of 2,000,000 bytes per second for the monitor.
    int64_t elapsed = now - m_startTime;
    if (elapsed < 2) elapsed = 1;
    const uint64_t rate = nonNegative(m_bytesWritten) / static_cast<uint64_t>(elapsed);
    const DiskReport report = m_disk.check(m_config.directory, rate);
    const int previous = m_diskState;
    m_diskState = report.state;
    if (report.state == DiskReport::Stop) {
        closeFile();
        m_active = false;
        // a failed close already explains itself; otherwise the disk is the reason
        if (m_lastMessage.isEmpty())
            m_lastMessage =
                Message(KX_MSG("Only %1 free on the recording disk. Recording has stopped and the file "
                               "was closed cleanly."),
                        {Message::Arg::decimal(formatSize(report.freeBytes))});
        postMessage(m_lastMessage);
        return false;
    }
    // The low warning is posted once on entering Low, not on every check while it stays low.
    if (report.state == DiskReport::Low && previous != DiskReport::Low) {
        // Without an estimate of at least one second only the free space is given.
        if (report.secondsLeft < 1)
            postMessage(Message(KX_MSG("The recording disk is running low: %1 free."),
                                {Message::Arg::decimal(formatSize(report.freeBytes))}));
        else
            postMessage(Message(KX_MSG("The recording disk is running low: %1 free, enough for about %2."),
                                {Message::Arg::decimal(formatSize(report.freeBytes)),
                                 formatDuration(static_cast<int64_t>(report.secondsLeft))}));
    }
    return true;
}

bool Recorder::closeFile()
{
    bool result = true;
    if (m_encoder && m_encoder->isOpen()) {
        // a flush that fails loses the end of the recording: that is a failed file, not a saved one
        result = m_encoder->flush(m_buffer) && writeBytes(m_buffer) && flushToDisk();
        const HeaderPatch patch = m_encoder->headerPatch();
        // The header is patched only when the data is complete; the stream is then returned to its
        // end.
        if (result && !patch.bytes.empty() && m_file) {
            const bool patched =
                std::fseek(m_file, static_cast<long>(patch.offset), SEEK_SET) == 0 &&
                std::fwrite(patch.bytes.data(), 1, patch.bytes.size(), m_file) == patch.bytes.size() &&
                std::fseek(m_file, 0, SEEK_END) == 0;
            if (!patched) {
                m_lastMessage = Message(KX_MSG("The header of %1 could not be completed: %2"),
                                        {pathToUtf8(m_currentFile), Message::fromText(std::strerror(errno))});
                result = false;
            }
        }
        m_encoder->close();
    }
    m_encoder.reset();
    if (!m_file) return result;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (result && !closed) {
        m_lastMessage = writeFailed();
        result = false;
    }
    // Only files that flushed, patched and closed without error are listed as finished; any
    // failure leaves a message.
    if (result)
        m_finishedFiles.push_back(m_currentFile);
    else if (m_lastMessage.isEmpty())
        m_lastMessage = writeFailed();
    return result;
}

void Recorder::fail(Message message)
{
    m_lastMessage = std::move(message);
    m_active = false;
    // The stream is closed without flushing the encoder, so the file keeps what reached the C
    // stream but lacks its tail and header patch.
    closeStream();
    if (m_encoder) m_encoder->close();
}

void Recorder::closeStream()
{
    m_unflushedBytes.clear();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

Message Recorder::writeFailed() const
{
    return Message(KX_MSG("Writing to %1 failed. Is the disk full?"), {pathToUtf8(m_currentFile)});
}

bool Recorder::stop()
{
    bool result = true;
    if (m_active || m_file || m_encoder) result = closeFile();
    m_active = false;
    return result;
}

void Recorder::setTitle(std::string artist, std::string title)
{
    std::lock_guard lock(m_titleMutex);
    m_artist = std::move(artist);
    m_title = std::move(title);
}

void Recorder::postMessage(Message message)
{
    std::lock_guard lock(m_messageMutex);
    // Only the latest message is kept; a newer one replaces one not yet taken.
    m_pending = std::move(message);
}

Message Recorder::takeMessage()
{
    std::lock_guard lock(m_messageMutex);
    Message out = std::move(m_pending);
    m_pending = Message();
    return out;
}

}  // namespace kestrelux
