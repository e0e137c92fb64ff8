#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "gui/settings/serversecrets.h"
#include "tests/gui/serverspagefixture.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;

void store(const std::string& target, const std::string& secret)
{
    std::string error;
    ASSERT_TRUE(kestrelux::writeCredential(target, secret, error)) << error;
}

std::string stored(const std::string& target)
{
    return kestrelux::readCredential(target).value_or("<none>");
}

// Typed secrets leave the dialog for the credential store only; an emptied field keeps the stored
// secret, and a deleted server takes its secrets with it.
TEST(ServerSecrets, TypedSecretsGoToTheCredentialStoreOnly)
{
    AppConfig config;
    config.servers = {qwtest::serverProfile("a1", "One", "icecast2", "http://one.example.com:8000/live"),
                      qwtest::serverProfile("b2", "Two", "icecast2", "http://two.example.com:8000/live"),
                      qwtest::serverProfile("c3", "Three", "rtmp", "rtmp://127.0.0.1/live")};
    config.activeServerId = "a1";
    const ServerProfile& one = config.servers[0];
    const ServerProfile& two = config.servers[1];
    const ServerProfile three = config.servers[2];
    store(kestrelux::passwordTarget(one), "old-one");
    store(kestrelux::passwordTarget(two), "kept-two");
    store(kestrelux::passwordTarget(three), "old-three");
    store(kestrelux::streamKeyTarget(three), "key-three");

    qwtest::ServersDialog d(config);
    EXPECT_EQ(d.edit("serverPassword")->placeholderText(),
              QStringLiteral("saved \u2014 leave empty to keep it"));
    EXPECT_TRUE(d.edit("serverPassword")->text().isEmpty());  // a stored secret is never shown
    QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("typed-one"));
    d.list()->setCurrentRow(1);
    QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("x"));
    QTest::keyClick(d.edit("serverPassword"), Qt::Key_Backspace);
    d.list()->setCurrentRow(2);
    QTest::keyClicks(d.edit("streamKey"), QStringLiteral("typed-key"));
    {
        qwtest::ModalHandler yes([](QWidget* modal) { qwtest::answer(modal, QStringLiteral("Yes")); });
        d.field<QPushButton>("deleteServer")->click();
        ASSERT_TRUE(yes.handled());
    }

    const AppConfig edited = d.dialog->editedConfig();
    qwtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("config.json"));
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(path, edited, error)) << error.toStdString();
    const std::string json = qwtest::readFile(path.toStdString());
    for (const char* secret : {"typed-one", "typed-key", "kept-two", "old-one"})
        EXPECT_EQ(json.find(secret), std::string::npos) << secret;

    EXPECT_TRUE(kestrelux::gui::storeServerSecrets(kestrelux::credentialStore(), edited,
                                                   d.dialog->editedPasswords(), d.dialog->editedStreamKeys())
                    .isEmpty());
    kestrelux::gui::forgetDeletedServers(kestrelux::credentialStore(), config, edited);
    EXPECT_EQ(stored(kestrelux::passwordTarget(one)), "typed-one");
    EXPECT_EQ(stored(kestrelux::passwordTarget(two)), "kept-two");
    EXPECT_EQ(stored(kestrelux::passwordTarget(three)), "<none>");
    EXPECT_EQ(stored(kestrelux::streamKeyTarget(three)), "<none>");
}

TEST(ServerSecrets, StreamKeyReplacesItsOlderTarget)
{
    AppConfig before;
    before.servers = {qwtest::serverProfile("r1", "Mix", "rtmp", "rtmp://127.0.0.1/live")};
    store(kestrelux::legacyStreamKeyTarget(before.servers[0]), "older");
    QHash<QString, QString> keys{{QStringLiteral("r1"), QStringLiteral("  new-key ")},
                                 {QStringLiteral("gone"), QStringLiteral("nobody")}};
    EXPECT_TRUE(kestrelux::gui::storeServerSecrets(kestrelux::credentialStore(), before, {}, keys).isEmpty());
    EXPECT_EQ(stored(kestrelux::streamKeyTarget(before.servers[0])), "new-key");
    EXPECT_EQ(stored(kestrelux::legacyStreamKeyTarget(before.servers[0])), "<none>");
}

}  // namespace
