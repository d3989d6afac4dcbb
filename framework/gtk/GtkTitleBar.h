#pragma once

#include "framework/gtk/WindowImpl.h"

namespace gtkafx {

// The title bar the framework draws itself, with the small icon that opens the system
// menu; none when the window has no caption or the build leaves it to the window manager.
void BuildTitleBar(HWND dialog, bool hasCaption);

}  // namespace gtkafx
