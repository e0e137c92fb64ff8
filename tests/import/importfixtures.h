/*
 * Shared helpers for the import tests: loading fixture bytes, replacing text in them, and
 * comparing an imported server with expected fields in one call. editedFixture builds on
 * importFixture. expectServer and notesOf turn Qt results into plain values that gtest can compare
 * and print.
 */
#pragma once

#include "config/servertype.h"
#include "import/settingsimport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qwtest {

// The bytes of a file under tests/fixtures/import.
inline QByteArray importFixture(const char* name)
{
    // QW_IMPORT_FIXTURES is a string-literal macro, joined to "/" by literal concatenation inside
    // QStringLiteral.
    QFile file(QStringLiteral(QW_IMPORT_FIXTURES "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        // The failure is non-fatal: the case goes on with empty data and also fails its own
        // checks.
        ADD_FAILURE() << "fixture missing: " << name;
        return {};
    }
    return file.readAll();
}

// The fixture with text replaced: fixtures stay as the programs wrote them, and a case changes only
// what it is about.
inline QByteArray editedFixture(const char* name,
                                const std::vector<std::pair<std::string, std::string>>& edits)
{
    QByteArray data = importFixture(name);
    for (const auto& [from, to] : edits) {
        // Each edit must match, or a typo would quietly test the unedited file. replace changes
        // every occurrence, and edits apply in order, so a later edit sees the earlier ones.
        EXPECT_TRUE(data.contains(from.c_str())) << name << " lacks " << from;
        data.replace(QByteArray::fromStdString(from), QByteArray::fromStdString(to));
    }
    return data;
}

// The fields of an imported server that the readers fill, for comparing in one go.
struct ServerFields {
    std::string name;
    kestrelux::ServerType type = kestrelux::ServerType::Icecast2;
    std::string url;
    std::string username;
    bool useTls = false;
    std::string format;
    // These defaults are what a case expects for any field it leaves unset.
    int bitrateKbps = 128;
    int sampleRate = 44100;
    int channels = 2;
    bool enabled = true;
    std::string stationName;
    std::string genre;
    std::string description;
    std::string homepage;
    bool isPublic = false;
    int shoutcastStreamId = 1;
    std::string password;
    std::string streamKey;
};

inline void expectServer(const kestrelux::SettingsImport::ImportedServer& actual,
                         const ServerFields& expected)
{
    const kestrelux::ServerProfile& p = actual.profile;
    // Failures carry the expected server's name.
    SCOPED_TRACE("server " + expected.name);
    EXPECT_EQ(p.name, expected.name);
    EXPECT_EQ(p.type, expected.type);
    EXPECT_EQ(p.url, expected.url);
    EXPECT_EQ(p.username, expected.username);
    EXPECT_EQ(p.useTls, expected.useTls);
    EXPECT_EQ(p.format, expected.format);
    EXPECT_EQ(p.bitrateKbps, expected.bitrateKbps);
    EXPECT_EQ(p.sampleRate, expected.sampleRate);
    EXPECT_EQ(p.channels, expected.channels);
    EXPECT_EQ(p.enabled, expected.enabled);
    EXPECT_EQ(p.stationName, expected.stationName);
    EXPECT_EQ(p.genre, expected.genre);
    EXPECT_EQ(p.description, expected.description);
    EXPECT_EQ(p.homepage, expected.homepage);
    EXPECT_EQ(p.isPublic, expected.isPublic);
    EXPECT_EQ(p.shoutcastStreamId, expected.shoutcastStreamId);
    EXPECT_EQ(actual.password, expected.password);
    EXPECT_EQ(actual.streamKey, expected.streamKey);
    // An imported server is expected to carry no id.
    EXPECT_TRUE(p.id.empty());
}

inline std::vector<std::string> notesOf(const kestrelux::SettingsImport::Result& result)
{
    // Copies the notes to std::string so EXPECT_EQ can compare them with a vector literal and
    // print both sides.
    std::vector<std::string> notes;
    for (const QString& note : result.notes)
        notes.push_back(note.toStdString());
    return notes;
}

}  // namespace qwtest
