// The title bar the framework draws itself: the caption, the small icon that opens the
// system menu, and the minimize and close buttons.
#include "framework/gtk/GtkTitleBar.h"

#include <initializer_list>

#include "framework/gtk/GtkCaptionButton.h"
#include "framework/gtk/GtkStyleSheet.h"

namespace {

// A header bar that never asks for more width than it needs at least, so the window
// keeps the width of its client area and a longer title is ellipsized, not widened for.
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

GtkWidget* NewTitleBar() {
    // Compact, as the classic caption is, so the title with its percentage fits a small window.
    static bool styled = false;
    if (!styled) {
        styled = true;
        gtkafx::AddStyleSheet(
            "headerbar.vesk-title-bar { min-height: 0; padding: 0 4px; }"
            "headerbar.vesk-title-bar .title { font-size: 9pt; }"
            "headerbar.vesk-title-bar button.titlebutton {"
            " min-width: 16px; min-height: 16px; padding: 2px; }");
    }
    GtkWidget* bar = GTK_WIDGET(g_object_new(vesk_title_bar_get_type(), "spacing", 4, nullptr));
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "vesk-title-bar");
    return bar;
}

// A right click anywhere on the title bar. The bar has no window of its own: the click
// reaches the toplevel, which would otherwise open GTK's own window menu.
gboolean OnWindowButton(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* h = static_cast<HWND>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return FALSE;
    if (event->window != gtk_widget_get_window(widget)) return FALSE;
    int bx = 0, by = 0;
    GtkWidget* bar = h->AsDialog().titleBar;
    if (!gtk_widget_translate_coordinates(widget, bar, static_cast<int>(event->x),
                                          static_cast<int>(event->y), &bx, &by) ||
        bx < 0 || by < 0 || bx >= gtk_widget_get_allocated_width(bar) ||
        by >= gtk_widget_get_allocated_height(bar))
        return FALSE;
    gtkafx::PopupSystemMenu(h, reinterpret_cast<GdkEvent*>(event));
    return TRUE;
}

gboolean OnIconButton(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type != GDK_BUTTON_PRESS) return event->type == GDK_2BUTTON_PRESS;
    if (event->button != GDK_BUTTON_PRIMARY && event->button != GDK_BUTTON_SECONDARY) return FALSE;
    auto* h = static_cast<HWND>(data);
    // Below the icon, as the classic window menu opens, whichever button it was.
    gtkafx::PopupSystemMenu(h, nullptr);
    return TRUE;
}

}  // namespace

void gtkafx::BuildTitleBar(HWND h, bool hasCaption) {
#ifndef VESK_CLIENT_SIDE_TITLE_BAR
    // The window manager's title bar; the system menu opens from the keyboard only.
    (void)h, (void)hasCaption, (void)OnWindowButton, (void)OnIconButton;
    return;
#endif
    if (!hasCaption) return;
    // Desktops don't let a program add to their own window menu, so the window draws its
    // title bar itself and offers its system menu there.
    GtkWidget* bar = NewTitleBar();
    DialogState& d = h->AsDialog();
    d.titleBar = bar;
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), gtk_window_get_title(GTK_WINDOW(h->widget)));
    // The buttons at the right, as the toolkit places its own, but made here.
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons), GTK_STYLE_CLASS_RIGHT);
    for (auto kind : {gtkafx::CaptionButton::minimize, gtkafx::CaptionButton::close}) {
        if (kind == gtkafx::CaptionButton::minimize && !(h->style & WS_MINIMIZEBOX)) continue;
        GtkWidget* button = gtkafx::NewCaptionButton(GTK_WINDOW(h->widget), kind);
        gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
    }
    gtk_widget_show(buttons);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), buttons);
    if (d.hasSysMenu) {
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* icon = gtk_image_new();
        gtk_widget_set_size_request(icon, 16, 16);
        gtk_container_add(GTK_CONTAINER(box), icon);
        gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
        g_signal_connect(box, "button-press-event", G_CALLBACK(OnIconButton), h);
        atk_object_set_name(gtk_widget_get_accessible(box), "System menu");
        gtk_widget_show(icon);
        gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), box);
        d.titleIcon = icon;
        // Shown once the window has an icon to put there.
        gtk_widget_set_no_show_all(box, TRUE);
    }
    g_signal_connect(h->widget, "button-press-event", G_CALLBACK(OnWindowButton), h);
    gtk_window_set_titlebar(GTK_WINDOW(h->widget), bar);
    gtk_widget_show(bar);
}
