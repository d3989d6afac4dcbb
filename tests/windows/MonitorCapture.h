#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The null sink's monitor as tests/harness/with-monitor-capture records it on the Linux
// side (mono s16le at 44100 Hz, into the file VESK_MONITOR_CAPTURE names), read as it
// grows on a thread of its own. Times are steady_clock's, the one the tests take when
// they call the service.
class MonitorCapture {
public:
    using Clock = std::chrono::steady_clock;

    MonitorCapture();
    // Another recording of the same kind, by its Linux path.
    explicit MonitorCapture(const std::string& path);
    ~MonitorCapture();
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    // Recording, within a generous bound?
    bool Started();
    std::vector<std::int16_t> Samples();
    std::size_t Count();
    // Where in Samples() the sink was rendering at a moment, taken from the read that
    // came soonest after its samples were rendered: it can only be late by the
    // recorder's fragment and this reader's polling.
    double PositionAt(Clock::time_point time);
    double Now() { return PositionAt(Clock::now()); }
    // Waits, within a bound that grows with the count, until Count() reaches count.
    bool WaitForCount(std::size_t count);
    // Waits, within a generous bound, until the last count samples are silent.
    bool WaitForSilence(std::size_t count);

private:
    void ReadLoop();

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::mutex m_lock;  // what follows
    std::vector<std::int16_t> m_samples;
    struct Arrival {
        Clock::time_point time;
        std::size_t samples;  // the count after it
    };
    std::vector<Arrival> m_arrivals;
};
