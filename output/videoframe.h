#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kestrelux {

// One H.264 access unit: exactly the bytes that follow the 5-byte AVC video tag header.
struct EncodedVideoFrame {
    std::vector<uint8_t> data;
    bool keyframe = false;
    int64_t timestamp = 0;  // steady-clock nanoseconds
};

// The video mailbox between the video streamer's thread (producer) and an RTMP sink on the sender
// thread (consumer). Every field but keyframeRequested is guarded by mutex.
struct VideoFrame {
    static constexpr size_t kMaxQueuedFrames = 149;  // more: the consumer is stuck, start over

    // Producer side; takes the mutex. A full queue is dropped, and then frames are discarded up to
    // the next keyframe, so that the consumer never gets a frame it cannot decode.
    void push(EncodedVideoFrame frame);

    std::mutex mutex;
    std::vector<uint8_t> sequenceHeader;   // AVC decoder configuration record; empty until set
    std::deque<EncodedVideoFrame> frames;  // oldest first
    int width = 960;
    int height = 540;
    bool waitForKeyframe = true;
    std::atomic<bool> keyframeRequested{false};  // set by the sink, read and cleared by the producer
};

}  // namespace kestrelux
