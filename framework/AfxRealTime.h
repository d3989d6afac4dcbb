#pragma once

#include <cstdint>

// The wall clock, in microseconds since 1970 (UTC). Unlike the monotonic clock of the
// timers it goes on through a suspend, and it follows the system clock when that is set.
std::int64_t AfxGetRealTime();
