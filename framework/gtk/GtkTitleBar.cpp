#include "framework/gtk/GtkTitleBar.h"

namespace {

struct VeskTitleBar {
    GtkHeaderBar parent;
};
struct VeskTitleBarClass {
    GtkHeaderBarClass parent_class;
};

G_DEFINE_TYPE(VeskTitleBar, vesk_title_bar, GTK_TYPE_HEADER_BAR)

void PreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
    GTK_WIDGET_CLASS(vesk_title_bar_parent_class)->get_preferred_width(widget, minimum, natural);
    *natural = *minimum;
}

void vesk_title_bar_class_init(VeskTitleBarClass* klass) {
    GTK_WIDGET_CLASS(klass)->get_preferred_width = PreferredWidth;
}

void vesk_title_bar_init(VeskTitleBar*) {}

}  // namespace

GtkWidget* gtkafx::NewTitleBar() {
    // Compact, as the classic caption is, so the title with its percentage fits a small window.
    static bool styled = false;
    if (!styled) {
        styled = true;
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            provider,
            "headerbar.vesk-title-bar { min-height: 0; padding: 0 4px; }"
            "headerbar.vesk-title-bar .title { font-size: 9pt; }"
            "headerbar.vesk-title-bar button.titlebutton {"
            " min-width: 16px; min-height: 16px; padding: 2px; }",
            -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }
    GtkWidget* bar = GTK_WIDGET(g_object_new(vesk_title_bar_get_type(), "spacing", 4, nullptr));
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "vesk-title-bar");
    return bar;
}
