// Titles: the chosen title source, the settle filter, publishing a title to the session and the
// panel, and the tracklist written next to the recordings.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "engine/streamsession.h"
#include "metadata/filetitlesource.h"
#include "metadata/playerwindowsource.h"
#include "metadata/tcptitlesource.h"
#include "metadata/titlesettler.h"
#include "metadata/titletext.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int kLowestTcpPort = 1024;
constexpr int kHighestTcpPort = 65535;

}  // namespace

int64_t MainWindow::steadyNs() const
{
    const auto now = m_services.steadyNow ? m_services.steadyNow() : std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
}

void MainWindow::rebuildTitleSource()
{
    m_titleSource.reset();  // a TCP source gives its port back before a new one may take it
    const TitleSourceSettings& settings = m_config.metadata;
    if (settings.source == "file" && !settings.filePath.empty()) {
        m_titleSource = std::make_unique<metadata::FileTitleSource>(settings.filePath, settings.filePattern,
                                                                  settings.coverFolder);
    } else if (settings.source == "player") {
        if (const metadata::PlayerProfile* player = metadata::findPlayerProfile(settings.player))
            m_titleSource = metadata::makeWindowTitleSource(*player);
    } else if (settings.source == "tcp") {
        const int port = std::clamp(settings.tcpPort, kLowestTcpPort, kHighestTcpPort);
        auto tcp =
            std::make_unique<metadata::TcpTitleSource>(static_cast<uint16_t>(port), settings.tcpAnyInterface,
                                                       settings.filePattern, settings.coverFolder);
        const Message status = tcp->status();
        if (status.isEmpty())
            log([port] { return tr("Waiting for titles on TCP port %1.").arg(port); });
        else
            log([status] { return tr("Titles over TCP: %1").arg(translateMessage(status)); });
        m_titleSource = std::move(tcp);
    }
    m_titleSettler = std::make_unique<metadata::TitleSettler>(std::max(settings.settleMs, 0));
    // With a source the line only shows its titles: nothing typed there may be sent.
    const bool fromSource = m_titleSource != nullptr;
    m_titleEdit->setReadOnly(fromSource);
    // Short enough to stay whole at the window's smallest width: the place to look comes last.
    m_titleEdit->setPlaceholderText(fromSource ? tr("Now playing: from Settings > Titles")
                                               : tr("Now playing: Artist - Title, then press Enter"));
    m_sendTitleButton->setEnabled(!fromSource);
    if (m_titleSource) {
        m_titlePollTimer->start();
        pollTitleSource();
    } else {
        m_titlePollTimer->stop();
    }
}

void MainWindow::pollTitleSource()
{
    if (!m_titleSource || !m_titleSettler || !(m_session->isStreaming() || m_session->isRecording())) return;
    const int64_t now = steadyNs();
    if (const std::optional<std::string> text = m_titleSource->poll())
        m_titleSettler->offer(metadata::cleanTitle(*text), now);
    if (const std::optional<std::string> settled = m_titleSettler->takeSettled(now)) {
        const QString title = QString::fromStdString(*settled);
        m_titleEdit->setText(title);
        publishTitle(title);
    }
}

void MainWindow::onUpdateTitle()
{
    // A read-only line still reports Enter.
    if (m_titleSource) return;
    publishTitle(m_titleEdit->text());
}

void MainWindow::publishTitle(const QString& text)
{
    const std::string clean = metadata::cleanTitle(text.toStdString());
    if (clean.empty()) return;
    StreamMetadata title = metadata::splitArtistTitle(clean);
    if (m_titleSource) {
        const StreamMetadata tags = m_titleSource->currentTags();
        if (metadata::cleanTitle(metadata::displayTitle(tags)) == clean) {
            title.album = tags.album;
            title.cover = tags.cover;
            title.year = tags.year;
        }
    }
    m_currentTitle = title;
    m_tracklist.add(title.artist, title.title, steadyNs());
    m_session->setMetadata(m_currentTitle);
    showNowPlaying(m_currentTitle);
    refreshVideoPictures();

    const QString shown = QString::fromStdString(clean);
    const QString album = QString::fromStdString(title.album);
    if (album.isEmpty())
        log([shown] { return tr("Title: %1").arg(shown); });
    else
        log([shown, album] { return tr("Title: %1 (album: %2)").arg(shown, album); });
    sendToTuneIn(m_currentTitle);
}

void MainWindow::exportTracklist()
{
    // The broadcast is over: a later one starts its own list.
    m_tracklistOpen = false;
    if (!m_config.recording.saveTracklist || !m_tracklistPending) return;
    m_tracklistPending = false;
    if (m_tracklist.entries().empty()) return;
    const QString text = QString::fromStdString(m_tracklist.toText());

    const QString folder = QString::fromStdString(m_config.recording.directory);
    if (!folder.isEmpty()) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("tracklist %1.txt")
                                      .arg(localNow().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
        QString error;
        if (writeTracklistFile(path, text.toUtf8(), error)) {
            log([path] { return tr("Tracklist saved: %1").arg(path); });
            return;
        }
    }
    // Never lost: without a file the list stays readable in the log.
    log([text] { return tr("Tracklist:\n%1").arg(text); });
}

bool MainWindow::writeTracklistFile(const QString& path, const QByteArray& text, QString& error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    // A full disk or a size limit shows only in the write, the flush or the close.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace kestrelux::gui
