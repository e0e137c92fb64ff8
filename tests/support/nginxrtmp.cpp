#include "tests/support/nginxrtmp.h"

#include "tests/support/ports.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace qwtest {
namespace {

constexpr const char* kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

std::string configuration(const std::string& dir, uint16_t port)
{
    return "load_module " + std::string(kModule) +
           ";\n"
           "daemon off;\n"
           "master_process off;\n"
           "pid " +
           dir +
           "/nginx.pid;\n"
           "error_log " +
           dir +
           "/error.log info;\n"
           "events { worker_connections 64; }\n"
           "rtmp {\n"
           "    server {\n"
           "        listen 127.0.0.1:" +
           std::to_string(port) +
           ";\n"
           "        chunk_size 4096;\n"
           "        application live {\n"
           "            live on;\n"
           "            record all;\n"
           "            record_path " +
           dir +
           "/recordings;\n"
           "            record_unique off;\n"
           "            allow publish 127.0.0.1;\n"
           "            deny publish all;\n"
           "        }\n"
           "    }\n"
           "}\n";
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

}  // namespace

bool NginxRtmp::available()
{
    return !findProgram("nginx").empty() && ::access(kModule, R_OK) == 0;
}

bool NginxRtmp::start()
{
    std::filesystem::create_directories(recordingDir());
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        const std::string conf = m_dir.file("nginx.conf");
        writeFile(conf, configuration(m_dir.path(), m_port));
        if (!m_process.start({"nginx", "-p", m_dir.path() + "/", "-e", m_dir.file("error.log"), "-c", conf},
                             {}, m_dir.file("stdout.log")))
            return false;
        // a probe connection could reach another test's server that took the port in between
        if (waitUntilListening(m_process, m_port, std::chrono::seconds(30))) return true;
        m_process.stop();  // the port was taken in between: try another
    }
    return false;
}

std::string NginxRtmp::log() const
{
    return readFile(m_dir.file("error.log")) + readFile(m_dir.file("stdout.log"));
}

bool NginxRtmp::stopGracefully()
{
    if (!m_process.running()) return false;
    // nginx may close a client whose last bytes it has not read yet when it is told to quit, so
    // first wait until it has seen every client go (its log says so).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::string text = readFile(m_dir.file("error.log"));
        if (count(text, "client connected") <= count(text, "disconnect, client")) break;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_process.pid(), SIGQUIT);
    if (m_process.wait(std::chrono::seconds(10)) == 0) return true;
    m_process.stop();
    return false;
}

}  // namespace qwtest
