// Window timers as GLib sources with ready times on the ideal slots. g_timeout re-arms
// from its dispatch time, so it drifts by the dispatch latency on every tick.
#include "framework/gtk/GtkTimer.h"

#include <glib.h>

#include <memory>

#include "framework/TimerSchedule.h"
#include "framework/gtk/WindowImpl.h"

namespace {

struct TimerSource {
    GSource base;
    HWND hWnd;
    UINT_PTR id;
    TimerSchedule schedule;  // constructed in the source's memory, which GLib allocates
};

gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
    auto* timer = reinterpret_cast<TimerSource*>(source);
    gtkafx::Send(timer->hWnd, WM_TIMER, timer->id, 0);
    timer->schedule.Advance(g_get_monotonic_time());
    g_source_set_ready_time(source, timer->schedule.Due());
    return G_SOURCE_CONTINUE;
}

void Finalize(GSource* source) {
    std::destroy_at(&reinterpret_cast<TimerSource*>(source)->schedule);
}

GSourceFuncs funcs = {nullptr, nullptr, Dispatch, Finalize, nullptr, nullptr};

void Remove(std::vector<GSource*>& timers, UINT_PTR id) {
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (reinterpret_cast<TimerSource*>(*it)->id != id) continue;
        g_source_destroy(*it);
        g_source_unref(*it);
        timers.erase(it);
        return;
    }
}

}  // namespace

void gtkafx::StartTimer(HWND hWnd, UINT_PTR id, UINT elapse) {
    Remove(hWnd->timers, id);
    GSource* source = g_source_new(&funcs, sizeof(TimerSource));
    auto* timer = reinterpret_cast<TimerSource*>(source);
    timer->hWnd = hWnd;
    timer->id = id;
    std::construct_at(&timer->schedule, g_get_monotonic_time(), std::int64_t{elapse} * 1000);
    g_source_set_ready_time(source, timer->schedule.Due());
    g_source_set_name(source, "window timer");
    g_source_attach(source, nullptr);
    hWnd->timers.push_back(source);
}

void gtkafx::StopTimers(HWND hWnd) {
    for (GSource* source : hWnd->timers) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    hWnd->timers.clear();
}
