#pragma once

#include <cstdint>

// Ideal tick times t0 + n * period, n >= 1, on a monotonic clock. A late tick is
// followed by the next slot still in the future, so ticks never bunch up to catch up,
// and lateness never adds up into drift.
class TimerSchedule {
public:
    TimerSchedule(std::int64_t start, std::int64_t period)
        : m_start(start), m_period(period > 0 ? period : 1), m_due(start + m_period) {}

    std::int64_t Due() const { return m_due; }

    // After a tick dispatched at now: the first slot after both now and this tick.
    void Advance(std::int64_t now) {
        std::int64_t next = m_due + m_period;
        if (now >= next) next = m_start + ((now - m_start) / m_period + 1) * m_period;
        m_due = next;
    }

private:
    std::int64_t m_start;
    std::int64_t m_period;
    std::int64_t m_due;
};
