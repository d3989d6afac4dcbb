// The window's system menu, from its portable items, and the title bar that opens it.
#include <gtk/gtk.h>

#include <algorithm>

#include "framework/gtk/GtkControls.h"
#include "framework/gtk/GtkTitleBar.h"
#include "framework/gtk/WindowImpl.h"

namespace {

struct Choice {
    HWND hWnd;
    UINT id;
};

// The command goes to the window once the menu is gone, as from the classic menu loop.
gboolean DeliverChoice(gpointer data) {
    auto* choice = static_cast<Choice*>(data);
    // Unless the window has gone meanwhile.
    const auto& open = gtkafx::ModalStack();
    if (std::find(open.begin(), open.end(), choice->hWnd) != open.end())
        gtkafx::Send(choice->hWnd, WM_SYSCOMMAND, choice->id, 0);
    delete choice;
    return G_SOURCE_REMOVE;
}

void OnActivate(GtkMenuItem* item, gpointer data) {
    auto* h = static_cast<HWND>(data);
    const auto id = static_cast<UINT>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "id")));
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, DeliverChoice, new Choice{h, id}, nullptr);
}

}  // namespace

void gtkafx::PopupSystemMenu(HWND h, const GdkEvent* trigger) {
    if (h == nullptr || !h->hasSysMenu || !GTK_IS_WINDOW(h->widget)) return;
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_attach_to_widget(GTK_MENU(menu), h->widget, nullptr);
    for (const auto& item : h->sysMenuItems.items) {
        GtkWidget* w;
        if (item.flags & MF_SEPARATOR) {
            w = gtk_separator_menu_item_new();
        } else {
            w = gtk_menu_item_new_with_mnemonic(MnemonicText(item.text.c_str()).c_str());
            g_object_set_data(G_OBJECT(w), "id", GUINT_TO_POINTER(item.id));
            g_signal_connect(w, "activate", G_CALLBACK(OnActivate), h);
        }
        gtk_widget_show(w);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    }
    // A menu lives until it closes.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             [](gpointer m) {
                                 gtk_widget_destroy(GTK_WIDGET(m));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    const bool byPointer = trigger && (trigger->type == GDK_BUTTON_PRESS);
    if (byPointer && !(h->titleIcon &&
                       gtk_widget_is_ancestor(gtk_get_event_widget(const_cast<GdkEvent*>(trigger)),
                                              gtk_widget_get_parent(h->titleIcon)))) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    } else if (h->titleIcon && gtk_widget_get_mapped(h->titleIcon)) {
        gtk_menu_popup_at_widget(GTK_MENU(menu), h->titleIcon, GDK_GRAVITY_SOUTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_widget(GTK_MENU(menu), h->client, GDK_GRAVITY_NORTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, trigger);
    }
    if (!byPointer) gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}

namespace {

// A right click anywhere on the title bar. The bar has no window of its own: the click
// reaches the toplevel, which would otherwise open GTK's own window menu.
gboolean OnWindowButton(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* h = static_cast<HWND>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return FALSE;
    if (event->window != gtk_widget_get_window(widget)) return FALSE;
    int bx = 0, by = 0;
    if (!gtk_widget_translate_coordinates(widget, h->titleBar, static_cast<int>(event->x),
                                          static_cast<int>(event->y), &bx, &by) ||
        bx < 0 || by < 0 || bx >= gtk_widget_get_allocated_width(h->titleBar) ||
        by >= gtk_widget_get_allocated_height(h->titleBar))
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
    GtkWidget* bar = gtkafx::NewTitleBar();
    h->titleBar = bar;
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), gtk_window_get_title(GTK_WINDOW(h->widget)));
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
    gtk_header_bar_set_decoration_layout(
        GTK_HEADER_BAR(bar), (h->style & WS_MINIMIZEBOX) ? ":minimize,close" : ":close");
    if (h->hasSysMenu) {
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* icon = gtk_image_new();
        gtk_widget_set_size_request(icon, 16, 16);
        gtk_container_add(GTK_CONTAINER(box), icon);
        gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
        g_signal_connect(box, "button-press-event", G_CALLBACK(OnIconButton), h);
        atk_object_set_name(gtk_widget_get_accessible(box), "System menu");
        gtk_widget_show(icon);
        gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), box);
        h->titleIcon = icon;
        // Shown once the window has an icon to put there.
        gtk_widget_set_no_show_all(box, TRUE);
    }
    g_signal_connect(h->widget, "button-press-event", G_CALLBACK(OnWindowButton), h);
    gtk_window_set_titlebar(GTK_WINDOW(h->widget), bar);
    gtk_widget_show(bar);
}
