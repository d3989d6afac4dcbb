#include "tests/sound/MonitorRecorder.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/sound/MainLoop.h"

using namespace std::chrono_literals;

namespace {
const pa_sample_spec kSpec{PA_SAMPLE_S16LE, 44100, 1};
}

MonitorRecorder::MonitorRecorder()
    : m_mainloop(pa_glib_mainloop_new(nullptr)),
      m_context(pa_context_new(pa_glib_mainloop_get_api(m_mainloop), "vesk-recorder")) {
    m_samples.reserve(44100 * 40);
    pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

MonitorRecorder::~MonitorRecorder() {
    if (m_silence) {
        pa_stream_set_write_callback(m_silence, nullptr, nullptr);
        pa_stream_disconnect(m_silence);
        pa_stream_unref(m_silence);
    }
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    pa_glib_mainloop_free(m_mainloop);
}

bool MonitorRecorder::Started() {
    if (!m_stream) {
        RunUntil(
            [this] {
                const auto state = pa_context_get_state(m_context);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            20s);
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY) return false;
        m_silence = pa_stream_new(m_context, "silence", &kSpec, nullptr);
        pa_stream_set_write_callback(m_silence, SilenceCb, this);
        pa_stream_connect_playback(m_silence, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                   nullptr);
        m_stream = pa_stream_new(m_context, "monitor capture", &kSpec, nullptr);
        pa_stream_set_read_callback(m_stream, ReadCb, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &kSpec));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        const char* sink = std::getenv("VESK_SOUND_SINK");
        const std::string monitor = std::string(sink ? sink : "vesk_null") + ".monitor";
        pa_stream_connect_record(m_stream, monitor.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                                PA_STREAM_INTERPOLATE_TIMING |
                                                                PA_STREAM_AUTO_TIMING_UPDATE));
    }
    RunUntil(
        [this] {
            const auto state = pa_stream_get_state(m_stream);
            return (state == PA_STREAM_READY && !m_samples.empty()) || !PA_STREAM_IS_GOOD(state);
        },
        20s);
    return pa_stream_get_state(m_stream) == PA_STREAM_READY && !m_samples.empty();
}

void MonitorRecorder::ReadCb(pa_stream* stream, std::size_t, void* self) {
    auto* recorder = static_cast<MonitorRecorder*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
        if (bytes == 0) break;
        const std::size_t count = bytes / sizeof(std::int16_t);
        if (data) {
            const auto* samples = static_cast<const std::int16_t*>(data);
            recorder->m_samples.insert(recorder->m_samples.end(), samples, samples + count);
        } else {
            ++recorder->m_holes;
            recorder->m_samples.resize(recorder->m_samples.size() + count, 0);
        }
        pa_stream_drop(stream);
    }
}

void MonitorRecorder::SilenceCb(pa_stream* stream, std::size_t bytes, void*) {
    void* buffer = nullptr;
    if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || !buffer) return;
    std::memset(buffer, 0, bytes);
    pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

std::size_t MonitorRecorder::PositionNow() {
    pa_usec_t time = 0;
    if (m_stream && pa_stream_get_time(m_stream, &time) == 0)
        return pa_usec_to_bytes(time, &kSpec) / sizeof(std::int16_t);
    return m_samples.size();
}

bool MonitorRecorder::WaitForSamples(std::size_t count) {
    const auto limit = std::chrono::milliseconds(count * 1000 / 44100 * 2 + 20000);
    return RunUntil([&] { return m_samples.size() >= count; }, limit);
}
