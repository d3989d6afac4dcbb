#pragma once

#include <glib.h>

#include <functional>
#include <utility>

// Holds back the toolkit's drawing a moment at most, until over() holds: a window shown
// now then has in its first frame what is about to arrive. Runs on the default
// GMainContext, below the priority of the server's answers and the window system's
// events, above the drawing's.
class CDrawingHold {
public:
    explicit CDrawingHold(std::function<bool()> over) : m_over(std::move(over)) {}
    ~CDrawingHold() { Cancel(); }
    CDrawingHold(const CDrawingHold&) = delete;
    CDrawingHold& operator=(const CDrawingHold&) = delete;

    // Holds from now, unless it already does.
    void Start();
    void Cancel();

private:
    static gboolean HoldCb(gpointer self);

    std::function<bool()> m_over;
    guint m_source = 0;
    gint64 m_until = 0;
};
