#pragma once

#include "engine/message.h"
#include "metadata/curlhttps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrelux {
class Cancellation;
}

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

// What the check's request brought, as plain data: the worker fetches it, the GUI thread reads it.
struct UpdatePage {
    bool answered = false;   // an answer arrived, whatever its status
    HttpsResponse response;  // when answered
    Message error;           // when not
};

// The check's request to the maker's page. Blocks on the network: worker threads only; a cancel ends it
// at once.
UpdatePage fetchUpdatePage(Cancellation* cancellation = nullptr);
// The rest of the check: reads the page, translates what went wrong and remembers what it offers in the
// settings store. nowSeconds is the Unix time written as the time of the check. GUI thread.
UpdateCheckResult readUpdatePage(const UpdatePage& page, int64_t nowSeconds);
// Both in one: blocks on the network.
UpdateCheckResult checkForUpdate(int64_t nowSeconds);
UpdateCheckResult checkForUpdate();

// How a download ended, as plain data for the GUI thread to put into words.
struct UpdateDownload {
    enum class Failure { None, NotOnMakersHost, NoChecksum, NoAnswer, HttpStatus, NotSaved, NotReadBack,
                         Mismatch, NotPlaced };
    Failure failure = Failure::None;
    int status = 0;     // HttpStatus: the answer's
    Message noAnswer;   // NoAnswer: the request's reason
};

// Fetches the installer to targetPath and checks it against the offer's checksum; nothing is left
// behind unless it matches. Blocks: worker threads only; a cancel ends the request at once. progress
// (percent) is reported on the calling thread.
UpdateDownload fetchUpdate(const UpdateInfo& update, const QString& targetPath,
                           const std::function<void(int)>& progress = {}, Cancellation* cancellation = nullptr);
// The translated reason of a failed download; empty when it succeeded. GUI thread.
QString updateDownloadFailure(const UpdateDownload& download, const QString& targetPath);
// Both in one: empty on success, else the translated reason. Blocks.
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
