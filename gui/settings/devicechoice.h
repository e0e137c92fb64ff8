#pragma once

#include "engine/audioinput.h"

#include <QList>
#include <QString>

#include <vector>

namespace kestrelux::gui {

// One entry of the settings dialog's input list.
struct DeviceChoice {
    QString id;    // empty: the default device
    QString name;  // as shown: playback devices with "(loopback)" in the interface's language
};

// The engine's device list in its own order (capture devices, then playback devices as loopback).
QList<DeviceChoice> deviceChoices(const std::vector<AudioDevice>& devices);

}  // namespace kestrelux::gui
