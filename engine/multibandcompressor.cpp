#include "engine/multibandcompressor.h"

#include "engine/decibels.h"

#include <algorithm>

namespace kestrelux {

namespace {

constexpr double kLowestCrossoverHz = 60.0;
constexpr double kHighestCrossoverHz = 12000.0;
constexpr float kBandKneeDb = 6.0f;

}  // namespace

void MultibandCompressor::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    m_channels = std::max(1, channels);
    m_sections.assign(static_cast<size_t>(m_channels), SectionSet{});
    for (Compressor* band : {&m_low, &m_mid, &m_high})
        band->prepare(m_sampleRate, m_channels);
    designCrossovers();
    configureBands();
}

void MultibandCompressor::configure(const MultibandSettings& settings)
{
    const bool crossoversMoved =
        settings.lowMidHz != m_settings.lowMidHz || settings.midHighHz != m_settings.midHighHz;
    m_settings = settings;
    if (!(m_settings.ratio >= 1.0f)) m_settings.ratio = 1.0f;
    if (crossoversMoved) designCrossovers();
    configureBands();
}

void MultibandCompressor::designCrossovers()
{
    const double limit =
        std::min(static_cast<double>(static_cast<float>(m_sampleRate * 0.5)) * 0.8, kHighestCrossoverHz);
    const double lo = std::clamp(static_cast<double>(m_settings.lowMidHz), kLowestCrossoverHz,
                                 std::max(kLowestCrossoverHz, limit * 0.5));
    const double hi =
        std::clamp(static_cast<double>(m_settings.midHighHz), 2.0 * lo, std::max(limit, 2.0 * lo));
    m_lowCrossoverHz = lo;
    m_highCrossoverHz = hi;
    for (SectionSet& set : m_sections) {
        for (size_t i = 0; i < 2; ++i) {
            set[0 + i].designLowPass(m_sampleRate, lo);
            set[2 + i].designHighPass(m_sampleRate, lo);
            set[4 + i].designLowPass(m_sampleRate, hi);
            set[6 + i].designHighPass(m_sampleRate, hi);
            set[8 + i].designLowPass(m_sampleRate, hi);
            set[10 + i].designHighPass(m_sampleRate, hi);
        }
    }
}

void MultibandCompressor::configureBands()
{
    const float ratio = m_settings.ratio;
    m_low.configure({m_settings.thresholdLowDb, ratio, kBandKneeDb, 30.0f, 300.0f, 0.0f});
    m_mid.configure({m_settings.thresholdMidDb, ratio, kBandKneeDb, 15.0f, 200.0f, 0.0f});
    m_high.configure({m_settings.thresholdHighDb, ratio, kBandKneeDb, 5.0f, 100.0f, 0.0f});
}

void MultibandCompressor::process(float* samples, size_t frames)
{
    const auto channels = static_cast<size_t>(m_channels);
    const size_t count = frames * channels;
    if (m_lowBand.size() < count) {
        m_lowBand.resize(count);
        m_midBand.resize(count);
        m_highBand.resize(count);
    }
    // Frame by frame with the channels inside: their independent filter chains then overlap in the CPU.
    for (size_t frame = 0; frame < count; frame += channels) {
        for (size_t c = 0; c < channels; ++c) {
            SectionSet& s = m_sections[c];
            const size_t i = frame + c;
            const float x = samples[i];
            const float low = s[1].step(s[0].step(x));
            const float rest = s[3].step(s[2].step(x));
            m_lowBand[i] = s[9].step(s[8].step(low)) + s[11].step(s[10].step(low));
            m_midBand[i] = s[5].step(s[4].step(rest));
            m_highBand[i] = s[7].step(s[6].step(rest));
        }
    }
    for (SectionSet& set : m_sections)
        for (Biquad& section : set)
            section.flushTinyState();
    m_low.process(m_lowBand.data(), frames);
    m_mid.process(m_midBand.data(), frames);
    m_high.process(m_highBand.data(), frames);
    const float makeup = static_cast<float>(decibels::toGain(static_cast<double>(m_settings.makeupDb)));
    for (size_t i = 0; i < count; ++i)
        samples[i] = (m_lowBand[i] + m_midBand[i] + m_highBand[i]) * makeup;
}

float MultibandCompressor::reduction() const
{
    return std::max({0.0f, m_low.envelopeDb(), m_mid.envelopeDb(), m_high.envelopeDb()});
}

void MultibandCompressor::reset()
{
    for (SectionSet& set : m_sections)
        for (Biquad& section : set)
            section.reset();
    for (Compressor* band : {&m_low, &m_mid, &m_high})
        band->reset();
}

}  // namespace kestrelux
