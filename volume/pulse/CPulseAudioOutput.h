#pragma once

#include <glib.h>
#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "volume/CAudioOutput.h"
#include "volume/pulse/CDrawingHold.h"
#include "volume/pulse/CKeeperStream.h"
#include "volume/pulse/CPulseStream.h"
#include "volume/pulse/PulseVolume.h"
#include "volume/pulse/RestoredVolume.h"

// Device 0 on a PulseAudio-compatible server; libpulse on the default GMainContext, so
// callbacks arrive on the UI thread.
// - Plays through one stream of ours on the default sink, corked while the sound is off.
// - Connects it with no volume and no media role: the server gives it the one it keeps.
// - Files its volumes under a name of their own, so that no step of a glide is kept.
// - Keeps a level that held a moment, and the last, by a short-lived second stream.
// - Makes a failed stream anew at once if it had been up, else on the retry timer.
// - Retries a server missing or gone on the same timer.
// - Once back, sets the last volume again and resumes a loop that was on.
class CPulseAudioOutput final : public CAudioOutput, CPulseStream::Events, CKeeperStream::Listener {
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
    // and isn't waited for. Once settled, reads the volume afresh, running the main loop
    // for the answer, 0.2 s at most.
    VolumeWord GetDeviceVolume() override;
    void SetDeviceVolume(VolumeWord word) override;
    void StartLoop() override;
    void StopPlayback() override;
    void SetVolumeListener(CDeviceVolumeListener* listener) override { m_listener = listener; }
    void SetVolumeToKeep(std::optional<VolumeWord> word) override;

    // Runs the main loop, two seconds at most, until the server has confirmed the last
    // volume set and filed it under the application's name, then disconnects. Later calls
    // do nothing. The destructor calls it.
    void Close();

    // True once the stream is up and has settled at the volume the server gave it: from
    // then on volumes are sent as they come.
    bool IsReady() const { return m_phase == Phase::Ready; }

private:
    // In order: entering a phase lets go of what the phases above it hold.
    enum class Phase {
        Closed,          // for good
        Disconnected,    // no connection: a retry is due
        Connecting,      // the connection is on its way up
        NoStream,        // connected, with no stream: a new one is due
        StreamStarting,  // the stream is on its way up
        Settling,        // the stream is up; the server may still change its volume
        Ready,           // the server's volume is in place
    };

    // What the playing stream's life holds besides the stream, let go of with it.
    struct Playing {
        bool passing = false;      // its volumes are filed beside the kept one
        bool corked = true;        // as last asked of the server
        std::size_t position = 0;  // next byte of m_data to write
        // Volume requests sent and confirmed by the server, in order; uncork only once
        // request uncorkAfter is confirmed.
        std::uint64_t sent = 0;
        std::uint64_t confirmed = 0;
        std::uint64_t uncorkAfter = 0;
    };

    // Every change of phase, with what entering the new one does.
    void Enter(Phase phase);
    bool HasConnection() const { return m_phase >= Phase::Connecting; }
    bool StreamUp() const { return m_phase >= Phase::Settling; }

    void OpenContext();
    void ReleaseConnection();
    void ArmRetry();
    void OnContextState(pa_context* context);

    // The playing stream's events.
    void OnStreamState(pa_stream_state_t state) override;
    void OnVolumeAnswer() override;
    void OnAskAgain() override;
    void OnWritable(std::size_t bytes) override { Fill(bytes); }
    void AskVolume();

    void StartSettling();
    void OnSettled();
    void SendVolume();

    // The level the volume last rested at is filed by a stream of its own: the one that
    // plays is filed beside it from its first volume on, so that no step of a glide
    // replaces the level kept.
    void Keep();
    void ArmKeep();
    void OnKept(VolumeWord level) override;
    void OnKeeperLost() override;

    // m_wanted as the server holds it: one channel's word on the server's scale, and
    // as it reads back.
    pa_volume_t WantedAtTheServer() const {
        return ChannelToPulse(static_cast<std::uint16_t>(*m_wanted & 0xFFFF));
    }
    VolumeWord WantedAsRead() const;
    bool VolumesConfirmed() const { return !m_volumeUnsent && m_play.confirmed >= m_play.sent; }
    // Lets the server see and keep the last volume asked for, two seconds at most.
    void LetTheServerKeepTheLastVolume();
    void Fill(std::size_t bytes);
    void UpdateCork();
    // Corks the stream, drops what the server holds, and goes back to the first sample.
    void CorkAndRewind();

    static void ContextStateCb(pa_context* context, void* self);
    static void ServerInfoCb(pa_context* context, const pa_server_info* info, void* self);
    static void VolumeSetCb(pa_context* context, int success, void* self);
    static gboolean RetryCb(gpointer self);
    static gboolean KeepCb(gpointer self);

    pa_sample_spec m_spec{};
    std::span<const std::uint8_t> m_data;  // whole frames; empty when unplayable

    Phase m_phase = Phase::Disconnected;
    pa_glib_mainloop* m_mainloop = nullptr;
    SoundServer m_server = SoundServer::PulseAudio;  // as the last connection said
    guint m_retry = 0;  // Disconnected, NoStream: the one timer for what is due
    // Connecting and up:
    pa_context* m_context = nullptr;
    // NoStream and up: the one that files a level, while it does.
    CKeeperStream m_keeper{*this, m_spec, m_server};
    // StreamStarting and up: the one that plays.
    CPulseStream m_stream{*this};
    Playing m_play;

    // GetDeviceVolume answered without the volume: the listener gets the settled one.
    bool m_tellListener = false;
    CDeviceVolumeListener* m_listener = nullptr;
    // The first frame waits for PulseAudio's answer; PipeWire's comes much later.
    CDrawingHold m_drawingHold{
        [this] { return IsReady() || m_server == SoundServer::PipeWire || !HasConnection(); }};

    std::optional<VolumeWord> m_wanted;  // none is sent before the first SetDeviceVolume
    bool m_volumeUnsent = false;         // m_wanted still waits for a ready stream
    // What the server keeps under the application's name, as far as we know, and the
    // level the volume last rested at, to be kept.
    std::optional<VolumeWord> m_kept;
    std::optional<VolumeWord> m_rest;
    std::optional<VolumeWord> m_toKeep;  // in place of m_wanted's, as the server reads it
    gint64 m_changedAt = 0;              // when m_wanted last changed (µs)
    guint m_keep = 0;

    bool m_playing = false;  // the loop is on
};
