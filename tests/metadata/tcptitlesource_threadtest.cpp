/*
 * Drives a TcpTitleSource over real loopback sockets: each test builds a source on a fresh port
 * through the fixture, pushes raw bytes in with sendTitle, and polls until the wanted title shows
 * up. The source reads time from the fixture's manual clock, and no test here advances it, so each
 * title arrives because sendTitle closes its connection. The cases cover the accepted text
 * formats, a flood without line breaks, cover paths named by the sender, and a port that is
 * already taken.
 */
#include "metadata/tcptitlesource.h"
#include "tests/support/manualclock.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"
#include "tests/support/tempdir.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrelux;
using namespace kestrelux::metadata;
using namespace std::chrono_literals;

namespace {

// Connects, sends everything and hangs up, as most playout programs do.
void sendTitle(uint16_t port, const std::string& text)
{
    // A new socket per call, closed after the last byte: the close is what ends the text for the
    // source, because the clock never moves in these tests.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target), 0);
    size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the rest, so the loop advances by n; MSG_NOSIGNAL turns a
        // vanished peer into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
    ::close(fd);
}

class TcpSource : public ::testing::Test {
protected:
    // Each source gets its own free loopback port and reads time from m_clock through the lambda;
    // an empty status right after construction means the bind worked, and otherwise its rendered
    // text is printed.
    std::unique_ptr<TcpTitleSource> make(const std::string& pattern = "", const std::string& coverFolder = "")
    {
        m_port = qwtest::freeLoopbackPort();
        auto source = std::make_unique<TcpTitleSource>(m_port, false, pattern, coverFolder,
                                                       [this] { return m_clock.now(); });
        EXPECT_TRUE(source->status().isEmpty()) << source->status().render();
        return source;
    }
    // The poll result once the source has taken texts up to the given byte count.
    std::optional<std::string> pollAfter(TcpTitleSource& source, const std::string& expected)
    {
        std::optional<std::string> last;
        // The source hears texts on its own thread, so it is polled repeatedly for up to 20 s; the
        // last result is returned so that a failing EXPECT shows what the source held instead.
        qwtest::waitUntil(
            [&] {
                last = source.poll();
                return last == expected;
            },
            20s);
        return last;
    }

    qwtest::ManualClock m_clock;
    uint16_t m_port = 0;
};

TEST_F(TcpSource, EachKindOfTextGivesItsTitleAndTheNewestStays)
{
    // Only the third case fits this pattern; the outcomes show that caret-separated fields, XML
    // elements and the first line of an unmatched text give their title without it, always in
    // artist - title order.
    const auto source = make("%title% by %artist%");
    EXPECT_EQ(source->poll(), std::nullopt) << "nothing before the first text";
    struct Case {
        std::string sent;
        std::string title;
        std::string album;
    };
    const std::vector<Case> cases = {
        {"ARTIST=Air^TITLE=Kelly Watch the Stars^ALBUM=Moon Safari", "Air - Kelly Watch the Stars", "Moon Safari"},
        {"<nowplaying><artist>Moby</artist><title>Porcelain</title></nowplaying>", "Moby - Porcelain", ""},
        {"Teardrop by Massive Attack\r\n", "Massive Attack - Teardrop", ""},
        {"just some words\nsecond line", "just some words", ""},
        {std::string("\xff\xfe" "A\0 \0-\0 \0B\0", 12), "A - B", ""},  // UTF-16LE with its byte-order mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        sendTitle(m_port, c.sent);
        EXPECT_EQ(pollAfter(*source, c.title), c.title);
        EXPECT_EQ(source->poll(), c.title) << "a poll does not use the title up";
        // The album must be empty again after the caret case, so each text replaces all tags
        // rather than merging into the previous ones.
        EXPECT_EQ(source->currentTags().album, c.album);
    }
}

TEST_F(TcpSource, AHugeOrEndlessTextCostsBoundedMemoryAndTheSourceGoesOn)
{
    const auto source = make();
    // A known first title makes the flood's effect visible as a change in the poll result.
    sendTitle(m_port, "First - Song");
    ASSERT_EQ(pollAfter(*source, "First - Song"), "First - Song");
    // 200 KiB of garbage without a line break: at most 64 KiB of it is kept (the window cleans and
    // shortens what it publishes)
    sendTitle(m_port, std::string(200 * 1024, 'z'));
    // The flood must give some non-empty title within kMaxTextBytes rather than none; its exact
    // content is left open.
    ASSERT_TRUE(qwtest::waitUntil([&] { return source->poll() != "First - Song"; }, 20s));
    EXPECT_GT(source->poll()->size(), 0u);
    EXPECT_LE(source->poll()->size(), TitleLineListener::kMaxTextBytes);
    // Both the newline and the hang-up end this text; the title proves the source still takes
    // connections after the flood.
    sendTitle(m_port, "Next - Song\n");
    EXPECT_EQ(pollAfter(*source, "Next - Song"), "Next - Song");
}

TEST_F(TcpSource, ACoverNamedOverTheNetworkNeverLeavesTheCoverFolder)
{
    qwtest::TempDir dir;
    const std::string covers = dir.path() + "/covers";
    std::filesystem::create_directories(covers);
    // One cover inside the folder named after the coming title, and one file beside the folder
    // whose name must never appear in the tags.
    std::ofstream(covers + "/Air - Kelly.jpg") << "jpeg";
    std::ofstream(dir.path() + "/secret.jpg") << "private";
    const auto source = make("", covers);
    // A relative path that climbs out of the cover folder.
    sendTitle(m_port, "ARTIST=Air^TITLE=Kelly^IMAGE=../secret.jpg");
    ASSERT_EQ(pollAfter(*source, "Air - Kelly"), "Air - Kelly");
    EXPECT_EQ(source->currentTags().cover.find("secret"), std::string::npos) << source->currentTags().cover;
    // The same file by absolute path, which must be refused in the same way.
    sendTitle(m_port, "ARTIST=Air^TITLE=Other^IMAGE=" + dir.path() + "/secret.jpg");
    ASSERT_EQ(pollAfter(*source, "Air - Other"), "Air - Other");
    EXPECT_EQ(source->currentTags().cover.find("secret"), std::string::npos) << source->currentTags().cover;
}

TEST_F(TcpSource, APortInUseLeavesTheSourceSilentWithItsReason)
{
    // The first source holds the port; the second, built on the same port without a clock, must
    // report the clash in its status and poll empty.
    const auto first = make();
    TcpTitleSource second(m_port, false, "", "");
    EXPECT_EQ(second.status().render(), "Port " + std::to_string(m_port) +
                                            " is already in use (is Rocket Broadcaster or another program listening there?).");
    EXPECT_EQ(second.poll(), std::nullopt);
}

}  // namespace
