// Dialogs built from their templates on GTK 3, run modally on a nested main loop.
#include <gtk/gtk.h>

#include <cstdio>
#include <set>
#include <string>

#include "framework/AfxAssert.h"
#include "framework/CDialog.h"
#include "framework/DialogTemplate.h"
#include "framework/gtk/GtkClientArea.h"
#include "framework/gtk/GtkControls.h"
#include "framework/gtk/GtkStyleSheet.h"
#include "framework/gtk/GtkTimer.h"
#include "framework/gtk/GtkTitleBar.h"
#include "framework/gtk/WindowImpl.h"

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The template's font for the client area and everything in it. The classic
// face is mapped to the desktop's sans-serif.
std::string FontClass(const DialogTemplate& t) {
    char cls[32];
    std::snprintf(cls, sizeof cls, "vesk-dialog-%u", t.id);
    static std::set<UINT> installed;
    if (installed.insert(t.id).second) {
        std::string face = t.typeface ? t.typeface : "Sans";
        if (face == "MS Sans Serif" || face == "MS Shell Dlg" || face == "MS Shell Dlg 2")
            face = "Sans";
        char css[256];
        std::snprintf(css, sizeof css, ".%s, .%s * { font-family: \"%s\"; font-size: %upt; }", cls,
                      cls, face.c_str(), unsigned{t.pointSize ? t.pointSize : 8u});
        gtkafx::AddStyleSheet(css);
    }
    return cls;
}

DialogUnits MeasureFont(GtkWidget* client) {
    PangoLayout* layout = gtk_widget_create_pango_layout(client, alphabet);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return DialogUnits(DialogUnits::AverageCharWidth(logical.width), logical.height);
}

bool IsTopOfModalStack(HWND h) {
    auto& stack = gtkafx::ModalStack();
    return !stack.empty() && stack.back() == h;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* h = static_cast<HWND>(data);
    // A window under a modal box is disabled: its close box does nothing.
    if (IsTopOfModalStack(h)) gtkafx::Send(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
}

UINT DefaultButtonId(HWND h) {
    for (const auto& child : h->AsDialog().children)
        if (child->windowClass == "Button" && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return static_cast<UINT>(child->AsControl().id);
    return IDOK;
}

// The media keys as WM_APPCOMMAND names them. XF86AudioPlay is what both a play/pause
// key and a play key send: the toggle that the first means.
UINT MediaKeyCommand(guint keyval) {
    switch (keyval) {
        case GDK_KEY_AudioPlay:
            return APPCOMMAND_MEDIA_PLAY_PAUSE;
        case GDK_KEY_AudioPause:
            return APPCOMMAND_MEDIA_PAUSE;
        case GDK_KEY_AudioStop:
            return APPCOMMAND_MEDIA_STOP;
        default:
            return 0;
    }
}

// The key's command to the dialog, from the control that has the focus, as the system
// sends it; a key held down sends it once.
void SendMediaKey(HWND h, GtkWidget* focus, const GdkEventKey* event, UINT command) {
    DialogState& d = h->AsDialog();
    if (d.heldMediaKey == event->keyval) return;
    d.heldMediaKey = event->keyval;
    HWND from = h;
    for (const auto& child : d.children)
        if (child->widget == focus) from = child.get();
    const UINT keys = (event->state & GDK_SHIFT_MASK ? MK_SHIFT : 0) |
                      (event->state & GDK_CONTROL_MASK ? MK_CONTROL : 0);
    gtkafx::Send(h, WM_APPCOMMAND, reinterpret_cast<WPARAM>(from),
                 MAKELPARAM(keys, command | FAPPCOMMAND_KEY));
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data) {
    DialogState& d = static_cast<HWND>(data)->AsDialog();
    if (d.heldMediaKey == event->keyval) d.heldMediaKey = 0;
    return FALSE;
}

// Its release goes elsewhere: the next press is a new one.
gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    static_cast<HWND>(data)->AsDialog().heldMediaKey = 0;
    return FALSE;
}

gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    auto* h = static_cast<HWND>(data);
    const guint mods = event->state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    switch (event->keyval) {
        case GDK_KEY_Escape:
            if (mods != 0) return FALSE;
            gtkafx::Send(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return TRUE;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            // A focused push button takes Enter as a click; elsewhere it is the default button.
            if (mods != 0 || (focus && GTK_IS_BUTTON(focus))) return FALSE;
            gtkafx::Send(h, WM_COMMAND, MAKEWPARAM(DefaultButtonId(h), BN_CLICKED), 0);
            return TRUE;
        case GDK_KEY_F10:
            if (mods != static_cast<guint>(GDK_SHIFT_MASK)) return FALSE;
            gtkafx::PopupSystemMenu(h, reinterpret_cast<GdkEvent*>(event));
            return TRUE;
        case GDK_KEY_Menu:
            gtkafx::PopupSystemMenu(h, reinterpret_cast<GdkEvent*>(event));
            return TRUE;
        case GDK_KEY_space:
            if (mods != static_cast<guint>(GDK_MOD1_MASK)) return FALSE;
            gtkafx::PopupSystemMenu(h, reinterpret_cast<GdkEvent*>(event));
            return TRUE;
        default:
            if (const UINT command = MediaKeyCommand(event->keyval)) {
                SendMediaKey(h, focus, event, command);
                return TRUE;
            }
            return FALSE;
    }
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<HWND>(data)->AsDialog().iconic =
        (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

// Every draw of the window is its WM_PAINT; the default painting is GTK's own.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* h = static_cast<HWND>(data);
    DialogState& d = h->AsDialog();
    HDC__ dc{cr};
    HDC__* outer = d.paintDC;
    d.paintDC = &dc;
    d.defaultPaint = false;
    gtkafx::Send(h, WM_PAINT, 0, 0);
    d.paintDC = outer;
    return d.defaultPaint ? FALSE : TRUE;
}

void Build(HWND h, const DialogTemplate& t, HWND parent) {
    DialogState& d = h->AsDialog();
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    h->widget = win;
    h->style = t.style;
    h->windowClass = "#32770";
    gtk_window_set_title(GTK_WINDOW(win), t.caption ? t.caption : "");
    gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
    const bool appWindow = (t.exStyle & WS_EX_APPWINDOW) != 0;
    gtk_window_set_type_hint(GTK_WINDOW(win),
                             appWindow ? GDK_WINDOW_TYPE_HINT_NORMAL : GDK_WINDOW_TYPE_HINT_DIALOG);
    if (parent && parent->widget) {
        gtk_window_set_transient_for(GTK_WINDOW(win), GTK_WINDOW(parent->widget));
        gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER_ON_PARENT);
        gtk_window_set_modal(GTK_WINDOW(win), TRUE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(win), !appWindow);
    } else {
        gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
    }

    d.hasSysMenu = (t.style & WS_SYSMENU) != 0;
    if (d.hasSysMenu) {
        if (t.style & WS_MINIMIZEBOX) {
            d.sysMenu.AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
            d.sysMenu.AppendMenu(MF_SEPARATOR);
        }
        d.sysMenu.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    }
    gtkafx::BuildTitleBar(h, (t.style & WS_CAPTION) == WS_CAPTION);

    GtkWidget* client = gtkafx::NewClientArea(0, 0);
    d.client = client;
    gtk_style_context_add_class(gtk_widget_get_style_context(client), FontClass(t).c_str());
    gtk_container_add(GTK_CONTAINER(win), client);
    const DialogUnits du = MeasureFont(client);
    const int cx = du.ToPixelsX(t.cx), cy = du.ToPixelsY(t.cy);
    d.clientRect = CRect(0, 0, cx, cy);
    gtk_widget_set_size_request(client, cx, cy);
    gtk_widget_show(client);

    for (const DialogItemTemplate& item : t.items) gtkafx::CreateControl(h, item, du);
    gtkafx::FinishControls(h);

    g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), h);
    g_signal_connect(win, "key-press-event", G_CALLBACK(OnKeyPress), h);
    g_signal_connect(win, "key-release-event", G_CALLBACK(OnKeyRelease), h);
    g_signal_connect(win, "focus-out-event", G_CALLBACK(OnFocusOut), h);
    g_signal_connect(win, "window-state-event", G_CALLBACK(OnWindowState), h);
    g_signal_connect(win, "draw", G_CALLBACK(OnDraw), h);
}

void FocusFirstTabStop(HWND h) {
    for (const auto& child : h->AsDialog().children) {
        if ((child->style & WS_TABSTOP) && gtk_widget_get_visible(child->widget) &&
            gtk_widget_get_sensitive(child->widget)) {
            // grab_focus, unlike gtk_window_set_focus, also makes it the focus child of
            // every container on the way, so Tab goes on from it.
            gtk_widget_grab_focus(child->widget);
            return;
        }
    }
}

}  // namespace

INT_PTR CDialog::DoModal() {
    const DialogTemplate* t = DialogTemplateEntry::Find(m_nIDTemplate);
    if (t == nullptr) return -1;
    gtkafx::EnsureToolkit();

    HWND__ impl(std::in_place_type<DialogState>);
    DialogState& d = impl.AsDialog();
    impl.wnd = this;
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (parent == nullptr && !gtkafx::ModalStack().empty()) parent = gtkafx::ModalStack().back();
    Build(&impl, *t, parent);
    m_hWnd = &impl;

    gtkafx::ModalStack().push_back(&impl);
    if (OnInitDialog()) FocusFirstTabStop(&impl);
    if (!d.ended) {
        gtk_window_present(GTK_WINDOW(impl.widget));
        d.loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(d.loop);
        g_main_loop_unref(d.loop);
        d.loop = nullptr;
    }
    gtkafx::ModalStack().pop_back();

    gtk_widget_hide(impl.widget);
    WindowProc(WM_DESTROY, 0, 0);
    gtkafx::StopTimers(&impl);
    for (auto& child : d.children)
        if (child->wnd && child->wnd != child->AsControl().standIn.get())
            child->wnd->m_hWnd = nullptr;
    gtk_widget_destroy(impl.widget);
    m_hWnd = nullptr;
    if (parent && parent->widget) gtk_window_present(GTK_WINDOW(parent->widget));
    return d.result;
}

void CDialog::EndDialog(int nResult) {
    AFX_ASSERT(m_hWnd != nullptr);
    DialogState& d = m_hWnd->AsDialog();
    d.ended = true;
    d.result = nResult;
    if (d.loop) g_main_loop_quit(d.loop);
}
