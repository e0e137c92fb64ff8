#pragma once

#include "engine/biquad.h"
#include "engine/compressor.h"
#include "engine/leveler.h"
#include "engine/limiter.h"
#include "engine/multibandcompressor.h"
#include "engine/processingparams.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kestrelux {

// High-pass, leveler, three-band compressor, compressor and limiter, always in that order, in place on
// interleaved float frames. Parameters may be handed over from any thread and take effect at the start
// of the next block; everything else belongs to the one thread that processes audio.
class ProcessingChain {
public:
    ProcessingChain() = default;
    ProcessingChain(const ProcessingChain&) = delete;
    ProcessingChain& operator=(const ProcessingChain&) = delete;
    ProcessingChain(ProcessingChain&&) = delete;
    ProcessingChain& operator=(ProcessingChain&&) = delete;
    ~ProcessingChain() = default;

    // Audio thread (or under the owner's lock that also guards process). Makes every stage fresh.
    void prepare(double sampleRate, int channels);
    // Audio thread only.
    void process(float* samples, size_t frames);
    // Any thread. Values that are not finite are replaced by the field's default.
    void setParams(const ProcessingParams& params);

    // Any thread; each is 0 while its stage is off and may lag one block.
    float levelerGainDb() const { return m_levelerGainDb.load(std::memory_order_relaxed); }
    float compressorReductionDb() const { return m_compressorReductionDb.load(std::memory_order_relaxed); }
    float multibandReductionDb() const { return m_multibandReductionDb.load(std::memory_order_relaxed); }
    float limiterReductionDb() const { return m_limiterReductionDb.load(std::memory_order_relaxed); }

private:
    void applyPendingParams();

    double m_sampleRate = 48000.0;
    int m_channels = 2;
    ProcessingParams m_active;
    std::vector<Biquad> m_highPass;
    Leveler m_leveler;
    MultibandCompressor m_multiband;
    Compressor m_compressor;
    Limiter m_limiter;
    bool m_limiterWasOn = false;
    bool m_prepared = false;

    std::mutex m_pendingMutex;
    ProcessingParams m_pending;  // guarded by m_pendingMutex
    std::atomic<bool> m_dirty{false};

    std::atomic<float> m_compressorReductionDb{0.0f};
    std::atomic<float> m_multibandReductionDb{0.0f};
    std::atomic<float> m_levelerGainDb{0.0f};
    std::atomic<float> m_limiterReductionDb{0.0f};
};

}  // namespace kestrelux
