// The now-playing panel with its cover, and the TuneIn report of each title. Covers load and TuneIn
// answers on one-off threads, so that a slow disk or network never holds the window.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "config/credentialtargets.h"
#include "engine/streamsession.h"
#include "gui/common/regularimage.h"
#include "metadata/tuneinreporter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QUrl>

#include <cmath>
#include <memory>
#include <tuple>

namespace kestrelux::gui {

namespace {

// A cover wider or taller than this is scaled down on the loading thread with its aspect kept, so
// 1000x500 becomes 480x240; smaller images are left as they are.
constexpr int kLargestCoverPixels = 480;
// Side of the cover label in device-independent pixels; showCover multiplies it by the screen's
// pixel ratio.
constexpr int kCoverLabelPixels = 44;

// Look of the label when it shows the note symbol in place of a cover.
const char* const kNoCoverStyle =
    "QLabel { border: 1px solid rgba(128,128,128,110); color: rgba(128,128,128,200); "
    "font-size: 20px; }";

// Shared by a cover thread and its continuation on the GUI thread.
struct CoverResult {
    // Stays null when loading failed or was cancelled; error then carries the reason shown to the
    // user.
    QImage image;
    Message error;
};

// Shared by a TuneIn thread and its continuation on the GUI thread.
struct TuneInResult {
    // Stays false unless reporter.send reports success.
    bool ok = false;
    Message error;
};

}  // namespace

// The stream's fields are HTML-escaped for the rich-text label, while the tooltip takes them as
// plain text. The cover then loads on a thread, and the answer is used only if no newer title came
// in meanwhile.
void MainWindow::showNowPlaying(const StreamMetadata& title)
{
    const QString name = QString::fromStdString(title.title);
    const QString artist = QString::fromStdString(title.artist);
    const QString album = QString::fromStdString(title.album);
    // The grey placeholder is used only when both title and artist are empty; an album alone does
    // not count. With an empty title and an artist set, the else branch runs with an empty bold
    // name.
    if (name.isEmpty() && artist.isEmpty()) {
        m_nowPlayingLabel->setText(QStringLiteral("<span style=\"color:gray\">%1</span>")
                                     .arg(tr("No title sent yet").toHtmlEscaped()));
        m_nowPlayingLabel->setToolTip(QString());
    } else {
        QStringList details;
        if (!artist.isEmpty()) details << artist.toHtmlEscaped();
        if (!album.isEmpty()) details << QStringLiteral("<i>%1</i>").arg(album.toHtmlEscaped());
        const QString detail = details.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" <span style=\"color:gray\">\u00b7 %1</span>")
                                         .arg(details.join(QStringLiteral(" \u00b7 ")));
        m_nowPlayingLabel->setText(QStringLiteral("<b>%1</b>%2").arg(name.toHtmlEscaped(), detail));
        QStringList tip{tr("Title: %1").arg(name)};
        if (!artist.isEmpty()) tip << tr("Artist: %1").arg(artist);
        if (!album.isEmpty()) tip << tr("Album: %1").arg(album);
        m_nowPlayingLabel->setToolTip(tip.join(QLatin1Char('\n')));
    }

    // Each call takes a new number; the continuation compares it with m_coverRequest and drops a
    // cover that arrives after a newer title.
    const int request = ++m_coverRequest;
    // Cleared before loading, so the earlier title's cover is not kept as the video cover while
    // this one loads or if it fails.
    m_videoCover = QImage();
    const QString path = QString::fromStdString(title.cover);
    if (path.isEmpty()) {
        showCover(QImage(), tr("No cover for this title"));
        return;
    }
    auto result = std::make_shared<CoverResult>();
    m_threads.start(
        [path, result](Cancellation& cancellation) {
            QImage image = loadRegularImage(path, result->error, &cancellation);
            // A cancelled load leaves result untouched, so the continuation sees a null image.
            if (cancellation.isCancelled()) return;
            if (!image.isNull() &&
                (image.width() > kLargestCoverPixels || image.height() > kLargestCoverPixels))
                image = image.scaled(kLargestCoverPixels, kLargestCoverPixels, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            result->image = image;
        },
        [this, request, path, result] {
            if (request != m_coverRequest) return;  // a newer title owns the panel
            const QString shown = QDir::toNativeSeparators(path);
            // A failed load is both logged and shown in the placeholder's tooltip, with the path
            // and the translated reason.
            if (result->image.isNull()) {
                const Message error = result->error;
                log([shown, error] {
                    return tr("Cover not shown: %1 (%2)").arg(shown, translateMessage(error));
                });
                showCover(QImage(), tr("Cover not shown: %1\n%2").arg(shown, translateMessage(error)));
            } else {
                log([shown] { return tr("Cover: %1").arg(shown); });
                showCover(result->image, shown);
                // One read serves the panel and the video pictures.
                m_videoCover = result->image;
                refreshVideoPictures();
            }
        });
}

// Removes the previous temporary cover file first, then shows either the placeholder or a pixmap
// that fits the label. The full image is saved as a PNG in the temp folder, so the rich tooltip
// can show it 240 pixels wide.
void MainWindow::showCover(const QImage& image, const QString& toolTip)
{
    if (!m_coverTempPath.isEmpty()) {
        QFile::remove(m_coverTempPath);
        m_coverTempPath.clear();
    }
    if (image.isNull()) {
        m_coverLabel->setPixmap(QPixmap());
        m_coverLabel->setText(QStringLiteral("\u266a"));
        m_coverLabel->setStyleSheet(QString::fromLatin1(kNoCoverStyle));
        m_coverLabel->setToolTip(toolTip);
        return;
    }
    // For a ratio of 2.0, side is lround(44 * 2.0) = 88 physical pixels; the pixmap is marked with
    // ratio 2, so it draws at 44 logical pixels and stays sharp.
    const qreal ratio = m_coverLabel->devicePixelRatioF();
    const int side = static_cast<int>(std::lround(kCoverLabelPixels * ratio));
    QPixmap pixmap =
        QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    m_coverLabel->setText(QString());
    m_coverLabel->setStyleSheet(QString());
    m_coverLabel->setPixmap(pixmap);

    // The file name carries the request number, and the path is remembered so that the next call
    // deletes this file.
    const QString file =
        QDir(QDir::tempPath()).filePath(QStringLiteral("Quillonwave-cover-%1.png").arg(m_coverRequest));
    if (image.save(file, "PNG")) {
        m_coverTempPath = file;
        m_coverLabel->setToolTip(
            QStringLiteral("<img src=\"%1\" width=\"240\"><br>%2")
                .arg(QUrl::fromLocalFile(file).toString().toHtmlEscaped(), toolTip.toHtmlEscaped()));
    } else {
        // When saving fails, m_coverTempPath stays empty and the tooltip is plain text without the
        // image.
        m_coverLabel->setToolTip(toolTip);
    }
}

// Reports only while TuneIn is enabled and a stream is on air. The reporter and the title fields
// are copied into the thread, so a later title or a change to the settings does not affect a send
// already started.
void MainWindow::sendToTuneIn(const StreamMetadata& title)
{
    if (!m_config.tunein.enabled || !m_session->isStreaming()) return;
    TuneInReporter reporter;
    reporter.stationId = m_config.tunein.stationId;
    reporter.partnerId = m_config.tunein.partnerId;
    // A missing stored key is sent as an empty string.
    reporter.partnerKey = credential(kTuneInTarget).value_or(std::string());
    if (m_services.tuneInServer) std::tie(reporter.host, reporter.port) = *m_services.tuneInServer;
    auto result = std::make_shared<TuneInResult>();
    // Sends are numbered because their answers can come back in any order.
    const uint64_t send = ++m_tuneInSends;
    m_threads.start(
        [reporter, artist = title.artist, name = title.title, album = title.album,
         result](Cancellation& cancellation) {
            result->ok = reporter.send(artist, name, album, result->error, &cancellation);
        },
        [this, result, send] {
            // An answer older than the newest one already handled is ignored. For example, if send
            // 4 answers before send 3, the answer from 3 is dropped and does not overwrite the
            // newer state.
            if (send < m_tuneInNewestAnswered) return;
            m_tuneInNewestAnswered = send;
            if (result->ok) {
                // A success is logged only when the last handled answer was not a success, so a
                // steady run of good reports stays quiet; every failure is logged.
                if (!m_tuneInLastOk) log([] { return tr("TuneIn: now playing arrives."); });
            } else {
                const Message error = result->error;
                log([error] { return tr("TuneIn: %1.").arg(translateMessage(error)); });
            }
            m_tuneInLastOk = result->ok;
        });
}

}  // namespace kestrelux::gui
