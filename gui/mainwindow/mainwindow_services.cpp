// What the window asks of its surroundings: the clock, the sound devices and the credential store. Each is
// one function, so that its source can change in one place.
#include "gui/mainwindow/mainwindow.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "engine/pulse/pulsedevicelist.h"

#include <cstdlib>
#include <cstring>

namespace kestrelux::gui {

QDateTime MainWindow::localNow() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

std::vector<AudioDevice> MainWindow::audioDevices() const
{
    if (m_services.listDevices) return m_services.listDevices();
    // The stand-in input has no devices to choose from; asking the sound server would only wait.
    const char* testAudio = std::getenv("KESTRELUX_TEST_AUDIO");
    if (testAudio && *testAudio && std::strcmp(testAudio, "0") != 0) return {};
    return pulse::listAudioDevices();
}

std::optional<std::string> MainWindow::credential(const std::string& target) const
{
    return readCredential(credentials(), target);
}

ICredentialStore& MainWindow::credentials() const
{
    return m_services.credentials ? m_services.credentials->get() : credentialStore();
}

void MainWindow::migrateCredentials()
{
    moveLegacyPasswords(m_config.servers);
    m_config.migrateStreamKeys();
    deleteCredential(kMixcloudClientSecretTarget);
    deleteCredential(kMixcloudAccessTokenTarget);
}

}  // namespace kestrelux::gui
