/*
 * Stands in for fopen, fopen64, fwrite, fflush, read and fclose, and hands each call on to the
 * next definition that dlsym finds. A stream opened under the folder given to slowDown is
 * remembered by its FILE pointer until fclose. Each fwrite or fflush on such a stream sleeps for
 * the delay, then waits until progress() raises the shared counter past the value it had when the
 * call began. Reads are matched by the descriptor's path instead and wait the same way. Write
 * state sits under one mutex and read state under another, and the counters are atomics because
 * writers, readers and the test run on different threads.
 */
#include "tests/gui/slowdisk/slowdisk.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::string g_folder;                  // guarded by g_mutex
std::chrono::milliseconds g_delay{0};  // guarded by g_mutex
// An entry is erased at fclose, so a stream that later gets the same address is held only if it
// too was opened under the folder.
std::set<std::FILE*> g_slowFiles;      // guarded by g_mutex
std::atomic<int> g_slowWrites{0};
// Shared by writes and reads: progress() only raises it, and slowDown and slowDownReads reset it
// to 0.
std::atomic<unsigned long long> g_progress{0};
std::atomic<int> g_writesWithoutProgress{0};
// Bounds the wait after the delay, so a program that does wait for its own disk still finishes,
// and the test sees this in the count instead of hanging.
constexpr std::chrono::seconds kProgressWait{20};

// RTLD_NEXT searches the objects loaded after this one, so it reaches the C library's function and
// not the definition below.
template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void noteOpened(std::FILE* file, const char* path)
{
    if (!file || !path) return;
    std::lock_guard lock(g_mutex);
    // The folder ends in '/', so with /tmp/a/ a file /tmp/ab/x does not match; a stream opened
    // before slowDown was called is never recorded.
    if (!g_folder.empty() && std::string(path).starts_with(g_folder)) g_slowFiles.insert(file);
}

// The wait is the fault this double models; it runs on the thread that writes.
void holdUp(std::FILE* file)
{
    // Only the lookup and the copy of the delay happen under the lock, so a held writer does not
    // block other threads' fopen or fclose while it sleeps.
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(g_mutex);
        if (!g_slowFiles.contains(file)) return;
        delay = g_delay;
    }
    g_slowWrites.fetch_add(1);
    // Taken before the sleep, so turns made during the delay count: with progress at 7 when the
    // write starts and at 8 after the 2 s sleep, the loop ends at once.
    const unsigned long long before = g_progress.load();
    std::this_thread::sleep_for(delay);
    const auto end = std::chrono::steady_clock::now() + kProgressWait;
    while (g_progress.load() <= before) {
        // After 20 s the write goes on anyway; the count tells the test that nothing moved in the
        // meantime.
        if (std::chrono::steady_clock::now() > end) {
            g_writesWithoutProgress.fetch_add(1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::mutex g_readMutex;
std::string g_readFolder;                  // guarded by g_readMutex
std::chrono::milliseconds g_readDelay{0};  // guarded by g_readMutex
std::atomic<bool> g_readsSlow{false};      // a cheap look for every read of the process
std::atomic<unsigned> g_readGeneration{0};
std::atomic<int> g_slowReads{0};
std::atomic<int> g_readsWithoutProgress{0};

// Returns true, and sets the delay, when fd names a file under the read folder; /proc/self/fd/N
// links to the open file's path.
bool onSlowFolder(int fd, std::chrono::milliseconds& delay)
{
    if (!g_readsSlow.load()) return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so one byte is kept free for it; a failed (negative) or empty
    // result counts as not slow.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    std::lock_guard lock(g_readMutex);
    if (g_readFolder.empty() || !std::string(target).starts_with(g_readFolder)) return false;
    delay = g_readDelay;
    return true;
}

void holdUpRead(int fd)
{
    std::chrono::milliseconds delay{0};
    // Once one read has waited in vain, no read is held again; the atomic check comes before any
    // readlink.
    if (g_readsWithoutProgress.load() > 0 || !onSlowFolder(fd, delay)) return;
    g_slowReads.fetch_add(1);
    // Each slowDownReads call changes the generation, so clearing the folder lets a read stuck in
    // the loop below return at once.
    const unsigned generation = g_readGeneration.load();
    const unsigned long long before = g_progress.load();
    std::this_thread::sleep_for(delay);
    const auto end = std::chrono::steady_clock::now() + kProgressWait;
    while (g_progress.load() <= before && g_readGeneration.load() == generation) {
        if (std::chrono::steady_clock::now() > end) {
            g_readsWithoutProgress.fetch_add(1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

namespace qwtest {

void slowDownReads(const std::string& folder, std::chrono::milliseconds delay)
{
    std::lock_guard lock(g_readMutex);
    // An empty folder stays empty instead of becoming "/", which would match every path, and the
    // flag below turns reads off.
    g_readFolder = folder.empty() || folder.ends_with('/') ? folder : folder + "/";
    g_readDelay = delay;
    g_readGeneration.fetch_add(1);
    g_slowReads.store(0);
    g_progress.store(0);
    g_readsWithoutProgress.store(0);
    g_readsSlow.store(!folder.empty());
}

int slowReads()
{
    return g_slowReads.load();
}

int readsWithoutProgress()
{
    return g_readsWithoutProgress.load();
}

void slowDown(const std::string& folder, std::chrono::milliseconds delay)
{
    std::lock_guard lock(g_mutex);
    // The trailing '/' keeps a sibling folder whose name starts the same way from matching.
    g_folder = folder.ends_with('/') ? folder : folder + "/";
    g_delay = delay;
    // A repeated test counts anew: the last run's progress would hold this run's writes up.
    g_slowWrites.store(0);
    g_progress.store(0);
    g_writesWithoutProgress.store(0);
}

int slowWrites()
{
    return g_slowWrites.load();
}

// Only raises the counter: with it at 5, progress(3) leaves 5 and progress(9) stores 9. On failure
// compare_exchange_weak reloads current, so if another thread has already raised it as high, the
// loop ends.
void progress(unsigned long long value)
{
    unsigned long long current = g_progress.load();
    while (value > current && !g_progress.compare_exchange_weak(current, value)) {
    }
}

int writesWithoutProgress()
{
    return g_writesWithoutProgress.load();
}

}  // namespace qwtest

extern "C" {

std::FILE* fopen(const char* path, const char* mode)
{
    // Resolved once, on the first call, through a function-local static; the real result is
    // returned unchanged after the stream is noted.
    static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen");
    std::FILE* file = real(path, mode);
    noteOpened(file, path);
    return file;
}

std::FILE* fopen64(const char* path, const char* mode)
{
    // Large-file builds call fopen64 instead of fopen, so both must note the stream.
    static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen64");
    std::FILE* file = real(path, mode);
    noteOpened(file, path);
    return file;
}

size_t fwrite(const void* data, size_t size, size_t count, std::FILE* file)
{
    static const auto real = next<size_t (*)(const void*, size_t, size_t, std::FILE*)>("fwrite");
    // The hold comes before the real write, so the calling thread is stopped for the delay plus
    // the wait for progress.
    holdUp(file);
    return real(data, size, count, file);
}

int fflush(std::FILE* file)
{
    static const auto real = next<int (*)(std::FILE*)>("fflush");
    // fflush(nullptr) flushes every stream; no single stream is held for it.
    if (file) holdUp(file);
    return real(file);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    holdUpRead(fd);
    return real(fd, buffer, count);
}

int fclose(std::FILE* file)
{
    static const auto real = next<int (*)(std::FILE*)>("fclose");
    {
        std::lock_guard lock(g_mutex);
        // Erased before the real fclose, so the pointer has left the set before the C library can
        // give the same address to a new stream.
        g_slowFiles.erase(file);
    }
    return real(file);
}

}  // extern "C"
