// The video pictures of RTMP servers: one streamer per running video server, each given the picture
// that the server's video settings and the current title describe.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "config/serverrules.h"
#include "engine/streamsession.h"
#include "engine/videorenderer.h"
#include "engine/videostreamer.h"
#include "gui/common/regularimage.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <memory>

namespace kestrelux::gui {

namespace {

constexpr int kLargestPicturePixels = 1920;

// Shared by an image thread and its continuation on the GUI thread.
struct LoadedImage {
    QImage image;
    Message error;
};

}  // namespace

void MainWindow::startVideo(const ServerProfile& profile, unsigned videoBitrateKbps)
{
    m_videoStreamers.erase(profile.id);  // never two streamers on one server
    std::shared_ptr<VideoFrame> mailbox = m_session->videoFrame(profile.id);
    if (!mailbox) return;
    QPointer<MainWindow> self(this);
    const QString name = QString::fromStdString(profile.name);
    // Runs on the streamer's thread.
    auto onError = [self, name](const QString& text) {
        QMetaObject::invokeMethod(
            qApp,
            [self, name, text] {
                if (self) self->log([name, text] { return tr("[%1] %2").arg(name, text); });
            },
            Qt::QueuedConnection);
    };
    m_videoStreamers[profile.id] =
        std::make_unique<VideoStreamer>(mailbox, m_session->spectrumTap(), videoBitrateKbps, onError);
    refreshVideoPictures();
}

void MainWindow::refreshVideoPictures()
{
    if (m_videoStreamers.empty()) return;
    // The cover comes from the now-playing panel's load: until it has arrived the picture goes without.
    for (const auto& [id, streamer] : m_videoStreamers) {
        const ServerProfile* profile = m_config.findServer(id);
        if (!profile) continue;
        const VideoPicture picture = videoPictureFor(*profile, m_videoCover);
        streamer->setPicture(renderVideoPicture(picture), picture.equalizer);
    }
}

VideoPicture MainWindow::videoPictureFor(const ServerProfile& profile, const QImage& cover)
{
    const VideoSettings v = effectiveVideoSettings(profile, m_config.video);
    VideoPicture picture;
    picture.metadata = m_currentTitle;
    picture.cover = cover;
    if (v.background == "image") {
        picture.background = cachedImage(v.imagePath);
        picture.nowPlaying = picture.background.isNull();
    } else {
        picture.nowPlaying = true;
    }
    picture.logo = cachedImage(v.logoPath.empty() ? m_config.station.logo : v.logoPath);
    const std::string& title = !v.title.empty()               ? v.title
                               : !profile.stationName.empty() ? profile.stationName
                                                              : m_config.station.name;
    picture.stationTitle = QString::fromStdString(title);
    picture.slogan = QString::fromStdString(v.slogan.empty() ? m_config.station.slogan : v.slogan);
    picture.equalizer = v.equalizer && picture.nowPlaying;
    return picture;
}

QImage MainWindow::cachedImage(const std::string& path)
{
    if (path.empty()) return {};
    const QString key = QString::fromStdString(path);
    const auto cached = m_imageCache.constFind(key);
    if (cached != m_imageCache.constEnd()) return *cached;
    if (m_imagesLoading.contains(key)) return {};
    // Read on a thread of its own, as a cover is: the picture goes without it until it is there.
    auto result = std::make_shared<LoadedImage>();
    const uint64_t generation = m_imageGeneration;
    const bool started = m_threads.start(
        [key, result](Cancellation& cancellation) {
            QImage image = loadRegularImage(key, result->error, &cancellation);
            if (cancellation.isCancelled()) return;
            if (image.width() > kLargestPicturePixels || image.height() > kLargestPicturePixels)
                image = image.scaled(kLargestPicturePixels, kLargestPicturePixels, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            result->image = image;
        },
        [this, key, result, generation] {
            if (generation != m_imageGeneration) return;  // the settings changed: the path may name another
            m_imagesLoading.remove(key);
            if (result->image.isNull()) {
                const QString shown = QDir::toNativeSeparators(key);
                const Message error = result->error;
                log([shown, error] {
                    return tr("Video: image not shown: %1 (%2)").arg(shown, translateMessage(error));
                });
            }
            m_imageCache.insert(key, result->image);
            refreshVideoPictures();
        });
    if (started) m_imagesLoading.insert(key);
    return {};
}

void MainWindow::forgetVideoImages()
{
    m_imageCache.clear();
    m_imagesLoading.clear();
    ++m_imageGeneration;
}

}  // namespace kestrelux::gui
