/*
 * Runs ffmpeg as a one-shot RTMP listener on a loopback port. It treats the server as ready once
 * /proc/net/tcp shows the port in LISTEN state, and it exposes the server's log and exit code for
 * the test to check.
 */
#include "tests/support/ffmpegrtmpserver.h"

#include "tests/support/ports.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace qwtest {
namespace {

bool listening(uint16_t port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        // "  sl  local_address rem_address   st ..." with st 0A = LISTEN
        char address[64] = {}, remote[64] = {}, state[8] = {};
        unsigned slot = 0;
        if (std::sscanf(line.c_str(), " %u: %63s %63s %7s", &slot, address, remote, state) == 4 &&
            std::string(address) == local && std::string(state) == "0A")
            return true;
    }
    return false;
}

}  // namespace

bool waitForListening(uint16_t port, int deadlineMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (!listening(port)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool FfmpegRtmpServer::start(const std::string& streamKey)
{
    // A port found free may be taken before ffmpeg binds it. If the port never listens within 10
    // s, this ffmpeg is stopped and a fresh port is tried, up to three times in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeLoopbackPort();
        const std::string url = "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live/" + streamKey;
        if (!m_process.start({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "verbose", "-listen", "1",
                              "-i", url, "-c", "copy", "-f", "flv", "-y", output()},
                             {}, m_dir.file("ffmpeg.log")))
            return false;
        if (waitForListening(m_port, 10000)) return true;
        m_process.stop();
    }
    return false;
}

std::string FfmpegRtmpServer::log() const
{
    return readFile(m_dir.file("ffmpeg.log"));
}

int FfmpegRtmpServer::waitForExit()
{
    return m_process.wait(std::chrono::seconds(20));
}

}  // namespace qwtest
