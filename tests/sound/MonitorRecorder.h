#pragma once

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Records the null sink's monitor (what the server plays) as mono s16le 44100 Hz, with
// a short fragment so the capture follows the sink closely. It also plays silence into
// the sink: PulseAudio's null sink feeds its monitor only while something plays, and
// the capture must run continuously. Runs on the default GMainContext.
class MonitorRecorder {
public:
    MonitorRecorder();
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Recording, within a generous bound?
    bool Started();
    const std::vector<std::int16_t>& Samples() const { return m_samples; }
    // The capture position the monitor is recording right now (its clock, not the
    // samples received so far): where something done now shows up in Samples().
    std::size_t PositionNow();
    // Runs the main context until Samples() holds at least this many.
    bool WaitForSamples(std::size_t count);
    // Gaps the server reported in the capture (filled with zeros).
    std::size_t Holes() const { return m_holes; }

private:
    static void ReadCb(pa_stream* stream, std::size_t bytes, void* self);
    static void SilenceCb(pa_stream* stream, std::size_t bytes, void* self);

    pa_glib_mainloop* m_mainloop;
    pa_context* m_context;
    pa_stream* m_stream = nullptr;
    pa_stream* m_silence = nullptr;
    std::vector<std::int16_t> m_samples;
    std::size_t m_holes = 0;
};
