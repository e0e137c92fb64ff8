// The settings dialog's result: the edited configuration replaces the window's, the typed secrets go
// into the credential store, and every change takes effect in a fixed order, on air where it can.
#include "gui/mainwindow/mainwindow.h"

#include "app/autostart.h"
#include "app/globalhotkeys.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "gui/settings/devicechoice.h"
#include "gui/settings/serversecrets.h"
#include "gui/settings/settingsdialog.h"
#include "metadata/listenerhistory.h"

#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>


namespace kestrelux::gui {

void MainWindow::onSettings()
{
    openSettings(QString());
}

void MainWindow::openSettings(const QString& page)
{
    SettingsDialog dialog(config, deviceChoices(audioDevices()), this);
    if (!page.isEmpty()) dialog.showPage(page);
    AppConfig edited;
    std::optional<AppConfig> tried;
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) {
            // Back in the dialog and then cancelled: servers it made keep no secret behind.
            if (tried) forgetDeletedServers(credentials(), *tried, config);
            return;
        }
        edited = dialog.editedConfig();
        const QStringList refused = storeSettingsSecrets(dialog, edited);
        if (refused.isEmpty() || !askBackToSettings(refused)) break;
        tried = edited;
    }

    const AppConfig old = config;
    config = std::move(edited);

    if (config.debugLog != old.debugLog) {
        if (config.debugLog) {
            DebugLog::setEnabled(true);
            logDebugLogPlace(true);
        } else {
            log([] { return tr("Debug log off."); });
            DebugLog::setEnabled(false);
        }
    }
    if (config.checkForUpdates != old.checkForUpdates) {
        showUpdateLink();
        if (config.checkForUpdates) QTimer::singleShot(0, this, &MainWindow::checkForUpdatesInBackground);
    }

    std::vector<std::string> deleted;
    for (const ServerProfile& server : old.servers)
        if (!config.findServer(server.id)) deleted.push_back(server.id);
    forgetDeletedServers(credentials(), old, config);

    keepBrokenSettings = false;
    saveConfig();
    refreshServerList();
    if (!listenerHistoryPath.empty()) {
        std::string error;
        pruneListenerHistory(listenerHistoryPath, config.historyKeepDays, QDateTime::currentSecsSinceEpoch(),
                             error);
    }
    imageCache.clear();
    refreshVideoPictures();

    const bool startAtLogin = dialog.autostartChecked();
    if (startAtLogin != Autostart::isEnabled()) {
        QString error;
        if (!Autostart::setEnabled(startAtLogin, error))
            log([error] { return error; });
        else if (startAtLogin)
            log([] { return tr("Starts when you log in from now on."); });
        else
            log([] { return tr("No longer starts when you log in."); });
    }

    session->processing().setParams(toProcessingParams(config.processing));
    session->setRecordProcessed(config.recording.agcEnabled);
    for (const auto& [id, stats] : session->outputStats()) {
        const ServerProfile* server = config.findServer(id);
        if (!server) continue;
        session->setStreamProcessing(
            id, server->useDefaultProcessing
                    ? std::nullopt
                    : std::optional<ProcessingParams>(toProcessingParams(server->processing)));
    }
    rebuildTitleSource();
    checkSchedule();
    applyHotkeys();

    // A deleted server's stream would go on under a name the window no longer knows: it stops, with its
    // video. A changed one stays on air with the settings it started with (the log says so below): a
    // setting edited in the dialog is no reason to drop the listeners.
    const bool streamed = session->isStreaming();
    for (const std::string& id : deleted) {
        stopVideo(id);
        session->stopStream(id);
        failedServers.remove(QString::fromStdString(id));
    }
    for (const std::string& id : deleted)
        silenceWaitList.removeAll(QString::fromStdString(id));
    if (streamed && !session->isStreaming() && silenceWaitList.isEmpty()) {
        setButtonChecked(connectButton, false);
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();

    if (streamed) log([] { return tr("Changed server settings will take effect on the next connection."); });
    log([] { return tr("Settings saved."); });

    if (config.language != old.language || config.formatLocale != old.formatLocale) offerRestart();
}

QStringList MainWindow::storeSettingsSecrets(const SettingsDialog& dialog, const AppConfig& after)
{
    QStringList refused;
    for (const ServerSecretFailure& failure :
         storeServerSecrets(credentials(), after, dialog.editedPasswords(), dialog.editedStreamKeys(),
                            dialog.duplicatedServers())) {
        const QString name = failure.serverName;
        const QString why = failure.error;
        const bool key = failure.streamKey;
        const auto text = [name, why, key] {
            return key ? tr("Stream key for %1 not saved: %2").arg(name, why)
                       : tr("Password for %1 not saved: %2").arg(name, why);
        };
        log(text);
        refused.append(text());
    }
    const struct {
        QString secret;
        const char* target;
        const char* failure;
    } serviceSecrets[] = {
        {dialog.editedTuneInPartnerKey(), kTuneInTarget, QT_TR_NOOP("TuneIn key not saved: %1")},
        {dialog.editedTwitchClientSecret(), kTwitchClientSecretTarget,
         QT_TR_NOOP("Twitch secret not saved: %1")},
        {dialog.editedYouTubeApiKey(), kYouTubeApiKeyTarget, QT_TR_NOOP("YouTube key not saved: %1")},
    };
    for (const auto& service : serviceSecrets) {
        if (service.secret.isEmpty()) continue;
        std::string error;
        if (writeCredential(credentials(), service.target, service.secret.toStdString(), error)) continue;
        const char* failure = service.failure;
        const QString why = QString::fromStdString(error);
        log([failure, why] { return tr(failure).arg(why); });
        refused.append(tr(failure).arg(why));
    }
    return refused;
}

bool MainWindow::askBackToSettings(const QStringList& refused)
{
    QMessageBox box(
        QMessageBox::Warning, tr("Not saved"),
        tr("These secrets were not saved:\n%1\n\nWithout them the servers cannot log in. Go back to "
           "the settings to try again?")
            .arg(refused.join(QLatin1Char('\n'))),
        QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("secretsNotSaved"));
    QPushButton* back = box.addButton(tr("Back to the settings"), QMessageBox::AcceptRole);
    box.addButton(tr("Save without them"), QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.exec();
    return box.clickedButton() == back;
}

}  // namespace kestrelux::gui
