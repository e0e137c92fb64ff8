/*
 * Runs a per-channel high-pass filter, a leveler, a three-band compressor, a compressor and a
 * limiter in place on interleaved float blocks. setParams sanitises new parameters, stores them
 * under a mutex and raises an atomic flag. process, on the audio thread, then adopts them at the
 * start of its next block through applyPendingParams, which reconfigures or resets only the stages
 * that need it. prepare sizes every stage for a rate and channel count and configures it from the
 * active parameters. After each block, every stage's gain or reduction goes to an atomic that
 * meters read, with 0 when the stage is off.
 */
#include "engine/processingchain.h"

#include <algorithm>
#include <cmath>

namespace kestrelux {

namespace {

// Every number of the record, so that a non-finite one can be put back to its default.
constexpr float ProcessingParams::*kNumberFields[] = {
    &ProcessingParams::highPassHz,
    &ProcessingParams::levelerTargetDb,
    &ProcessingParams::levelerMaxGainDb,
    &ProcessingParams::levelerMaxCutDb,
    &ProcessingParams::levelerGateDb,
    &ProcessingParams::levelerRiseSeconds,
    &ProcessingParams::levelerFallSeconds,
    &ProcessingParams::levelerWindowMs,
    &ProcessingParams::multibandLowMidHz,
    &ProcessingParams::multibandMidHighHz,
    &ProcessingParams::multibandThresholdLowDb,
    &ProcessingParams::multibandThresholdMidDb,
    &ProcessingParams::multibandThresholdHighDb,
    &ProcessingParams::multibandRatio,
    &ProcessingParams::multibandMakeupDb,
    &ProcessingParams::compressorThresholdDb,
    &ProcessingParams::compressorRatio,
    &ProcessingParams::compressorKneeDb,
    &ProcessingParams::compressorAttackMs,
    &ProcessingParams::compressorReleaseMs,
    &ProcessingParams::compressorMakeupDb,
    &ProcessingParams::limiterCeilingDb,
    &ProcessingParams::limiterLookaheadMs,
    &ProcessingParams::limiterReleaseMs,
};

// A corrupt configuration can carry NaN or infinity; one of those in a filter or gain state would
// silence the stream for good.
ProcessingParams withFiniteNumbers(ProcessingParams params)
{
    // A default-constructed record supplies the fallback value for each field.
    const ProcessingParams defaults;
    // Only float fields are listed. A float added to ProcessingParams but not to kNumberFields is
    // never checked.
    for (const auto field : kNumberFields)
        if (!std::isfinite(params.*field)) params.*field = defaults.*field;
    return params;
}

// Aggregate initialisation is positional, so this order must follow the settings type's member
// order; the same holds for the three functions below.
LevelerSettings levelerSettings(const ProcessingParams& p)
{
    return {p.levelerTargetDb,    p.levelerMaxGainDb,   p.levelerMaxCutDb, p.levelerGateDb,
            p.levelerRiseSeconds, p.levelerFallSeconds, p.levelerWindowMs};
}

MultibandSettings multibandSettings(const ProcessingParams& p)
{
    return {p.multibandLowMidHz,       p.multibandMidHighHz,       p.multibandThresholdLowDb,
            p.multibandThresholdMidDb, p.multibandThresholdHighDb, p.multibandRatio,
            p.multibandMakeupDb};
}

CompressorSettings compressorSettings(const ProcessingParams& p)
{
    return {p.compressorThresholdDb, p.compressorRatio,     p.compressorKneeDb,
            p.compressorAttackMs,    p.compressorReleaseMs, p.compressorMakeupDb};
}

LimiterSettings limiterSettings(const ProcessingParams& p)
{
    return {p.limiterCeilingDb, p.limiterLookaheadMs, p.limiterReleaseMs};
}

// Multiband and limiter are reconfigured only when one of their values differs, while leveler and
// compressor are reconfigured on every update.
bool sameMultiband(const ProcessingParams& a, const ProcessingParams& b)
{
    return a.multibandLowMidHz == b.multibandLowMidHz && a.multibandMidHighHz == b.multibandMidHighHz &&
           a.multibandThresholdLowDb == b.multibandThresholdLowDb &&
           a.multibandThresholdMidDb == b.multibandThresholdMidDb &&
           a.multibandThresholdHighDb == b.multibandThresholdHighDb && a.multibandRatio == b.multibandRatio &&
           a.multibandMakeupDb == b.multibandMakeupDb;
}

bool sameLimiter(const ProcessingParams& a, const ProcessingParams& b)
{
    return a.limiterCeilingDb == b.limiterCeilingDb && a.limiterLookaheadMs == b.limiterLookaheadMs &&
           a.limiterReleaseMs == b.limiterReleaseMs;
}

}  // namespace

void ProcessingChain::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    // A channel count of 0 or less becomes 1, so every stage has at least one channel.
    m_channels = std::max(1, channels);
    // Assigning fresh Biquads discards any filter state from an earlier format.
    m_highPass.assign(static_cast<size_t>(m_channels), Biquad{});
    for (Biquad& section : m_highPass)
        section.designHighPass(m_sampleRate, m_active.highPassHz);
    m_leveler.prepare(m_sampleRate, m_channels);
    m_leveler.configure(levelerSettings(m_active));
    m_multiband.prepare(m_sampleRate, m_channels);
    m_multiband.configure(multibandSettings(m_active));
    m_compressor.prepare(m_sampleRate, m_channels);
    m_compressor.configure(compressorSettings(m_active));
    m_limiter.prepare(m_sampleRate, m_channels);
    m_limiter.configure(limiterSettings(m_active));
    // Synced here, so the first block after prepare does not reset the freshly prepared limiter
    // again.
    m_limiterWasOn = m_active.limiterEnabled;
    m_prepared = true;
}

void ProcessingChain::setParams(const ProcessingParams& params)
{
    // Sanitised before the lock is taken, which keeps the audio thread's wait on m_pendingMutex
    // short.
    const ProcessingParams checked = withFiniteNumbers(params);
    const std::lock_guard lock(m_pendingMutex);
    m_pending = checked;
    // The release store pairs with the acquire load in process.
    m_dirty.store(true, std::memory_order_release);
}

void ProcessingChain::applyPendingParams()
{
    ProcessingParams next;
    {
        const std::lock_guard lock(m_pendingMutex);
        next = m_pending;
        // Cleared under the lock: a setParams that follows the copy sets the flag again and is
        // adopted on the next block.
        m_dirty.store(false, std::memory_order_relaxed);
    }
    // This reference stays valid until m_active is overwritten at the end, which is why that
    // assignment comes last.
    const ProcessingParams& old = m_active;

    // Coefficients are redesigned only on a change of frequency, and the filter state carries on.
    if (next.highPassHz != old.highPassHz)
        for (Biquad& section : m_highPass)
            section.designHighPass(m_sampleRate, next.highPassHz);
    // A filter switched back on starts from zero state instead of the state left from when it was
    // last used.
    if (next.highPassEnabled && !old.highPassEnabled)
        for (Biquad& section : m_highPass)
            section.reset();

    m_leveler.configure(levelerSettings(next));
    if (next.levelerEnabled && !old.levelerEnabled) m_leveler.reset();

    if (!sameMultiband(next, old)) m_multiband.configure(multibandSettings(next));
    if (next.multibandEnabled && !old.multibandEnabled) m_multiband.reset();

    m_compressor.configure(compressorSettings(next));
    if (next.compressorEnabled && !old.compressorEnabled) m_compressor.reset();

    // The limiter is reset in process, when m_limiterWasOn shows it has just been switched on.
    if (!sameLimiter(next, old)) m_limiter.configure(limiterSettings(next));

    m_active = next;
}

void ProcessingChain::process(float* samples, size_t frames)
{
    // Without prepare, the defaults of 48000 Hz and 2 channels apply.
    if (!m_prepared)  // an owner that forgot prepare gets the default format rather than a crash
        prepare(m_sampleRate, m_channels);
    if (m_dirty.load(std::memory_order_acquire)) applyPendingParams();

    if (m_active.highPassEnabled) {
        const auto channels = static_cast<size_t>(m_channels);
        const size_t count = frames * channels;
        // channels inside: their filter recursions then run side by side
        for (size_t frame = 0; frame < count; frame += channels)
            for (size_t c = 0; c < channels; ++c)
                samples[frame + c] = m_highPass[c].step(samples[frame + c]);
        // Called once per block rather than once per sample.
        for (Biquad& section : m_highPass)
            section.flushTinyState();
    }

    float levelerGain = 0.0f;
    if (m_active.levelerEnabled) {
        m_leveler.process(samples, frames);
        levelerGain = m_leveler.currentGainDb();
    }
    // Stored even when the stage is off, so a meter drops to 0 as soon as the stage is disabled.
    m_levelerGainDb.store(levelerGain, std::memory_order_relaxed);

    float multibandReduction = 0.0f;
    if (m_active.multibandEnabled) {
        m_multiband.process(samples, frames);
        multibandReduction = m_multiband.reduction();
    }
    m_multibandReductionDb.store(multibandReduction, std::memory_order_relaxed);

    float compressorReduction = 0.0f;
    if (m_active.compressorEnabled) {
        m_compressor.process(samples, frames);
        compressorReduction = m_compressor.envelopeDb();
    }
    m_compressorReductionDb.store(compressorReduction, std::memory_order_relaxed);

    float limiterReduction = 0.0f;
    if (m_active.limiterEnabled) {
        // The limiter starts from a fresh state when it has just been enabled, but not on every
        // block.
        if (!m_limiterWasOn) m_limiter.reset();
        m_limiter.process(samples, frames);
        limiterReduction = m_limiter.reductionDb();
    }
    m_limiterReductionDb.store(limiterReduction, std::memory_order_relaxed);
    // Updated after the stage runs, so the next block can tell whether the limiter was enabled
    // this time.
    m_limiterWasOn = m_active.limiterEnabled;
}

}  // namespace kestrelux
