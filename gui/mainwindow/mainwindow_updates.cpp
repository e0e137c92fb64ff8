// What the window does with update checks: the offer in the status bar, the download and the installer
// that starts after the program has ended; also the restart after a language change and the About box.
#include "gui/mainwindow/mainwindow.h"

#include "app/updatechecker.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "gui/common/ask.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <memory>

namespace kestrelux::gui {

namespace {

// Ten seconds, in the milliseconds QSystemTrayIcon::showMessage takes, that the tray balloon stays
// up.
constexpr int kBalloonMs = 10000;

// The version Qt reports for the running program, used in the offer, the "newest version" box and
// the About box.
QString runningVersion()
{
    return QCoreApplication::applicationVersion();
}

}  // namespace

void MainWindow::onCheckForUpdates()
{
    // Interactive: once the check starts, the result always ends in one of the three boxes, even
    // when nothing is new.
    runUpdateCheck(true);
}

void MainWindow::checkForUpdatesInBackground()
{
    // Not interactive, so at most the link and the one-time notice follow, never a box.
    if (m_config.checkForUpdates && updateCheckDue()) runUpdateCheck(false);
}

// The request blocks on the network, so it runs on a thread of its own; what it brings is read, put
// into words and remembered on the GUI thread once the thread has finished.
void MainWindow::runUpdateCheck(bool interactive)
{
    // While a check runs a second one is refused. Each path below must end in checkEnded, or no
    // later check could ever start.
    if (!m_updateOffer.startCheck()) return;
    // Both lambdas hold the page: the worker writes it, and the continuation reads it only after
    // the thread has finished.
    auto page = std::make_shared<UpdatePage>();
    const bool started = m_threads.start(
        [page](Cancellation& cancellation) { *page = fetchUpdatePage(&cancellation); },
        [this, page, interactive] {
            showUpdateResult(readUpdatePage(*page, QDateTime::currentSecsSinceEpoch()), interactive);
        });
    // A job that did not start never reaches its continuation, so the running flag is cleared here
    // instead.
    if (!started) m_updateOffer.checkEnded();
}

void MainWindow::showUpdateResult(const UpdateCheckResult& result, bool interactive)
{
    // Cleared before any modal box opens, so the check counts as ended while the user reads the
    // answer.
    m_updateOffer.checkEnded();
    const UpdateOffer::Answer answer =
        UpdateOffer::answer(result, m_config.checkForUpdates, interactive, updateNoticeShown);
    if (answer.refreshLink) showUpdateLink();
    if (answer.notice) {
        // update is set here, because answer gives a notice only when the result carries an
        // update.
        const QString version = result.update->version;
        // Remembered first, so this version's notice is given only once.
        markUpdateNoticeShown(version);
        log([version] {
            return tr("Quillonwave %1 is available. Click \"New version\" at the bottom of the window, or "
                      "use "
                      "Help > Check for updates.")
                .arg(version);
        });
        // The balloon shows only with a visible tray icon; otherwise the log line is the only
        // notice.
        if (m_tray && m_tray->isVisible())
            m_tray->showMessage(QStringLiteral("Quillonwave"), tr("Quillonwave %1 is available.").arg(version),
                              QSystemTrayIcon::Information, kBalloonMs);
    }
    if (answer.box == UpdateOffer::Box::Offer) {
        const UpdateInfo offer = *result.update;
        QString text = tr("Quillonwave %1 is available. You have %2.").arg(offer.version, runningVersion());
        if (!offer.notes.isEmpty()) {
            text += QStringLiteral("\n\n") + tr("What's new in Quillonwave %1:").arg(offer.version);
            // One bullet line per note under the heading, e.g. two notes give the heading and two
            // lines starting with "• ".
            for (const QString& note : offer.notes)
                text += QStringLiteral("\n\u2022 ") + note;
        }
        QMessageBox box(QMessageBox::NoIcon, tr("Check for updates"), text, QMessageBox::Close, this);
        QPushButton* install = box.addButton(tr("Download and install"), QMessageBox::AcceptRole);
        QPushButton* more = box.addButton(tr("More information"), QMessageBox::ActionRole);
        // Close, Escape or the window's close button match neither button below, so nothing more
        // happens.
        box.exec();
        if (box.clickedButton() == install) {
            installUpdate(offer);
        } else if (box.clickedButton() == more) {
            QUrl page = productPageUrl();
            // The product page opened at its "#whats-new" anchor.
            page.setFragment(QStringLiteral("whats-new"));
            QDesktopServices::openUrl(page);
        }
    } else if (answer.box == UpdateOffer::Box::Newest) {
        QMessageBox::information(
            this, tr("Check for updates"),
            tr("You have the newest version of Quillonwave (%1).").arg(runningVersion()));
    } else if (answer.box == UpdateOffer::Box::Failed &&
               QMessageBox::question(this, tr("Check for updates"),
                                     tr("Quillonwave could not check for updates: %1\n\nOpen the Quillonwave "
                                        "website instead?")
                                         .arg(result.error),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // Reached only after Yes in the failure question: the plain product page, without an
        // anchor.
        QDesktopServices::openUrl(productPageUrl());
    }
}

void MainWindow::showUpdateLink()
{
    // With checks switched off the label is hidden, even when an update is still remembered.
    const std::optional<UpdateInfo> offer = m_config.checkForUpdates ? pendingUpdate() : std::nullopt;
    m_updateLinkLabel->setVisible(offer.has_value());
    if (!offer) return;
    // The label shows rich text, so both the URL and the text are HTML-escaped. The href is not
    // followed: onUpdateLinkActivated reads the remembered update again.
    m_updateLinkLabel->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(offer->download.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                      tr("New version: %1").arg(offer->version).toHtmlEscaped()));
    m_updateLinkLabel->setToolTip(
        tr("Quillonwave %1 is available. Click to download and install it.").arg(offer->version));
}

void MainWindow::onUpdateLinkActivated(const QString&)
{
    // The activated link text is ignored. The update remembered now is installed, and nothing
    // happens if there is none.
    if (const std::optional<UpdateInfo> offer = pendingUpdate()) installUpdate(*offer);
}

void MainWindow::installUpdate(const UpdateInfo& info)
{
    // Stays set from the start of the worker until it has been joined below.
    if (m_updateOffer.isDownloading()) return;
    bool onAir = false;
    // Any one streaming output is enough to count as on air.
    for (const auto& [id, stats] : m_session->outputStats())
        if (stats.status == StreamStatus::Streaming) onAir = true;
    // No is the default button, so pressing Enter keeps the stream going.
    if (onAir &&
        QMessageBox::warning(this, tr("Download and install"),
                             tr("Quillonwave is on air. Installing the new version closes Quillonwave, "
                                "so your stream stops.\n\nInstall now?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    // The version goes into the file name, e.g. 2.1 gives ".../updates/Quillonwave-2.1-setup.exe"
    // under the application's local data directory.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/updates/Quillonwave-%1-setup.exe").arg(info.version);
    QProgressDialog progress(tr("Downloading Quillonwave %1\u2026").arg(info.version), tr("Cancel"), 0, 100,
                             this);
    progress.setWindowTitle(tr("Download and install"));
    // With a minimum duration of 0 the dialog appears at once. Without auto close and reset,
    // reaching 100 does not close it: only the thread's finished signal does.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    // The worker touches no widget: progress is posted to the dialog, and the outcome is read only after
    // the thread has ended. The exit cancels the download.
    auto outcome = std::make_shared<UpdateDownload>();
    auto cancellation = std::make_shared<Cancellation>();
    m_download = cancellation;
    QProgressDialog* dialog = &progress;
    const std::unique_ptr<QThread> worker(QThread::create([info, path, outcome, cancellation, dialog] {
        *outcome = fetchUpdate(
            info, path,
            [dialog](int percent) {
                // Queued to the dialog's thread, the GUI thread, since the callback runs on the
                // worker.
                QMetaObject::invokeMethod(
                    dialog, [dialog, percent] { dialog->setValue(percent); }, Qt::QueuedConnection);
            },
            cancellation.get());
    }));
    // Accepting ends progress.exec() below when the worker ends.
    connect(worker.get(), &QThread::finished, &progress, &QProgressDialog::accept);
    m_updateOffer.setDownloading(true);
    worker->start();
    progress.exec();
    // Cancel only closes the dialog: the download goes on to its end, and the window keeps handling its
    // events meanwhile instead of freezing until the network is done.
    if (!worker->isFinished()) {
        QEventLoop untilDone;
        connect(worker.get(), &QThread::finished, &untilDone, &QEventLoop::quit);
        // Checked again after connecting: a thread that ended between the first check and the
        // connect would never send quit.
        if (!worker->isFinished()) untilDone.exec();
    }
    // Joins the thread, so outcome is complete before it is read and the QThread can be destroyed.
    worker->wait();
    m_download.reset();
    m_updateOffer.setDownloading(false);

    // An exit asked for while the download ended (during its check or its rename) is not the update's:
    // the installer must not start after it.
    if (m_shuttingDown || m_unattendedExit) return;
    // An empty text means the installer file is ready at path.
    const QString error = updateDownloadFailure(*outcome, path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("Download and install"), error, QMessageBox::Ok);
        return;
    }
    setPendingInstaller(path);
    m_exitConfirmed = true;
    close();
}

void MainWindow::offerRestart()
{
    QString question =
        tr("The new language or number format is used after a restart. Restart Quillonwave now?");
    if (m_session->isStreaming() || m_session->isRecording())
        question += QStringLiteral("\n\n") + tr("This stops streaming and recording.");
    if (!ask(this, tr("Restart"), question)) {
        log([] { return tr("The new language or number format is used from the next start."); });
        return;
    }
    m_exitConfirmed = true;
    // A close that was refused starts no second program, and this one keeps running.
    if (!close()) return;
    // A configured restart program takes the place of this executable.
    const QString program =
        m_services.restartProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_services.restartProgram;
    // A failed start is only written to the debug log; the program quits anyway.
    if (!QProcess::startDetached(program, {QStringLiteral("--restarted")}, QString()))
        DebugLog::write("APP", "restart failed: could not start a new Quillonwave");
    QCoreApplication::quit();
}

void MainWindow::onAbout()
{
    const QString site = QStringLiteral("https://%1/").arg(updateHost());
    const QString link = QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped());
    QMessageBox box(this);
    box.setWindowTitle(tr("About Quillonwave"));
    box.setTextFormat(Qt::RichText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setText(
        tr("<b>Quillonwave %1</b><br><br>Stream encoder for internet radio.<br><br>Website: %2<br><br>See "
           "the <a href=\"notice\">third-party notices</a> for all components and their licenses, "
           "including the full text of the GNU LGPL and GPL. The <a href=\"source\">source code of Qt "
           "and LAME</a> is included with Quillonwave.")
            .arg(runningVersion(), link));
    // The label is looked up by the object name Qt gives a message box's text. When found, clicks
    // come here: "notice" and "source" open bundled files, and any other target opens as a URL.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [this](const QString& target) {
            if (target == QLatin1String("notice"))
                openBundledFile(this, QStringLiteral("THIRD-PARTY-NOTICES.txt"));
            else if (target == QLatin1String("source"))
                openBundledFile(this, QStringLiteral("SOURCE-CODE.txt"));
            else
                QDesktopServices::openUrl(QUrl(target));
        });
    }
    box.exec();
}

void openBundledFile(QWidget* parent, const QString& fileName)
{
    // Looked for in the directory of the running executable.
    const QString path = QCoreApplication::applicationDirPath() + u'/' + fileName;
    if (QFileInfo::exists(path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    // A free function has no tr, so the text is translated in MainWindow's context.
    QMessageBox::information(parent, QStringLiteral("Quillonwave"),
                             QCoreApplication::translate(
                                 "kestrelux::gui::MainWindow",
                                 "%1 is part of the installed program and was not found next to quillonwave.")
                                 .arg(fileName));
}

}  // namespace kestrelux::gui
