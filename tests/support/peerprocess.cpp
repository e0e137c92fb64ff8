/*
 * Runs test peers as child processes in their own process group and stops them by signal. spawn
 * resolves the program, lays extra environment entries over the inherited ones and redirects the
 * standard streams before execve. PeerProcess keeps the pid and reaps it through running(), which
 * wait(), state() and stop() all build on. runCommand captures one command's output through a
 * temporary file.
 */
#include "tests/support/peerprocess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qwtest {

namespace {

// The pointers point into the strings' buffers, so the strings must outlive the result and stay
// unchanged; the closing null ends the array as execve requires.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int inFd,
            int outFd)
{
    std::vector<std::string> args = argv;
    // execve does not search PATH, so a bare name is resolved here; a name not found stays as is,
    // execve fails and the child exits with 127.
    if (!args.empty() && args[0].find('/') == std::string::npos) {
        const std::string full = findProgram(args[0]);
        if (!full.empty()) args[0] = full;
    }
    std::vector<std::string> env;
    // An inherited entry is dropped when an extra entry has the same name before "=": extraEnv
    // {"HOME=/x"} replaces HOME instead of adding a second one.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& extra : extraEnv)
            overridden = overridden || extra.substr(0, extra.find('=')) == name;
        if (!overridden) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);

    const pid_t pid = ::fork();
    // The child leads its own process group, so stop() reaches programs it starts through the
    // negative pid. The O_CLOEXEC originals close on exec while their dup2 copies on 0, 1 and 2
    // stay open.
    if (pid == 0) {
        // A test run started with nohup (or from a shell that ignores these) would hand that on to
        // every program it starts; a test that wants a signal ignored starts its program through nohup.
        for (const int signal : {SIGHUP, SIGINT, SIGTERM})
            ::signal(signal, SIG_DFL);
        ::setpgid(0, 0);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

std::string findProgram(const std::string& name)
{
    // Without PATH the default /usr/bin:/bin is used; the sbin folders are always appended, and
    // empty entries are skipped instead of meaning the current folder.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    path += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // the pause only spaces out the looks; the condition decides
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool peersRequired()
{
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                        const std::string& logPath)
{
    const std::string target = logPath.empty() ? "/dev/null" : logPath;
    // The log is opened for appending, so a peer started again adds to the same log.
    const int outFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outFd < 0) return false;
    const int inFd = ::open(m_inputPath.empty() ? "/dev/null" : m_inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (inFd < 0) {
        ::close(outFd);
        return false;
    }
    m_pid = spawn(argv, extraEnv, inFd, outFd);
    ::close(inFd);
    ::close(outFd);
    m_reaped = false;
    return m_pid > 0;
}

bool PeerProcess::running()
{
    if (m_pid <= 0 || m_reaped) return false;
    // Once reaped the status stays in m_status and the pid is not waited for again.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_reaped = true;
        return false;
    }
    return true;
}

int PeerProcess::wait(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A process never started and one ended by a signal both give -1, like a time-out.
    if (m_pid <= 0) return -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

std::string PeerProcess::state()
{
    if (m_pid <= 0) return "not started";
    if (running()) return "running";
    if (WIFEXITED(m_status)) return "exited with code " + std::to_string(WEXITSTATUS(m_status));
    return "killed by signal " + std::to_string(WTERMSIG(m_status));
}

void PeerProcess::stop(std::chrono::milliseconds grace)
{
    // SIGTERM goes to the group and the pid; a process still running after the grace time gets
    // SIGKILL and a blocking waitpid, so no zombie stays behind.
    if (!running()) return;
    ::kill(-m_pid, SIGTERM);
    ::kill(m_pid, SIGTERM);
    if (wait(grace) == -1 && running()) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
        m_reaped = true;
    }
}

std::pair<int, std::string> runCommand(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds deadline,
                                       const std::vector<std::string>& extraEnv)
{
    // mkstemp fills in the X's and creates the file; its descriptor is closed because start()
    // opens the path again for appending.
    char pattern[] = "/tmp/qwtest-out-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return {-1, "mkstemp failed"};
    ::close(fd);
    PeerProcess process;
    if (!process.start(argv, extraEnv, pattern)) {
        ::unlink(pattern);
        return {-1, "could not start " + argv.at(0)};
    }
    int code = process.wait(deadline);
    // This ends a command that ran past its deadline (code -1) before its output is read.
    process.stop();
    std::ifstream in(pattern);
    std::ostringstream out;
    out << in.rdbuf();
    ::unlink(pattern);
    return {code, out.str()};
}

}  // namespace qwtest
