#pragma once

#include <gtk/gtk.h>

namespace gtkafx {

// A header bar that never asks for more width than it needs at least, so the window
// keeps the width of its client area and a longer title is ellipsized, not widened for.
GtkWidget* NewTitleBar();

}  // namespace gtkafx
