#pragma once

#include "config/appconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace kestrelux {

class ICredentialStore;

// config.json: reading into a fresh default configuration, atomic saving, setting an unreadable file
// aside, and taking over the former product's file once. Stateless; GUI thread only. Failures are a
// false result and a text (translated in the context "ConfigStore", or the file system's own text);
// success clears the text.
namespace ConfigStore {

// The per-user configuration folder's Quillonwave/Quillonwave/config.json.
QString defaultPath();

// One top-level text straight from the file, before the configuration is loaded; "auto" when the
// file, the key or a non-empty text is missing.
QString readSetting(const QString& path, const QString& key);

// A missing file gives the defaults. The caller's configuration changes only on success.
bool load(const QString& path, AppConfig& out, QString& error);
bool fromJson(const QByteArray& bytes, AppConfig& out, QString& error);
// Every key, sorted, indented; never a secret and never a legacy key.
QByteArray toJson(const AppConfig& config);
// Through a temporary file beside config.json that replaces it only when everything was written.
bool save(const QString& path, const AppConfig& config, QString& error);

// Renames (or else copies) the file to its name + ".broken-yyyy-MM-dd-HHmmss", with "-1" to "-999"
// appended when that name is taken; never overwrites a file.
bool keepBrokenFile(const QString& path, QString& keptAs);
// The same with the local time taken from `now`, asked afresh for every name tried.
bool keepBrokenFile(const QString& path, QString& keptAs, const std::function<QDateTime()>& now);

// Copies the former product's config.json into place when the path holds no file yet.
bool importLegacyConfig(const QString& path);

// The server's stream key from the credential store: the current target, then the older one, each
// with white space trimmed at both ends; nothing when neither holds a non-empty key.
std::optional<std::string> readStreamKey(const ServerProfile& server);
std::optional<std::string> readStreamKey(ICredentialStore& store, const ServerProfile& server);

}  // namespace ConfigStore
}  // namespace kestrelux
