/*
 * Converts the processing and video settings objects of config.json to and from Qt JSON objects.
 * Writing emits every field, floats widened to double. Reading starts from a default-constructed
 * struct and lets JsonFields overwrite the fields whose keys are present. Processing has one
 * special case: an empty object yields the plain defaults, while any other object is labelled
 * "custom" unless it names its preset. The same pair of functions serves the top-level settings
 * and each server's own copy.
 */
#include "config/configjson.h"

#include "config/jsonfields.h"

#include <QString>

namespace kestrelux {
namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Floats go out as the double of their 32-bit value, so -18 stays -18 and what is read back is exact.
double wide(float value)
{
    return static_cast<double>(value);
}

}  // namespace

QJsonObject processingToJson(const ProcessingSettings& s)
{
    return QJsonObject{
        {"preset", qs(s.preset)},
        {"highPassEnabled", s.highPassEnabled},
        {"highPassHz", s.highPassHz},
        {"levelerEnabled", s.levelerEnabled},
        {"levelerTargetDb", wide(s.levelerTargetDb)},
        {"levelerMaxGainDb", wide(s.levelerMaxGainDb)},
        {"multibandEnabled", s.multibandEnabled},
        {"multibandLowMidHz", s.multibandLowMidHz},
        {"multibandMidHighHz", s.multibandMidHighHz},
        {"multibandThresholdLowDb", wide(s.multibandThresholdLowDb)},
        {"multibandThresholdMidDb", wide(s.multibandThresholdMidDb)},
        {"multibandThresholdHighDb", wide(s.multibandThresholdHighDb)},
        {"multibandRatio", wide(s.multibandRatio)},
        {"multibandMakeupDb", wide(s.multibandMakeupDb)},
        {"compressorEnabled", s.compressorEnabled},
        {"compressorThresholdDb", wide(s.compressorThresholdDb)},
        {"compressorRatio", wide(s.compressorRatio)},
        {"compressorAttackMs", wide(s.compressorAttackMs)},
        {"compressorReleaseMs", wide(s.compressorReleaseMs)},
        {"compressorMakeupDb", wide(s.compressorMakeupDb)},
        {"limiterEnabled", s.limiterEnabled},
        {"limiterCeilingDb", wide(s.limiterCeilingDb)},
    };
}

ProcessingSettings processingFromJson(const QJsonObject& object)
{
    ProcessingSettings s;
    // An empty object, as for a missing key, keeps the default preset rather than becoming
    // "custom".
    if (object.isEmpty()) return s;
    // Values without a preset name match no preset.
    s.preset = "custom";
    const JsonFields f(object);
    // A preset key in the file overrides "custom"; {"highPassHz": 80} alone yields preset "custom"
    // with 80 Hz and every other value at its default.
    f.text("preset", s.preset);
    f.flag("highPassEnabled", s.highPassEnabled);
    // Frequencies are whole numbers, gains and times floats.
    f.whole("highPassHz", s.highPassHz);
    f.flag("levelerEnabled", s.levelerEnabled);
    f.finiteFloat("levelerTargetDb", s.levelerTargetDb);
    f.finiteFloat("levelerMaxGainDb", s.levelerMaxGainDb);
    f.flag("multibandEnabled", s.multibandEnabled);
    f.whole("multibandLowMidHz", s.multibandLowMidHz);
    f.whole("multibandMidHighHz", s.multibandMidHighHz);
    f.finiteFloat("multibandThresholdLowDb", s.multibandThresholdLowDb);
    f.finiteFloat("multibandThresholdMidDb", s.multibandThresholdMidDb);
    f.finiteFloat("multibandThresholdHighDb", s.multibandThresholdHighDb);
    f.finiteFloat("multibandRatio", s.multibandRatio);
    f.finiteFloat("multibandMakeupDb", s.multibandMakeupDb);
    f.flag("compressorEnabled", s.compressorEnabled);
    f.finiteFloat("compressorThresholdDb", s.compressorThresholdDb);
    f.finiteFloat("compressorRatio", s.compressorRatio);
    f.finiteFloat("compressorAttackMs", s.compressorAttackMs);
    f.finiteFloat("compressorReleaseMs", s.compressorReleaseMs);
    f.finiteFloat("compressorMakeupDb", s.compressorMakeupDb);
    f.flag("limiterEnabled", s.limiterEnabled);
    f.finiteFloat("limiterCeilingDb", s.limiterCeilingDb);
    return s;
}

QJsonObject videoToJson(const VideoSettings& s)
{
    return QJsonObject{
        {"enabled", s.enabled},         {"background", qs(s.background)},
        {"imagePath", qs(s.imagePath)}, {"logoPath", qs(s.logoPath)},
        {"title", qs(s.title)},         {"slogan", qs(s.slogan)},
        {"equalizer", s.equalizer},     {"videoBitrateKbps", s.videoBitrateKbps},
    };
}

VideoSettings videoFromJson(const QJsonObject& object)
{
    // Unlike processing, video has no empty-object case; a missing object simply leaves every
    // default.
    VideoSettings s;
    const JsonFields f(object);
    f.flag("enabled", s.enabled);
    f.text("background", s.background);
    f.text("imagePath", s.imagePath);
    f.text("logoPath", s.logoPath);
    f.text("title", s.title);
    f.text("slogan", s.slogan);
    f.flag("equalizer", s.equalizer);
    // The bitrate may not be negative.
    f.wholeAtLeastZero("videoBitrateKbps", s.videoBitrateKbps);
    return s;
}

}  // namespace kestrelux
