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

    // True while the stream is connected and has settled at the volume the server gave
    // it: from then on volumes are sent as they come.
    bool IsReady() const { return StreamReady() && m_settled; }

    // One channel of a VolumeWord onto the server's scale and back, linear and rounded
    // to nearest: 0 is muted, 0xFFFF is 100 %; anything above 100 % reads as 0xFFFF.
    static pa_volume_t ChannelToPulse(std::uint16_t channel);
    static std::uint16_t PulseToChannel(pa_volume_t volume);

private:
    void Connect();
    void DropConnection();
    void ScheduleRetry();
    void CreateStream();
    void OnContextState();
    void OnStreamState();
    bool StreamReady() const {
        return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
    }
    void OnStreamReady();
    void AskVolume();
    void OnVolumeAnswer();
    void Settle();
    void SendVolume();
    void Fill(std::size_t bytes);
    void UpdateCork();
    // Corks the stream, drops what the server holds, and goes back to the first sample.
    void CorkAndRewind();
    bool Connecting() const;
    // Runs the default main context until done() or the deadline (monotonic, in µs).
    template <class Done>
    void RunUntil(Done done, gint64 deadline);

    static void ContextStateCb(pa_context* context, void* self);
    static void StreamStateCb(pa_stream* stream, void* self);
    static void StreamWriteCb(pa_stream* stream, std::size_t bytes, void* self);
    static void SinkInputInfoCb(pa_context* context, const pa_sink_input_info* info, int eol,
                                void* self);
    static void VolumeSetCb(pa_context* context, int success, void* self);
    static gboolean RetryCb(gpointer self);
    static gboolean AskAgainCb(gpointer self);
    static gboolean HoldDrawingCb(gpointer self);
    static void ServerInfoCb(pa_context* context, const pa_server_info* info, void* self);

    pa_sample_spec m_spec{};
    std::span<const std::uint8_t> m_data;  // whole frames; empty when unplayable
    std::size_t m_position = 0;            // next byte of m_data to write

    pa_glib_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    guint m_retry = 0;
    guint m_askAgain = 0;
    bool m_closed = false;
    bool m_remembersLate = false;  // the server is PipeWire

    bool m_settled = false;    // the server's own volume for the stream is in place
    gint64 m_stableSince = 0;  // the stream has read as m_lastAnswer since (µs)
    std::optional<VolumeWord> m_lastAnswer;
    bool m_answered = false;     // the last question about the volume was answered
    bool m_volumeKnown = false;  // ...with a volume
    VolumeWord m_serverVolume = 0;
    // GetDeviceVolume answered without the volume: the listener gets the settled one.
    bool m_answerLate = false;
    guint m_drawingHeld = 0;  // the first frame waits for the answer until:
    gint64 m_holdDrawingUntil = 0;
    CDeviceVolumeListener* m_listener = nullptr;

    bool m_haveWanted = false;  // no volume is sent before the first SetDeviceVolume
    bool m_unsent = false;      // the latest request still waits for a ready stream
    VolumeWord m_wanted = 0;
    // Volume requests sent on this connection and confirmed by the server, in order.
    std::uint64_t m_sent = 0;
    std::uint64_t m_confirmed = 0;

    bool m_playing = false;           // the loop is on
    bool m_corked = true;             // as last asked of the server
    std::uint64_t m_uncorkAfter = 0;  // uncork only once this request is confirmed
};
