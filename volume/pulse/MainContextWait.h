#pragma once

#include <glib.h>

// Runs the default GMainContext until done() holds or the monotonic clock (µs) reaches
// deadline; returns done(). A timer wakes the wait at the deadline, so it never blocks
// past it when nothing else happens.
template <class Done>
bool RunMainContextUntil(Done done, gint64 deadline) {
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
