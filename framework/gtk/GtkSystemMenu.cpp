// The window's system menu, from its portable items.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "framework/AfxAssert.h"
#include "framework/gtk/GtkControls.h"
#include "framework/gtk/WindowImpl.h"

namespace {

// A command of the menu, for the window it was opened on.
struct Choice {
    HWND hWnd;
    UINT id;
};

void DeleteChoice(gpointer choice) {
    delete static_cast<Choice*>(choice);
}

// The command goes to the window once the menu is gone, as from the classic menu loop.
gboolean DeliverChoice(gpointer data) {
    const auto* choice = static_cast<const Choice*>(data);
    // Unless the window has gone meanwhile.
    const auto& open = gtkafx::ModalStack();
    if (std::find(open.begin(), open.end(), choice->hWnd) != open.end())
        gtkafx::Send(choice->hWnd, WM_SYSCOMMAND, choice->id, 0);
    return G_SOURCE_REMOVE;
}

void OnActivate(GtkMenuItem*, gpointer data) {
    // The source owns its copy of the item's choice, run or removed.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, DeliverChoice, new Choice(*static_cast<Choice*>(data)),
                    DeleteChoice);
}

GtkWidget* NewMenu(HWND h, const HMENU__& items);

// Left closes a submenu, as the system's menus do; GTK's own only goes back to its item.
void OnMoveCurrent(GtkMenuShell* submenu, GtkMenuDirectionType direction, gpointer) {
    if (direction == GTK_MENU_DIR_PARENT) gtk_menu_popdown(GTK_MENU(submenu));
}

// Only a checked item shows a mark, a dot for a radio item, as the system's menus do.
GtkWidget* NewMenuItem(HWND h, const HMENU__::Item& item) {
    if (item.flags & MF_SEPARATOR) return gtk_separator_menu_item_new();
    const std::string label = gtkafx::MnemonicText(item.text.c_str());
    if (item.popup) {
        GtkWidget* w = gtk_menu_item_new_with_mnemonic(label.c_str());
        GtkWidget* submenu = NewMenu(h, *item.popup);
        g_signal_connect_after(submenu, "move-current", G_CALLBACK(OnMoveCurrent), nullptr);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), submenu);
        return w;
    }
    GtkWidget* w;
    if (item.flags & MF_CHECKED) {
        w = gtk_check_menu_item_new_with_mnemonic(label.c_str());
        // Before the choice is connected: the change activates the item.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), TRUE);
        if (item.flags & MFT_RADIOCHECK) {
            gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(w), TRUE);
            atk_object_set_role(gtk_widget_get_accessible(w), ATK_ROLE_RADIO_MENU_ITEM);
        }
    } else {
        w = gtk_menu_item_new_with_mnemonic(label.c_str());
    }
    // The item owns its choice.
    g_signal_connect_data(
        w, "activate", G_CALLBACK(OnActivate), new Choice{h, item.id},
        [](gpointer choice, GClosure*) { DeleteChoice(choice); }, GConnectFlags{});
    return w;
}

// A submenu opens from its item: by the pointer, by Right or by its mnemonic.
GtkWidget* NewMenu(HWND h, const HMENU__& items) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : items.items) {
        GtkWidget* w = NewMenuItem(h, item);
        gtk_widget_show(w);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    }
    return menu;
}

}  // namespace

void gtkafx::PopupSystemMenu(HWND h, const GdkEvent* trigger) {
    AFX_ASSERT(h != nullptr);
    // Keys ask for it in any window; one without WS_SYSMENU has none to show.
    const DialogState* d = h->Dialog();
    if (d == nullptr || !d->hasSysMenu) return;
    GtkWidget* menu = NewMenu(h, d->sysMenuItems);
    gtk_menu_attach_to_widget(GTK_MENU(menu), h->widget, nullptr);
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
    if (byPointer && !(d->titleIcon &&
                       gtk_widget_is_ancestor(gtk_get_event_widget(const_cast<GdkEvent*>(trigger)),
                                              gtk_widget_get_parent(d->titleIcon)))) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    } else if (d->titleIcon && gtk_widget_get_mapped(d->titleIcon)) {
        gtk_menu_popup_at_widget(GTK_MENU(menu), d->titleIcon, GDK_GRAVITY_SOUTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_widget(GTK_MENU(menu), d->client, GDK_GRAVITY_NORTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, trigger);
    }
    if (!byPointer) gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}
