/*
 * Moves interleaved float frames from one producer thread to one consumer thread through a fixed
 * ring whose two counters only grow. A slot is a counter modulo the capacity, and the fill level
 * is the difference of the counters. Each side loads its own counter relaxed, loads the other's
 * with acquire and publishes its own with release, so the bytes copied before a store are visible
 * to the side that loads it.
 */
#include "engine/samplefifo.h"

#include <algorithm>
#include <cstring>

namespace kestrelux {

// With zero channels the capacity becomes 0, so write and read take nothing and return before any
// modulo by it.
SampleFifo::SampleFifo(uint64_t capacityFrames, uint16_t channels)
    : m_capacity(channels ? capacityFrames : 0), m_channels(channels),
      m_storage(std::make_unique<float[]>(static_cast<size_t>(m_capacity * channels)))
{}

uint64_t SampleFifo::write(const float* frames, uint64_t count)
{
    const uint64_t writeIndex = m_writeIndex.load(std::memory_order_relaxed);
    const uint64_t used = writeIndex - m_readIndex.load(std::memory_order_acquire);
    const uint64_t taken = std::min(count, m_capacity - used);
    if (taken == 0 || !frames) return 0;
    // A copy that runs past the end wraps to slot 0. With capacity 8, write index 14 and 4 frames,
    // start is 6: two frames go there and two at the start. The second copy is empty when nothing
    // wraps.
    const uint64_t start = writeIndex % m_capacity;
    const uint64_t first = std::min(taken, m_capacity - start);
    std::memcpy(m_storage.get() + start * m_channels, frames, first * m_channels * sizeof(float));
    std::memcpy(m_storage.get(), frames + first * m_channels, (taken - first) * m_channels * sizeof(float));
    m_writeIndex.store(writeIndex + taken, std::memory_order_release);
    return taken;
}

uint64_t SampleFifo::read(float* destination, uint64_t maxFrames)
{
    const uint64_t readIndex = m_readIndex.load(std::memory_order_relaxed);
    const uint64_t count = std::min(maxFrames, m_writeIndex.load(std::memory_order_acquire) - readIndex);
    if (count == 0 || !destination) return 0;
    const uint64_t start = readIndex % m_capacity;
    const uint64_t first = std::min(count, m_capacity - start);
    std::memcpy(destination, m_storage.get() + start * m_channels, first * m_channels * sizeof(float));
    std::memcpy(destination + first * m_channels, m_storage.get(),
                (count - first) * m_channels * sizeof(float));
    m_readIndex.store(readIndex + count, std::memory_order_release);
    return count;
}

uint64_t SampleFifo::available() const
{
    // Read index first: it never passes the write index loaded after it.
    const uint64_t readIndex = m_readIndex.load(std::memory_order_acquire);
    return std::min(m_writeIndex.load(std::memory_order_acquire) - readIndex, m_capacity);
}

void SampleFifo::clear()
{
    m_writeIndex.store(0);
    m_readIndex.store(0);
}

}  // namespace kestrelux
