#pragma once

#include <gtk/gtk.h>

// Runs dialog->script(*dialog) once the main loop is idle: the dialog is shown and its
// modal loop runs, so the script can drive it as a user would.
template <class Dialog>
void RunScriptWhenIdle(Dialog* dialog) {
    g_idle_add(
        [](gpointer self) -> gboolean {
            auto* d = static_cast<Dialog*>(self);
            d->script(*d);
            return G_SOURCE_REMOVE;
        },
        dialog);
}
