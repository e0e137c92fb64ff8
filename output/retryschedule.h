#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kestrelux {

struct RetryPhase {
    int64_t delayMs = 0;
    int64_t durationMs = 0;  // 0 or less: for ever
};

struct RetryPolicy {
    int64_t initialDelayMs = 1000;
    int64_t maxDelayMs = 60000;
    double factor = 2.0;
    double jitter = 0.2;             // fraction of the current delay
    int32_t maxAttempts = 0;         // 0: unlimited
    std::vector<RetryPhase> phases;  // when not empty, replaces the exponential rule
};

// Exponential back-off with jitter, or with fixedSchedule the phases "every 5 s for 5 min, every
// 15 min for 3 h, then every hour".
RetryPolicy makeRetryPolicy(bool fixedSchedule);

// The running back-off of one sender thread. Not thread-safe: the sender thread alone uses it.
class RetrySchedule {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RetrySchedule(const RetryPolicy& policy);
    // For tests: a clock of their own and a fixed seed for the jitter.
    RetrySchedule(const RetryPolicy& policy, Clock clock, uint32_t seed);

    int64_t nextDelay();
    void reset();
    bool canRetry() const;
    int32_t attempts() const { return m_attempts; }

private:
    RetryPolicy m_policy;
    Clock m_clock;
    std::mt19937 m_generator;
    int64_t m_currentDelayMs = 0;
    std::chrono::steady_clock::time_point m_start;
    int32_t m_attempts = 0;
};

}  // namespace kestrelux
