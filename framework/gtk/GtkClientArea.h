#pragma once

#include <gtk/gtk.h>

namespace gtkafx {

// A dialog's client area: a GtkFixed that is exactly the size it is given, whatever its
// children would like, as a classic dialog is the size its template says.
GtkWidget* NewClientArea(int width, int height);

}  // namespace gtkafx
