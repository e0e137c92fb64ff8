#pragma once

#include "config/configstore.h"
#include "gui/settings/settingspage.h"
#include "tests/support/tempdir.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Failures show the text, not its UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace qwtest {

// A settings page's round trip through config.json: the test writes the file, the page loads the
// configuration read from it, and what the page writes back is saved and read again.
class PageFile {
public:
    // The file holds json (a top-level object); keys it lacks keep their defaults.
    explicit PageFile(const std::string& json) : m_path(QString::fromStdString(m_folder.file("config.json")))
    {
        writeFile(m_folder.file("config.json"), json);
        QString error;
        EXPECT_TRUE(kestrelux::ConfigStore::load(m_path, m_loaded, error)) << error.toStdString();
    }

    const kestrelux::AppConfig& loaded() const { return m_loaded; }

    // The loaded configuration with the page's keys written back, after a save and a fresh load.
    kestrelux::AppConfig writtenBack(const kestrelux::gui::SettingsPage& page) const
    {
        kestrelux::AppConfig edited = m_loaded;
        page.writeTo(edited);
        QString error;
        EXPECT_TRUE(kestrelux::ConfigStore::save(m_path, edited, error)) << error.toStdString();
        kestrelux::AppConfig reread;
        EXPECT_TRUE(kestrelux::ConfigStore::load(m_path, reread, error)) << error.toStdString();
        return reread;
    }

    const TempDir& folder() const { return m_folder; }

private:
    TempDir m_folder;
    QString m_path;
    kestrelux::AppConfig m_loaded;
};

}  // namespace qwtest
