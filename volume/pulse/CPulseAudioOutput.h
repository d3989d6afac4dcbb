#pragma once

#include <glib.h>
#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/volume.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "volume/CAudioOutput.h"

// Device 0 on a PulseAudio-compatible server: this program's own playback stream on
// the default sink. The server remembers the stream's volume per application, so the
// stream is connected without a volume and with no media role, and stays corked while
// the sound is off. Everything runs on the default GMainContext: callbacks arrive on
// the UI thread.
//
// When the server is missing or goes away the service stays silent, retries on one
// timer, and once back re-applies the last volume and resumes a loop that was on.
class CPulseAudioOutput final : public CAudioOutput {
public:
    // wave: a RIFF WAVE image that outlives the service; if it can't be parsed the
    // stream still carries the volume and StartLoop plays nothing.
    explicit CPulseAudioOutput(std::span<const std::uint8_t> wave);
    ~CPulseAudioOutput() override;
    CPulseAudioOutput(const CPulseAudioOutput&) = delete;
    CPulseAudioOutput& operator=(const CPulseAudioOutput&) = delete;

    // Before the stream has settled, answers 0 at once and tells the listener the volume
    // once it has; the volumes set meanwhile wait until then, and are dropped if the
    // service closes first, so that a volume the program never knew is never
    // overwritten. Meanwhile the toolkit's drawing waits a moment at most, so that a
    // window shown now has the volume in its first frame; PipeWire's comes much later
    // and isn't waited for. Once settled, reads the volume afresh.
    VolumeWord GetDeviceVolume() override;
    void SetDeviceVolume(VolumeWord word) override;
    void StartLoop() override;
    void StopPlayback() override;
    void SetVolumeListener(CDeviceVolumeListener* listener) override { m_listener = listener; }

    // Waits, about a second at most, until the server has confirmed the last volume
    // set, then disconnects. Later calls do nothing. The destructor calls it.
    void Close();

    // True once the stream is up and has settled at the volume the server gave it: from
    // then on volumes are sent as they come.
    bool IsReady() const { return m_phase == Phase::Ready; }

    // One channel of a VolumeWord onto the server's scale and back, linear and rounded
    // to nearest: 0 is muted, 0xFFFF is 100 %; anything above 100 % reads as 0xFFFF.
    static pa_volume_t ChannelToPulse(std::uint16_t channel);
    static std::uint16_t PulseToChannel(pa_volume_t volume);

private:
    enum class Phase {
        Disconnected,    // no connection: a retry is due
        Connecting,      // the connection is on its way up
        StreamStarting,  // connected; the stream is on its way up
        Settling,        // the stream is up; the server may still change its volume
        Ready,           // the server's volume is in place
        Closed,          // for good
    };
    // Every change of phase, with what entering the new one does.
    void Enter(Phase phase);
    // Drops the connection and tries again later.
    void Reconnect() { Enter(Phase::Disconnected); }
    bool HasConnection() const {
        return m_phase != Phase::Disconnected && m_phase != Phase::Closed;
    }
    bool StreamUp() const { return m_phase == Phase::Settling || m_phase == Phase::Ready; }

    void OpenContext();
    void OpenStream();
    void ReleaseConnection();
    void StartSettling();
    void OnSettled();
    void OnContextState();
    void OnStreamState();
    void AskVolume();
    void OnVolumeAnswer();
    void SendVolume();
    // m_wanted as the server holds it: one channel's word on the server's scale.
    pa_volume_t WantedAtTheServer() const {
        return ChannelToPulse(static_cast<std::uint16_t>(*m_wanted & 0xFFFF));
    }
    bool VolumesConfirmed() const { return !m_volumeUnsent && m_confirmed >= m_sent; }
    // Lets the server see and keep the last volume asked for, about a second at most.
    void LetTheServerKeepTheLastVolume();
    void Fill(std::size_t bytes);
    void UpdateCork();
    // Corks the stream, drops what the server holds, and goes back to the first sample.
    void CorkAndRewind();

    static void ContextStateCb(pa_context* context, void* self);
    static void StreamStateCb(pa_stream* stream, void* self);
    static void StreamWriteCb(pa_stream* stream, std::size_t bytes, void* self);
    static void SinkInputInfoCb(pa_context* context, const pa_sink_input_info* info, int eol,
                                void* self);
    static void VolumeSetCb(pa_context* context, int success, void* self);
    static void ServerInfoCb(pa_context* context, const pa_server_info* info, void* self);
    static gboolean RetryCb(gpointer self);
    static gboolean AskAgainCb(gpointer self);
    static gboolean HoldDrawingCb(gpointer self);

    pa_sample_spec m_spec{};
    std::span<const std::uint8_t> m_data;  // whole frames; empty when unplayable
    std::size_t m_position = 0;            // next byte of m_data to write

    Phase m_phase = Phase::Disconnected;
    pa_glib_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    guint m_retry = 0;
    guint m_askAgain = 0;
    bool m_serverIsPipeWire = false;

    // The stream has read as m_lastAnswer since this time (µs), while settling.
    gint64 m_stableSince = 0;
    std::optional<VolumeWord> m_lastAnswer;
    bool m_answered = false;         // the last question about the volume was answered
    bool m_answerHadVolume = false;  // ...with a volume, now in m_serverVolume
    VolumeWord m_serverVolume = 0;
    // GetDeviceVolume answered without the volume: the listener gets the settled one.
    bool m_tellListener = false;
    CDeviceVolumeListener* m_listener = nullptr;
    guint m_drawingHeld = 0;  // the first frame waits for the answer until:
    gint64 m_holdDrawingUntil = 0;

    std::optional<VolumeWord> m_wanted;  // none is sent before the first SetDeviceVolume
    bool m_volumeUnsent = false;         // m_wanted still waits for a ready stream
    // Volume requests sent on this connection and confirmed by the server, in order.
    std::uint64_t m_sent = 0;
    std::uint64_t m_confirmed = 0;

    bool m_playing = false;           // the loop is on
    bool m_corked = true;             // as last asked of the server
    std::uint64_t m_uncorkAfter = 0;  // uncork only once this request is confirmed
};
