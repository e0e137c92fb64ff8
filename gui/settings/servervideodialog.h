#pragma once

#include "config/videosettings.h"

#include <QCoreApplication>
#include <QDialog>

namespace kestrelux::gui {

class VideoEditor;

// "Video for ...": the video picture of one RTMP server, edited apart from the default. GUI thread only.
class ServerVideoDialog final : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    struct StationDefaults {
        QString name;
        QString slogan;
        QString logo;
    };

    ServerVideoDialog(const QString& serverName, const VideoSettings& settings, int maxBitrateKbps,
                      const StationDefaults& defaults, QWidget* parent);

    VideoSettings settings() const;

private:
    VideoEditor* m_editor = nullptr;
};

}  // namespace kestrelux::gui
