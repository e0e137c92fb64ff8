#pragma once

#include "engine/silentaudioinput.h"

#include <algorithm>

namespace qwtest {

// Demo audio as fast as the pump takes it: a server that stops reading is full within moments.
class NoWaitClock final : public kestrelux::SilentAudioInput::Clock {
public:
    kestrelux::SilentAudioInput::TimePoint now() override { return m_now; }
    void waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&,
                   kestrelux::SilentAudioInput::TimePoint deadline, const std::function<bool()>&) override
    {
        m_now = std::max(m_now, deadline);
    }

private:
    kestrelux::SilentAudioInput::TimePoint m_now{};
};

}  // namespace qwtest
