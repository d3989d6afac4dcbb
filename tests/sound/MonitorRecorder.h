#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Records the null sink's monitor (what the server plays) as mono s16le 44100 Hz, with
// a short fragment so the capture follows the sink closely. It also plays silence into
// the sink: PulseAudio's null sink feeds its monitor only while something plays, and
// the capture must run continuously.
//
// It runs on a thread of its own, so it starts and records without running the
// default GMainContext, where the service under test lives.
class MonitorRecorder {
public:
    MonitorRecorder();
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Recording, within a generous bound?
    bool Started();
    std::vector<std::int16_t> Samples();
    std::size_t Count();
    // Where in Samples() the sink was rendering at a moment of g_get_monotonic_time()
    // (µs), taken from the arrival that came soonest after its samples were rendered:
    // it can only be late by the server's smallest delivery delay.
    double PositionAt(std::int64_t time);
    // Keeps the default main context running until Count() reaches count.
    bool WaitForCount(std::size_t count);
    // Gaps the server reported in the capture (filled with zeros).
    std::size_t Holes();

private:
    static void ContextStateCb(pa_context* context, void* self);
    static void StreamStateCb(pa_stream* stream, void* self);
    static void ReadCb(pa_stream* stream, std::size_t bytes, void* self);
    static void SilenceCb(pa_stream* stream, std::size_t bytes, void* self);

    pa_threaded_mainloop* m_mainloop;
    pa_context* m_context;
    pa_stream* m_stream = nullptr;
    pa_stream* m_silence = nullptr;
    // Guarded by the mainloop's lock.
    std::vector<std::int16_t> m_samples;
    std::size_t m_holes = 0;
    struct Arrival {
        std::int64_t time;
        std::size_t samples;  // the count after it
    };
    std::vector<Arrival> m_arrivals;
};
