/*
 * Turns the engine's audio devices into pairs of id and display name, in the same order, and
 * appends the translated "(loopback)" to loopback devices.
 */
#include "gui/settings/devicechoice.h"

#include <QCoreApplication>

namespace kestrelux::gui {

QList<DeviceChoice> deviceChoices(const std::vector<AudioDevice>& devices)
{
    QList<DeviceChoice> choices;
    // One choice per device, so the list is allocated once.
    choices.reserve(static_cast<qsizetype>(devices.size()));
    for (const AudioDevice& device : devices) {
        const QString name = QString::fromStdString(device.name);
        choices.append(
            {QString::fromStdString(device.id),
             device.loopback
                 ? QCoreApplication::translate("kestrelux::gui::SettingsDialog", "%1 (loopback)").arg(name)
                 : name});
    }
    return choices;
}

}  // namespace kestrelux::gui
