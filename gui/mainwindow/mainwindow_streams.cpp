// From the configuration to the engine: one server's stream options, the recorder's options and the
// processing parameters, and the start and stop of what runs on the session.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "config/configstore.h"
#include "config/credentialtargets.h"
#include "config/rtmpservice.h"
#include "config/serverrules.h"
#include "config/validation.h"
#include "engine/encoderconfig.h"
#include "engine/streamsession.h"
#include "engine/videostreamer.h"
#include "gui/mainwindow/vumeterwidget.h"
#include "output/retryschedule.h"
#include "output/serveraddress.h"

#include <QTreeWidget>

#include <chrono>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int64_t kRecordingFileLimitBytes = 2'000'000'000;
constexpr int kMaxHourWindowMinutes = 30;

int serverTypeCode(const std::string& protocol)
{
    if (protocol == "shoutcast2") return 2;
    if (protocol == "shoutcast") return 1;
    if (protocol == "rtmp") return 3;
    return 0;
}

}  // namespace

int encoderFormatCode(const std::string& format)
{
    if (format == "opus") return kFormatOpus;
    if (format == "vorbis") return kFormatVorbis;
    if (format == "flac") return kFormatFlac;
    if (format == "aac") return kFormatAac;
    return kFormatMp3;
}

ProcessingParams toProcessingParams(const ProcessingSettings& settings)
{
    ProcessingParams params;
    params.highPassEnabled = settings.highPassEnabled;
    params.highPassHz = static_cast<float>(settings.highPassHz);
    params.levelerEnabled = settings.levelerEnabled;
    params.levelerTargetDb = settings.levelerTargetDb;
    params.levelerMaxGainDb = settings.levelerMaxGainDb;
    params.multibandEnabled = settings.multibandEnabled;
    params.multibandLowMidHz = static_cast<float>(settings.multibandLowMidHz);
    params.multibandMidHighHz = static_cast<float>(settings.multibandMidHighHz);
    params.multibandThresholdLowDb = settings.multibandThresholdLowDb;
    params.multibandThresholdMidDb = settings.multibandThresholdMidDb;
    params.multibandThresholdHighDb = settings.multibandThresholdHighDb;
    params.multibandRatio = settings.multibandRatio;
    params.multibandMakeupDb = settings.multibandMakeupDb;
    params.compressorEnabled = settings.compressorEnabled;
    params.compressorThresholdDb = settings.compressorThresholdDb;
    params.compressorRatio = settings.compressorRatio;
    params.compressorAttackMs = settings.compressorAttackMs;
    params.compressorReleaseMs = settings.compressorReleaseMs;
    params.compressorMakeupDb = settings.compressorMakeupDb;
    params.limiterEnabled = settings.limiterEnabled;
    params.limiterCeilingDb = settings.limiterCeilingDb;
    return params;
}

bool MainWindow::streamConfigFor(const ServerProfile& profile, StreamOutput::Config& out,
                                 std::function<QString()>& error) const
{
    for (const Message& issue : validateServer(profile, config.video)) {
        if (issue.severity == 1) continue;
        error = [issue] { return translateMessage(issue); };
        return false;
    }

    const bool rtmp = profile.protocol == "rtmp";
    const VideoSettings video = effectiveVideoSettings(profile, config.video);
    out.sink.withVideo = rtmp && (rtmpServiceForUrl(profile.url).needsVideo || video.enabled);
    out.sink.videoBitrateKbps = video.videoBitrateKbps;

    Message parseError;
    if (!rtmp) {
        if (!parseServerAddress(ensureSecureScheme(profile.url, profile.useTls), out.sink.address,
                                parseError)) {
            error = [parseError] { return translateMessage(parseError); };
            return false;
        }
        out.sink.address.user = profile.username;
        out.sink.address.password = credential(passwordTarget(profile)).value_or(std::string());
    } else {
        const bool parsed = parseServerAddress(profile.url, out.sink.address, parseError);
        if (!parsed || (out.sink.address.scheme != "rtmp" && out.sink.address.scheme != "rtmps")) {
            error = [parseError] {
                return parseError.isEmpty() ? tr("The server address must start with rtmp:// or rtmps://.")
                                            : translateMessage(parseError);
            };
            return false;
        }
        out.sink.streamKey = ConfigStore::readStreamKey(profile).value_or(std::string());
        out.sink.address.user.clear();
        out.sink.address.password.clear();
    }

    out.sink.stationName = profile.stationName;
    out.sink.genre = profile.genre;
    out.sink.description = profile.description;
    out.sink.url = profile.homepage;
    out.sink.isPublic = profile.isPublic;

    out.serverType = serverTypeCode(profile.protocol);
    out.sink.streamId = std::max(profile.shoutcastStreamId, 1);
    if (out.serverType == 2) out.stationLogoPath = config.station.logo;

    if (!profile.useDefaultProcessing) out.processing = toProcessingParams(profile.processing);
    out.agcEnabled = profile.agcEnabled;
    out.sendTitles = profile.sendTitles;
    out.sendCover = profile.sendCover;
    out.retry = makeRetryPolicy(config.retryWorkflow);

    out.statsService = profile.statsService;
    out.statsName = profile.statsName;
    out.statsCredentials.twitchClientId = config.twitchClientId;
    out.statsCredentials.twitchClientSecret = credential(kTwitchClientSecretTarget).value_or(std::string());
    out.statsCredentials.youtubeApiKey = credential(kYouTubeApiKeyTarget).value_or(std::string());

    out.format = encoderFormatCode(profile.format);
    out.encoder.bitrateKbps = profile.bitrateKbps;
    out.encoder.variableBitrate = profile.variableBitrate;
    out.sampleRate = static_cast<uint32_t>(effectiveSampleRate(profile));
    out.channels = profile.channels == 1 ? 1 : 2;
    return true;
}

bool MainWindow::startServer(const ServerProfile& profile)
{
    StreamOutput::Config output;
    const QString name = QString::fromStdString(profile.name);
    std::function<QString()> reason;
    if (!streamConfigFor(profile, output, reason)) {
        log([name, reason] { return tr("[%1] Cannot connect: %2").arg(name, reason()); });
        return false;
    }
    if (output.serverType == 3 && output.sink.streamKey.empty())
        log([name] { return tr("[%1] No stream key is saved. The connection will fail.").arg(name); });
    else if (output.serverType != 3 && output.sink.address.password.empty())
        log([name] {
            return tr("[%1] No password is saved. The server will probably refuse the connection.").arg(name);
        });

    const QString id = QString::fromStdString(profile.id);
    failedServers.remove(id);
    if (!session->isStreaming() && !resumingAfterSilence) restartTracklist();

    if (!session->startStream(profile.id, output)) {
        log([name] { return tr("[%1] The stream could not start.").arg(name); });
        return false;
    }
    if (output.sink.withVideo) startVideo(profile, static_cast<unsigned>(output.sink.videoBitrateKbps));
    return true;
}

Recorder::Config MainWindow::recorderConfig() const
{
    const RecordingSettings& recording = config.recording;
    Recorder::Config out;
    out.format = encoderFormatCode(recording.format);
    out.encoder.bitrateKbps = recording.bitrateKbps;
    out.directory =
        std::filesystem::path(std::u8string(recording.directory.begin(), recording.directory.end()));
    out.pattern = recording.pattern;
    out.station = "Quillonwave";
    for (const ServerProfile& server : config.servers) {
        if (server.enabled && !server.stationName.empty()) {
            out.station = server.stationName;
            break;
        }
    }
    const int mode = recording.splitMode();
    out.splitSeconds = mode == 1 ? static_cast<int64_t>(recording.splitMinutes) * 60 : 0;
    out.splitOnTitleChange = mode == 2;
    out.splitOnWholeHour = mode == 3;
    out.splitNearHourOnTitle = mode == 4;
    out.maxFileBytes = kRecordingFileLimitBytes;
    out.hourBeforeSeconds = std::clamp(recording.splitHourBeforeMin, 0, kMaxHourWindowMinutes) * 60;
    out.hourAfterSeconds = std::clamp(recording.splitHourAfterMin, 0, kMaxHourWindowMinutes) * 60;
    out.splitHourTitle = recording.splitHourTitle;
    return out;
}

void MainWindow::stopCaptureIfIdle()
{
    // The shutdown stops the capture itself, after the outputs.
    if (shuttingDown) return;
    if (!silenceWaitList.isEmpty() || session->isStreaming() || session->isRecording()) return;
    session->stop();
    meter->reset();
}

void MainWindow::restartTracklist()
{
    // Streams that ended without Connect going off left their broadcast's list unsaved; a recording
    // that runs on belongs to the new broadcast and keeps its export due.
    if (tracklistOpen && tracklistPending) {
        exportTracklist();
        tracklistPending = session->isRecording();
    }
    const int64_t nowNs = steadyNs();
    tracklist.reset(nowNs);
    tracklist.add(currentTitle.artist, currentTitle.title, nowNs);
    tracklistOpen = true;
}

void MainWindow::stopVideo(const std::string& id)
{
    videoStreamers.erase(id);
}

}  // namespace kestrelux::gui
