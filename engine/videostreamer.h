#pragma once

#include "engine/framepacer.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace kestrelux {

class SpectrumTap;
struct VideoFrame;

// Makes the H.264 video of one RTMP server on a thread of its own: the still picture with the level
// display redrawn on every frame, 30 frames a second, handed to the server's sink through its mailbox.
// Knows nothing of titles or settings; the owner hands it each new picture.
class VideoStreamer {
public:
    // Receives plain English text on the streamer's thread.
    using ErrorCallback = std::function<void(const QString&)>;

    static constexpr unsigned kWidth = 960;
    static constexpr unsigned kHeight = 540;
    static constexpr unsigned kFps = 30;
    static constexpr int64_t kKeyframeIntervalNs = 2'000'000'000;

    // Starts the thread. The tap may be empty (no level display input); the clock must outlive the
    // thread.
    VideoStreamer(std::shared_ptr<VideoFrame> mailbox, std::shared_ptr<SpectrumTap> tap, unsigned bitrateKbps,
                  ErrorCallback onError, FramePacer::Clock& clock = FramePacer::steadyClock());
    // Stops the thread and joins it. Called on the streamer's own thread (from its error callback),
    // it cannot join itself: the thread is then left to end on its own after its current pass.
    ~VideoStreamer();
    VideoStreamer(const VideoStreamer&) = delete;
    VideoStreamer& operator=(const VideoStreamer&) = delete;

    // GUI thread. Any size or format; the next frame shows it and is a keyframe.
    void setPicture(const QImage& picture, bool equalizer);
    // Encoded frames handed to the mailbox so far. Any thread.
    uint64_t framesMade() const;
    // Passes of the thread that found no picture to show and so encoded nothing. Any thread.
    uint64_t idlePasses() const;

private:
    struct State;
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;  // shared with the thread, which may outlive this object
    std::thread m_thread;
};

}  // namespace kestrelux
