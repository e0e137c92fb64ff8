// What the import does with what is not a small settings file: a pipe, a device, a folder or a socket
// is refused by its kind before anything is read, an oversized file by its size, and an 8 MB butt file
// of tiny sections is read with the heap growing by a few times its size only.
#include "import/settingsfile.h"
#include "import/settingsimport.h"
#include "tests/support/tempdir.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's allocator interface (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_heapNow{0};
std::atomic<int64_t> g_heapPeak{0};
}  // namespace

// The sanitizer calls these for every allocation and release of the process (Qt's too).
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t size)
{
    if (!g_counting.load(std::memory_order_relaxed)) return;
    const int64_t now = g_heapNow.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

extern "C" void __sanitizer_free_hook(const volatile void* pointer)
{
    if (!g_counting.load(std::memory_order_relaxed) || !pointer) return;
    g_heapNow.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)));
}
#endif

namespace kestrelux::SettingsImport {
namespace {

// The heap's highest growth over what it held when `work` began, in bytes; -1 without a sanitizer,
// which is what counts the allocations.
int64_t peakHeapGrowth(const std::function<void()>& work)
{
#if defined(__SANITIZE_ADDRESS__)
    g_heapNow.store(0);
    g_heapPeak.store(0);
    g_counting.store(true);
    work();
    g_counting.store(false);
    return g_heapPeak.load();
#else
    work();
    return -1;
#endif
}

std::string hexEscaped(const QByteArray& bytes)
{
    return bytes.left(64).toHex().toStdString();
}

TEST(SettingsFile, WhatIsNotARegularFileIsRefusedByItsKindBeforeAnythingIsRead)
{
    qwtest::TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.file("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string tooLarge = dir.file("too-large.buttrc");
    {
        QFile file(QString::fromStdString(tooLarge));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxSettingsBytes + 1));  // sparse: its size, not its bytes
    }
    qwtest::writeFile(dir.file("buttrc"), "[main]\nserver=a\n");

    struct Case {
        std::string path;
        std::string error;  // %1: the path
    };
    const Case cases[] = {
        {fifo, "%1 is not a file but a device, a pipe or a socket. Choose a settings file."},
        {"/dev/zero", "%1 is not a file but a device, a pipe or a socket. Choose a settings file."},
        {socketPath, "%1 is not a file but a device, a pipe or a socket. Choose a settings file."},
        {dir.path(), "%1 is a folder. Choose the settings file in it."},
        {tooLarge, "This file is too large to be a settings file (8 MB)."},
        {dir.file("missing"), "%1 could not be opened: No such file or directory"},
        {dir.file("buttrc"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromStdString(c.path);
        const FileContents contents = readSettingsFile(path);
        const QString expected = QString::fromStdString(c.error);
        EXPECT_EQ(contents.error, expected.contains("%1") ? expected.arg(path) : expected);
        if (c.error.empty())
            EXPECT_EQ(contents.data, "[main]\nserver=a\n");
        else
            EXPECT_TRUE(contents.data.isEmpty()) << hexEscaped(contents.data);
    }
    ::close(listener);
}

// A head, then `line` (a printf pattern of one number) until the file is just under the import's limit.
QByteArray filledUpTo(QByteArray head, const char* line)
{
    char text[64];
    for (int i = 0;; ++i) {
        const int length = std::snprintf(text, sizeof text, line, i);
        if (head.size() + length >= kMaxSettingsBytes) return head;
        head.append(text, length);
    }
}

TEST(LargeIniFiles, AreReadWithTheHeapWithinAFewTimesTheFileSize)
{
    struct Case {
        const char* what;
        QByteArray data;
        const char* url;
        const char* password;
    };
    const Case cases[] = {
        {"butt: 460,000 one-key sections",
         filledUpTo("[main]\nserver=radio\n[audio]\ncodec=mp3\nbitrate=128\n"
                    "[radio]\naddress=127.0.0.1\nport=8000\npassword=hackme\ntype=1\nmount=/live\n",
                    "[sec%06d]\nkey=1\n"),
         "http://127.0.0.1:8000/live", "hackme"},
        {"Edcast: 760,000 keys",
         filledUpTo("ServerType=Icecast2\nServer=127.0.0.1\nPort=8000\nServerMountpoint=/live\n"
                    "ServerPassword=hackme\n",
                    "key%06d=1\n"),
         "http://127.0.0.1:8000/live", "hackme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.data.size(), 7'000'000);
        Result result;
        const int64_t growth = peakHeapGrowth([&] { result = read(c.data); });
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        ASSERT_EQ(result.servers.size(), 1u);
        EXPECT_EQ(result.servers[0].profile.url, c.url);
        EXPECT_EQ(result.servers[0].password, c.password);
        if (growth < 0) GTEST_SKIP() << "the heap is measured in the sanitizer build only";
        // Hash tables of sections and keys took up to 150 times the file's size.
        EXPECT_LT(growth, 4 * c.data.size()) << growth << " bytes for a file of " << c.data.size();
    }
}

}  // namespace
}  // namespace kestrelux::SettingsImport
