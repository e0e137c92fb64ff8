#include "gui/settings/devicechoice.h"

namespace kestrelux::gui {

QList<DeviceChoice> deviceChoices(const std::vector<AudioDevice>& devices)
{
    QList<DeviceChoice> choices;
    choices.reserve(static_cast<qsizetype>(devices.size()));
    for (const AudioDevice& device : devices)
        choices.append({QString::fromStdString(device.id), QString::fromStdString(device.name)});
    return choices;
}

}  // namespace kestrelux::gui
