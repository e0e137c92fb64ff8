/*
 * Checks that the RTMP sink, publishing with its debug log switched on, logs the connect and the
 * publish command but never the stream key, in plain text or as a hex dump, and still marks where
 * the key was. The test body runs in two processes. The parent starts a local nginx-rtmp server,
 * writes a one-second AAC file and runs this same program again, filtered to this test, with three
 * environment variables set. The child finds its variable, publishes through publishInChild and
 * exits. The parent then waits for it and searches the log the child left in its own temporary
 * folder.
 */
#include "engine/debuglog.h"
#include "output/rtmpsink.h"
#include "output/serveraddress.h"
#include "tests/support/flvfile.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelux {
namespace {

constexpr const char* kStreamKey = "k3y-Secret-9f2";

// Spells each byte as two uppercase hex digits and a space, the way a hex dump shows it, so "AB"
// becomes "41 42 "; byte holds those three characters plus the terminator.
std::string hexOf(const std::string& text)
{
    std::string out;
    char byte[4];
    for (const unsigned char c : text) {
        std::snprintf(byte, sizeof byte, "%02X ", c);
        out += byte;
    }
    return out;
}

constexpr const char* kChildVariable = "QW_TEST_RTMP_LOG_CHILD";  // "PORT AACFILE" in the child

// The child's part: publish with the log switched on, exit 0 when connected.
[[noreturn]] void publishInChild(const char* task)
{
    unsigned port = 0;
    char aacPath[4096] = {};
    // Both the port and a path without spaces must parse. The path field stops at 4095 characters,
    // which leaves room for the terminator in aacPath. If parsing fails, nothing connects and the
    // child exits with 1.
    const bool parsedTask = std::sscanf(task, "%u %4095s", &port, aacPath) == 2;
    const std::string aacText = parsedTask ? qwtest::readFile(aacPath) : std::string();
    SinkConfig config;
    Message error;
    const bool parsed = parsedTask && parseServerAddress("rtmp://127.0.0.1:" + std::to_string(port) + "/live",
                                                         config.address, error);
    config.streamKey = kStreamKey;
    config.bitrateKbps = 128;
    config.sampleRateHz = 44100;
    config.channels = 2;
    RtmpSink sink;
    const bool connected = parsed && sink.connect(config);
    if (connected) sink.send(aacText.data(), aacText.size());
    sink.disconnect();
    // _exit skips the normal flushing of stdio buffers, so everything still buffered is written
    // out here first.
    std::fflush(nullptr);
    ::_exit(connected ? 0 : 1);
}

// The debug log picks its folder and its switch once per process, and other tests of this process may
// have used it already: the publishing runs in a fresh process (this test program, run again for
// this test alone) that has both set before its first line.
TEST(RtmpDebugLog, TheStreamKeyNeverReachesTheLog)
{
    // Only the re-run child has this variable, so only the child publishes, and it never returns;
    // in the parent the test goes on.
    if (const char* task = std::getenv(kChildVariable)) publishInChild(task);
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TempDir dir;
    const std::vector<uint8_t> aac = qwtest::makeAdtsAac(dir.path(), 1.0, 44100, 2);
    ASSERT_FALSE(aac.empty());
    const std::string aacPath = dir.file("tone.aac");
    {
        std::FILE* file = std::fopen(aacPath.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(aac.data(), 1, aac.size(), file), aac.size());
        std::fclose(file);
    }
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    const std::string logFolder = dir.file("tmp");
    // mkdir fails if the folder already exists, so the log folder is always new and empty.
    ASSERT_EQ(::mkdir(logFolder.c_str(), 0700), 0);

    const std::string task = std::to_string(nginx.port()) + " " + aacPath;
    // The child sets the log folder and the log switch in its environment before exec, so the
    // re-run program sees both from its first line. Exit code 127 marks an exec that failed.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", logFolder.c_str(), 1);
        ::setenv("QUILLONWAVE_RTMP_DEBUG", "1", 1);
        ::setenv(kChildVariable, task.c_str(), 1);
        ::execl("/proc/self/exe", "rtmp-log-child",
                "--gtest_filter=RtmpDebugLog.TheStreamKeyNeverReachesTheLog", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << nginx.log();

    // The test expects the log in a folder named after the effective user id, inside the TMPDIR
    // the child was given.
    const std::string log = qwtest::readFile(logFolder + "/quillonwave-" + std::to_string(::geteuid()) +
                                             "/quillonwave-debug.log");
    ASSERT_NE(log.find(" RTMP CONNECT "), std::string::npos) << log.substr(0, 2000);
    ASSERT_NE(log.find(" RTMP SENT "), std::string::npos) << "the publish command is logged";
    EXPECT_EQ(log.find(kStreamKey), std::string::npos) << "the key in plain text";
    EXPECT_EQ(log.find(hexOf(kStreamKey)), std::string::npos) << "the key in a hex dump";
    // A run of asterisks as long as the key, 14 characters here. Either its plain form or its
    // hex-dump form counts as the mask.
    const std::string stars(std::string(kStreamKey).size(), '*');
    EXPECT_TRUE(log.find(stars) != std::string::npos || log.find(hexOf(stars)) != std::string::npos)
        << "the key's place is masked";
}

}  // namespace
}  // namespace kestrelux
