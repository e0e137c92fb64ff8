/*
 * Maps the split flags to and from the dialog's single mode number, testing from mode 4 downward
 * so that the highest set flag decides.
 */
#include "config/recordingsettings.h"

namespace kestrelux {

int RecordingSettings::splitMode() const
{
    if (splitNearHourOnTitle) return 4;
    if (splitOnWholeHour) return 3;
    if (splitOnTitleChange) return 2;
    return splitMinutes > 0 ? 1 : 0;
}

void RecordingSettings::setSplitMode(int mode)
{
    splitNearHourOnTitle = mode == 4;
    splitOnWholeHour = mode == 3;
    splitOnTitleChange = mode == 2;
    // Every mode other than 0 keeps splitMinutes. For example, mode 2 with 30 minutes still reads
    // back as 2, because the title flag is tested first.
    if (mode == 0) splitMinutes = 0;
}

}  // namespace kestrelux
