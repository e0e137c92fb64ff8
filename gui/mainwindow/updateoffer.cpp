/*
 * Turns a check's result into what the window shows, and holds the running flags for the check and
 * the download.
 */
#include "gui/mainwindow/updateoffer.h"

namespace kestrelux::gui {

UpdateOffer::Answer UpdateOffer::answer(const UpdateCheckResult& result, bool checkForUpdates,
                                        bool interactive,
                                        const std::function<bool(const QString& version)>& noticeShown)
{
    Answer answer;
    answer.refreshLink = result.ok;
    // Evaluated left to right, so noticeShown is called only with an update and with checks
    // switched on.
    answer.notice = result.update && checkForUpdates && !noticeShown(result.update->version);
    // A background check never gets a box, whatever its result.
    if (!interactive) return answer;
    if (result.update)
        answer.box = Box::Offer;
    else if (result.ok)
        answer.box = Box::Newest;
    else
        answer.box = Box::Failed;
    return answer;
}

bool UpdateOffer::startCheck()
{
    if (m_checkRunning) return false;
    m_checkRunning = true;
    return true;
}

}  // namespace kestrelux::gui
