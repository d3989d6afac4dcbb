#pragma once

#include <gtk/gtk.h>

namespace gtkafx {

enum class CaptionButton { minimize, close };

// A minimize or close button for a title bar of the window's own, looking as the theme's
// title buttons do; its glyph is drawn, not looked up in an icon theme.
GtkWidget* NewCaptionButton(GtkWindow* window, CaptionButton kind);

}  // namespace gtkafx
