#pragma once

#include <glib.h>

#include <chrono>

#include "volume/pulse/MainContextWait.h"

// Runs the default GMainContext (where the service and the observer live) until
// done() holds or the time is up; returns done().
template <class Done>
bool RunUntil(Done done, std::chrono::milliseconds limit) {
    return RunMainContextUntil(
        done, g_get_monotonic_time() +
                  std::chrono::duration_cast<std::chrono::microseconds>(limit).count());
}

// Keeps the main context running for a while, e.g. to let callbacks arrive.
inline void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
}
