#pragma once

#include <glib.h>

#include <chrono>

// Runs the default GMainContext (where the service and the observer live) until
// done() holds or the time is up; returns done().
template <class Done>
bool RunUntil(Done done, std::chrono::milliseconds limit) {
    const gint64 deadline = g_get_monotonic_time() +
                            std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
    while (!done()) {
        const gint64 now = g_get_monotonic_time();
        if (now >= deadline) return false;
        bool expired = false;
        const guint timer = g_timeout_add(
            static_cast<guint>((deadline - now + 999) / 1000),
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &expired);
        g_main_context_iteration(nullptr, TRUE);
        if (!expired) g_source_remove(timer);
    }
    return true;
}

// Keeps the main context running for a while, e.g. to let callbacks arrive.
inline void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
}
