#pragma once

#include <glib.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "volume/Level.h"
#include "volume/pulse/RestoredVolume.h"

// One stream of ours and what its life holds, let go of as one with it. Its callbacks
// are addressed to it, and its operations are cancelled with it: nothing of a stream
// let go of reaches its successor.
class CPulseStream {
public:
    // What the stream's owner hears, on the main loop.
    class Events {
    public:
        virtual void OnStreamState(pa_stream_state_t state) = 0;
        // The last question about the volume has its answer.
        virtual void OnVolumeAnswer() = 0;
        // The timer of AskAgainSoon is due.
        virtual void OnAskAgain() = 0;
        virtual void OnWritable(std::size_t /*bytes*/) {}

    protected:
        ~Events() = default;
    };

    explicit CPulseStream(Events& events) : m_events(events) {}
    ~CPulseStream() { Release(); }
    CPulseStream(const CPulseStream&) = delete;
    CPulseStream& operator=(const CPulseStream&) = delete;

    // A new stream, corked, filed under the application's name; false if none could be
    // made. writes: the owner hears when the server wants data.
    bool Open(pa_context* context, const char* name, const pa_sample_spec& spec,
              const pa_buffer_attr* attr, bool writes);
    void Release();
    bool IsOpen() const { return m_stream != nullptr; }
    pa_stream* Get() const { return m_stream; }
    pa_context* Context() const { return m_context; }
    std::uint32_t Index() const { return pa_stream_get_index(m_stream); }

    // Holds on to a running operation until it ends or the stream goes.
    void Track(pa_operation* operation);
    // Asks the server the stream's volume; false if it can't be asked, and then the
    // question counts as answered, with none.
    bool AskVolume();
    void AskAgainSoon();
    // The last question: answered, and with which volume if any.
    bool Answered() const { return m_answered; }
    const std::optional<VolumeWord>& Answer() const { return m_answer; }
    // The volume the server keeps for the application, once this stream's answers since
    // it came up show it (see RestoredVolume); takes the last answer first.
    std::optional<VolumeWord> Restored(SoundServer server, std::int64_t now);

private:
    static void StateCb(pa_stream* stream, void* self);
    static void WriteCb(pa_stream* stream, std::size_t bytes, void* self);
    static void SinkInputInfoCb(pa_context* context, const pa_sink_input_info* info, int eol,
                                void* self);
    static gboolean AskAgainCb(gpointer self);

    Events& m_events;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::vector<pa_operation*> m_operations;  // still running, maybe
    bool m_answered = false;
    std::optional<VolumeWord> m_answer;
    std::vector<VolumeAnswer> m_answers;
    guint m_askAgain = 0;
};
