/*
 * Turns a fatal signal into a text report, using no heap and no locks on the crash path.
 * Installation copies the folder and version into fixed buffers and caches the UTC offset. On the
 * first call it also creates two pipes and a detached writer thread; it then maps an alternate
 * stack and installs onFatalSignal. The first faulting thread claims the report through
 * g_reportStarted and copies signal, registers and backtrace into g_crash. It writes a byte to the
 * start pipe and waits up to a minute for the writer's byte on the done pipe; without a usable
 * writer it writes the report itself. Later faulting threads wait for that report and a grace
 * period, and each handler call ends by re-raising its signal with the default action.
 */
#include "app/crashsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace kestrelux {

namespace {

constexpr std::size_t kFolderCapacity = 4096;  // PATH_MAX
constexpr std::size_t kVersionCapacity = 64;
// Room for the folder, the version and the fixed parts of the file name: the prefix, two dashes,
// fourteen date and time digits and ".dmp".
constexpr std::size_t kPathCapacity = kFolderCapacity + kVersionCapacity + 64;
constexpr int kMaxFrames = 128;
// Both how long the faulting thread waits for the writer's done byte and how long a second
// faulting thread waits for the report to be finished.
constexpr int kWriterWaitMs = 60000;
// A second faulting thread gives the first one this long to end the process with its own signal
// after the report is finished, so that the exit status is the first fault's.
constexpr int kFirstFaultGraceMs = 10000;
constexpr std::size_t kAltStackBytes = 256 * 1024;  // the unwinder runs on it after a stack overflow
constexpr uint32_t kAbortCode = 0xE0004B51;         // abort and std::terminate: no fault address
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

#if defined(__x86_64__)
struct RegisterName {
    const char* name;
    int index;
};
// Printed in this order; index is the gregs slot of the signal context that recordCrash copies
// into the same position of Crash::registers.
constexpr RegisterName kRegisters[] = {
    {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP},    {"rax", REG_RAX}, {"rbx", REG_RBX},
    {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},    {"rdi", REG_RDI}, {"r8", REG_R8},
    {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},    {"r12", REG_R12}, {"r13", REG_R13},
    {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
    {"cr2", REG_CR2}};
constexpr int kRegisterCount = sizeof(kRegisters) / sizeof(kRegisters[0]);
#elif defined(__aarch64__)
// Slots 0 to 30 hold x0 to x30, 31 sp, 32 pc and 33 pstate, as recordCrash fills them and
// writeRegisters names them.
constexpr int kRegisterCount = 34;  // x0..x30, sp, pc, pstate
#else
// On other architectures no registers are recorded and the report says they are not available.
constexpr int kRegisterCount = 0;
#endif

// What the faulting thread saw, copied by its handler for the writer thread.
struct Crash {
    int signal = 0;
    int code = 0;
    uintptr_t address = 0;
    pid_t thread = 0;
    bool hasRegisters = false;
    // At least one element, since an array cannot have size zero.
    uint64_t registers[kRegisterCount > 0 ? kRegisterCount : 1] = {};
    void* frames[kMaxFrames] = {};
    int frameCount = 0;
};

// Written by the installation before other threads exist, read on the crash path.
char g_folder[kFolderCapacity];
// An empty g_folder, the state before installation, makes onFatalSignal skip the report entirely.
char g_version[kVersionCapacity];
// Built in full by writeReport at crash time, so no allocation is needed then.
char g_path[kPathCapacity];
// Taken once at installation because localtime is not async-signal-safe; a later change of offset,
// as at a daylight-saving switch, does not reach report times.
long g_utcOffsetSeconds = 0;
// fork copies only the calling thread, so a child has no writer thread; writeOnWriterThread
// compares getpid() with this to notice.
pid_t g_installedPid = 0;
// The faulting thread writes one byte here to start the writer; -1 until prepareOnce makes the
// pipe.
int g_startPipe[2] = {-1, -1};
// The writer answers on this pipe once the report file is closed.
int g_donePipe[2] = {-1, -1};
Crash g_crash;

// Set by exactly one thread, the first to fault, through exchange.
std::atomic<bool> g_reportStarted{false};
// Set once the first report is done or given up; waiting threads poll it.
std::atomic<bool> g_reportFinished{false};
std::atomic<int> g_waitingThreads{0};
// 0 until the writer thread stores its id; the handler also uses it to leave the writer's own
// faults unreported.
std::atomic<pid_t> g_writerThread{0};
std::atomic<void (*)()> g_writerHook{nullptr};

pid_t currentThread()
{
    // The kernel's thread id, printed as the report's Thread line and compared with
    // g_writerThread.
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

int64_t monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

void pauseMs(long ms)
{
    // Example: 1500 ms gives 1 s and 500000000 ns. nanosleep writes the time left into pause, so
    // an interrupted sleep resumes with only the rest.
    timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Fixed-buffer text output without the heap, locale or stdio.
class ReportOut {
public:
    explicit ReportOut(int fd) : m_fd(fd) {}
    ReportOut(const ReportOut&) = delete;
    ReportOut& operator=(const ReportOut&) = delete;
    // Destruction flushes, so the last text of a scope still reaches fd before it is closed.
    ~ReportOut() { flush(); }

    ReportOut& text(const char* s)
    {
        while (*s != '\0')
            put(*s++);
        return *this;
    }
    // Digits are gathered lowest first and put out in reverse, with minDigits padding leading
    // zeros: 7 with 2 gives "07". 24 places hold the 20 digits of the largest uint64_t.
    ReportOut& decimal(uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count < minDigits)
            digits[count++] = '0';
        while (count > 0)
            put(digits[--count]);
        return *this;
    }
    ReportOut& signedDecimal(int64_t value)
    {
        if (value < 0) {
            put('-');
            // Negating value + 1 first keeps INT64_MIN from overflowing: -5 becomes 4, then 5
            // after the cast.
            return decimal(static_cast<uint64_t>(-(value + 1)) + 1);
        }
        return decimal(static_cast<uint64_t>(value));
    }
    ReportOut& hex(uint64_t value, int digits)
    {
        text("0x");
        // The top digit comes first; 16 digits print a full 64-bit value, 8 the low 32 bits.
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            put("0123456789ABCDEF"[(value >> shift) & 0xF]);
        return *this;
    }
    void flush()
    {
        // Loops over partial writes; on an error other than EINTR, or a zero write, the rest of
        // the buffer is dropped and the buffer is emptied anyway.
        std::size_t done = 0;
        while (done < m_used) {
            const ssize_t wrote = ::write(m_fd, m_buffer + done, m_used - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            done += static_cast<std::size_t>(wrote);
        }
        m_used = 0;
    }

private:
    void put(char c)
    {
        // A full buffer is written out before the next character, so text of any length fits.
        if (m_used == sizeof(m_buffer)) flush();
        m_buffer[m_used++] = c;
    }

    int m_fd;
    char m_buffer[1024];
    std::size_t m_used = 0;
};

struct CivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a Gregorian date (Howard Hinnant's civil_from_days); no time-zone lock.
CivilTime civilTime(int64_t seconds)
{
    // Splits into whole days and time of day, moving a negative remainder into the day before: -1
    // s gives day -1 and 86399 s, that is 23:59:59.
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days are counted from a start where the year begins in March, so February and its leap day
    // end the year; shifted month 0 is March.
    days += 719468;
    // Eras are 400-year blocks of 146097 days; the adjustment rounds toward minus infinity for
    // days before era 0.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Example, seconds 0: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // shiftedMonth 10, giving day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<unsigned>(rest / 3600),
            static_cast<unsigned>(rest % 3600 / 60),
            static_cast<unsigned>(rest % 60)};
}

// Appends to g_path; false when it would not fit.
bool appendPath(std::size_t& used, const char* text)
{
    const std::size_t length = std::strlen(text);
    // Greater-or-equal keeps one byte for the terminator; on failure g_path and used are
    // unchanged.
    if (used + length >= kPathCapacity) return false;
    std::memcpy(g_path + used, text, length);
    used += length;
    g_path[used] = '\0';
    return true;
}

bool appendPathNumber(std::size_t& used, int64_t value, int digits)
{
    char text[24];
    int count = 0;
    // Negative values print as 0, and the loop runs until at least digits places exist: month 3
    // with 2 digits gives "03".
    auto rest = static_cast<uint64_t>(value < 0 ? 0 : value);
    do {
        text[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 || count < digits);
    char ordered[24];
    for (int i = 0; i < count; ++i)
        ordered[i] = text[count - 1 - i];
    ordered[count] = '\0';
    return appendPath(used, ordered);
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        // Any other number prints as this generic word, with the number itself beside it in the
        // Signal line.
        return "signal";
    }
}

void writeRegisters(ReportOut& out)
{
    out.text("Registers:\n");
    if (!g_crash.hasRegisters || kRegisterCount == 0) {
        out.text("  (not available)\n");
        return;
    }
#if defined(__x86_64__)
    for (int i = 0; i < kRegisterCount; ++i) {
        out.text("  ").text(kRegisters[i].name).text(" ").hex(g_crash.registers[i], 16).text("\n");
    }
#elif defined(__aarch64__)
    for (int i = 0; i < kRegisterCount; ++i) {
        if (i < 31)
            out.text("  x").decimal(static_cast<uint64_t>(i)).text(" ");
        else
            out.text(i == 31 ? "  sp " : i == 32 ? "  pc " : "  pstate ");
        out.hex(g_crash.registers[i], 16).text("\n");
    }
#endif
}

// Uses raw calls only and stops at end of file or a read error; a file that cannot be opened
// leaves that section empty.
void copyFile(const char* path, int fd)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t wrote = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            done += wrote;
        }
    }
    ::close(in);
}

// Writes the report of g_crash. Runs on the writer thread, or on the faulting thread when the process
// has no writer thread (after fork, or when it could not be made). False when the file was not made.
bool writeReport()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Local time comes from UTC plus the offset cached at installation, since no time-zone call is
    // made here.
    const CivilTime local = civilTime(now.tv_sec + g_utcOffsetSeconds);
    std::size_t used = 0;
    // The path is folder/prefix-version-yyyyMMdd-HHmmss.dmp; named turns false as soon as one
    // piece would overflow g_path, and then no file is made.
    const bool named = appendPath(used, g_folder) && appendPath(used, "/Quillonwave-") &&
                       appendPath(used, g_version) && appendPath(used, "-") &&
                       appendPathNumber(used, local.year, 4) && appendPathNumber(used, local.month, 2) &&
                       appendPathNumber(used, local.day, 2) && appendPath(used, "-") &&
                       appendPathNumber(used, local.hour, 2) && appendPathNumber(used, local.minute, 2) &&
                       appendPathNumber(used, local.second, 2) && appendPath(used, ".dmp");
    if (!named) return false;
    // O_TRUNC makes a second report in the same second replace the first; O_NOFOLLOW refuses a
    // symbolic link as the last path part, and 0600 limits the file to its owner.
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    {
        // The inner scope makes the destructor flush before the descriptor is closed.
        ReportOut out(fd);
        out.text("Quillonwave crash report\n");
        out.text("Version: ").text(g_version).text("\n");
        out.text("Time: ").decimal(static_cast<uint64_t>(local.year), 4).text("-").decimal(local.month, 2);
        out.text("-")
            .decimal(local.day, 2)
            .text(" ")
            .decimal(local.hour, 2)
            .text(":")
            .decimal(local.minute, 2);
        out.text(":").decimal(local.second, 2).text(" local\n");
        out.text("Process: ").decimal(static_cast<uint64_t>(::getpid())).text("\n");
        out.text("Thread: ").decimal(static_cast<uint64_t>(g_crash.thread)).text("\n");
        out.text("Signal: ").text(signalName(g_crash.signal)).text(" (");
        out.decimal(static_cast<uint64_t>(g_crash.signal))
            .text("), code ")
            .signedDecimal(g_crash.code)
            .text("\n");
        // For SIGABRT the address is the instruction pointer that recordCrash stored, since abort
        // has no fault address.
        if (g_crash.signal == SIGABRT) {
            out.text("Code: ").hex(kAbortCode, 8).text(" (abort)\n");
            out.text("Address: ").hex(g_crash.address, 16).text(" (instruction)\n");
        } else {
            out.text("Address: ").hex(g_crash.address, 16).text("\n");
        }
        // Flushed before the hook, so a test sees the header lines in the file while the writer is
        // held.
        out.flush();
        if (auto* const hook = g_writerHook.load()) hook();
        writeRegisters(out);
        out.text("Backtrace:\n");
        // backtrace_symbols_fd writes to the descriptor directly, so the buffer is flushed first
        // to keep the sections in order; the same holds before copyFile.
        out.flush();
        if (g_crash.frameCount > 0) ::backtrace_symbols_fd(g_crash.frames, g_crash.frameCount, fd);
        out.text("Memory map:\n");
        out.flush();
        // The memory map lets the backtrace addresses be matched to the loaded libraries.
        copyFile("/proc/self/maps", fd);
        out.text("End of report.\n");
    }
    ::close(fd);
    return true;
}

void* writerThreadMain(void*)
{
    // Only faults of its own reach this thread; the others' signals go elsewhere.
    sigset_t blocked;
    // Every signal is blocked except the five fatal ones, so other signals are delivered to other
    // threads.
    sigfillset(&blocked);
    for (const int signal : kFatalSignals)
        sigdelset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // Published for prepareOnce, which waits for it, and for onFatalSignal, which skips reports
    // for faults of this thread.
    g_writerThread.store(currentThread());
    char byte = 0;
    for (;;) {
        // Blocks until a crash; end of file or a read error ends the thread without a report, and
        // one byte starts exactly one report.
        const ssize_t got = ::read(g_startPipe[0], &byte, 1);
        if (got == 1) break;
        if (got < 0 && errno == EINTR) continue;
        return nullptr;
    }
    writeReport();
    // The done byte wakes the faulting thread in waitReadable; EINTR retries the write.
    while (::write(g_donePipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    return nullptr;
}

void waitReadable(int fd, int timeoutMs)
{
    // The deadline is fixed once, so interrupted polls resume with only the time left; readiness,
    // timeout and a poll error all simply return, and the caller cannot tell them apart.
    const int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        const int64_t left = deadline - monotonicMs();
        if (left <= 0) return;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    }
}

// Runs on the faulting thread inside the handler; a null siginfo gives code 0, and a null context
// leaves hasRegisters false.
void recordCrash(int signal, const siginfo_t* info, const void* context)
{
    g_crash.signal = signal;
    g_crash.code = info != nullptr ? info->si_code : 0;
    g_crash.thread = currentThread();
    uintptr_t instruction = 0;
    if (context != nullptr && kRegisterCount > 0) {
        const auto* const machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
        for (int i = 0; i < kRegisterCount; ++i)
            g_crash.registers[i] = static_cast<uint64_t>(machine->gregs[kRegisters[i].index]);
        instruction = static_cast<uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
        for (int i = 0; i < 31; ++i)
            g_crash.registers[i] = machine->regs[i];
        g_crash.registers[31] = machine->sp;
        g_crash.registers[32] = machine->pc;
        g_crash.registers[33] = machine->pstate;
        instruction = static_cast<uintptr_t>(machine->pc);
#endif
        g_crash.hasRegisters = true;
    }
    // si_addr holds a fault address only for faults, not for abort, so the program counter from
    // the context is used for SIGABRT.
    if (signal == SIGABRT)
        g_crash.address = instruction;
    else
        g_crash.address = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    // The unwinder was already loaded by prepareOnce, so this call loads no library inside the
    // handler.
    g_crash.frameCount = ::backtrace(g_crash.frames, kMaxFrames);
}

void writeOnWriterThread()
{
    // The writer is used only when it has started and this is still the process that made it.
    const bool writerReady = g_writerThread.load() != 0 && ::getpid() == g_installedPid;
    char byte = 1;
    // If the start byte cannot be written, the report is written on this thread instead.
    if (!writerReady || ::write(g_startPipe[1], &byte, 1) != 1) {
        writeReport();
        return;
    }
    // Returns after the done byte or after 60 s, whichever comes first, so a stuck writer cannot
    // keep the process alive.
    waitReadable(g_donePipe[0], kWriterWaitMs);
}

// A second faulting thread: the report stays whole, and the first fault ends the process.
void waitForFirstReport()
{
    // Counted while waiting, so a test can see that a second fault has arrived.
    g_waitingThreads.fetch_add(1);
    const int64_t finishedBy = monotonicMs() + kWriterWaitMs;
    // First waits up to 60 s for the report to finish, polling every 10 ms with sleeps only.
    while (!g_reportFinished.load() && monotonicMs() < finishedBy)
        pauseMs(10);
    const int64_t endedBy = monotonicMs() + kFirstFaultGraceMs;
    // Then waits the full grace period, finished or not, for the first thread to end the process;
    // if it has not, this thread ends it with its own signal.
    while (monotonicMs() < endedBy)
        pauseMs(10);
    g_waitingThreads.fetch_sub(1);
}

void endWithDefaultAction(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while this handler runs: delivered with the default action as the handler returns.
    ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    // Saved because the calls below may change errno under the interrupted code.
    const int savedErrno = errno;
    // Nothing is reported before installation, nor for a fault of the writer thread itself, which
    // would otherwise wait on its own pipe.
    if (g_folder[0] != '\0' && currentThread() != g_writerThread.load()) {
        // exchange lets exactly one thread become the reporter; every later faulting thread waits
        // instead.
        if (!g_reportStarted.exchange(true)) {
            recordCrash(signal, info, context);
            writeOnWriterThread();
            // Set even when writing failed, so waiting threads stop waiting early.
            g_reportFinished.store(true);
        } else {
            waitForFirstReport();
        }
    }
    endWithDefaultAction(signal);
    // Restored before returning to the interrupted code, which the pending default action then
    // ends.
    errno = savedErrno;
}

void copyText(char* target, std::size_t capacity, const std::string& text)
{
    // Longer text is cut at capacity - 1 characters; the caller checks the folder's length
    // beforehand, but not the version's.
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

void prepareOnce()
{
    // Any failure here leaves g_writerThread at 0, so every report is then written on the faulting
    // thread.
    if (::pipe2(g_startPipe, O_CLOEXEC) != 0 || ::pipe2(g_donePipe, O_CLOEXEC) != 0) return;
    // backtrace() loads the unwinder on first use, which must not happen in a signal handler.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    pthread_t writer{};
    if (::pthread_create(&writer, nullptr, writerThreadMain, nullptr) != 0) return;
    ::pthread_setname_np(writer, "crash-writer");
    // It lives as long as the process, blocked in read(), and holds nothing to release.
    ::pthread_detach(writer);
    // Waits until the writer has stored its id, so the handlers installed after this can tell it
    // apart from faulting threads.
    while (g_writerThread.load() == 0)
        pauseMs(1);
}

}  // namespace

bool installCrashSignalHandlers(const std::string& folder, const std::string& version)
{
    // Rejected without any change: empty, too long for g_folder, or containing a NUL that would
    // cut the C string.
    if (folder.empty() || folder.size() >= kFolderCapacity || folder.find('\0') != std::string::npos)
        return false;
    // A later call overwrites folder, version, pid and offset, while the pipes and the writer
    // thread are made only on the first.
    copyText(g_version, kVersionCapacity, version);
    copyText(g_folder, kFolderCapacity, folder);
    g_installedPid = ::getpid();
    const time_t now = ::time(nullptr);
    tm local{};
    // tm_gmtoff is the offset east of UTC in seconds; if localtime_r fails, the previous offset, 0
    // at first, stays.
    if (::localtime_r(&now, &local) != nullptr) g_utcOffsetSeconds = local.tm_gmtoff;

    static std::once_flag prepared;
    std::call_once(prepared, prepareOnce);

    // Mapped once and reused by later calls; sigaltstack sets the alternate stack of the calling
    // thread.
    static void* altStack = nullptr;
    if (altStack == nullptr) {
        void* const mapped =
            ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) altStack = mapped;
    }
    if (altStack != nullptr) {
        stack_t stack{};
        stack.ss_sp = altStack;
        stack.ss_size = kAltStackBytes;
        ::sigaltstack(&stack, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack, which leaves it room after a stack
    // overflow; the empty mask blocks only the handled signal while it runs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

void setCrashWriterHookForTests(void (*hook)())
{
    g_writerHook.store(hook);
}

int threadsWaitingForCrashReport()
{
    return g_waitingThreads.load();
}

}  // namespace kestrelux
