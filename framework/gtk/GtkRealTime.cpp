// The wall clock on GLib.
#include <glib.h>

#include "framework/AfxRealTime.h"

std::int64_t AfxGetRealTime() {
    return g_get_real_time();
}
