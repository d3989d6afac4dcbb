/*
 * Puts questions to a PulseAudio server through libpulse's asynchronous calls and hands each
 * answer back as a plain return value. A query first waits for the context, then starts an
 * operation whose callback fills a struct on the caller's stack. The main loop is run until that
 * struct is marked done or a time bound passes, since callbacks arrive only while the loop runs. A
 * missing connection or a refused operation gives an empty list or false.
 */
#include "tests/sound/PulseObserver.h"

#include <pulse/proplist.h>

#include <cstring>

using namespace std::chrono_literals;

PulseObserver::PulseObserver()
    : m_mainloop(pa_glib_mainloop_new(nullptr)),
      m_context(pa_context_new(pa_glib_mainloop_get_api(m_mainloop), "vesk-observer")) {
    // This only starts connecting; Connected() waits for the outcome. The flag keeps libpulse from
    // launching a server when none is running.
    pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

// The context works through the main loop's API, so it has to go before the loop does.
PulseObserver::~PulseObserver() {
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    pa_glib_mainloop_free(m_mainloop);
}

bool PulseObserver::Connected() {
    RunUntil(
        [this] {
            const auto state = pa_context_get_state(m_context);
            // A failed or terminated context ends the wait too, so a refused connection does not
            // use up the 20 s.
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        20s);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

std::vector<PulseObserver::SinkInput> PulseObserver::OurStreams(const std::string& name) {
    struct Query {
        const std::string& name;
        std::vector<SinkInput> found;
        bool done = false;
    } query{name, {}, false};
    if (!Connected()) return {};
    pa_operation* op = pa_context_get_sink_input_info_list(
        m_context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            // eol is 0 for an entry, positive after the last one and negative on an error; both
            // ends finish the query, keeping what was found so far.
            if (eol != 0 || !info) {
                q->done = true;
                return;
            }
            auto text = [info](const char* key) {
                const char* value = pa_proplist_gets(info->proplist, key);
                return std::string(value ? value : "");
            };
            if (text(PA_PROP_APPLICATION_NAME) != "Vesk Noise" ||
                text(PA_PROP_MEDIA_NAME) != q->name)
                return;
            SinkInput input;
            input.index = info->index;
            // The values array has a fixed size; only the first channels entries are meaningful,
            // so a stereo stream gives two.
            input.volume.assign(info->volume.values, info->volume.values + info->volume.channels);
            input.corked = info->corked != 0;
            input.applicationName = text(PA_PROP_APPLICATION_NAME);
            input.iconName = text(PA_PROP_APPLICATION_ICON_NAME);
            input.role = text(PA_PROP_MEDIA_ROLE);
            q->found.push_back(input);
        },
        &query);
    if (!op) return {};
    // The callback writes to query on this stack frame, so an operation that outlasts the bound
    // must be cancelled before returning.
    if (!RunUntil([&] { return query.done; }, 10s)) pa_operation_cancel(op);
    pa_operation_unref(op);
    return query.found;
}

bool PulseObserver::Kill(std::uint32_t index) {
    struct Query {
        bool done = false;
        bool killed = false;
    } query;
    if (!Connected()) return false;
    pa_operation* op = pa_context_kill_sink_input(
        m_context, index,
        [](pa_context*, int success, void* data) {
            auto* q = static_cast<Query*>(data);
            q->killed = success != 0;
            q->done = true;
        },
        &query);
    if (!op) return false;
    // As above, cancelled before query goes out of scope; killed then stays false.
    if (!RunUntil([&] { return query.done; }, 10s)) pa_operation_cancel(op);
    pa_operation_unref(op);
    return query.killed;
}
