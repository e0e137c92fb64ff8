/*
 * Checks how RTMP stream keys are read and migrated between a current and an older credential
 * target. A FaultyCredentialStore wraps a FileCredentialStore in a temporary directory; its
 * failingReads, refuseWrites and garbleWrites fields inject errors. Seeding and final checks go to
 * the file store directly and bypass those faults. readStreamKey prefers the current target and
 * falls back to the older one. migrateStreamKeys moves a key only into a current target known to
 * be empty. The last test also saves the config and searches the written file for secret values.
 */
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "tests/config/faultycredentialstore.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrelux {
namespace {

using Value = std::optional<std::string>;

// Every profile is RTMP with the given id; both credential targets are derived from the profile.
ServerProfile server(const char* id)
{
    ServerProfile s;
    s.id = id;
    s.type = ServerType::Rtmp;
    return s;
}

// Whitespace at either end (space, tab, CR, LF) is trimmed and inner blanks are kept. A current
// value that is empty, blank or unreadable falls back to the older one. The result is nullopt when
// neither gives a non-blank key, and non-ASCII bytes pass unchanged.
TEST(StreamKeys, ReadCurrentThenOlderTarget)
{
    struct Case {
        const char* name;
        Value current;
        Value legacy;
        bool currentReadFails;
        Value expected;
    };
    // Every secret read is masked in the debug log for the rest of the process: blank keys here are
    // runs no log line holds, so that other tests' lines stay readable.
    const Case cases[] = {
        {"current", "live_123", "old", false, "live_123"},
        {"blanks trimmed", " \t live_123\r\n", std::nullopt, false, "live_123"},
        {"inner blanks stay", "live 123", std::nullopt, false, "live 123"},
        {"blank current, older kept", "\t \r\n\t", " old\n", false, "old"},
        {"empty current, older kept", "", "old", false, "old"},
        {"only the older", std::nullopt, "old", false, "old"},
        {"current unreadable", "live_123", "old", true, "old"},
        {"both blank", "\r\n\t \t\r\n", "\t\t  \t\t", false, std::nullopt},
        {"neither", std::nullopt, std::nullopt, false, std::nullopt},
        {"non-ASCII", "schl\xC3\xBCssel", std::nullopt, false, "schl\xC3\xBCssel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per row keeps one row's secrets from reaching the next.
        qwtest::TempDir dir;
        FileCredentialStore file(dir.path());
        qwtest::FaultyCredentialStore store(file);
        const ServerProfile s = server("0123456789ab");
        std::string error;
        if (c.current) {
            // Seeding through file skips the injected faults.
            ASSERT_TRUE(file.write(streamKeyTarget(s), *c.current, error));
        }
        if (c.legacy) {
            ASSERT_TRUE(file.write(legacyStreamKeyTarget(s), *c.legacy, error));
        }
        if (c.currentReadFails) store.failingReads.insert(streamKeyTarget(s));
        EXPECT_EQ(ConfigStore::readStreamKey(store, s), c.expected);
    }
}

// The older key is moved, even an empty one, only when reading the current target succeeds and
// finds nothing. An empty current value counts as present. Unreadable targets or a refused write
// leave both untouched. When the key reads back different from what was written ("old?"), the
// older target is kept.
TEST(StreamKeys, MoveOnlyIntoATargetKnownToBeEmpty)
{
    struct Case {
        const char* name;
        Value current;
        Value legacy;
        bool currentReadFails;
        bool legacyReadFails;
        bool writeFails;
        bool writeGarbles;
        Value currentAfter;
        Value legacyAfter;
    };
    const Case cases[] = {
        {"only the older", std::nullopt, "key", false, false, false, false, "key", std::nullopt},
        {"an empty older", std::nullopt, "", false, false, false, false, "", std::nullopt},
        {"both", "new", "old", false, false, false, false, "new", "old"},
        {"an empty current", "", "old", false, false, false, false, "", "old"},
        {"neither", std::nullopt, std::nullopt, false, false, false, false, std::nullopt, std::nullopt},
        {"current unreadable", "new", "old", true, false, false, false, "new", "old"},
        {"current unreadable and absent", std::nullopt, "old", true, false, false, false, std::nullopt,
         "old"},
        {"older unreadable", std::nullopt, "old", false, true, false, false, std::nullopt, "old"},
        {"write refused", std::nullopt, "old", false, false, true, false, std::nullopt, "old"},
        {"written key reads back different", std::nullopt, "old", false, false, false, true, "old?", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        FileCredentialStore file(dir.path());
        qwtest::FaultyCredentialStore store(file);
        AppConfig config;
        // The second server has both targets seeded and must come through every row untouched.
        config.servers = {server("00000000abcd"), server("ffffffff0000")};
        const ServerProfile& s = config.servers[0];
        const ServerProfile& other = config.servers[1];
        std::string error;
        if (c.current) {
            ASSERT_TRUE(file.write(streamKeyTarget(s), *c.current, error));
        }
        if (c.legacy) {
            ASSERT_TRUE(file.write(legacyStreamKeyTarget(s), *c.legacy, error));
        }
        ASSERT_TRUE(file.write(streamKeyTarget(other), "other current", error));
        ASSERT_TRUE(file.write(legacyStreamKeyTarget(other), "other older", error));
        if (c.currentReadFails) store.failingReads.insert(streamKeyTarget(s));
        if (c.legacyReadFails) store.failingReads.insert(legacyStreamKeyTarget(s));
        store.refuseWrites = c.writeFails;
        store.garbleWrites = c.writeGarbles;

        config.migrateStreamKeys(store);

        // Reading through file bypasses the faults, so these are the values actually stored.
        EXPECT_EQ(readCredential(file, streamKeyTarget(s)), c.currentAfter);
        EXPECT_EQ(readCredential(file, legacyStreamKeyTarget(s)), c.legacyAfter);
        EXPECT_EQ(readCredential(file, streamKeyTarget(other)), "other current");
        EXPECT_EQ(readCredential(file, legacyStreamKeyTarget(other)), "other older");
    }
}

// One migrateStreamKeys call moves all three servers' keys and leaves the password targets in the
// same store alone. Saving the config afterwards must not write any key or password value into the
// JSON.
TEST(StreamKeys, EveryServerInTurnAndNoSecretInTheFile)
{
    qwtest::TempDir dir;
    FileCredentialStore store(dir.file("secrets"));
    AppConfig config;
    std::string error;
    for (int i = 0; i < 3; ++i) {
        config.servers.push_back(server(("server" + std::to_string(i)).c_str()));
        ASSERT_TRUE(store.write(legacyStreamKeyTarget(config.servers.back()),
                                "streamkey-" + std::to_string(i), error));
        ASSERT_TRUE(
            store.write(passwordTarget(config.servers.back()), "password-" + std::to_string(i), error));
    }
    config.migrateStreamKeys(store);
    for (int i = 0; i < 3; ++i) {
        const ServerProfile& s = config.servers[i];
        EXPECT_EQ(readCredential(store, streamKeyTarget(s)), "streamkey-" + std::to_string(i));
        EXPECT_EQ(readCredential(store, legacyStreamKeyTarget(s)), std::nullopt);
        EXPECT_EQ(ConfigStore::readStreamKey(store, s), "streamkey-" + std::to_string(i));
    }

    QString saveError;
    const std::string path = dir.file("config/config.json");
    ASSERT_TRUE(ConfigStore::save(QString::fromStdString(path), config, saveError));
    const std::string written = qwtest::readFile(path);
    // Each value seeded in this test starts with "streamkey-" or "password-", so searching for the
    // prefix covers all of them.
    EXPECT_EQ(written.find("streamkey-"), std::string::npos);
    EXPECT_EQ(written.find("password-"), std::string::npos);
}

}  // namespace
}  // namespace kestrelux
