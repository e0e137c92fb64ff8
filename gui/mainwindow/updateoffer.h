#pragma once

#include "app/updatechecker.h"

#include <QString>

#include <functional>

namespace kestrelux::gui {

// What the window offers after an update check: the link in the status bar, a one-time notice of a
// new version and, when the user asked, the box with the answer. It also keeps a second check or a
// second download from starting while one runs. GUI thread only; the window shows what it decides.
class UpdateOffer {
public:
    enum class Box { None, Offer, Newest, Failed };
    struct Answer {
        bool refreshLink = false;  // the check read the page: the link follows what it remembered
        bool notice = false;       // tell about the new version now (once per version)
        Box box = Box::None;
    };
    // noticeShown reads what the settings store remembers; it is asked only when a notice could be due.
    static Answer answer(const UpdateCheckResult& result, bool checkForUpdates, bool interactive,
                         const std::function<bool(const QString& version)>& noticeShown);

    // False when a check runs already.
    bool startCheck();
    void checkEnded() { m_checkRunning = false; }
    // A second download into the same file while one runs would spoil both.
    bool isDownloading() const { return m_downloadRunning; }
    void setDownloading(bool running) { m_downloadRunning = running; }

private:
    bool m_checkRunning = false;
    bool m_downloadRunning = false;
};

}  // namespace kestrelux::gui
