#pragma once

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A second client of the private server that looks at the program's stream the way
// the desktop's mixer does: through introspection, on the default GMainContext.
class PulseObserver {
public:
    struct SinkInput {
        std::uint32_t index = 0;
        std::vector<pa_volume_t> volume;  // one entry per channel
        bool corked = true;
        std::string applicationName;
        std::string iconName;
        std::string role;
    };

    PulseObserver();
    ~PulseObserver();
    PulseObserver(const PulseObserver&) = delete;
    PulseObserver& operator=(const PulseObserver&) = delete;

    // Connected within a generous bound?
    bool Connected();
    // Every sink input of "Vesk Noise" with that media name: the one that plays, or
    // "Volume", one that files a level for a moment.
    std::vector<SinkInput> OurStreams(const std::string& name = "Noise");
    // Ends a stream from outside, as the server does when it must; true when done.
    bool Kill(std::uint32_t index);
    // Waits until exactly one stream of ours is there and satisfies pred.
    template <class Pred>
    std::optional<SinkInput> WaitForStream(Pred pred);

private:
    pa_glib_mainloop* m_mainloop;
    pa_context* m_context;
};

#include "tests/sound/MainLoop.h"

template <class Pred>
std::optional<PulseObserver::SinkInput> PulseObserver::WaitForStream(Pred pred) {
    std::optional<SinkInput> found;
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
        const auto streams = OurStreams();
        if (streams.size() == 1 && pred(streams[0]))
            found = streams[0];
        else
            RunFor(std::chrono::milliseconds(50));
    }
    return found;
}
