#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrelux::gui {

// A newer version on offer.
struct UpdateInfo {
    QString version;    // two to four dot-separated numbers
    QUrl download;      // always https on the maker's host (validatedDownloadUrl)
    QString sha256;     // the installer's checksum as given; only the download checks its form
    QStringList notes;  // at most 5 lines of at most 200 characters
};

// The outcome of one check, handed from the worker thread to the GUI.
struct UpdateCheckResult {
    bool ok = false;                   // the page was read and carried a valid version
    std::optional<UpdateInfo> update;  // only when that version is newer than the running one
    QString latestVersion;             // the page's version when ok
    QString error;                     // translated reason when not ok
};

// The maker's web host; every request and every download goes there.
QString updateHost();
// "updates/" followed by the name: the key of the per-user settings store.
QString updateSettingKey(const QString& name);
// The request path of the page that carries the update information.
const std::string& manifestPath();
QUrl productPageUrl();

// Reads the maker's page and remembers what it offers in the settings store. Blocks on the network:
// worker threads only. nowSeconds is the Unix time written as the time of the check.
UpdateCheckResult checkForUpdate(int64_t nowSeconds);
UpdateCheckResult checkForUpdate();

// Fetches the installer to targetPath and checks it against the offer's checksum; nothing is left
// behind unless it matches. Empty on success, else the translated reason. Blocks; worker threads only;
// progress (percent) is reported on the calling thread.
QString downloadUpdate(const UpdateInfo& update, const QString& targetPath,
                       const std::function<void(int)>& progress = {});

// Whether the last successful check is 20 hours old, in the future, or missing. Any thread.
bool updateCheckDue(int64_t nowSeconds);
bool updateCheckDue();

// The offer remembered from the last successful check, when it is newer than the running version.
std::optional<UpdateInfo> pendingUpdate();

bool isNewerVersion(const QString& a, const QString& b);
QList<int> leadingVersion(const QString& text);
std::optional<UpdateInfo> parseUpdateManifest(const QByteArray& page);
// The address when it is https on the maker's host (or below it), else the product page.
QUrl validatedDownloadUrl(const QString& text);

bool updateNoticeShown(const QString& version);
void markUpdateNoticeShown(const QString& version);

// The installer to start once the event loop has ended. GUI thread only.
void setPendingInstaller(const QString& path);
QString takePendingInstaller();
// Starts the pending installer, if there is one, as a process of its own that outlives this one. True
// when one was started. Once the event loop has ended.
bool startPendingInstaller();

// The bullets of the version's section of the what's-new file (empty path: the one beside the program).
QStringList whatsNewItems(const QString& version, const QString& path = {});

}  // namespace kestrelux::gui
