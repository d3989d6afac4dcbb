#pragma once

#include <cstdint>

// Ideal tick times t0 + n * period, n >= 1, on a monotonic clock. Lateness never adds
// up into drift, and ticks never bunch up to catch up: after a late tick the next one is
// the first slot still at least half a period away, so two ticks are never closer than
// that (a step 1 ms after the last would be lost on whoever watches them).
class TimerSchedule {
public:
    TimerSchedule(std::int64_t start, std::int64_t period)
        : m_start(start), m_period(period > 0 ? period : 1), m_due(start + m_period) {}

    std::int64_t Due() const { return m_due; }

    // After a tick dispatched at now.
    void Advance(std::int64_t now) {
        std::int64_t next = m_due + m_period;
        const std::int64_t earliest = now + m_period / 2;
        if (next < earliest)
            next = m_start + ((earliest - m_start + m_period - 1) / m_period) * m_period;
        m_due = next;
    }

private:
    std::int64_t m_start;
    std::int64_t m_period;
    std::int64_t m_due;
};
