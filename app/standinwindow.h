#pragma once

#include <QSystemTrayIcon>
#include <QWidget>

namespace kestrelux::gui {

// A small window titled "Quillonwave" with a tray icon, in the place of the main window until that
// exists: it lets start-up, single instance and start at login run end to end.
class StandInWindow final : public QWidget {
    Q_OBJECT
public:
    explicit StandInWindow(QWidget* parent = nullptr);

private:
    QSystemTrayIcon* m_tray = nullptr;
};

}  // namespace kestrelux::gui
