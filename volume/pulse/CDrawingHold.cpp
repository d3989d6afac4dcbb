#include "volume/pulse/CDrawingHold.h"

namespace {

// How long a first frame may wait.
constexpr gint64 kMicroseconds = 100000;
constexpr gint kPriority = G_PRIORITY_HIGH_IDLE;
constexpr gulong kSliceMicroseconds = 1000;

}  // namespace

void CDrawingHold::Start() {
    if (m_source != 0) return;
    m_until = g_get_monotonic_time() + kMicroseconds;
    m_source = g_idle_add_full(kPriority, HoldCb, this, nullptr);
}

void CDrawingHold::Cancel() {
    if (m_source != 0) g_source_remove(m_source);
    m_source = 0;
}

// Ready while it holds, so that the drawing, at a lower priority, waits; what arrives
// at a higher one goes on.
gboolean CDrawingHold::HoldCb(gpointer self) {
    auto* hold = static_cast<CDrawingHold*>(self);
    if (hold->m_over() || g_get_monotonic_time() >= hold->m_until) {
        hold->m_source = 0;
        return G_SOURCE_REMOVE;
    }
    g_usleep(kSliceMicroseconds);  // nothing else is ready: don't spin
    return G_SOURCE_CONTINUE;
}
