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

// The text is built twice: once translated for the log view, once under UntranslatedScope so the
// debug log gets English. It must therefore be a function, not a string. Must be called on the GUI
// thread.
void MainWindow::log(std::function<QString()> text)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    m_logView->appendLine(localNow().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") +
                          text());
    if (!DebugLog::isEnabled()) return;
    const UntranslatedScope english;
    DebugLog::write("LOG", text().toStdString());
}

// If the debug log cannot be opened, the reason is logged instead of a path. The wording depends
// on whether the log was just switched on.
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

// The configured name wins. A server no longer in the settings falls back to the name recorded
// when it started, and then to the id itself.
QString MainWindow::serverName(const QString& id) const
{
    const std::string wanted = id.toStdString();
    for (const ServerProfile& server : m_config.servers)
        if (server.id == wanted) return QString::fromStdString(server.name);
    return m_startedNames.value(id, id);
}

// The text is stored even without a row, so updateStats can later add the listener count to it.
// Clearing the tooltip drops an old failure reason or peak.
void MainWindow::setServerRowStatus(const QString& id, const QString& text)
{
    m_statusTexts.insert(id, text);
    if (QTreeWidgetItem* item = findServerItem(id)) {
        item->setText(1, text);
        item->setToolTip(1, QString());
    }
}

// An empty name means a session-wide message: it is only logged, and it may show a balloon. A
// named report updates that server's row, the Connect button and, on failure, stops that output.
void MainWindow::handleSessionStatus(const QString& name, StreamStatus status, const Message& message)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QString translated = message.isEmpty() ? QString() : translateMessage(message);
    if (!name.isEmpty()) {
        const QString display = serverName(name);
        // the message is translated again inside the log's call, so that the debug log gets English
        if (!translated.isEmpty())
            log([display, message] { return tr("[%1] %2").arg(display, translateMessage(message)); });

        QString text;
        bool keepFailedText = false;
        switch (status) {
        case StreamStatus::Stopped:
            // "Stopped" after a failure keeps the failure text. The failed mark is dropped only
            // when startServer starts that server again.
            text = m_deadAir.isWaitingFor(name) ? tr("Waiting for sound") : tr("Not connected");
            keepFailedText = m_failedServers.contains(name);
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
        // A failed output's video and stream are stopped here. A balloon is shown only while the
        // window is hidden and no shutdown is under way.
        case StreamStatus::Failed:
            text = translated.isEmpty() ? tr("Failed") : tr("Failed: %1").arg(translated);
            m_failedServers.insert(name);
            stopVideo(name.toStdString());
            m_session->stopStream(name.toStdString());
            if (!isVisible() && !m_shuttingDown) showBalloon(tr("%1: %2").arg(display, translated), true);
            break;
        }
        // The output was stopped after it sent this: the row already says what the user did.
        const bool overtaken = status != StreamStatus::Stopped && status != StreamStatus::Failed &&
                               !m_session->isStreamActive(name.toStdString());
        if (!keepFailedText && !overtaken) {
            m_statusTexts.insert(name, text);
            if (QTreeWidgetItem* item = findServerItem(name)) {
                item->setText(1, text);
                item->setToolTip(1, translated);
            }
        }
        // Only an end can leave nothing streaming: an earlier report handled after its output failed
        // would stop the session before the failure, with its reason, is reported.
        const bool ended = status == StreamStatus::Failed || status == StreamStatus::Stopped;
        // Connect stays on while dead air waits, so a pause for silence can resume by itself.
        if (ended && m_connectButton->isChecked() && !m_session->isStreaming() && !m_deadAir.isWaiting()) {
            setButtonChecked(m_connectButton, false);
            stopCaptureIfIdle();
        }
    } else if (!translated.isEmpty()) {
        log([message] { return translateMessage(message); });
        // Session messages of severity 1 also raise a balloon.
        if (message.severity == 1) showBalloon(translated, true);
    }

    // The Record button follows the session whatever the report was about.
    if (m_recordButton->isChecked() && !m_session->isRecording()) {
        setButtonChecked(m_recordButton, false);
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

// With one output the label reads "Streaming" or "Connecting...". With three outputs and two on
// air it reads "Streaming to 2 of 3 servers". The suffix carries the AGC part.
void MainWindow::updateStatusLabel(const QString& suffix)
{
    // Set once: a label whose text changes twice a second lays out the status bar twice as often.
    const auto outputs = m_session->outputStats();
    if (outputs.empty()) {
        m_statusLabel->setText((m_deadAir.isWaiting() ? tr("Waiting for sound") : tr("Not connected")) +
                               suffix);
        return;
    }
    const auto streaming = std::count_if(outputs.begin(), outputs.end(), [](const auto& entry) {
        return entry.second.status == StreamStatus::Streaming;
    });
    if (outputs.size() == 1) {
        m_statusLabel->setText((streaming == 1 ? tr("Streaming") : tr("Connecting...")) + suffix);
        return;
    }
    m_statusLabel->setText(tr("Streaming to %1 of %2 servers").arg(streaming).arg(outputs.size()) + suffix);
}

namespace {

void setStateProperty(QPushButton* button, const char* state)
{
    const QString value = QString::fromLatin1(state);
    // An unset property converts to an empty string. Without the isValid check, a first call with
    // "" would return before the property is ever set.
    if (button->property("state").toString() == value && button->property("state").isValid()) return;
    button->setProperty("state", value);
    // Unpolishing and polishing makes the style sheet read the new "state" value.
    button->style()->unpolish(button);
    button->style()->polish(button);
    // Resets the width to the shared minimum, from which setCaption grows it again in the new
    // state.
    button->setMinimumWidth(kToggleMinimumWidth);  // a new state may be shorter
}

// A caption that changes every second (a running time) must not resize the button each time, which
// would lay out the whole top row and repaint the level meter with it: the button only ever grows
// while it stays in one state.
void setCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    const int wanted = button->sizeHint().width();
    if (wanted > button->minimumWidth()) button->setMinimumWidth(wanted);
}

}  // namespace

void MainWindow::updateButtons()
{
    if (m_connectButton->isChecked()) {
        const auto outputs = m_session->outputStats();
        int streaming = 0;
        int listeners = 0;
        bool known = false;
        // The longest time connected is taken over all outputs, including those still connecting.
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
        // Two outputs, one on air with 4 listeners, give "Connected 1/2 · <duration> · 4
        // listeners". The count is added only if an output on air reports one.
        if (outputs.empty() && m_deadAir.isWaiting()) {
            setCaption(m_connectButton, tr("Waiting for sound"));
            setStateProperty(m_connectButton, "busy");
        } else if (streaming == 0) {
            setCaption(m_connectButton, tr("Connecting..."));
            setStateProperty(m_connectButton, "busy");
        } else {
            const QString duration = QString::fromStdString(formatDuration(longest));
            QString caption = outputs.size() == 1 ? tr("Connected \u00b7 %1").arg(duration)
                                                  : tr("Connected %1/%2 \u00b7 %3")
                                                        .arg(QString::number(streaming),
                                                             QString::number(outputs.size()), duration);
            if (known) caption += QStringLiteral(" \u00b7 ") + tr("%n listener(s)", nullptr, listeners);
            setCaption(m_connectButton, caption);
            setStateProperty(m_connectButton, "on");
        }
    } else {
        setCaption(m_connectButton, tr("Connect"));
        setStateProperty(m_connectButton, "");
    }

    // The running time comes from the recording clock, in whole seconds, and only while that clock
    // is valid.
    if (m_recordButton->isChecked() && m_recordingClock.isValid()) {
        setCaption(m_recordButton,
                   tr("Recording \u00b7 %1")
                       .arg(QString::fromStdString(formatDuration(m_recordingClock.elapsed() / 1000))));
        setStateProperty(m_recordButton, "rec");
    } else {
        setCaption(m_recordButton, tr("Record"));
        setStateProperty(m_recordButton, "");
    }
}

// Uses decimal units. Under 1000 it shows plain bytes. 1,234,567 bytes divides to 1234.567 kB and
// then 1.234567, shown as "1.2 MB". Values past 1000 TB stay in TB.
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
