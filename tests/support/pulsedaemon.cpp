/*
 * Runs a private pulseaudio server as a child process and drives it with the pactl and paplay
 * command-line tools. start writes a startup script that first loads the native-protocol module on
 * a socket inside the temporary folder and then the caller's lines, launches the server with that
 * script, and polls until the socket exists and pactl info succeeds. Every tool call passes both
 * --server and environment(), so clients are pointed at this server's socket. stop, kill and the
 * destructor all act on the one PeerProcess, and the temporary folder holds the script, socket,
 * log and sound files.
 */
#include "tests/support/pulsedaemon.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace qwtest {

namespace {

// Pause between readiness checks in start; the total wait stays capped by the caller's deadline.
constexpr std::chrono::milliseconds kPollInterval{20};

}  // namespace

PulseDaemon::~PulseDaemon()
{
    stop();
}

std::vector<std::string> PulseDaemon::environment() const
{
    return {
        "PULSE_SERVER=" + server(),
        "HOME=" + m_dir.file("home"),
        "XDG_RUNTIME_DIR=" + m_dir.path(),
        "XDG_CONFIG_HOME=" + m_dir.file("home/.config"),
        "PULSE_RUNTIME_PATH=" + m_dir.file("runtime"),
        "PULSE_STATE_PATH=" + m_dir.file("state"),
        // No session bus: the server's optional D-Bus parts give up at once.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_dir.file("no-bus"),
        "DISPLAY=",
    };
}

std::string PulseDaemon::log() const
{
    return readFile(m_dir.file("daemon.log"));
}

bool PulseDaemon::start(const std::vector<std::string>& scriptLines, std::chrono::milliseconds deadline)
{
    const std::string program = findProgram("pulseaudio");
    // An empty path means no pulseaudio binary was found, and start fails before creating
    // anything.
    if (program.empty()) return false;
    // The folders named in environment() are created up front, since the server is started with
    // those paths.
    for (const char* folder : {"home/.config", "runtime", "state"})
        std::filesystem::create_directories(m_dir.file(folder));
    // The native-protocol module comes first, so the socket exists whatever the caller's lines
    // load; auth-anonymous=1 lets clients connect without authenticating.
    std::string script =
        "load-module module-native-protocol-unix auth-anonymous=1 socket=" + m_dir.file("native") + "\n";
    for (const std::string& line : scriptLines)
        script += line + "\n";
    writeFile(m_dir.file("daemon.pa"), script);
    // Root is warned about but allowed; as root no system-wide instance is used since -n and -F
    // leave out every default module and the socket lives in our own folder.
    const std::vector<std::string> argv = {program,
                                           "-n",
                                           "--daemonize=no",
                                           "--exit-idle-time=-1",
                                           "--use-pid-file=no",
                                           "--realtime=no",
                                           "--high-priority=no",
                                           "--log-target=stderr",
                                           "-F",
                                           m_dir.file("daemon.pa")};
    // The server logs to stderr, which goes to daemon.log; log() reads that file back for failure
    // messages.
    if (!m_process.start(argv, environment(), m_dir.file("daemon.log"))) return false;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        // A server that exited, for example on a bad script line, fails start at once instead of
        // waiting out the deadline.
        if (!m_process.running()) return false;
        // The socket file alone is not enough, because it can exist before the server answers;
        // pactl info must also exit with 0.
        if (std::filesystem::exists(m_dir.file("native")) && pactl({"info"}).first == 0) return true;
        std::this_thread::sleep_for(kPollInterval);  // polling a readiness condition, bounded by the deadline
    }
    return false;
}

void PulseDaemon::stop()
{
    m_process.stop();
}

void PulseDaemon::kill()
{
    // Only a running server is signalled. SIGKILL gives it no chance to clean up, and the wait of
    // up to ten seconds lets it end before kill returns.
    if (m_process.running()) {
        ::kill(m_process.pid(), SIGKILL);
        m_process.wait(std::chrono::seconds(10));
    }
}

std::pair<int, std::string> PulseDaemon::pactl(const std::vector<std::string>& args) const
{
    // The server is named both with --server and through the same environment, so pactl talks to
    // this server whichever setting it consults.
    std::vector<std::string> argv = {"pactl", "--server=" + server()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, std::chrono::seconds(10), environment());
}

int PulseDaemon::loadModule(const std::string& name, const std::string& arguments)
{
    std::vector<std::string> args = {"load-module", name};
    // An empty arguments string adds no argument, so pactl sees just the module name.
    if (!arguments.empty()) args.push_back(arguments);
    const auto [code, output] = pactl(args);
    if (code != 0) return -1;
    char* end = nullptr;
    // pactl prints the new module's index, and strtol reads the leading number: output "23\n"
    // gives 23. When no digit is read, end stays at the start and -1 is returned.
    const long index = std::strtol(output.c_str(), &end, 10);
    return end == output.c_str() ? -1 : static_cast<int>(index);
}

bool PulseDaemon::unloadModule(int index)
{
    return pactl({"unload-module", std::to_string(index)}).first == 0;
}

bool PulseDaemon::playRaw(const std::string& sink, const std::vector<int16_t>& samples, unsigned rate,
                          unsigned channels)
{
    // The file name carries the sample count, so plays of different lengths use different files,
    // while a play of the same length overwrites the earlier file.
    const std::string path = m_dir.file("play-" + std::to_string(samples.size()) + ".raw");
    // The samples are written as raw bytes in host order, which --format=s16le matches on a
    // little-endian host.
    writeFile(path,
              std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)));
    const std::vector<std::string> argv = {"paplay",
                                           "--server=" + server(),
                                           "--device=" + sink,
                                           "--raw",
                                           "--format=s16le",
                                           "--rate=" + std::to_string(rate),
                                           "--channels=" + std::to_string(channels),
                                           path};
    // paplay returns only after the whole file has played; the 30-second limit bounds long or
    // stuck playback.
    return runCommand(argv, std::chrono::seconds(30), environment()).first == 0;
}

}  // namespace qwtest
