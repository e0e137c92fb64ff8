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
    std::this_thread::sleep_for(delay);
}

}  // namespace

namespace qwtest {

void slowDown(const std::string& folder, std::chrono::milliseconds delay)
{
    std::lock_guard lock(g_mutex);
    g_folder = folder.ends_with('/') ? folder : folder + "/";
    g_delay = delay;
}

int slowWrites()
{
    return g_slowWrites.load();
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
