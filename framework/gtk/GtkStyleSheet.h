#pragma once

namespace gtkafx {

// Adds style rules for every window on the screen, above the theme's. A sheet that does
// not parse applies none of its rules and is reported on the log.
void AddStyleSheet(const char* css);

}  // namespace gtkafx
