// What the window tells the user: the log view, the status of each server, the status bar, the
// captions of Connect and Record, and tray balloons.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "app/untranslatedscope.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "engine/textformat.h"
#include "gui/mainwindow/logview.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTime>
#include <QTreeWidget>

#include <algorithm>

namespace kestrelux::gui {

void MainWindow::log(std::function<QString()> text)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    logView->appendLine(localNow().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") +
                        text());
    if (!DebugLog::isEnabled()) return;
    const UntranslatedScope english;
    DebugLog::write("LOG", text().toStdString());
}

void MainWindow::logDebugLogPlace(bool switchedOn)
{
    Message why;
    if (!DebugLog::open(why)) {
        log([why] { return tr("The debug log could not be opened: %1").arg(translateMessage(why)); });
        return;
    }
    const QString path = QDir::toNativeSeparators(QString::fromStdString(DebugLog::path()));
    if (switchedOn)
        log([path] { return tr("Debug log on: %1").arg(path); });
    else
        log([path] { return tr("Debug log: %1").arg(path); });
}

QString MainWindow::serverName(const QString& id) const
{
    const std::string wanted = id.toStdString();
    for (const ServerProfile& server : config.servers)
        if (server.id == wanted) return QString::fromStdString(server.name);
    return id;
}

void MainWindow::setServerRowStatus(const QString& id, const QString& text)
{
    statusTexts.insert(id, text);
    if (QTreeWidgetItem* item = findServerItem(id)) {
        item->setText(1, text);
        item->setToolTip(1, QString());
    }
}

void MainWindow::handleSessionStatus(const QString& name, StreamStatus status, const Message& message)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QString translated = message.isEmpty() ? QString() : translateMessage(message);
    if (!name.isEmpty()) {
        const QString display = serverName(name);
        if (!translated.isEmpty())
            log([display, translated] { return tr("[%1] %2").arg(display, translated); });

        QString text;
        bool keepFailedText = false;
        switch (status) {
        case StreamStatus::Stopped:
            text = silenceWaitList.contains(name) ? tr("Waiting for sound") : tr("Not connected");
            keepFailedText = failedServers.contains(name);
            break;
        case StreamStatus::Connecting:
            text = tr("Connecting...");
            break;
        case StreamStatus::Streaming:
            text = tr("Streaming");
            break;
        case StreamStatus::Reconnecting:
            text = tr("Reconnecting...");
            break;
        case StreamStatus::Failed:
            text = translated.isEmpty() ? tr("Failed") : tr("Failed: %1").arg(translated);
            failedServers.insert(name);
            stopVideo(name.toStdString());
            session->stopStream(name.toStdString());
            if (!isVisible() && !shuttingDown) showBalloon(tr("%1: %2").arg(display, translated), true);
            break;
        }
        if (!keepFailedText) {
            statusTexts.insert(name, text);
            if (QTreeWidgetItem* item = findServerItem(name)) {
                item->setText(1, text);
                item->setToolTip(1, translated);
            }
        }
        // Only an end can leave nothing streaming: an earlier report handled after its output failed
        // would stop the session before the failure, with its reason, is reported.
        const bool ended = status == StreamStatus::Failed || status == StreamStatus::Stopped;
        if (ended && connectButton->isChecked() && !session->isStreaming() && silenceWaitList.isEmpty()) {
            setButtonChecked(connectButton, false);
            stopCaptureIfIdle();
        }
    } else if (!translated.isEmpty()) {
        log([translated] { return translated; });
        if (message.severity == 1) showBalloon(translated, true);
    }

    if (recordButton->isChecked() && !session->isRecording()) {
        setButtonChecked(recordButton, false);
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::updateStatusLabel()
{
    const auto outputs = session->outputStats();
    if (outputs.empty()) {
        statusLabel->setText(silenceWaitList.isEmpty() ? tr("Not connected") : tr("Waiting for sound"));
        return;
    }
    const auto streaming = std::count_if(outputs.begin(), outputs.end(), [](const auto& entry) {
        return entry.second.status == StreamStatus::Streaming;
    });
    if (outputs.size() == 1) {
        statusLabel->setText(streaming == 1 ? tr("Streaming") : tr("Connecting..."));
        return;
    }
    statusLabel->setText(tr("Streaming to %1 of %2 servers").arg(streaming).arg(outputs.size()));
}

namespace {

void setStateProperty(QPushButton* button, const char* state)
{
    const QString value = QString::fromLatin1(state);
    if (button->property("state").toString() == value && button->property("state").isValid()) return;
    button->setProperty("state", value);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

}  // namespace

void MainWindow::updateButtons()
{
    if (connectButton->isChecked()) {
        const auto outputs = session->outputStats();
        int streaming = 0;
        int listeners = 0;
        bool known = false;
        int64_t longest = 0;
        for (const auto& [id, stats] : outputs) {
            longest = std::max<int64_t>(longest, stats.secondsConnected);
            if (stats.status != StreamStatus::Streaming) continue;
            ++streaming;
            if (stats.listeners >= 0) {
                listeners += stats.listeners;
                known = true;
            }
        }
        if (outputs.empty() && !silenceWaitList.isEmpty()) {
            connectButton->setText(tr("Waiting for sound"));
            setStateProperty(connectButton, "busy");
        } else if (streaming == 0) {
            connectButton->setText(tr("Connecting..."));
            setStateProperty(connectButton, "busy");
        } else {
            const QString duration = QString::fromStdString(formatDuration(longest));
            QString caption = outputs.size() == 1 ? tr("Connected \u00b7 %1").arg(duration)
                                                  : tr("Connected %1/%2 \u00b7 %3")
                                                        .arg(QString::number(streaming),
                                                             QString::number(outputs.size()), duration);
            if (known) caption += QStringLiteral(" \u00b7 ") + tr("%n listener(s)", nullptr, listeners);
            connectButton->setText(caption);
            setStateProperty(connectButton, "on");
        }
    } else {
        connectButton->setText(tr("Connect"));
        setStateProperty(connectButton, "");
    }

    if (recordButton->isChecked() && recordingClock.isValid()) {
        recordButton->setText(
            tr("Recording \u00b7 %1")
                .arg(QString::fromStdString(formatDuration(recordingClock.elapsed() / 1000))));
        setStateProperty(recordButton, "rec");
    } else {
        recordButton->setText(tr("Record"));
        setStateProperty(recordButton, "");
    }
}

QString formatBytes(unsigned long long bytes)
{
    if (bytes < 1000) return QObject::tr("%1 B").arg(bytes);
    static const char* const units[] = {"kB", "MB", "GB", "TB"};
    double x = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (x >= 1000.0 && unit < 3) {
        x /= 1000.0;
        ++unit;
    }
    return QLocale().toString(x, 'f', 1) + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

}  // namespace kestrelux::gui
