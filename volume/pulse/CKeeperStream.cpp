#include "volume/pulse/CKeeperStream.h"

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cstdint>

#include "volume/pulse/PulseVolume.h"

namespace {

constexpr const char* kName = "Volume";
// A session manager stalled longer than this is taken to have filed the level anyway:
// one that files none would otherwise be asked again and again.
constexpr gint64 kFilingMicroseconds = 10000000;
constexpr guint kAgainMilliseconds = 200;

}  // namespace

bool CKeeperStream::Start(pa_context* context, VolumeWord level) {
    if (!m_stream.Open(context, kName, m_spec, nullptr, false)) return false;
    m_level = level;
    m_until = g_get_monotonic_time() + kFilingMicroseconds;
    return true;
}

void CKeeperStream::Stop() {
    m_stream.Release();
    m_check.Release();
    for (guint* source : {&m_again, &m_done})
        if (*source != 0) g_source_remove(*source);
    m_again = 0;
    m_done = 0;
    m_level = 0;
    m_levelSent = false;
}

void CKeeperStream::OnStreamState(pa_stream_state_t state) {
    if (state == PA_STREAM_READY) {
        Ask();
    } else if (!PA_STREAM_IS_GOOD(state)) {
        Stop();
        m_listener.OnKeeperLost();
    }
}

void CKeeperStream::Ask() {
    if (!m_stream.AskVolume()) Stop();  // not to be asked: the connection is going
}

void CKeeperStream::OnVolumeAnswer() {
    if (m_check.IsOpen()) return;
    const std::optional<VolumeWord>& answer = m_stream.Answer();
    if (!m_levelSent) {
        if (!m_stream.Restored(m_server, g_get_monotonic_time())) return m_stream.AskAgainSoon();
        if (answer == m_level) return Finish();  // a new stream was given it: kept
        m_levelSent = true;
        pa_cvolume volume;
        pa_cvolume_set(&volume, m_spec.channels,
                       ChannelToPulse(static_cast<std::uint16_t>(m_level & 0xFFFF)));
        return m_stream.Track(pa_context_set_sink_input_volume(m_stream.Context(), m_stream.Index(),
                                                               &volume, LevelSetCb, this));
    }
    if (answer != m_level) return m_stream.AskAgainSoon();   // PipeWire: not there yet
    if (m_server != SoundServer::PipeWire) return Finish();  // filed as it was set
    if (!m_check.Open(m_stream.Context(), kName, m_spec, nullptr, false)) Finish();
}

void CKeeperStream::LevelSetCb(pa_context*, int, void* self) {
    // Read back: PipeWire confirms before the stream has it.
    static_cast<CKeeperStream*>(self)->Ask();
}

void CKeeperStream::OnCheckState(pa_stream_state_t state) {
    if (state == PA_STREAM_READY) {
        AskCheck();
    } else if (!PA_STREAM_IS_GOOD(state)) {
        Again();
    }
}

void CKeeperStream::AskCheck() {
    if (!m_check.AskVolume()) Again();
}

void CKeeperStream::OnCheckAnswer() {
    const std::optional<VolumeWord> restored = m_check.Restored(m_server, g_get_monotonic_time());
    if (!restored) return m_check.AskAgainSoon();
    if (*restored == m_level) return Finish();
    Again();  // not filed: the manager missed the change, or has yet to get to it
}

// From the start, with new streams: a change the manager missed is not looked at again.
void CKeeperStream::Again() {
    if (g_get_monotonic_time() >= m_until) return Finish();
    if (m_again == 0) m_again = g_timeout_add(kAgainMilliseconds, AgainCb, this);
}

gboolean CKeeperStream::AgainCb(gpointer self) {
    auto* keeper = static_cast<CKeeperStream*>(self);
    keeper->m_again = 0;
    pa_context* context = keeper->m_stream.Context();
    keeper->m_stream.Release();
    keeper->m_check.Release();
    keeper->m_levelSent = false;
    if (!keeper->m_stream.Open(context, kName, keeper->m_spec, nullptr, false)) {
        keeper->Stop();
        keeper->m_listener.OnKeeperLost();
    }
    return G_SOURCE_REMOVE;
}

void CKeeperStream::Finish() {
    // Let go of from the main loop, not from inside libpulse's callback.
    if (m_done == 0) m_done = g_timeout_add(0, DoneCb, this);
}

gboolean CKeeperStream::DoneCb(gpointer self) {
    auto* keeper = static_cast<CKeeperStream*>(self);
    keeper->m_done = 0;
    const VolumeWord level = keeper->m_level;
    keeper->Stop();
    keeper->m_listener.OnKept(level);
    return G_SOURCE_REMOVE;
}
