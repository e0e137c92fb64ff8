/*
 * Fills the video mailbox from the producer, holding the mutex for the whole push.
 */
#include "output/videoframe.h"

#include <utility>

namespace kestrelux {

void VideoFrame::push(EncodedVideoFrame frame)
{
    const std::lock_guard lock(mutex);
    // Clears only when 150 frames already wait; the incoming frame is then kept only if it is a
    // keyframe.
    if (frames.size() > kMaxQueuedFrames) {
        frames.clear();
        waitForKeyframe = true;
    }
    if (waitForKeyframe) {
        if (!frame.keyframe) return;
        waitForKeyframe = false;
    }
    frames.push_back(std::move(frame));
}

}  // namespace kestrelux
