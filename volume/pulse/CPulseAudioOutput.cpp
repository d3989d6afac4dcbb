#include "volume/pulse/CPulseAudioOutput.h"

#include <pulse/proplist.h>

#include <algorithm>
#include <cstring>

#include "volume/CDeviceVolumeListener.h"
#include "volume/CWaveImage.h"
#include "volume/pulse/MainContextWait.h"

namespace {

constexpr const char* kAppName = "Vesk Noise";
constexpr const char* kIconName = "vesk-noise";
constexpr const char* kStreamName = "Noise";
// What GetDeviceVolume answers without the server's: a ramp started from it writes nothing.
constexpr VolumeWord kUnknownVolume = 0;
// Long enough for a server that isn't stalled, short enough to pass for at once.
constexpr gint64 kAnswerMicroseconds = 200000;
// How long a window's first frame may wait for a new stream's volume, and at what
// priority: below the default one of the server's and the window system's events,
// above the toolkit's drawing.
constexpr gint64 kHoldDrawingMicroseconds = 100000;
constexpr gint kHoldDrawingPriority = G_PRIORITY_HIGH_IDLE;
constexpr gulong kHoldDrawingSliceMicroseconds = 1000;
constexpr gint64 kWaitMicroseconds = 1000000;
constexpr guint kAskAgainMilliseconds = 20;
constexpr gint64 kStableMicroseconds = 300000;
constexpr gint64 kLingerMicroseconds = 300000;
constexpr guint kRetryMilliseconds = 500;
// Refills come every 2 s, each in one block: a wake-up every 2 s on top of the glide
// timer's 50 a second, with over 2 s still queued when the server asks. Volumes are
// applied where the server mixes, after this buffer, so its length does not delay them.
constexpr pa_usec_t kRequestMicroseconds = 2000000;
// What the sink is asked to hold beyond the stream's own buffer: the server takes the
// buffer's length less two requests as the stream's latency.
constexpr pa_usec_t kSinkLatencyMicroseconds = 500000;
// The shortest buffer both servers grant for that request and latency.
constexpr pa_usec_t kBufferMicroseconds = 2 * kRequestMicroseconds + kSinkLatencyMicroseconds;

VolumeWord BothChannels(std::uint16_t channel) {
    return static_cast<VolumeWord>(channel) | static_cast<VolumeWord>(channel) << 16;
}

}  // namespace

pa_volume_t CPulseAudioOutput::ChannelToPulse(std::uint16_t channel) {
    const std::uint64_t scaled = std::uint64_t{channel} * PA_VOLUME_NORM;
    return static_cast<pa_volume_t>((scaled + 0xFFFF / 2) / 0xFFFF);
}

std::uint16_t CPulseAudioOutput::PulseToChannel(pa_volume_t volume) {
    if (volume >= PA_VOLUME_NORM) return 0xFFFF;
    const std::uint64_t scaled = std::uint64_t{volume} * 0xFFFF;
    return static_cast<std::uint16_t>((scaled + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

CPulseAudioOutput::CPulseAudioOutput(std::span<const std::uint8_t> wave) {
    m_spec = {PA_SAMPLE_S16LE, 44100, 1};
    if (const auto image = CWaveImage::Parse(wave)) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, image->SampleRate(),
                                  static_cast<std::uint8_t>(image->Channels())};
        if (image->Channels() <= PA_CHANNELS_MAX && pa_sample_spec_valid(&spec)) {
            m_spec = spec;
            const std::size_t frame = pa_frame_size(&spec);
            m_data = image->Data().first(image->Data().size() / frame * frame);
        }
    }
    m_mainloop = pa_glib_mainloop_new(nullptr);
    Enter(Phase::Connecting);
}

CPulseAudioOutput::~CPulseAudioOutput() {
    Close();
}

void CPulseAudioOutput::Enter(Phase phase) {
    if (phase == Phase::Disconnected || phase == Phase::Closed) ReleaseConnection();
    m_phase = phase;
    switch (phase) {
        case Phase::Disconnected:
            if (m_retry == 0) m_retry = g_timeout_add(kRetryMilliseconds, RetryCb, this);
            break;
        case Phase::Connecting:
            OpenContext();
            break;
        case Phase::StreamStarting:
            if (pa_operation* op = pa_context_get_server_info(m_context, ServerInfoCb, this))
                pa_operation_unref(op);
            OpenStream();
            break;
        case Phase::Settling:
            StartSettling();
            break;
        case Phase::Ready:
            OnSettled();
            break;
        case Phase::Closed:
            for (guint* source : {&m_retry, &m_drawingHeld}) {
                if (*source != 0) g_source_remove(*source);
                *source = 0;
            }
            pa_glib_mainloop_free(m_mainloop);
            m_mainloop = nullptr;
            break;
    }
}

void CPulseAudioOutput::OpenContext() {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kAppName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kIconName);
    m_context = pa_context_new_with_proplist(pa_glib_mainloop_get_api(m_mainloop), kAppName, props);
    pa_proplist_free(props);
    if (!m_context) return Reconnect();
    pa_context_set_state_callback(m_context, ContextStateCb, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) Reconnect();
}

void CPulseAudioOutput::OpenStream() {
    // No volume at connect and no media role: either would replace the volume the
    // server remembers for this application.
    m_stream = pa_stream_new(m_context, kStreamName, &m_spec, nullptr);
    if (!m_stream) return Reconnect();
    pa_stream_set_state_callback(m_stream, StreamStateCb, this);
    pa_stream_set_write_callback(m_stream, StreamWriteCb, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &m_spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestMicroseconds, &m_spec));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_START_CORKED, nullptr,
                                   nullptr) < 0)
        Reconnect();
}

void CPulseAudioOutput::ReleaseConnection() {
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        // Pending operations are cancelled with the context: their callbacks never run.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_askAgain != 0) g_source_remove(m_askAgain);
    m_askAgain = 0;
    m_sent = m_confirmed = m_uncorkAfter = 0;
    m_volumeUnsent = m_wanted.has_value();
    m_corked = true;
}

gboolean CPulseAudioOutput::RetryCb(gpointer self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    output->m_retry = 0;
    if (output->m_phase == Phase::Disconnected) output->Enter(Phase::Connecting);
    return G_SOURCE_REMOVE;
}

void CPulseAudioOutput::ContextStateCb(pa_context*, void* self) {
    static_cast<CPulseAudioOutput*>(self)->OnContextState();
}

void CPulseAudioOutput::OnContextState() {
    switch (pa_context_get_state(m_context)) {
        case PA_CONTEXT_READY:
            Enter(Phase::StreamStarting);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            Reconnect();
            break;
        default:
            break;
    }
}

void CPulseAudioOutput::ServerInfoCb(pa_context*, const pa_server_info* info, void* self) {
    // PipeWire's session manager, not the server, remembers stream volumes, and only
    // while the stream is still there when it gets round to it.
    if (info && info->server_name)
        static_cast<CPulseAudioOutput*>(self)->m_serverIsPipeWire =
            std::strstr(info->server_name, "PipeWire") != nullptr;
}

void CPulseAudioOutput::StreamStateCb(pa_stream*, void* self) {
    static_cast<CPulseAudioOutput*>(self)->OnStreamState();
}

void CPulseAudioOutput::OnStreamState() {
    switch (pa_stream_get_state(m_stream)) {
        case PA_STREAM_READY:
            Enter(Phase::Settling);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // Killed by the server or the sink went away: start over on a fresh connection.
            Reconnect();
            break;
        default:
            break;
    }
}

void CPulseAudioOutput::StartSettling() {
    m_corked = true;
    m_position = 0;
    m_stableSince = 0;
    m_lastAnswer.reset();
    m_uncorkAfter = 0;
    Fill(pa_stream_writable_size(m_stream));
    AskVolume();
}

void CPulseAudioOutput::AskVolume() {
    m_answered = false;
    m_answerHadVolume = false;
    if (pa_operation* op = pa_context_get_sink_input_info(m_context, pa_stream_get_index(m_stream),
                                                          SinkInputInfoCb, this))
        pa_operation_unref(op);
    else if (m_phase == Phase::Settling)
        Enter(Phase::Ready);
}

void CPulseAudioOutput::SinkInputInfoCb(pa_context*, const pa_sink_input_info* info, int eol,
                                        void* self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    if (eol != 0) {
        output->m_answered = true;
        if (output->m_phase == Phase::Settling) output->OnVolumeAnswer();
        return;
    }
    // A server may answer for a stream it hasn't given a volume yet.
    if (!info || info->volume.channels == 0 || !pa_cvolume_valid(&info->volume)) return;
    output->m_serverVolume = BothChannels(PulseToChannel(pa_cvolume_max(&info->volume)));
    output->m_answerHadVolume = true;
}

void CPulseAudioOutput::OnVolumeAnswer() {
    // PipeWire shows a new stream at some volume of its own until its session manager
    // has applied the remembered one, a little later; a volume sent before that would
    // be overwritten. So the stream's volume counts once it has held still a while.
    // Other servers restore it as they create the stream: their first answer counts.
    const gint64 now = g_get_monotonic_time();
    const std::optional<VolumeWord> answer =
        m_answerHadVolume ? std::optional<VolumeWord>(m_serverVolume) : std::nullopt;
    if (answer && !m_serverIsPipeWire) return Enter(Phase::Ready);
    if (m_stableSince == 0 || answer != m_lastAnswer) {
        m_stableSince = now;
        m_lastAnswer = answer;
    } else if (answer && now - m_stableSince >= kStableMicroseconds) {
        return Enter(Phase::Ready);
    }
    if (m_askAgain == 0) m_askAgain = g_timeout_add(kAskAgainMilliseconds, AskAgainCb, this);
}

gboolean CPulseAudioOutput::AskAgainCb(gpointer self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    output->m_askAgain = 0;
    if (output->m_phase == Phase::Settling) output->AskVolume();
    return G_SOURCE_REMOVE;
}

void CPulseAudioOutput::OnSettled() {
    // Told first, so that a volume set in answer takes the place of one that waited.
    if (m_tellListener && m_answerHadVolume) {
        m_tellListener = false;
        if (m_listener) m_listener->OnDeviceVolume(m_serverVolume);
    }
    if (m_volumeUnsent) SendVolume();
    // A loop that was on before the server went away resumes from its first sample,
    // once the level it must play at is confirmed.
    m_uncorkAfter = m_sent;
    UpdateCork();
}

VolumeWord CPulseAudioOutput::GetDeviceVolume() {
    if (m_phase == Phase::Closed) return kUnknownVolume;
    if (!IsReady()) {
        // Not known yet, but PulseAudio answers a new stream within a few ms, about as
        // soon as a window shows: hold back its first frame for it a moment.
        m_tellListener = true;
        if (m_drawingHeld == 0) {
            m_holdDrawingUntil = g_get_monotonic_time() + kHoldDrawingMicroseconds;
            m_drawingHeld = g_idle_add_full(kHoldDrawingPriority, HoldDrawingCb, this, nullptr);
        }
        return kUnknownVolume;
    }
    // Settled: this answer, or the one before if this one is slow.
    AskVolume();
    RunMainContextUntil([this] { return m_answered || !IsReady(); },
                        g_get_monotonic_time() + kAnswerMicroseconds);
    return m_serverVolume;
}

// Ready while it holds, so that the toolkit's drawing, at a lower priority, waits; the
// server's answers and the window system's events, at a higher one, go on.
gboolean CPulseAudioOutput::HoldDrawingCb(gpointer self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    if (output->IsReady() || output->m_serverIsPipeWire || !output->HasConnection() ||
        g_get_monotonic_time() >= output->m_holdDrawingUntil) {
        output->m_drawingHeld = 0;
        return G_SOURCE_REMOVE;
    }
    g_usleep(kHoldDrawingSliceMicroseconds);  // nothing else is ready: don't spin
    return G_SOURCE_CONTINUE;
}

void CPulseAudioOutput::SetDeviceVolume(VolumeWord word) {
    if (m_phase == Phase::Closed) return;
    m_wanted = word;
    m_volumeUnsent = true;
    if (IsReady()) SendVolume();  // else once the stream has settled
}

void CPulseAudioOutput::SendVolume() {
    m_volumeUnsent = false;
    pa_cvolume volume;
    pa_cvolume_set(&volume, m_spec.channels, WantedAtTheServer());
    if (pa_operation* op = pa_context_set_sink_input_volume(
            m_context, pa_stream_get_index(m_stream), &volume, VolumeSetCb, this)) {
        ++m_sent;
        pa_operation_unref(op);
    }
}

void CPulseAudioOutput::VolumeSetCb(pa_context*, int, void* self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    ++output->m_confirmed;
    output->UpdateCork();
}

void CPulseAudioOutput::StreamWriteCb(pa_stream*, std::size_t bytes, void* self) {
    static_cast<CPulseAudioOutput*>(self)->Fill(bytes);
}

void CPulseAudioOutput::Fill(std::size_t bytes) {
    // A stopped loop holds nothing at the server: its buffer would only be flushed at the
    // start, and would keep seconds of the recording in memory meanwhile.
    if (!m_playing || m_data.empty() || bytes == static_cast<std::size_t>(-1)) return;
    const std::size_t frame = pa_frame_size(&m_spec);
    bytes -= bytes % frame;
    while (bytes > 0) {
        const std::size_t chunk = std::min(bytes, m_data.size() - m_position);
        if (pa_stream_write(m_stream, m_data.data() + m_position, chunk, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0)
            return;
        m_position = (m_position + chunk) % m_data.size();
        bytes -= chunk;
    }
}

void CPulseAudioOutput::StartLoop() {
    if (m_phase == Phase::Closed || m_data.empty()) return;
    m_playing = true;
    if (!IsReady()) return;
    // Start over from the first sample, and stay corked until the volume asked for
    // before this call (the ramp's silence) has reached the server.
    CorkAndRewind();
    // What the server asked for while the loop was off is still owed.
    Fill(pa_stream_writable_size(m_stream));
    m_uncorkAfter = m_sent;
    UpdateCork();
}

void CPulseAudioOutput::StopPlayback() {
    if (m_phase == Phase::Closed) return;
    m_playing = false;
    if (StreamUp()) CorkAndRewind();
}

void CPulseAudioOutput::CorkAndRewind() {
    if (!m_corked) {
        if (pa_operation* op = pa_stream_cork(m_stream, 1, nullptr, nullptr))
            pa_operation_unref(op);
        m_corked = true;
    }
    // Drop what is buffered; the refill the server asks for starts at the first sample.
    if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
    m_position = 0;
}

void CPulseAudioOutput::UpdateCork() {
    if (!IsReady() || !m_playing || !m_corked || m_confirmed < m_uncorkAfter) return;
    if (pa_operation* op = pa_stream_cork(m_stream, 0, nullptr, nullptr)) pa_operation_unref(op);
    m_corked = false;
}

void CPulseAudioOutput::Close() {
    if (m_phase == Phase::Closed) return;
    m_listener = nullptr;
    // The server never said what it remembers for us: what was set meanwhile was set
    // without knowing it, and must not replace it.
    if (m_tellListener) {
        m_wanted.reset();
        m_volumeUnsent = false;
    }
    // The sound ends with the program, not after the waits.
    StopPlayback();
    LetTheServerKeepTheLastVolume();
    Enter(Phase::Closed);
}

void CPulseAudioOutput::LetTheServerKeepTheLastVolume() {
    // The server remembers the last volume it saw: let it see the last one asked for.
    const gint64 deadline = g_get_monotonic_time() + kWaitMicroseconds;
    RunMainContextUntil([this] { return !HasConnection() || VolumesConfirmed(); }, deadline);
    if (!m_wanted || !IsReady() || !VolumesConfirmed()) return;
    // PipeWire confirms before its session manager, which does the remembering, has
    // heard of it: wait until the stream reads back with it too.
    const VolumeWord wanted = BothChannels(PulseToChannel(WantedAtTheServer()));
    for (;;) {
        AskVolume();
        RunMainContextUntil([this] { return m_answered || !IsReady(); }, deadline);
        if (!IsReady() || !m_answered || (m_answerHadVolume && m_serverVolume == wanted)) break;
        RunMainContextUntil(
            [] { return false; },
            std::min(deadline, g_get_monotonic_time() + kAskAgainMilliseconds * 1000));
        if (g_get_monotonic_time() >= deadline) break;
    }
    if (m_serverIsPipeWire)
        RunMainContextUntil([this] { return !IsReady(); },
                            std::min(deadline, g_get_monotonic_time() + kLingerMicroseconds));
}
