#pragma once

#include <glib.h>
#include <pulse/context.h>
#include <pulse/sample.h>

#include "volume/Level.h"
#include "volume/pulse/CPulseStream.h"
#include "volume/pulse/RestoredVolume.h"

// Files a level under the application's name: a corked stream of its own, playing
// nothing, which the server gives what it keeps, set to the level if that differs, and
// let go of once the server has filed it. PipeWire's session manager files it on its
// own time, and one that stalls meanwhile may never file it: there the stream stays
// until a second one is given the level, and the level is set anew if none is.
class CKeeperStream final : CPulseStream::Events {
public:
    class Listener {
    public:
        // The server keeps level; the keeper is free again.
        virtual void OnKept(VolumeWord level) = 0;
        // The stream failed before it was done; the keeper is free again.
        virtual void OnKeeperLost() = 0;

    protected:
        ~Listener() = default;
    };

    // spec and server as the owner has them, also later.
    CKeeperStream(Listener& listener, const pa_sample_spec& spec, const SoundServer& server)
        : m_listener(listener), m_spec(spec), m_server(server) {}
    ~CKeeperStream() { Stop(); }
    CKeeperStream(const CKeeperStream&) = delete;
    CKeeperStream& operator=(const CKeeperStream&) = delete;

    // False if no stream could be made.
    bool Start(pa_context* context, VolumeWord level);
    // Lets go of it, done or not, telling nobody.
    void Stop();
    bool Busy() const { return m_stream.IsOpen(); }

private:
    // What the second stream hears goes to the keeper's Check* members.
    class CheckEvents final : public CPulseStream::Events {
    public:
        explicit CheckEvents(CKeeperStream& keeper) : m_keeper(keeper) {}
        void OnStreamState(pa_stream_state_t state) override { m_keeper.OnCheckState(state); }
        void OnVolumeAnswer() override { m_keeper.OnCheckAnswer(); }
        void OnAskAgain() override { m_keeper.AskCheck(); }

    private:
        CKeeperStream& m_keeper;
    };

    void OnStreamState(pa_stream_state_t state) override;
    void OnVolumeAnswer() override;
    void OnAskAgain() override { Ask(); }
    void Ask();
    void OnCheckState(pa_stream_state_t state);
    void OnCheckAnswer();
    void AskCheck();
    void Again();
    void Finish();

    static void LevelSetCb(pa_context* context, int success, void* self);
    static gboolean AgainCb(gpointer self);
    static gboolean DoneCb(gpointer self);

    Listener& m_listener;
    CPulseStream m_stream{*this};
    CheckEvents m_checkEvents{*this};
    CPulseStream m_check{m_checkEvents};
    const pa_sample_spec& m_spec;
    const SoundServer& m_server;
    VolumeWord m_level = 0;
    gint64 m_until = 0;  // monotonic µs
    bool m_levelSent = false;
    guint m_again = 0;
    guint m_done = 0;
};
