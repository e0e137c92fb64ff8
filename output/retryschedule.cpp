/*
 * Builds retry policies and turns one into a sequence of waits. With phases, each delay comes from
 * the time elapsed since construction or reset(). Without phases, the delay starts at
 * initialDelayMs, gets up to ±jitter of itself added, and is multiplied by factor after each call,
 * up to maxDelayMs. canRetry() compares the count of nextDelay() calls with maxAttempts, and
 * reset() restarts the count, the delay and the phase clock together.
 */
#include "output/retryschedule.h"

#include <algorithm>
#include <cmath>

namespace kestrelux {

namespace {

constexpr int64_t kInitialDelayMs = 1000;
constexpr int64_t kMaxDelayMs = 60000;
constexpr double kFactor = 2.0;
constexpr double kJitter = 0.2;  // ±20 %

// A NaN factor also fails the >= test and becomes 1, so the delay never shrinks. Jitter is held in
// [0, 1], so the lower bound current * (1 - jitter) never goes below zero.
RetryPolicy clamped(RetryPolicy policy)
{
    policy.jitter = std::clamp(policy.jitter, 0.0, 1.0);
    if (!(policy.factor >= 1.0)) policy.factor = 1.0;
    return policy;
}

uint32_t freshSeed()
{
    std::random_device device;
    return device();
}

}  // namespace

RetryPolicy makeRetryPolicy(bool fixedSchedule)
{
    RetryPolicy policy;
    policy.initialDelayMs = kInitialDelayMs;
    policy.maxDelayMs = kMaxDelayMs;
    policy.factor = kFactor;
    policy.jitter = kJitter;
    policy.maxAttempts = 0;
    if (fixedSchedule) {
        policy.jitter = 0;
        policy.phases = {
            {5000, 300000},      // every 5 s for the first 5 min
            {900000, 10800000},  // every 15 min for the next 3 h
            {3600000, 0},        // every hour from then on
        };
    }
    return policy;
}

RetrySchedule::RetrySchedule(const RetryPolicy& policy)
    : RetrySchedule(
          policy, [] { return std::chrono::steady_clock::now(); }, freshSeed())
{}

RetrySchedule::RetrySchedule(const RetryPolicy& policy, Clock clock, uint32_t seed)
    : m_policy(clamped(policy)), m_clock(std::move(clock)), m_generator(seed),
      m_currentDelayMs(m_policy.initialDelayMs), m_start(m_clock())
{}

int64_t RetrySchedule::nextDelay()
{
    if (!m_policy.phases.empty()) {
        int64_t elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - m_start).count();
        const RetryPhase* phase = &m_policy.phases.back();
        // Walks the phases, subtracting each finished phase's duration. Example: with 400000 ms
        // elapsed, the 300000 ms phase is passed, 100000 is left and is below 10800000, so the
        // delay is 900000. Past every bounded phase, the last phase holds.
        for (const RetryPhase& candidate : m_policy.phases) {
            if (candidate.durationMs <= 0 || elapsedMs < candidate.durationMs) {
                phase = &candidate;
                break;
            }
            elapsedMs -= candidate.durationMs;
        }
        ++m_attempts;
        m_currentDelayMs = phase->delayMs;
        return phase->delayMs;
    }

    ++m_attempts;
    const int64_t current = m_currentDelayMs;
    int64_t delay = current;
    if (m_policy.jitter > 0 && current > 0) {
        // 53 random bits from two 32-bit draws, a uniform double in [0, 1)
        const uint64_t a = m_generator();
        const uint64_t b = m_generator();
        const double r = static_cast<double>((b << 21) + (a >> 11)) * 0x1p-53;
        // Example: with current 1000 and jitter 0.2, the delay falls in [800, 1200).
        const double jittered =
            static_cast<double>(current) + (2 * r - 1) * static_cast<double>(current) * m_policy.jitter;
        delay = static_cast<int64_t>(std::max(0.0, jittered));
    }
    // Grows in double, so int64 cannot overflow. With the defaults the waits run 1000, 2000, …
    // 32000, then 60000 from then on.
    m_currentDelayMs = static_cast<int64_t>(
        std::min(static_cast<double>(m_policy.maxDelayMs), static_cast<double>(current) * m_policy.factor));
    return delay;
}

void RetrySchedule::reset()
{
    m_currentDelayMs = m_policy.initialDelayMs;
    m_attempts = 0;
    m_start = m_clock();
}

bool RetrySchedule::canRetry() const
{
    return m_policy.maxAttempts == 0 || m_attempts < m_policy.maxAttempts;
}

}  // namespace kestrelux
