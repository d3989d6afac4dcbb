/*
 * Captures the sound server's monitor output into a growing sample vector on PulseAudio's own
 * thread, while test threads read it under that thread's lock. Construction only begins the
 * connection; Started() creates the playback and record streams once the context is ready and
 * waits for the first samples. From then on ReadCb appends audio and notes when each batch came,
 * and PositionAt turns those notes into a mapping from clock time to sample index.
 */
#include "tests/sound/MonitorRecorder.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/sound/MainLoop.h"

using namespace std::chrono_literals;

namespace {

// One channel of 16-bit samples makes a frame 2 bytes, so sample counts here are also frame
// counts.
const pa_sample_spec kSpec{PA_SAMPLE_S16LE, 44100, 1};

// Holds the recorder thread's lock for a scope.
class Locked {
public:
    // Not for use inside the callbacks: they already run on the loop's thread with this lock held,
    // and PulseAudio asserts if that thread locks again.
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

}  // namespace

MonitorRecorder::MonitorRecorder()
    : m_mainloop(pa_threaded_mainloop_new()),
      m_context(pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "vesk-recorder")) {
    // Room for 40 s, so that shorter captures never reallocate inside the read callback.
    m_samples.reserve(44100 * 40);
    pa_context_set_state_callback(m_context, ContextStateCb, this);
    pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_start(m_mainloop);
}

MonitorRecorder::~MonitorRecorder() {
    {
        // Callbacks are cleared before disconnecting, so that no state change reaches an object
        // being destroyed.
        Locked lock(m_mainloop);
        for (pa_stream* stream : {m_stream, m_silence}) {
            if (!stream) continue;
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
    }
    // Stopping joins the loop's thread, which needs the lock to finish, so the scope above must
    // have released it.
    pa_threaded_mainloop_stop(m_mainloop);
    pa_context_unref(m_context);
    pa_threaded_mainloop_free(m_mainloop);
}

void MonitorRecorder::ContextStateCb(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->m_mainloop, 0);
}

void MonitorRecorder::StreamStateCb(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->m_mainloop, 0);
}

bool MonitorRecorder::Started() {
    // One 20 s budget covers both waits below, the context's and the stream's.
    const gint64 deadline = g_get_monotonic_time() + 20000000;
    // Waits on the recorder thread, woken by state changes or, at the latest, a poll.
    auto waitUntil = [&](auto done) {
        while (!done() && g_get_monotonic_time() < deadline) {
            // The lock has to be let go between checks, or the recorder thread could never run the
            // callbacks that make done() true.
            pa_threaded_mainloop_unlock(m_mainloop);
            g_usleep(2000);
            pa_threaded_mainloop_lock(m_mainloop);
        }
        return done();
    };
    Locked lock(m_mainloop);
    // A later call finds the streams already made and only waits again.
    if (!m_stream) {
        if (!waitUntil([this] {
                const auto state = pa_context_get_state(m_context);
                // A failed or terminated context ends the wait early; the second state check then
                // tells it from a ready one.
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            }) ||
            pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return false;
        m_silence = pa_stream_new(m_context, "silence", &kSpec, nullptr);
        pa_stream_set_write_callback(m_silence, SilenceCb, this);
        pa_stream_connect_playback(m_silence, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                   nullptr);
        m_stream = pa_stream_new(m_context, "monitor capture", &kSpec, nullptr);
        pa_stream_set_state_callback(m_stream, StreamStateCb, this);
        pa_stream_set_read_callback(m_stream, ReadCb, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        // 10 ms is 441 samples, or 882 bytes; the fields set to -1 are left to the server.
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &kSpec));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        const char* sink = std::getenv("VESK_SOUND_SINK");
        const std::string monitor = std::string(sink ? sink : "vesk_null") + ".monitor";
        pa_stream_connect_record(m_stream, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY);
    }
    // Requiring a sample also guarantees an arrival, without which PositionAt can only answer 0.
    return waitUntil(
        [this] { return pa_stream_get_state(m_stream) == PA_STREAM_READY && !m_samples.empty(); });
}

void MonitorRecorder::ReadCb(pa_stream* stream, std::size_t, void* self) {
    auto* recorder = static_cast<MonitorRecorder*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
        // No data and no size means an empty buffer, which must not be dropped.
        if (bytes == 0) break;
        const std::size_t count = bytes / sizeof(std::int16_t);
        if (data) {
            const auto* samples = static_cast<const std::int16_t*>(data);
            recorder->m_samples.insert(recorder->m_samples.end(), samples, samples + count);
        } else {
            // A size without data is a hole. Zeros of the same length keep later indexes in step
            // with time.
            ++recorder->m_holes;
            recorder->m_samples.resize(recorder->m_samples.size() + count, 0);
        }
        pa_stream_drop(stream);
    }
    recorder->m_arrivals.push_back({g_get_monotonic_time(), recorder->m_samples.size()});
}

void MonitorRecorder::SilenceCb(pa_stream* stream, std::size_t bytes, void*) {
    void* buffer = nullptr;
    // The call may change bytes to what the buffer really holds, so the fill and the write use the
    // updated value.
    if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || !buffer) return;
    std::memset(buffer, 0, bytes);
    pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

std::vector<std::int16_t> MonitorRecorder::Samples() {
    Locked lock(m_mainloop);
    // The copy is made before the lock is released.
    return m_samples;
}

std::size_t MonitorRecorder::Count() {
    Locked lock(m_mainloop);
    return m_samples.size();
}

std::size_t MonitorRecorder::Holes() {
    Locked lock(m_mainloop);
    return m_holes;
}

double MonitorRecorder::PositionAt(std::int64_t time) {
    Locked lock(m_mainloop);
    if (m_arrivals.empty()) return 0;
    double best = -std::numeric_limits<double>::infinity();
    for (const Arrival& a : m_arrivals) {
        // Each arrival is extrapolated at 44100 Hz: 44100 samples at time T put T + 10000 µs at
        // 44541. One delivered 2 ms later gives about 88 less, so the maximum picks the least
        // delayed. Times before an arrival extrapolate backwards.
        const double at =
            static_cast<double>(a.samples) + static_cast<double>(time - a.time) * kSpec.rate / 1e6;
        best = std::max(best, at);
    }
    return best;
}

bool MonitorRecorder::WaitForCount(std::size_t count) {
    // Twice the audio's duration plus 20 s: 88200 samples allow 24000 ms.
    const auto limit = std::chrono::milliseconds(count * 1000 / 44100 * 2 + 20000);
    return RunUntil(
        [&] {
            if (Count() >= count) return true;
            // Samples arrive on the recorder's thread; look again shortly.
            RunFor(20ms);
            return Count() >= count;
        },
        limit);
}
