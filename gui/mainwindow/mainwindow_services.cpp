// What the window asks of its surroundings: the clock, the sound devices, the credential store and
// the configuration rules. Each is one function, so that its source can change in one place.
#include "gui/mainwindow/mainwindow.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/rtmpservice.h"
#include "engine/pulse/pulsedevicelist.h"

#include <cstdlib>
#include <cstring>

namespace kestrelux::gui {

namespace {

Message ruleMessage(const char* text)
{
    return Message(text, {}, 0);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

QDateTime MainWindow::localNow() const
{
    return services.now ? services.now() : QDateTime::currentDateTime();
}

std::vector<AudioDevice> MainWindow::audioDevices() const
{
    if (services.listDevices) return services.listDevices();
    // The stand-in input has no devices to choose from; asking the sound server would only wait.
    const char* testAudio = std::getenv("KESTRELUX_TEST_AUDIO");
    if (testAudio && *testAudio && std::strcmp(testAudio, "0") != 0) return {};
    return pulse::listAudioDevices();
}

std::optional<std::string> MainWindow::credential(const std::string& target) const
{
    return readCredential(target);
}

void MainWindow::migrateCredentials()
{
    moveLegacyPasswords(config.servers);
    deleteCredential(kMixcloudClientSecretTarget);
    deleteCredential(kMixcloudAccessTokenTarget);
}

std::string MainWindow::passwordTargetOf(const ServerProfile& profile) const
{
    return passwordTarget(profile);
}

std::string MainWindow::streamKeyOf(const ServerProfile& profile) const
{
    return credential(streamKeyTarget(profile)).value_or(std::string());
}

bool MainWindow::serviceNeedsVideo(const ServerProfile& profile) const
{
    return rtmpServiceForUrl(profile.url).needsVideo;
}

int MainWindow::sampleRateOf(const ServerProfile& profile) const
{
    return profile.format == "opus" ? 48000 : profile.sampleRate;
}

int MainWindow::splitModeOf(const RecordingSettings& recording) const
{
    if (recording.splitMinutes > 0) return 1;
    if (recording.splitOnTitleChange) return 2;
    if (recording.splitOnWholeHour) return 3;
    if (recording.splitNearHourOnTitle) return 4;
    return 0;
}

std::vector<Message> MainWindow::serverIssues(const ServerProfile& profile) const
{
    std::vector<Message> issues;
    if (profile.protocol == "rtmp") {
        if (profile.url.empty())
            issues.push_back(ruleMessage("Enter the server address (rtmp:// or rtmps://)."));
        else if (!startsWith(profile.url, "rtmp://") && !startsWith(profile.url, "rtmps://"))
            issues.push_back(ruleMessage("The server address must start with rtmp:// or rtmps://."));
    } else if (profile.url.empty()) {
        issues.push_back(ruleMessage("Enter the server address."));
    }
    return issues;
}

std::vector<Message> MainWindow::recordingIssues(const RecordingSettings& recording) const
{
    std::vector<Message> issues;
    if (!recording.enabled) return issues;
    if (recording.directory.empty()) issues.push_back(ruleMessage("Choose a folder for recordings."));
    if (recording.pattern.empty()) issues.push_back(ruleMessage("Enter a file name pattern."));
    if (recording.splitMinutes < 0) issues.push_back(ruleMessage("The split interval cannot be negative."));
    return issues;
}

}  // namespace kestrelux::gui
