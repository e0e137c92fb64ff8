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

// Opens the dialog on its default page.
void MainWindow::onSettings()
{
    openSettings(QString());
}

// If some secrets cannot be stored and the user goes back, the same dialog runs again with the
// edits still in it; tried holds the last configuration whose secrets were written. Nothing in
// m_config changes until the loop ends.
void MainWindow::openSettings(const QString& page)
{
    SettingsDialog dialog(m_config, deviceChoices(audioDevices()), this);
    if (!page.isEmpty()) dialog.showPage(page);
    AppConfig edited;
    std::optional<AppConfig> tried;
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) {
            // Back in the dialog and then cancelled: servers it made keep no secret behind.
            if (tried) forgetDeletedServers(credentials(), *tried, m_config);
            return;
        }
        edited = dialog.editedConfig();
        const QStringList refused = storeSettingsSecrets(dialog, edited);
        // The loop ends when every secret was stored or the user chose to save without them.
        if (refused.isEmpty() || !askBackToSettings(refused)) break;
        tried = edited;
    }

    // The old configuration is kept so each setting below can compare before and after.
    const AppConfig old = m_config;
    m_config = std::move(edited);

    if (m_config.debugLog != old.debugLog) {
        if (m_config.debugLog) {
            DebugLog::setEnabled(true);
            logDebugLogPlace(true);
        } else {
            log([] { return tr("Debug log off."); });
            DebugLog::setEnabled(false);
        }
    }
    // With a delay of 0, the update check starts after this function returns, not inside it.
    if (m_config.checkForUpdates != old.checkForUpdates) {
        showUpdateLink();
        if (m_config.checkForUpdates) QTimer::singleShot(0, this, &MainWindow::checkForUpdatesInBackground);
    }

    // Ids that exist in the old servers but not in the new ones; their streams are stopped further
    // down.
    std::vector<std::string> deleted;
    for (const ServerProfile& server : old.servers)
        if (!m_config.findServer(server.id)) deleted.push_back(server.id);
    forgetDeletedServers(credentials(), old, m_config);

    m_keepBrokenSettings = false;
    saveConfig();
    refreshServerList();
    // Old entries are pruned at once with the new number of days to keep.
    if (!m_listenerHistoryPath.empty()) {
        std::string error;
        pruneListenerHistory(m_listenerHistoryPath, m_config.historyKeepDays, QDateTime::currentSecsSinceEpoch(),
                             error);
    }
    forgetVideoImages();
    refreshVideoPictures();

    const bool startAtLogin = dialog.autostartChecked();
    // The system setting is changed only when it differs from the checkbox; a failure's error text
    // is logged as it is.
    if (startAtLogin != Autostart::isEnabled()) {
        QString error;
        if (!Autostart::setEnabled(startAtLogin, error))
            log([error] { return error; });
        else if (startAtLogin)
            log([] { return tr("Starts when you log in from now on."); });
        else
            log([] { return tr("No longer starts when you log in."); });
    }

    m_session->processing().setParams(toProcessingParams(m_config.processing));
    m_session->setRecordProcessed(m_config.recording.agcEnabled);
    // Only servers that are on air get the new per-server processing; std::nullopt means they use
    // the default. Ids no longer in the configuration are skipped here and stopped below.
    for (const auto& [id, stats] : m_session->outputStats()) {
        const ServerProfile* server = m_config.findServer(id);
        if (!server) continue;
        m_session->setStreamProcessing(
            id, server->useDefaultProcessing
                    ? std::nullopt
                    : std::optional<ProcessingParams>(toProcessingParams(server->processing)));
    }
    rebuildTitleSource();
    // Runs after the swap, so an edited schedule takes effect at once.
    checkSchedule();
    applyHotkeys();

    // A deleted server's stream would go on under a name the window no longer knows: it stops, with its
    // video. A changed one stays on air with the settings it started with (the log says so below): a
    // setting edited in the dialog is no reason to drop the listeners.
    const bool streamed = m_session->isStreaming();
    for (const std::string& id : deleted) {
        stopVideo(id);
        m_session->stopStream(id);
        m_failedServers.remove(QString::fromStdString(id));
    }
    for (const std::string& id : deleted)
        m_deadAir.forget(QString::fromStdString(id));
    // The connect button is switched off only when something was on air before, nothing is on air
    // now, and no dead-air wait is pending. For example, when the only server streaming was the
    // one deleted.
    if (streamed && !m_session->isStreaming() && !m_deadAir.isWaiting()) {
        setButtonChecked(m_connectButton, false);
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();

    if (streamed) log([] { return tr("Changed server settings will take effect on the next connection."); });
    log([] { return tr("Settings saved."); });

    // Language and format changes need a restart, which is offered rather than forced.
    if (m_config.language != old.language || m_config.formatLocale != old.formatLocale) offerRestart();
}

// Server passwords and stream keys go in through storeServerSecrets, then the three service
// secrets follow. An empty field is skipped, so the stored secret stays as it was. Each failure is
// logged and its text is returned for askBackToSettings.
QStringList MainWindow::storeSettingsSecrets(const SettingsDialog& dialog, const AppConfig& after)
{
    QStringList refused;
    for (const ServerSecretFailure& failure :
         storeServerSecrets(credentials(), after, dialog.editedPasswords(), dialog.editedStreamKeys(),
                            dialog.duplicatedServers())) {
        const QString name = failure.serverName;
        const QString why = failure.error;
        const bool key = failure.streamKey;
        // One lambda serves both the lazily built log entry and the text that is returned.
        const auto text = [name, why, key] {
            return key ? tr("Stream key for %1 not saved: %2").arg(name, why)
                       : tr("Password for %1 not saved: %2").arg(name, why);
        };
        log(text);
        refused.append(text());
    }
    // QT_TR_NOOP only marks the strings for translation; tr(failure) translates them where they
    // are used.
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

// Returns true only when "Back to the settings" was clicked; any other way of closing the box
// counts as saving without the secrets.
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
