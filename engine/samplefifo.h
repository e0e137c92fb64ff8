#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace kestrelux {

// A lock-free ring of interleaved float frames for exactly one producer thread (write) and one consumer
// thread (read). What does not fit is refused at once, never waited for.
class alignas(64) SampleFifo {
public:
    SampleFifo(uint64_t capacityFrames, uint16_t channels);
    SampleFifo(const SampleFifo&) = delete;
    SampleFifo& operator=(const SampleFifo&) = delete;

    // Producer only: copies as many whole frames as fit; returns the number taken (0 when full).
    uint64_t write(const float* frames, uint64_t count);
    // Consumer only: copies up to maxFrames; returns the number read.
    uint64_t read(float* destination, uint64_t maxFrames);
    uint64_t available() const;
    // Only while no producer writes and no consumer reads.
    void clear();

    uint64_t capacity() const { return m_capacity; }
    uint16_t channels() const { return m_channels; }

private:
    alignas(64) std::atomic<uint64_t> m_writeIndex{0};  // frames written since construction or clear
    alignas(64) std::atomic<uint64_t> m_readIndex{0};   // frames read
    alignas(64) const uint64_t m_capacity;
    const uint16_t m_channels;
    const std::unique_ptr<float[]> m_storage;
};

}  // namespace kestrelux
