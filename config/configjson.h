#pragma once

#include "config/processingsettings.h"
#include "config/videosettings.h"

#include <QJsonObject>

namespace kestrelux {

// One processing or video object of config.json, at the top level and in each server alike. Reading
// starts from the defaults; a missing or mistyped key keeps its default.
QJsonObject processingToJson(const ProcessingSettings& settings);
ProcessingSettings processingFromJson(const QJsonObject& object);
QJsonObject videoToJson(const VideoSettings& settings);
VideoSettings videoFromJson(const QJsonObject& object);

}  // namespace kestrelux
