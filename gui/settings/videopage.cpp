/*
 * Builds the settings page for the default video picture: a text label above one VideoEditor,
 * whose bitrate limit is the highest video bitrate of any known RTMP service. writeTo copies the
 * editor's record back into the configuration.
 */
#include "gui/settings/videopage.h"

#include "config/rtmpservice.h"
#include "gui/settings/pageutils.h"
#include "gui/settings/videoeditor.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrelux::gui {

VideoPage::VideoPage(const AppConfig& config, QWidget* parent) : SettingsPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        wrappedLabel(tr("What viewers see on Mixcloud Live, YouTube, Twitch and other RTMP servers. "
                        "Every server uses this video, unless you give it its own under Servers > "
                        "Video."),
                     this));
    m_editor = new VideoEditor(this);
    m_editor->setObjectName(QStringLiteral("defaultVideo"));
    // Starts at 0 and takes the largest maxVideoKbps, so a bitrate that any one service allows can
    // be chosen.
    int largest = 0;
    for (const RtmpService& service : rtmpServices())
        largest = std::max(largest, service.maxVideoKbps);
    m_editor->setMaximumBitrate(largest);
    m_editor->setSettings(config.video);
    layout->addWidget(m_editor);
    layout->addStretch(1);
}

void VideoPage::writeTo(AppConfig& config) const
{
    config.video = m_editor->settings();
}

}  // namespace kestrelux::gui
