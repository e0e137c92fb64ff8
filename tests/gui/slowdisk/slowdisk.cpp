#include "tests/gui/slowdisk/slowdisk.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <thread>

namespace {

std::mutex g_mutex;
std::string g_folder;                  // guarded by g_mutex
std::chrono::milliseconds g_delay{0};  // guarded by g_mutex
std::set<std::FILE*> g_slowFiles;      // guarded by g_mutex
std::atomic<int> g_slowWrites{0};
std::atomic<unsigned long long> g_progress{0};
std::atomic<int> g_writesWithoutProgress{0};
constexpr std::chrono::seconds kProgressWait{20};

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void noteOpened(std::FILE* file, const char* path)
{
    if (!file || !path) return;
    std::lock_guard lock(g_mutex);
    if (!g_folder.empty() && std::string(path).starts_with(g_folder)) g_slowFiles.insert(file);
}

// The wait is the fault this double models; it runs on the thread that writes.
void holdUp(std::FILE* file)
{
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(g_mutex);
        if (!g_slowFiles.contains(file)) return;
        delay = g_delay;
    }
    g_slowWrites.fetch_add(1);
    const unsigned long long before = g_progress.load();
    std::this_thread::sleep_for(delay);
    const auto end = std::chrono::steady_clock::now() + kProgressWait;
    while (g_progress.load() <= before) {
        if (std::chrono::steady_clock::now() > end) {
            g_writesWithoutProgress.fetch_add(1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

namespace qwtest {

void slowDown(const std::string& folder, std::chrono::milliseconds delay)
{
    std::lock_guard lock(g_mutex);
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
    static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen");
    std::FILE* file = real(path, mode);
    noteOpened(file, path);
    return file;
}

std::FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen64");
    std::FILE* file = real(path, mode);
    noteOpened(file, path);
    return file;
}

size_t fwrite(const void* data, size_t size, size_t count, std::FILE* file)
{
    static const auto real = next<size_t (*)(const void*, size_t, size_t, std::FILE*)>("fwrite");
    holdUp(file);
    return real(data, size, count, file);
}

int fflush(std::FILE* file)
{
    static const auto real = next<int (*)(std::FILE*)>("fflush");
    if (file) holdUp(file);
    return real(file);
}

int fclose(std::FILE* file)
{
    static const auto real = next<int (*)(std::FILE*)>("fclose");
    {
        std::lock_guard lock(g_mutex);
        g_slowFiles.erase(file);
    }
    return real(file);
}

}  // extern "C"
