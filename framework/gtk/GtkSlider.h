#pragma once

#include "framework/gtk/WindowImpl.h"

namespace gtkafx {

// A trackbar: a GtkScale that sends WM_HSCROLL to its dialog for each movement the
// user makes, and none for the program's own settings.
GtkWidget* MakeSlider(HWND h);

}  // namespace gtkafx
