#include "volume/pulse/CKeeperStream.h"

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cstdint>

#include "volume/pulse/PulseVolume.h"

namespace {

constexpr const char* kName = "Volume";
// PipeWire confirms a volume before its session manager, which does the remembering,
// has taken it.
constexpr guint kLingerMilliseconds = 300;

}  // namespace

bool CKeeperStream::Start(pa_context* context, VolumeWord level) {
    if (!m_stream.Open(context, kName, m_spec, nullptr, false)) return false;
    m_level = level;
    return true;
}

void CKeeperStream::Stop() {
    m_stream.Release();
    if (m_linger != 0) g_source_remove(m_linger);
    m_linger = 0;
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
    const std::optional<VolumeWord>& answer = m_stream.Answer();
    if (!m_levelSent) {
        if (!m_stream.Restored(m_server, g_get_monotonic_time())) return m_stream.AskAgainSoon();
        if (answer != m_level) {
            m_levelSent = true;
            pa_cvolume volume;
            pa_cvolume_set(&volume, m_spec.channels,
                           ChannelToPulse(static_cast<std::uint16_t>(m_level & 0xFFFF)));
            return m_stream.Track(pa_context_set_sink_input_volume(
                m_stream.Context(), m_stream.Index(), &volume, LevelSetCb, this));
        }
    } else if (answer != m_level) {
        return m_stream.AskAgainSoon();  // PipeWire: not there yet
    }
    // Let go of from the main loop, not from inside libpulse's callback.
    m_linger = g_timeout_add(
        m_server == SoundServer::PipeWire && m_levelSent ? kLingerMilliseconds : 0, LingerCb, this);
}

void CKeeperStream::LevelSetCb(pa_context*, int, void* self) {
    // Read back: PipeWire confirms before the stream has it.
    static_cast<CKeeperStream*>(self)->Ask();
}

gboolean CKeeperStream::LingerCb(gpointer self) {
    auto* keeper = static_cast<CKeeperStream*>(self);
    keeper->m_linger = 0;
    const VolumeWord level = keeper->m_level;
    keeper->Stop();
    keeper->m_listener.OnKept(level);
    return G_SOURCE_REMOVE;
}
