#include "volume/pulse/CPulseStream.h"

#include <pulse/volume.h>

#include <algorithm>

#include "volume/pulse/PulseVolume.h"

namespace {

constexpr guint kAskAgainMilliseconds = 20;

}  // namespace

bool CPulseStream::Open(pa_context* context, const char* name, const pa_sample_spec& spec,
                        const pa_buffer_attr* attr, bool writes) {
    // No volume at connect, no media role and no application id: each would replace
    // the volume the server keeps for this application, which it gives the new stream.
    m_stream = pa_stream_new(context, name, &spec, nullptr);
    if (!m_stream) return false;
    m_context = context;
    pa_stream_set_state_callback(m_stream, StateCb, this);
    if (writes) pa_stream_set_write_callback(m_stream, WriteCb, this);
    if (pa_stream_connect_playback(m_stream, nullptr, attr, PA_STREAM_START_CORKED, nullptr,
                                   nullptr) < 0) {
        Release();
        return false;
    }
    return true;
}

void CPulseStream::Release() {
    if (m_stream) {
        // A stream that failed keeps its callbacks, and libpulse may still call them as
        // it lets go of it: they find it is no longer this one.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    for (pa_operation* operation : m_operations) {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    if (m_askAgain != 0) g_source_remove(m_askAgain);
    m_context = nullptr;
    m_stream = nullptr;
    m_operations.clear();
    m_answered = false;
    m_answer.reset();
    m_answers.clear();
    m_askAgain = 0;
}

void CPulseStream::Track(pa_operation* operation) {
    if (!operation) return;
    std::erase_if(m_operations, [](pa_operation* op) {
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) return false;
        pa_operation_unref(op);
        return true;
    });
    m_operations.push_back(operation);
}

bool CPulseStream::AskVolume() {
    m_answered = false;
    m_answer.reset();
    pa_operation* op = pa_context_get_sink_input_info(m_context, Index(), SinkInputInfoCb, this);
    m_answered = op == nullptr;
    Track(op);
    return op != nullptr;
}

void CPulseStream::AskAgainSoon() {
    if (m_askAgain == 0) m_askAgain = g_timeout_add(kAskAgainMilliseconds, AskAgainCb, this);
}

std::optional<VolumeWord> CPulseStream::Restored(SoundServer server, std::int64_t now) {
    AddAnswer(m_answers, {m_answer, now});
    return RestoredVolume(server, m_answers);
}

void CPulseStream::StateCb(pa_stream* stream, void* self) {
    auto* s = static_cast<CPulseStream*>(self);
    if (stream == s->m_stream) s->m_events.OnStreamState(pa_stream_get_state(stream));
}

void CPulseStream::WriteCb(pa_stream* stream, std::size_t bytes, void* self) {
    auto* s = static_cast<CPulseStream*>(self);
    if (stream == s->m_stream) s->m_events.OnWritable(bytes);
}

void CPulseStream::SinkInputInfoCb(pa_context*, const pa_sink_input_info* info, int eol,
                                   void* self) {
    auto* s = static_cast<CPulseStream*>(self);
    if (eol != 0) {
        s->m_answered = true;
        s->m_events.OnVolumeAnswer();
        return;
    }
    // A server may answer for a stream it hasn't given a volume yet.
    if (!info || info->volume.channels == 0 || !pa_cvolume_valid(&info->volume)) return;
    s->m_answer = BothChannels(PulseToChannel(pa_cvolume_max(&info->volume)));
}

gboolean CPulseStream::AskAgainCb(gpointer self) {
    auto* s = static_cast<CPulseStream*>(self);
    s->m_askAgain = 0;
    s->m_events.OnAskAgain();
    return G_SOURCE_REMOVE;
}
