// The framework's own style rules, given as text.
#include "framework/gtk/GtkStyleSheet.h"

#include <gtk/gtk.h>

void gtkafx::AddStyleSheet(const char* css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    GError* error = nullptr;
    if (gtk_css_provider_load_from_data(provider, css, -1, &error)) {
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    } else {
        // The sheets are the program's own: one that fails is a mistake in it, loud
        // where it is developed (criticals can be made fatal), a warning for users.
#ifdef NDEBUG
        g_warning("style sheet not loaded: %s\n%s", error->message, css);
#else
        g_critical("style sheet not loaded: %s\n%s", error->message, css);
#endif
        g_error_free(error);
    }
    g_object_unref(provider);
}
