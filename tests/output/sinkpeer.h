#pragma once

// Helpers of the sink tests that talk to real servers: encoded audio made by ffmpeg and a listener
// (ffmpeg reading the mount) that must decode what the sink sent.

#include "output/istreamsink.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace qwtest {

// Ten seconds of a 440 Hz tone, encoded by ffmpeg: "mp3" (128 kbit/s) or "opus" (Ogg Opus).
inline std::string encodedTone(const TempDir& dir, const std::string& format)
{
    const std::string file = dir.file("tone." + format);
    const std::vector<std::string> codec =
        format == "mp3" ? std::vector<std::string>{"-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3"}
                        : std::vector<std::string>{"-c:a", "libopus", "-b:a", "64k", "-f", "ogg"};
    std::vector<std::string> argv = {
        "ffmpeg", "-nostdin", "-v", "error",
        "-f",     "lavfi",    "-i", "sine=frequency=440:duration=10:sample_rate=48000",
        "-ac",    "2"};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(file);
    if (runCommand(argv).first != 0) return {};
    return readFile(file);
}

// Feeds audio (from the start again at its end) through the sink in small pieces for as long as
// until() is false, the sink takes audio and the deadline has not passed. True when until() held.
// The deadline only bounds a failure (a loaded machine with sanitizers is the normal case).
inline bool feedUntil(kestrelux::IStreamSink& sink, const std::string& audio,
                      const std::function<bool()>& until,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60))
{
    constexpr size_t kPieceBytes = 4096;  // 256 ms at 128 kbit/s
    constexpr auto kPiecePause = std::chrono::milliseconds(50);
    const auto end = std::chrono::steady_clock::now() + deadline;
    size_t offset = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (until()) return true;
        const size_t piece = std::min(kPieceBytes, audio.size() - offset);
        size_t sent = 0;
        while (sent < piece && sink.isConnected())
            sent += sink.send(audio.data() + offset + sent, piece - sent);
        if (!sink.isConnected()) return until();
        offset = (offset + piece) % audio.size();
        // a live source's pace (a few times real time): a server drops listeners that fall far behind
        std::this_thread::sleep_for(kPiecePause);
    }
    return until();
}

// An ffmpeg listener on the server's mount that decodes one second of audio while the sink keeps
// feeding the server. True when it decoded that second (log says what went wrong otherwise).
inline bool listenerDecodes(kestrelux::IStreamSink& sink, const std::string& audio,
                            const IcecastServer& server, const std::string& mount,
                            const std::string& inputFormat, const TempDir& dir, std::string& log)
{
    // A logged-in source is not yet a live mount: icecast2 sets the mount up after the login answer
    // (after the stream headers on its Shoutcast port), and a listener that comes first gets a 404.
    if (!feedUntil(sink, audio, [&] { return server.mountIsLive(mount); })) {
        log = "the mount " + mount + " never went live";
        return false;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + mount;
    const std::string out = dir.file("heard.raw");
    PeerProcess listener;
    if (!listener.start({"ffmpeg", "-nostdin", "-v", "error", "-f", inputFormat, "-i", url, "-t", "1", "-ac",
                         "2", "-ar", "48000", "-f", "s16le", "-y", out},
                        {}, dir.file("listener.log")))
        return false;
    int exitCode = -1;
    feedUntil(sink, audio, [&] {
        if (listener.running()) return false;
        exitCode = listener.wait(std::chrono::milliseconds(0));
        return true;
    });
    listener.stop();
    log = readFile(dir.file("listener.log"));
    std::error_code ec;
    const auto size = std::filesystem::file_size(out, ec);
    // one second of 16-bit stereo at 48 kHz; a decoder may end a frame early
    return exitCode == 0 && !ec && size >= 48000 * 4 * 9 / 10;
}

}  // namespace qwtest
