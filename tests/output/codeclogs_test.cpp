#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// libavcodec writes to standard error unless it is told otherwise: a line at every AAC start
// ("Qavg: nan" from an encoder closed unused) and at a reconnect ("frames left in the queue").
TEST(CodecLogs, LibraryLinesGoToTheDebugLogAndNeverToStandardError)
{
    qwtest::TempDir tmp;
    const auto [code, output] = qwtest::runCommand({QW_CODECLOG_PROBE}, std::chrono::seconds(120),
                                                   {"TMPDIR=" + tmp.path(), "QUILLONWAVE_DEBUG=1"});
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(output, "");

    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path()))
        if (entry.path().filename() == "quillonwave-debug.log") log = qwtest::readFile(entry.path().string());
    EXPECT_NE(log.find("CODEC libavcodec: [aac @"), std::string::npos) << log;
    // the encoder of the stream was closed after use, never unused
    EXPECT_NE(log.find("Qavg: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Qavg: nan"), std::string::npos) << log;
}

}  // namespace
