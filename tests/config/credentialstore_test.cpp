/*
 * Tests the credential layer against two stores, a private file and the system keyring reached
 * over the Secret Service D-Bus API. Secrets of any bytes must round-trip, refused writes must
 * store nothing, deletion must affect one target, and the debug log must mask every secret the
 * layer has handled. Keyring tests share one SecretServiceSession, which sharedKeyring starts on
 * first use and whose bus address replaces this process's DBUS_SESSION_BUS_ADDRESS; the Shared
 * environment owns that session and the log folder for the whole run. Other tests run the
 * credential tool in child processes, plant pipes, folders, links or damaged files where the
 * password file belongs, and check target names and the move of passwords from their former
 * targets.
 */
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "config/secretservicestore.h"
#include "engine/debuglog.h"
#include "tests/config/faultycredentialstore.h"
#include "tests/support/peerprocess.h"
#include "tests/support/secretservicesession.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelux {
namespace {

// The debug log picks its folder once per process from TMPDIR; the keyring session is started on
// first use and shared by every keyring test of the process (the process has one session bus).
class Shared : public ::testing::Environment {
public:
    void SetUp() override
    {
        // gtest runs a global environment's SetUp before any test, so TMPDIR is in place before
        // anything writes to the debug log, which fixes its folder on first use.
        logDir = std::make_unique<qwtest::TempDir>();
        ::setenv("TMPDIR", logDir->path().c_str(), 1);
    }
    void TearDown() override
    {
        keyring.reset();
        logDir.reset();
    }

    std::unique_ptr<qwtest::TempDir> logDir;
    std::unique_ptr<qwtest::SecretServiceSession> keyring;
};
// gtest takes ownership of the environment and returns the same pointer, so the cast gives
// sharedKeyring and the fixtures access to its members.
Shared* const shared = static_cast<Shared*>(::testing::AddGlobalTestEnvironment(new Shared));

// Lower-case hex with two digits per byte, e.g. byte 0x0A becomes "0a". This is the form the
// credential tool takes as an argument and prints after "found", and it keeps failing bytes
// readable.
std::string hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Casting to unsigned char keeps bytes above 0x7f from becoming negative indexes.
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// All 256 byte values in order, NUL included, which std::string holds because it stores its
// length.
std::string everyByte()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Text that appears nowhere else in the log: the stem, the current test name and a counter that
// grows with every call in the process, e.g. written-<test>-1 and then read-<test>-2.
std::string uniqueText(const std::string& stem)
{
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return stem + "-" + info->name() + "-" + std::to_string(++counter);
}

// Permission bits of the path itself, because lstat does not follow links, or -1 when nothing is
// there.
int mode(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Overlapping matches count too, because each search resumes one character after the previous
// match.
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Splits at '\n' and drops the newlines. A last line without a newline is kept, a trailing newline
// adds no empty line, and an empty text gives no lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// A for loop with QW_REQUIRE_PROGRAM as its body, applied to each program the session lists as
// required.
#define REQUIRE_KEYRING_PROGRAMS()                                                                           \
    for (const std::string& program : qwtest::SecretServiceSession::requiredPrograms())                      \
    QW_REQUIRE_PROGRAM(program.c_str())

// The shared session, started on first use; its bus becomes this process's session bus.
qwtest::SecretServiceSession* sharedKeyring(std::string& error)
{
    // One session per process, because a process has one session bus. Later callers get the same
    // session, even after its keyring daemon was stopped and started again.
    if (!shared->keyring) {
        auto session = std::make_unique<qwtest::SecretServiceSession>();
        // A failed start leaves shared->keyring empty, so the next caller tries again.
        if (!session->start(error)) return nullptr;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", session->busAddress().c_str(), 1);
        // The bus address is already set at this point, so every store opened later in this
        // process talks to this session's bus.
        shared->keyring = std::move(session);
    }
    return shared->keyring.get();
}

// Runs the credential tool with the given environment; returns its output lines.
std::vector<std::string> runTool(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& env)
{
    // QW_CREDENTIAL_TOOL heads the argument list, and env is passed to runCommand for the child.
    std::vector<std::string> argv = {QW_CREDENTIAL_TOOL};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto [code, output] = qwtest::runCommand(argv, std::chrono::seconds(60), env);
    // A non-zero exit fails the test, but the lines are still returned, so the caller's checks
    // show what the tool printed.
    EXPECT_EQ(code, 0) << output;
    return lines(output);
}

enum class StoreKind { File, Keyring };

class CredentialStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The file store needs only a folder in m_dir. The keyring store needs the programs, the
    // shared session and a successful open, and the test stops at the first of these that fails.
    void SetUp() override
    {
        if (GetParam() == StoreKind::File) {
            m_store = std::make_unique<FileCredentialStore>(m_dir.file("data"));
            return;
        }
        REQUIRE_KEYRING_PROGRAMS();
        std::string error;
        ASSERT_TRUE(sharedKeyring(error)) << error;
        std::string reason;
        m_store = SecretServiceStore::open(reason);
        ASSERT_TRUE(m_store) << reason;
    }

    // The keyring outlives a test, so each test keeps to targets of its own.
    std::string target(const std::string& name) const
    {
        return "Quillonwave/test/" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/" + name;
    }

    // Declared before m_store, so it is destroyed after the store.
    qwtest::TempDir m_dir;
    std::unique_ptr<ICredentialStore> m_store;
};

TEST_P(CredentialStoreTest, SecretsReadBackAsTheirBytes)
{
    // Edge cases for the stored bytes: empty, multi-byte UTF-8, exactly kMaxSecretBytes, every
    // byte value including NUL, and surrounding spaces with both kinds of line end.
    const std::pair<const char*, std::string> cases[] = {
        {"plain", "hunter2"},
        {"empty", ""},
        {"non-ASCII", "P\xC3\xA4sswort \xE2\x9C\x93 \xE5\xAF\x86\xE7\xA0\x81"},
        {"largest", std::string(kMaxSecretBytes, 'k')},
        {"every byte", everyByte()},
        {"spaces and lines", " a b\nc\r\n "},
    };
    for (const auto& [name, secret] : cases) {
        // "stale" shows that a successful write clears the error text.
        std::string error = "stale";
        EXPECT_TRUE(writeCredential(*m_store, target(name), secret, error)) << name << ": " << error;
        EXPECT_EQ(error, "") << name;
    }
    for (const auto& [name, secret] : cases) {
        const std::optional<std::string> read = readCredential(*m_store, target(name));
        ASSERT_TRUE(read.has_value()) << name;  // an empty secret is present too
        EXPECT_EQ(hex(*read), hex(secret)) << name;
    }
    std::string error;
    // Overwriting one target changes only that target, and the empty secret beside it still reads
    // as present and empty.
    ASSERT_TRUE(writeCredential(*m_store, target("plain"), "changed", error)) << error;
    EXPECT_EQ(readCredential(*m_store, target("plain")), "changed");
    EXPECT_EQ(readCredential(*m_store, target("empty")), "");
}

TEST_P(CredentialStoreTest, RefusedWritesStoreNothing)
{
    std::string error;
    ASSERT_TRUE(writeCredential(*m_store, target("kept"), "old", error)) << error;
    struct Case {
        std::string target;
        std::string secret;
        const char* error;
        std::optional<std::string> afterwards;
    };
    // An empty target and a secret one byte over kMaxSecretBytes are refused with fixed messages.
    // Over an existing target the old secret must survive, and a new target must stay absent.
    const Case cases[] = {
        {"", "x", "No key to store the password.", std::nullopt},
        {target("new"), std::string(kMaxSecretBytes + 1, 'k'), "The password is too long to store.",
         std::nullopt},
        {target("kept"), std::string(kMaxSecretBytes + 1, 'k'), "The password is too long to store.", "old"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(writeCredential(*m_store, c.target, c.secret, error)) << c.target;
        EXPECT_EQ(error, c.error) << c.target;
        EXPECT_EQ(readCredential(*m_store, c.target), c.afterwards) << c.target;
    }
    std::string secret;
    // NotFound, not Failed: the refused write left no entry, not even a damaged one.
    EXPECT_EQ(lookupCredential(*m_store, target("new"), secret), CredentialLookup::NotFound);
}

TEST_P(CredentialStoreTest, DeletingForgetsOneTargetOnly)
{
    // Deleting an absent target, even the empty one, succeeds, so a delete can be repeated without
    // harm.
    EXPECT_TRUE(deleteCredential(*m_store, target("never written")));
    EXPECT_TRUE(deleteCredential(*m_store, ""));
    std::string error;
    ASSERT_TRUE(writeCredential(*m_store, target("gone"), "a", error)) << error;
    ASSERT_TRUE(writeCredential(*m_store, target("stays"), "b", error)) << error;
    EXPECT_TRUE(deleteCredential(*m_store, target("gone")));
    EXPECT_EQ(readCredential(*m_store, target("gone")), std::nullopt);
    EXPECT_EQ(readCredential(*m_store, target("stays")), "b");
    EXPECT_TRUE(deleteCredential(*m_store, target("gone")));
}

TEST_P(CredentialStoreTest, SecretsReadOrWrittenAreMaskedInTheDebugLog)
{
    // The log is on for this test only and is switched off before the file is read.
    DebugLog::setEnabled(true);
    const std::string written = uniqueText("written");
    const std::string read = uniqueText("read");
    std::string error;
    ASSERT_TRUE(writeCredential(*m_store, target("written"), written, error)) << error;
    // stored past the layer, so only reading it can make the log know it
    ASSERT_TRUE(m_store->write(target("read"), read, error)) << error;
    // Reading the secret back through the layer is the only way the log can learn it here.
    ASSERT_EQ(readCredential(*m_store, target("read")), read);
    // One line carries both secrets in plain text; the log must show each as a row of asterisks of
    // the same length.
    DebugLog::write("TEST", "w=" + written + " r=" + read + " end");
    DebugLog::setEnabled(false);

    const std::string log = qwtest::readFile(DebugLog::path());
    EXPECT_EQ(log.find(written), std::string::npos) << log;
    EXPECT_EQ(log.find(read), std::string::npos) << log;
    EXPECT_NE(
        log.find("w=" + std::string(written.size(), '*') + " r=" + std::string(read.size(), '*') + " end"),
        std::string::npos)
        << log;
}

// Runs every CredentialStoreTest once per store, named File and Keyring in the output.
INSTANTIATE_TEST_SUITE_P(Stores, CredentialStoreTest, ::testing::Values(StoreKind::File, StoreKind::Keyring),
                         [](const auto& info) { return info.param == StoreKind::File ? "File" : "Keyring"; });

// Keyring-only tests that also need secret-tool and may lock or stop the shared daemon, which
// restartKeyring then brings back.
class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_KEYRING_PROGRAMS();
        QW_REQUIRE_PROGRAM("secret-tool");
        std::string error;
        m_session = sharedKeyring(error);
        ASSERT_TRUE(m_session) << error;
    }

    // Uses EXPECT because the function returns a value; callers ASSERT on the pointer themselves.
    std::unique_ptr<SecretServiceStore> openStore()
    {
        std::string reason;
        std::unique_ptr<SecretServiceStore> store = SecretServiceStore::open(reason);
        EXPECT_TRUE(store) << reason;
        return store;
    }

    // The daemon again, with its keyring unlocked, for the tests that follow in this process.
    void restartKeyring()
    {
        m_session->stopKeyring();
        std::string error;
        ASSERT_TRUE(m_session->startKeyring(error)) << error;
    }

    qwtest::SecretServiceSession* m_session = nullptr;
};

TEST_F(KeyringTest, AnotherProcessReadsWhatOneWrote)
{
    qwtest::TempDir dir;
    // The children reach the shared bus and keyring through the session's environment, and their
    // debug logs go into dir, where they are read at the end.
    std::vector<std::string> env = m_session->environment();
    env.push_back("QUILLONWAVE_DEBUG=1");
    env.push_back("TMPDIR=" + dir.path());
    const std::string secret = "Gr\xC3\xBC\xC3\x9F"
                               "e aus dem Schl\xC3\xBCsselbund";

    // The tool runs its words as commands in order: "store" prints which store it chose, and
    // "write" prints ok.
    const std::vector<std::string> written =
        runTool({"store", "write", "Quillonwave/server/0123456789ab", hex(secret)}, env);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "store the system keyring (Secret Service)");
    EXPECT_EQ(written[1], "ok");
    EXPECT_EQ(runTool({"read", "Quillonwave/server/0123456789ab"}, env),
              std::vector<std::string>{"found " + hex(secret)});

    // secret-tool sees the same item by its attributes, and the program sees one that secret-tool made
    auto [code, shown] = qwtest::runCommand(
        {"secret-tool", "lookup", "target", "Quillonwave/server/0123456789ab", "user", "Quillonwave"},
        std::chrono::seconds(30), m_session->environment());
    // secret-tool finds the item by its target and user attributes, so the store must save it
    // under exactly these attribute names and values.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(hex(shown), hex(secret));
    qwtest::writeFile(dir.file("input"), "typed in secret-tool");
    // secret-tool store reads the secret from standard input, which is fed here from a file.
    qwtest::PeerProcess store;
    store.setInputFile(dir.file("input"));
    ASSERT_TRUE(store.start(
        {"secret-tool", "store", "--label=test", "target", "Quillonwave/tunein", "user", "Quillonwave"},
        m_session->environment()));
    EXPECT_EQ(store.wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(runTool({"read", "Quillonwave/tunein"}, env),
              std::vector<std::string>{"found " + hex("typed in secret-tool")});
    // A store opened in this process sees the item a child process wrote.
    const std::unique_ptr<SecretServiceStore> own = openStore();
    ASSERT_TRUE(own);
    EXPECT_EQ(readCredential(*own, "Quillonwave/server/0123456789ab"), secret);

    // each process said once which store it uses, and never showed the secret
    const std::string log =
        qwtest::readFile(dir.file("quillonwave-" + std::to_string(::geteuid()) + "/quillonwave-debug.log"));
    // Three child processes log here: the write run and the two read runs. This process logs to
    // the Shared folder instead, so its openStore is not counted.
    EXPECT_EQ(count(log, "CRED Credential store: the system keyring"), 3u) << log;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST_F(KeyringTest, ALockedKeyringIsAFailureNotAnAbsence)
{
    const std::unique_ptr<SecretServiceStore> store = openStore();
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(writeCredential(*store, "Quillonwave/test/locked", "x", error)) << error;
    // The lock comes after the write, so the item exists, and any lookup that fails now must
    // report Failed, not NotFound.
    ASSERT_TRUE(m_session->lockKeyring());

    std::string secret;
    EXPECT_EQ(lookupCredential(*store, "Quillonwave/test/locked", secret), CredentialLookup::Failed);
    // readCredential turns a failure into nullopt, so only lookupCredential tells a failure apart
    // from an absence.
    EXPECT_EQ(readCredential(*store, "Quillonwave/test/locked"), std::nullopt);
    EXPECT_FALSE(writeCredential(*store, "Quillonwave/test/other", "y", error));
    // The message begins with this fixed text and ends with the service's code and a full stop.
    EXPECT_EQ(error.rfind("The system keyring refused to save the password (code ", 0), 0u) << error;
    EXPECT_EQ(error.back(), '.');

    restartKeyring();
    const std::unique_ptr<SecretServiceStore> again = openStore();
    ASSERT_TRUE(again);
    EXPECT_EQ(readCredential(*again, "Quillonwave/test/locked"), "x");
}

TEST_F(KeyringTest, ALostSecretServiceIsAFailureNotAnAbsence)
{
    const std::unique_ptr<SecretServiceStore> store = openStore();
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(writeCredential(*store, "Quillonwave/test/dropped", "x", error)) << error;
    // With the keyring stopped, the store opened before has no service left to answer it.
    m_session->stopKeyring();

    std::string secret;
    EXPECT_EQ(lookupCredential(*store, "Quillonwave/test/dropped", secret), CredentialLookup::Failed);
    EXPECT_FALSE(writeCredential(*store, "Quillonwave/test/dropped", "y", error));
    // Unlike deleting an absent target, a delete that cannot reach the service fails.
    EXPECT_FALSE(deleteCredential(*store, "Quillonwave/test/dropped"));

    restartKeyring();
    const std::unique_ptr<SecretServiceStore> again = openStore();
    ASSERT_TRUE(again);
    EXPECT_EQ(readCredential(*again, "Quillonwave/test/dropped"), "x");
}

// Without a Secret Service the program keeps its secrets in a private file, from process to process.
TEST(CredentialFileFallback, UsedWhenNoSecretServiceAnswers)
{
    struct Case {
        const char* name;
        bool busWithoutKeyring;
    };
    for (const Case& c : {Case{"no session bus", false}, Case{"a bus without a keyring", true}}) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        std::unique_ptr<qwtest::SecretServiceSession> session;
        // The child gets an empty bus address, an empty display and a runtime folder with nothing
        // in it.
        std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + dir.file("run"),
                                        "DISPLAY="};
        if (c.busWithoutKeyring) {
            REQUIRE_KEYRING_PROGRAMS();
            session = std::make_unique<qwtest::SecretServiceSession>();
            std::string error;
            ASSERT_TRUE(session->start(error)) << error;
            // The bus stays up with no keyring on it: the second way in which no Secret Service
            // answers.
            session->stopKeyring();
            env[0] = "DBUS_SESSION_BUS_ADDRESS=" + session->busAddress();
        }
        env.push_back("HOME=" + dir.file("home"));
        env.push_back("XDG_DATA_HOME=" + dir.file("data"));
        env.push_back("QUILLONWAVE_DEBUG=1");
        // Only the first run logs into dir, so the count below covers the first process alone.
        std::vector<std::string> firstEnv = env;
        firstEnv.push_back("TMPDIR=" + dir.path());

        const std::string folder = dir.file("data") + "/Quillonwave/Quillonwave";
        const std::string secret = "n\xC3\xA4"
                                   "chtlich";
        const std::vector<std::string> first =
            runTool({"store", "write", "Quillonwave/server/a1", hex(secret), "read", "Quillonwave/server/a1"},
                    firstEnv);
        ASSERT_EQ(first.size(), 3u);
        // The first line names the file and goes on with a reason in parentheses, which is not
        // pinned here.
        EXPECT_EQ(first[0].rfind("store the file " + folder + "/credentials (", 0), 0u) << first[0];
        EXPECT_EQ(first[1], "ok");
        EXPECT_EQ(first[2], "found " + hex(secret));
        // A second process finds the secret in the same file.
        EXPECT_EQ(runTool({"read", "Quillonwave/server/a1"}, env),
                  std::vector<std::string>{"found " + hex(secret)});

        // The folder is for its owner only, and the file can be read and written only by its
        // owner.
        EXPECT_EQ(mode(folder), 0700);
        EXPECT_EQ(mode(folder + "/credentials"), 0600);
        const std::string log = qwtest::readFile(
            dir.file("quillonwave-" + std::to_string(::geteuid()) + "/quillonwave-debug.log"));
        EXPECT_EQ(count(log, "CRED Credential store: the file " + folder + "/credentials"), 1u) << log;
        EXPECT_EQ(log.find(secret), std::string::npos);
        // The file holds the secret in an encoded form, not as its plain bytes.
        EXPECT_EQ(qwtest::readFile(folder + "/credentials").find(secret), std::string::npos);
    }
}

TEST(FileCredentialStore, MakesItsFolderAndFilePrivate)
{
    qwtest::TempDir dir;
    const std::string folder = dir.file("share/Quillonwave/Quillonwave");
    // The folder is opened to others here and the file is made world-readable below; each write
    // puts them back to 0700 and 0600.
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    FileCredentialStore store(folder);
    std::string error;
    ASSERT_TRUE(writeCredential(store, "Quillonwave/server/a", "1", error)) << error;
    ::chmod(store.filePath().c_str(), 0644);
    ASSERT_TRUE(writeCredential(store, "Quillonwave/server/b", "2", error)) << error;
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(store.filePath()), 0600);
    EXPECT_EQ(readCredential(store, "Quillonwave/server/a"), "1");

    // Every folder level the store creates is private, not only the last one.
    FileCredentialStore fresh(dir.file("new/a/b"));
    ASSERT_TRUE(writeCredential(fresh, "t", "s", error)) << error;
    EXPECT_EQ(mode(dir.file("new/a/b")), 0700);
    EXPECT_EQ(mode(dir.file("new/a")), 0700);
}

// A file that cannot be read still holds the user's other secrets: reads fail, writes leave it whole.
TEST(FileCredentialStore, ADamagedFileIsAFailureAndStaysAsItIs)
{
    // Each content breaks the file's format in one way. Capital hex digits count as damage too, as
    // do an empty file and an unknown header.
    const std::pair<const char*, std::string> cases[] = {
        {"another header", "Other credentials 1\n"},
        {"cut short", "Quillonwave credentials 1\n7461726765 73656372"},
        {"no separator", "Quillonwave credentials 1\n746172676573656372\n"},
        {"not hexadecimal", "Quillonwave credentials 1\n74617267 zz\n"},
        {"capital digits", "Quillonwave credentials 1\n74617267 4A\n"},
        {"half a byte", "Quillonwave credentials 1\n74617267 4\n"},
        {"empty target", "Quillonwave credentials 1\n 41\n"},
        {"empty file", ""},
    };
    for (const auto& [name, content] : cases) {
        qwtest::TempDir dir;
        FileCredentialStore store(dir.path());
        qwtest::writeFile(store.filePath(), content);
        std::string secret;
        EXPECT_EQ(lookupCredential(store, "targ", secret), CredentialLookup::Failed) << name;
        std::string error;
        EXPECT_FALSE(writeCredential(store, "targ", "x", error)) << name;
        // Every damaged case gives the same code, and the file's bytes stay exactly as they were.
        EXPECT_EQ(error, "The password file could not be saved (code 74).") << name;
        EXPECT_FALSE(deleteCredential(store, "targ")) << name;
        EXPECT_EQ(qwtest::readFile(store.filePath()), content) << name;
    }

    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("plain"), "a file where the folder should be");
    // A regular file in the folder path makes the folder impossible to create, which gives a
    // different code.
    FileCredentialStore blocked(dir.file("plain/sub"));
    std::string secret;
    EXPECT_EQ(lookupCredential(blocked, "t", secret), CredentialLookup::Failed);
    std::string error;
    EXPECT_FALSE(writeCredential(blocked, "t", "x", error));
    EXPECT_EQ(error, "The password file could not be saved (code 20).");
}

// What is put where the file belongs: nothing waits on it, nothing is written through it or over it, and
// the store says which file it refused, why, and what the user can do.
TEST(FileCredentialStore, AnythingButARegularFileIsRefusedWithoutWaitingAndNamed)
{
    struct Case {
        const char* planted;
        CredentialLookup lookup;
        const char* problem;  // %1: the file's path; empty: none
    };
    // Besides no file and a good file, four things are planted: a pipe, a folder, a symbolic link
    // to a valid file elsewhere, and a damaged file. Each of the four fails the lookup and sets a
    // problem message that names the path.
    const Case cases[] = {
        {"nothing", CredentialLookup::NotFound, ""},
        {"the file", CredentialLookup::Found, ""},
        {"a FIFO that nobody writes", CredentialLookup::Failed,
         "Saved passwords not read: %1 is not a regular file. Delete it and enter the passwords again in "
         "Settings."},
        {"a folder", CredentialLookup::Failed,
         "Saved passwords not read: %1 is not a regular file. Delete it and enter the passwords again in "
         "Settings."},
        {"a link to a good file", CredentialLookup::Failed,
         "Saved passwords not read: %1 is a link, and links are not followed. Put the file itself in its "
         "place, or delete the link and enter the passwords again in Settings."},
        {"a damaged file", CredentialLookup::Failed,
         "Saved passwords not read: %1 is damaged. Move it away and enter the passwords again in Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        const std::string planted = c.planted;
        qwtest::TempDir dir;
        FileCredentialStore store(dir.file("store"));
        const std::string path = store.filePath();
        FileCredentialStore elsewhere(dir.file("elsewhere"));
        std::string error;
        // A valid file is first written in another folder, so that it can be copied or linked to.
        ASSERT_TRUE(writeCredential(elsewhere, "t", "s", error)) << error;
        std::filesystem::create_directories(dir.file("store"));
        if (planted == "the file") std::filesystem::copy_file(elsewhere.filePath(), path);
        if (planted == "a FIFO that nobody writes") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (planted == "a folder") std::filesystem::create_directory(path);
        if (planted == "a link to a good file") std::filesystem::create_symlink(elsewhere.filePath(), path);
        if (planted == "a damaged file") qwtest::writeFile(path, "Quillonwave credentials 1\n74");
        // The linked file's bytes before the test, so the check below can show that nothing was
        // written through the link.
        const std::string linkTarget = qwtest::readFile(elsewhere.filePath());

        // Reading a FIFO without a writer would wait for ever: a writer that comes after the bound ends
        // the wait of a store that does.
        auto read = std::async(std::launch::async, [&store] {
            std::string secret;
            const CredentialLookup found = lookupCredential(store, "t", secret);
            return std::make_pair(found, secret);
        });
        // After the bound, opening the write end without blocking wakes a reader stuck in open,
        // and the case is skipped because its result means nothing.
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits on the file";
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
            read.wait();
            continue;
        }
        const auto [found, secret] = read.get();
        EXPECT_EQ(found, c.lookup);
        // A failed or absent lookup returns an empty secret.
        EXPECT_EQ(secret, found == CredentialLookup::Found ? "s" : "");

        const Message problem = store.problem();
        // %1 is replaced with the path; an empty pattern renders as empty, meaning there is no
        // problem.
        const std::string expected = substituteArgs(c.problem, {path});
        EXPECT_EQ(problem.render(), expected);
        if (!problem.isEmpty()) {
            // Each refusal has severity 1, and while a problem is set, writes and deletes are
            // refused as well.
            EXPECT_EQ(problem.severity, 1);
            EXPECT_FALSE(writeCredential(store, "t", "x", error));
            EXPECT_FALSE(deleteCredential(store, "t"));
        }
        EXPECT_EQ(qwtest::readFile(elsewhere.filePath()), linkTarget) << "written through the link";
        struct stat info {};
        // lstat on the planted path: something exists there exactly when something was planted,
        // and it keeps its type.
        ASSERT_EQ(::lstat(path.c_str(), &info) == 0, planted != "nothing");
        if (planted == "a FIFO that nobody writes") {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        }
        if (planted == "a link to a good file") {
            EXPECT_TRUE(S_ISLNK(info.st_mode));
        }
        if (planted == "a folder") {
            EXPECT_TRUE(S_ISDIR(info.st_mode));
        }
    }
}

TEST(FileCredentialStore, NoFileIsAnAbsence)
{
    qwtest::TempDir dir;
    FileCredentialStore store(dir.file("not/yet"));
    std::string secret;
    EXPECT_EQ(lookupCredential(store, "t", secret), CredentialLookup::NotFound);
    // Deleting from a store with no file succeeds and creates neither the file nor its folders.
    EXPECT_TRUE(deleteCredential(store, "t"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("not/yet")));
}

// Each target is a fixed prefix followed by the server id unchanged, even when the id holds
// spaces, a slash, non-ASCII bytes or nothing.
TEST(CredentialTargets, ThePrefixAndTheIdUnchanged)
{
    ServerProfile server;
    for (const std::string id : {"0123456789ab", "Mixed Case/\xC3\xBC", ""}) {
        server.id = id;
        EXPECT_EQ(passwordTarget(server), "Quillonwave/server/" + id);
        EXPECT_EQ(streamKeyTarget(server), "Quillonwave/streamkey/" + id);
        EXPECT_EQ(legacyStreamKeyTarget(server), "Quillonwave/mixcloud/" + id);
        EXPECT_EQ(legacyPasswordTarget(server), "Kestrelux/server/" + id);
    }
}

TEST(LegacyPasswords, MoveOnlyIntoATargetKnownToBeEmpty)
{
    using Value = std::optional<std::string>;
    struct Case {
        const char* name;
        Value current;
        Value legacy;
        bool currentReadFails;
        bool writeFails;
        Value currentAfter;
        Value legacyAfter;
    };
    // The former password moves only when the current target is known to be absent. A current
    // value, even an empty one, or a failed read of it keeps both targets as they were, and a
    // refused write keeps the former password.
    const Case cases[] = {
        {"only the former", std::nullopt, "old", false, false, "old", std::nullopt},
        {"an empty former", std::nullopt, "", false, false, "", std::nullopt},
        {"both", "new", "old", false, false, "new", "old"},
        {"an empty current", "", "old", false, false, "", "old"},
        {"neither", std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt},
        {"current unreadable", "new", "old", true, false, "new", "old"},
        {"current unreadable and absent", std::nullopt, "old", true, false, std::nullopt, "old"},
        {"write refused", std::nullopt, "old", false, true, std::nullopt, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        FileCredentialStore file(dir.path());
        // failingReads and refuseWrites on store are set per case below, while the checks read
        // file directly.
        qwtest::FaultyCredentialStore store(file);
        ServerProfile server;
        server.id = "00000000abcd";
        ServerProfile untouched;
        untouched.id = "ffffffff0000";
        std::string error;
        if (c.current) {
            ASSERT_TRUE(file.write(passwordTarget(server), *c.current, error));
        }
        if (c.legacy) {
            ASSERT_TRUE(file.write(legacyPasswordTarget(server), *c.legacy, error));
        }
        // A second server with both targets set must come out unchanged in every case.
        ASSERT_TRUE(file.write(legacyPasswordTarget(untouched), "second", error));
        ASSERT_TRUE(file.write(passwordTarget(untouched), "second current", error));
        if (c.currentReadFails) store.failingReads.insert(passwordTarget(server));
        store.refuseWrites = c.writeFails;

        moveLegacyPasswords(store, {server, untouched});

        EXPECT_EQ(readCredential(file, passwordTarget(server)), c.currentAfter);
        EXPECT_EQ(readCredential(file, legacyPasswordTarget(server)), c.legacyAfter);
        EXPECT_EQ(readCredential(file, passwordTarget(untouched)), "second current");
        EXPECT_EQ(readCredential(file, legacyPasswordTarget(untouched)), "second");
    }
}

// Three servers hold only former passwords; each password moves to its current target, and the
// former entry is removed.
TEST(LegacyPasswords, EveryServerInTurn)
{
    qwtest::TempDir dir;
    FileCredentialStore store(dir.path());
    std::vector<ServerProfile> servers(3);
    std::string error;
    for (size_t i = 0; i < servers.size(); ++i) {
        servers[i].id = "server" + std::to_string(i);
        ASSERT_TRUE(store.write(legacyPasswordTarget(servers[i]), "pw" + std::to_string(i), error));
    }
    moveLegacyPasswords(store, servers);
    for (size_t i = 0; i < servers.size(); ++i) {
        EXPECT_EQ(readCredential(store, passwordTarget(servers[i])), "pw" + std::to_string(i));
        EXPECT_EQ(readCredential(store, legacyPasswordTarget(servers[i])), std::nullopt);
    }
}

}  // namespace
}  // namespace kestrelux
