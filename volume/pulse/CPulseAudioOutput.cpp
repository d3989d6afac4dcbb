#include "volume/pulse/CPulseAudioOutput.h"

#include <pulse/proplist.h>

#include <algorithm>
#include <cstring>

#include "volume/CDeviceVolumeListener.h"
#include "volume/CWaveImage.h"
#include "volume/pulse/MainContextWait.h"
#include "volume/pulse/PulseVolume.h"

namespace {

constexpr const char* kAppName = "Vesk Noise";
constexpr const char* kAppId = "io.github.vesknoise.VeskNoise";
constexpr const char* kIconName = "vesk-noise";
constexpr const char* kStreamName = "Noise";
// Where the servers file a stream's volume: PulseAudio under the stream's restore id,
// WirePlumber under its application id rather than its name, if it has one. Neither
// takes a property away once given.
constexpr const char* kRestoreId = "module-stream-restore.id";
constexpr const char* kPassingName = "sink-input-by-application-id:io.github.vesknoise.VeskNoise";
// What GetDeviceVolume answers without the server's: a ramp started from it writes nothing.
constexpr VolumeWord kUnknownVolume = 0;
// Long enough for a server that isn't stalled, short enough to pass for at once.
constexpr gint64 kAnswerMicroseconds = 200000;
// The end waits for the last volume to be confirmed and filed, at most this long.
constexpr gint64 kCloseMicroseconds = 2000000;
constexpr guint kRetryMilliseconds = 500;
// A glide steps a level every 20 ms: a volume that has held for a second is a level it
// rests at, and so is one held for a few ticks that a jump leaves (the silence that
// starts the sound, the final write), which no glide makes.
constexpr gint64 kKeepMicroseconds = 1000000;
constexpr gint64 kRestMicroseconds = 60000;
// Refills come every 2 s, each in one block: a wake-up every 2 s on top of the glide
// timer's 50 a second, with over 2 s still queued when the server asks. Volumes are
// applied where the server mixes, after this buffer, so its length does not delay them.
constexpr pa_usec_t kRequestMicroseconds = 2000000;
// What the sink is asked to hold beyond the stream's own buffer: the server takes the
// buffer's length less two requests as the stream's latency.
constexpr pa_usec_t kSinkLatencyMicroseconds = 500000;
// The shortest buffer both servers grant for that request and latency.
constexpr pa_usec_t kBufferMicroseconds = 2 * kRequestMicroseconds + kSinkLatencyMicroseconds;

bool Jumps(VolumeWord from, VolumeWord to) {
    const int a = static_cast<int>((from >> 8) & 0xFF), b = static_cast<int>((to >> 8) & 0xFF);
    return a - b > 1 || b - a > 1;
}

// A volume as the server will read it back.
VolumeWord AsRead(VolumeWord word) {
    return BothChannels(PulseToChannel(ChannelToPulse(static_cast<std::uint16_t>(word & 0xFFFF))));
}

void Unref(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

}  // namespace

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
    if (phase < Phase::StreamStarting) {
        m_stream.Release();
        m_play = {};
        m_volumeUnsent = m_wanted.has_value();
    }
    if (phase < Phase::NoStream) m_keeper.Stop();
    if (phase < Phase::Connecting) ReleaseConnection();
    const Phase from = m_phase;
    m_phase = phase;
    switch (phase) {
        case Phase::Closed:
            m_drawingHold.Cancel();
            for (guint* source : {&m_retry, &m_keep}) {
                if (*source != 0) g_source_remove(*source);
                *source = 0;
            }
            pa_glib_mainloop_free(m_mainloop);
            m_mainloop = nullptr;
            break;
        case Phase::Disconnected:
            ArmRetry();
            break;
        case Phase::Connecting:
            OpenContext();
            break;
        case Phase::NoStream:
            // A stream that was up and went is made again at once; one that never came
            // up (no sink, say) waits for the retry.
            if (from >= Phase::Settling)
                Enter(Phase::StreamStarting);
            else
                ArmRetry();
            break;
        case Phase::StreamStarting: {
            // Refills come seldom, in big blocks (see kBufferMicroseconds).
            pa_buffer_attr attr;
            attr.maxlength = static_cast<std::uint32_t>(-1);
            attr.tlength =
                static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &m_spec));
            attr.prebuf = static_cast<std::uint32_t>(-1);
            attr.minreq =
                static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestMicroseconds, &m_spec));
            attr.fragsize = static_cast<std::uint32_t>(-1);
            if (!m_stream.Open(m_context, kStreamName, m_spec, &attr, true)) Enter(Phase::NoStream);
            break;
        }
        case Phase::Settling:
            StartSettling();
            break;
        case Phase::Ready:
            OnSettled();
            break;
    }
}

void CPulseAudioOutput::ArmRetry() {
    if (m_retry == 0) m_retry = g_timeout_add(kRetryMilliseconds, RetryCb, this);
}

gboolean CPulseAudioOutput::RetryCb(gpointer self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    output->m_retry = 0;
    if (output->m_phase == Phase::Disconnected) output->Enter(Phase::Connecting);
    if (output->m_phase == Phase::NoStream) output->Enter(Phase::StreamStarting);
    return G_SOURCE_REMOVE;
}

void CPulseAudioOutput::OpenContext() {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kAppName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kIconName);
    m_context = pa_context_new_with_proplist(pa_glib_mainloop_get_api(m_mainloop), kAppName, props);
    pa_proplist_free(props);
    if (!m_context) return Enter(Phase::Disconnected);
    pa_context_set_state_callback(m_context, ContextStateCb, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        Enter(Phase::Disconnected);
}

void CPulseAudioOutput::ReleaseConnection() {
    if (!m_context) return;
    // Pending operations are cancelled with the context: their callbacks never run.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void CPulseAudioOutput::ContextStateCb(pa_context* context, void* self) {
    static_cast<CPulseAudioOutput*>(self)->OnContextState(context);
}

void CPulseAudioOutput::OnContextState(pa_context* context) {
    if (context != m_context) return;  // one let go of: nothing of ours
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            Unref(pa_context_get_server_info(context, ServerInfoCb, this));
            Enter(Phase::StreamStarting);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            Enter(Phase::Disconnected);
            break;
        default:
            break;
    }
}

void CPulseAudioOutput::ServerInfoCb(pa_context*, const pa_server_info* info, void* self) {
    // PipeWire's session manager, not the server, remembers stream volumes, and only
    // while the stream is still there when it gets round to it.
    if (info && info->server_name)
        static_cast<CPulseAudioOutput*>(self)->m_server = std::strstr(info->server_name, "PipeWire")
                                                              ? SoundServer::PipeWire
                                                              : SoundServer::PulseAudio;
}

void CPulseAudioOutput::OnStreamState(pa_stream_state_t state) {
    if (state == PA_STREAM_READY) Enter(Phase::Settling);
    // Killed, its sink gone, or no sink at all; the connection may be fine.
    if (!PA_STREAM_IS_GOOD(state)) Enter(Phase::NoStream);
}

void CPulseAudioOutput::AskVolume() {
    // Not to be asked: take it as it is.
    if (!m_stream.AskVolume() && m_phase == Phase::Settling) Enter(Phase::Ready);
}

void CPulseAudioOutput::OnAskAgain() {
    if (m_phase == Phase::Settling) AskVolume();
}

void CPulseAudioOutput::OnVolumeAnswer() {
    if (m_phase != Phase::Settling) return;
    if (m_stream.Restored(m_server, g_get_monotonic_time())) return Enter(Phase::Ready);
    m_stream.AskAgainSoon();
}

void CPulseAudioOutput::StartSettling() {
    Fill(pa_stream_writable_size(m_stream.Get()));
    AskVolume();
}

void CPulseAudioOutput::OnSettled() {
    // A new stream has what the server keeps for the application.
    const std::optional<VolumeWord> answer = m_stream.Answer();
    if (answer) m_kept = answer;
    // Told first, so that a volume set in answer takes the place of one that waited.
    if (m_tellListener && answer) {
        m_tellListener = false;
        if (m_listener) m_listener->OnDeviceVolume(*answer);
    }
    if (m_volumeUnsent) {
        SendVolume();
        ArmKeep();
    }
    // A loop that was on before the stream went resumes from its first sample, once
    // the level it must play at is confirmed. One switched on while the stream settled
    // still owes what the server asked for at its start.
    Fill(pa_stream_writable_size(m_stream.Get()));
    m_play.uncorkAfter = m_play.sent;
    UpdateCork();
}

VolumeWord CPulseAudioOutput::GetDeviceVolume() {
    if (m_phase == Phase::Closed) return kUnknownVolume;
    if (!IsReady()) {
        // Not known yet, but PulseAudio answers a new stream within a few ms, about as
        // soon as a window shows: hold back its first frame for it a moment.
        m_tellListener = true;
        m_drawingHold.Start();
        return kUnknownVolume;
    }
    // Settled: this answer, or the one before if this one is slow.
    const std::optional<VolumeWord> before = m_stream.Answer();
    AskVolume();
    RunMainContextUntil([this] { return m_stream.Answered() || !IsReady(); },
                        g_get_monotonic_time() + kAnswerMicroseconds);
    return m_stream.Answer().value_or(before.value_or(kUnknownVolume));
}

void CPulseAudioOutput::SetDeviceVolume(VolumeWord word) {
    if (m_phase == Phase::Closed) return;
    if (!m_toKeep && m_wanted && Jumps(*m_wanted, word) &&
        g_get_monotonic_time() - m_changedAt >= kRestMicroseconds) {
        m_rest = WantedAsRead();
        Keep();
    }
    m_wanted = word;
    m_volumeUnsent = true;
    m_changedAt = g_get_monotonic_time();
    ArmKeep();
    if (IsReady()) SendVolume();  // else once the stream has settled
}

VolumeWord CPulseAudioOutput::WantedAsRead() const {
    return AsRead(*m_wanted);
}

void CPulseAudioOutput::SetVolumeToKeep(std::optional<VolumeWord> word) {
    if (m_phase == Phase::Closed) return;
    m_toKeep = word ? std::optional(AsRead(*word)) : std::nullopt;
    if (!m_toKeep) return ArmKeep();  // the volume set, once it holds
    m_rest = m_toKeep;
    if (m_rest != m_kept) Keep();
}

void CPulseAudioOutput::SendVolume() {
    m_volumeUnsent = false;
    if (!m_play.passing) {
        // From now on this stream's volumes are filed beside the kept one: the server
        // takes requests in order, so this comes before the first.
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kAppId);
        pa_proplist_sets(props, kRestoreId, kPassingName);
        Unref(
            pa_stream_proplist_update(m_stream.Get(), PA_UPDATE_REPLACE, props, nullptr, nullptr));
        pa_proplist_free(props);
        m_play.passing = true;
    }
    pa_cvolume volume;
    pa_cvolume_set(&volume, m_spec.channels, WantedAtTheServer());
    // Cancelled with the stream: a confirmation is always of this one's.
    if (pa_operation* op = pa_context_set_sink_input_volume(m_context, m_stream.Index(), &volume,
                                                            VolumeSetCb, this)) {
        ++m_play.sent;
        m_stream.Track(op);
    }
}

void CPulseAudioOutput::VolumeSetCb(pa_context*, int, void* self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    ++output->m_play.confirmed;
    output->UpdateCork();
}

void CPulseAudioOutput::ArmKeep() {
    if (m_keep == 0) m_keep = g_timeout_add(kKeepMicroseconds / 1000, KeepCb, this);
}

gboolean CPulseAudioOutput::KeepCb(gpointer self) {
    auto* output = static_cast<CPulseAudioOutput*>(self);
    output->m_keep = 0;
    const gint64 left = output->m_changedAt + kKeepMicroseconds - g_get_monotonic_time();
    if (left > 0)
        output->m_keep = g_timeout_add(static_cast<guint>(left / 1000 + 1), KeepCb, output);
    else if (output->m_wanted) {
        output->m_rest = output->m_toKeep ? output->m_toKeep : output->WantedAsRead();
        if (output->m_rest != output->m_kept) output->Keep();
    }
    return G_SOURCE_REMOVE;
}

void CPulseAudioOutput::Keep() {
    // Only a volume set knowing what the server kept may replace it.
    if (m_phase < Phase::NoStream || m_keeper.Busy() || m_tellListener || !m_rest) return;
    m_keeper.Start(m_context, *m_rest);
}

void CPulseAudioOutput::OnKept(VolumeWord level) {
    m_kept = level;
    // One that came to rest meanwhile.
    if (m_rest != m_kept) Keep();
}

void CPulseAudioOutput::OnKeeperLost() {
    if (m_rest != m_kept) ArmKeep();  // again in a moment
}

void CPulseAudioOutput::Fill(std::size_t bytes) {
    // A stopped loop holds nothing at the server: its buffer would only be flushed at the
    // start, and would keep seconds of the recording in memory meanwhile.
    if (!m_playing || m_data.empty() || bytes == static_cast<std::size_t>(-1)) return;
    const std::size_t frame = pa_frame_size(&m_spec);
    bytes -= bytes % frame;
    while (bytes > 0) {
        const std::size_t chunk = std::min(bytes, m_data.size() - m_play.position);
        if (pa_stream_write(m_stream.Get(), m_data.data() + m_play.position, chunk, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0)
            return;
        m_play.position = (m_play.position + chunk) % m_data.size();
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
    Fill(pa_stream_writable_size(m_stream.Get()));
    m_play.uncorkAfter = m_play.sent;
    UpdateCork();
}

void CPulseAudioOutput::StopPlayback() {
    if (m_phase == Phase::Closed) return;
    m_playing = false;
    if (StreamUp()) CorkAndRewind();
}

void CPulseAudioOutput::CorkAndRewind() {
    if (!m_play.corked) {
        Unref(pa_stream_cork(m_stream.Get(), 1, nullptr, nullptr));
        m_play.corked = true;
    }
    // Drop what is buffered; the refill the server asks for starts at the first sample.
    Unref(pa_stream_flush(m_stream.Get(), nullptr, nullptr));
    m_play.position = 0;
}

void CPulseAudioOutput::UpdateCork() {
    if (!IsReady() || !m_playing || !m_play.corked || m_play.confirmed < m_play.uncorkAfter) return;
    Unref(pa_stream_cork(m_stream.Get(), 0, nullptr, nullptr));
    m_play.corked = false;
}

void CPulseAudioOutput::Close() {
    if (m_phase == Phase::Closed) return;
    m_listener = nullptr;
    // The server never said what it keeps for us: what was set meanwhile was set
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
    if (!m_wanted) return;
    const gint64 deadline = g_get_monotonic_time() + kCloseMicroseconds;
    // A stream on its way up gets the last volume once it has settled; a retry isn't
    // waited for.
    RunMainContextUntil(
        [this] {
            return IsReady() || m_phase == Phase::Disconnected || m_phase == Phase::NoStream;
        },
        deadline);
    // Where it plays, as the desktop's mixer shows it...
    RunMainContextUntil([this] { return !IsReady() || VolumesConfirmed(); }, deadline);
    // ...and filed, also when another instance of the program filed its own meanwhile:
    // the last to close is the one kept.
    RunMainContextUntil([this] { return !m_keeper.Busy(); }, deadline);
    m_rest = m_toKeep ? m_toKeep : WantedAsRead();
    Keep();
    RunMainContextUntil([this] { return !m_keeper.Busy(); }, deadline);
}
