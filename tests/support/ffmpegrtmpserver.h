#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <string>

namespace qwtest {

// "ffmpeg -listen 1" as a one-shot RTMP server on 127.0.0.1 and a free port: it takes one
// publisher on rtmp://127.0.0.1:port/live/<key> and copies the stream into output().
class FfmpegRtmpServer {
public:
    FfmpegRtmpServer() = default;
    FfmpegRtmpServer(const FfmpegRtmpServer&) = delete;
    FfmpegRtmpServer& operator=(const FfmpegRtmpServer&) = delete;

    // Starts and waits until the port listens (without connecting: ffmpeg takes one client only).
    bool start(const std::string& streamKey);
    uint16_t port() const { return m_port; }
    std::string output() const { return m_dir.file("received.flv"); }
    std::string log() const;
    // Waits for ffmpeg to finish the file after the publisher has gone; its exit code or -1.
    int waitForExit();

private:
    TempDir m_dir;
    PeerProcess m_process;
    uint16_t m_port = 0;
};

// True once a socket listens on 127.0.0.1:port (read from /proc/net/tcp), false after the deadline.
bool waitForListening(uint16_t port, int deadlineMs);

}  // namespace qwtest
