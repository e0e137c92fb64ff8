// What the import does with what is not a small settings file: a pipe, a device, a folder or a socket
// is refused by its kind before anything is read, an oversized file by its size, a file of too many
// servers or values by their count, and the largest file each reader takes is read with the heap growing
// by a few times its size only.
#include "import/settingsfile.h"
#include "import/settingsimport.h"
#include "tests/support/tempdir.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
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
        {tooLarge, "This file (1.0 MB) is too large to be a settings file; settings files are at most 1 MB."},
        {dir.file("missing"), "%1 could not be opened: No such file or directory"},
        {dir.file("buttrc"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromStdString(c.path);
        const FileContents contents = readSettingsFile(path);
        const QString expected = QString::fromStdString(c.error);
        EXPECT_EQ(refusalText(path, contents), expected.contains("%1") ? expected.arg(path) : expected);
        if (c.error.empty())
            EXPECT_EQ(contents.data, "[main]\nserver=a\n");
        else
            EXPECT_TRUE(contents.data.isEmpty()) << hexEscaped(contents.data);
    }
    ::close(listener);
}

// A head, then `line` (a printf pattern of one number) until the file is just under the import's limit,
// with room for a few closing bytes.
QByteArray filledUpTo(QByteArray head, const char* line)
{
    char text[128];
    for (int i = 0;; ++i) {
        const int length = std::snprintf(text, sizeof text, line, i, i);  // the number once or twice
        if (head.size() + length >= kMaxSettingsBytes - 8) return head;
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
        {"butt: 58,000 one-key sections",
         filledUpTo("[main]\nserver=radio\n[audio]\ncodec=mp3\nbitrate=128\n"
                    "[radio]\naddress=127.0.0.1\nport=8000\npassword=hackme\ntype=1\nmount=/live\n",
                    "[sec%06d]\nkey=1\n"),
         "http://127.0.0.1:8000/live", "hackme"},
        {"Edcast: 95,000 keys",
         filledUpTo("ServerType=Icecast2\nServer=127.0.0.1\nPort=8000\nServerMountpoint=/live\n"
                    "ServerPassword=hackme\n",
                    "key%06d=1\n"),
         "http://127.0.0.1:8000/live", "hackme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.data.size(), kMaxSettingsBytes * 9 / 10);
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

// `count` sections of one line each after a head, as a crafted file holds them.
QByteArray repeated(QByteArray head, const char* line, int count)
{
    char text[128];
    for (int i = 0; i < count; ++i)
        head.append(text, std::snprintf(text, sizeof text, line, i));
    return head;
}

const char* const kButtHead = "[main]\nserver=s000000\n[audio]\ncodec=mp3\n";
const char* const kButtServer =
    "[s%06d]\naddress=192.168.100.1\nport=8000\npassword=p\ntype=1\nmount=/live\n";

QByteArray rocketStreams(int count)
{
    QByteArray data = R"({"streams":[)";
    for (int i = 0; i < count; ++i)
        data += (i ? "," : "") + QByteArray(R"({"servername":"s)") + QByteArray::number(i) +
                R"(","hostname":"127.0.0.1","protocol":0})";
    return data + "]}";
}

// Files no program writes, made to hold the window up: each is refused with a text that says why, and
// reading it (from the disk, as the import command does) takes no more than a small multiple of its size.
TEST(CraftedFiles, AreRefusedWithAClearTextAndLittleMemory)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::string error;
    };
    const Case cases[] = {
        {"butt: 113,000 server sections, 7.8 MB", repeated(kButtHead, kButtServer, 113'000),
         "This file (7.8 MB) is too large to be a settings file; settings files are at most 1 MB."},
        {"butt: 101 server sections", repeated(kButtHead, kButtServer, 101),
         "This file holds 101 servers; Quillonwave takes over at most 100 from one file."},
        {"butt: a list of 20,000 servers without sections",
         repeated("[main]\nserver=", "s%06d;", 20'000) + "\n[record]\nfolder=/tmp\n",
         "This file holds 20000 servers; Quillonwave takes over at most 100 from one file."},
        {"Rocket Broadcaster: 101 streams", rocketStreams(101),
         "This file holds 101 servers; Quillonwave takes over at most 100 from one file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qwtest::TempDir dir;
        const std::string path = dir.file("settings");
        qwtest::writeFile(path, c.data.toStdString());
        Result result;
        const int64_t growth = peakHeapGrowth([&] {
            const QString name = QString::fromStdString(path);
            result = recognise(name, readSettingsFile(name));
        });
        EXPECT_EQ(result.error.toStdString(), c.error);
        EXPECT_TRUE(result.servers.empty()) << result.servers.size() << " servers";
        if (growth < 0) continue;  // measured in the sanitizer build only
        // The program peaked at 285-346 MB for the first of these.
        EXPECT_LT(growth, 4 * std::max<qsizetype>(c.data.size(), 64 * 1024))
            << growth << " bytes for a file of " << c.data.size();
    }
}

// The largest files the import takes, filled with what each reader keeps no use for.
TEST(LargeFiles, EachReaderStaysWithinAFewTimesTheFileSize)
{
    struct Case {
        const char* what;
        QByteArray data;
        const char* outcome;  // the reader's name, or the start of the refusal
    };
    const Case cases[] = {
        {"butt: server sections up to the limit", filledUpTo(kButtHead, kButtServer), "This file holds"},
        {"Mixxx: elements of their own names",
         filledUpTo("<?xml version=\"1.0\"?>\n<BroadcastProfile>\n<Host>127.0.0.1</Host>\n",
                    "<e%06d>1</e%06d>\n"),
         "Mixxx"},
        {"Rocket Broadcaster: numbers beside its streams",
         filledUpTo(R"({"streams":[{"hostname":"127.0.0.1"}],"n":[0)", ",%d") + "]}", "This file holds"},
        {"Rocket Broadcaster: objects beside its streams",
         filledUpTo(R"({"streams":[{"hostname":"127.0.0.1"}],"n":[{})", ",{}") + "]}", "This file holds"},
        {"OBS Studio: arrays beside its service",
         filledUpTo(R"({"type":"rtmp_custom","settings":{"server":"rtmp://127.0.0.1/live"},"n":[[])", ",[]") +
             "]}",
         "This file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.data.size(), kMaxSettingsBytes * 9 / 10);  // as large as the import takes
        ASSERT_LE(c.data.size(), kMaxSettingsBytes);
        Result result;
        const int64_t growth = peakHeapGrowth([&] { result = read(c.data); });
        EXPECT_TRUE((result.error.isEmpty() ? result.program : result.error).startsWith(c.outcome))
            << result.program.toStdString() << ": " << result.error.toStdString();
        if (growth < 0) GTEST_SKIP() << "the heap is measured in the sanitizer build only";
        EXPECT_LT(growth, 4 * c.data.size()) << growth << " bytes for a file of " << c.data.size();
    }
}

}  // namespace
}  // namespace kestrelux::SettingsImport
