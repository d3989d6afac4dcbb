// The controls of dialog templates as GTK widgets in a GtkFixed, and their notifications.
#include "framework/gtk/GtkControls.h"

#include <cstring>
#include <string_view>

#include "framework/gtk/GtkSlider.h"

namespace {

// Statics draw their icon stretched to the control, pixels kept square and crisp.
gboolean DrawImage(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto& icon = std::get<IconState>(static_cast<HWND>(data)->AsControl().kind);
    gtkafx::DrawIconStretched(cr, icon.image, gtk_widget_get_allocated_width(widget),
                              gtk_widget_get_allocated_height(widget));
    return TRUE;
}

// Text statics and trackbars paint their rectangle in the dialog's colour before the rest
// of them, as the classic ones do, so they stay readable over whatever lies beneath.
gboolean PaintDialogColour(GtkWidget* widget, cairo_t* cr, gpointer) {
    GtkStyleContext* dialog = gtk_widget_get_style_context(gtk_widget_get_toplevel(widget));
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(dialog, gtk_style_context_get_state(dialog),
                          GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &colour, nullptr);
    if (colour) {
        gdk_cairo_set_source_rgba(cr, colour);
        cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget),
                        gtk_widget_get_allocated_height(widget));
        cairo_fill(cr);
        gdk_rgba_free(colour);
    }
    return FALSE;
}

void OnClicked(GtkButton*, gpointer data) {
    auto* h = static_cast<HWND>(data);
    const ControlState& control = h->AsControl();
    gtkafx::Send(control.parent, WM_COMMAND,
                 MAKEWPARAM(static_cast<unsigned>(control.id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(h));
}

// Text in the '&' syntax with its mnemonic marker and its underscores spelled anew.
std::string Respell(const char* text, std::string_view marker, std::string_view underscore) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                out += '&';
                ++p;
            } else {
                out += marker;
            }
        } else if (*p == '_') {
            out += underscore;
        } else {
            out += *p;
        }
    }
    return out;
}

// What the text reads as, without its mnemonic marker.
std::string PlainText(const char* text) {
    return Respell(text, "", "_");
}

GtkWidget* MakeStatic(HWND h, const DialogItemTemplate& item, int& cx, int& cy) {
    if ((item.style & SS_TYPEMASK) == SS_ICON) {
        h->AsControl().kind = IconState{gtkafx::LoadIconResource(item.imageId)};
        GtkWidget* area = gtk_drawing_area_new();
        // No window of its own, so it never covers the input of the controls above it.
        gtk_widget_set_has_window(area, FALSE);
        g_signal_connect(area, "draw", G_CALLBACK(DrawImage), h);
        // An icon static takes the icon's size until it is placed otherwise.
        cx = GetSystemMetrics(SM_CXICON);
        cy = GetSystemMetrics(SM_CYICON);
        return area;
    }
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_text_with_mnemonic(GTK_LABEL(label),
                                     gtkafx::MnemonicText(item.text ? item.text : "").c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // Wrapped to the control's width: its natural width would widen the whole window.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    const DWORD align = item.style & (SS_LEFT | SS_CENTER | SS_RIGHT);
    gtk_label_set_justify(GTK_LABEL(label), align == SS_CENTER  ? GTK_JUSTIFY_CENTER
                                            : align == SS_RIGHT ? GTK_JUSTIFY_RIGHT
                                                                : GTK_JUSTIFY_LEFT);
    gtk_label_set_xalign(GTK_LABEL(label), align == SS_CENTER  ? 0.5f
                                           : align == SS_RIGHT ? 1.0f
                                                               : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), (item.style & SS_CENTERIMAGE) ? 0.5f : 0.0f);
    return label;
}

}  // namespace

std::string gtkafx::MnemonicText(const char* text) {
    return Respell(text, "_", "__");
}

void gtkafx::CreateControl(HWND dialog, const DialogItemTemplate& item, const DialogUnits& du) {
    auto child = std::make_unique<HWND__>(std::in_place_type<ControlState>);
    HWND h = child.get();
    ControlState& control = h->AsControl();
    control.parent = dialog;
    control.id = item.id;
    h->windowClass = item.windowClass ? item.windowClass : "";
    h->style = item.style;
    control.standIn = std::make_unique<CWnd>();
    control.standIn->m_hWnd = h;
    h->wnd = control.standIn.get();

    int x = du.ToPixelsX(item.x), y = du.ToPixelsY(item.y);
    int cx = du.ToPixelsX(item.cx), cy = du.ToPixelsY(item.cy);
    GtkWidget* w = nullptr;
    if (strcasecmp(h->windowClass.c_str(), "Button") == 0) {
        w = gtk_button_new_with_mnemonic(MnemonicText(item.text).c_str());
        g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), h);
        atk_object_set_name(gtk_widget_get_accessible(w), PlainText(item.text).c_str());
    } else if (strcasecmp(h->windowClass.c_str(), "msctls_trackbar32") == 0) {
        w = gtkafx::MakeSlider(h);
    } else {
        w = MakeStatic(h, item, cx, cy);
    }
    h->widget = w;
    if (GTK_IS_LABEL(w) || GTK_IS_SCALE(w))
        g_signal_connect(w, "draw", G_CALLBACK(PaintDialogColour), nullptr);
    gtk_widget_set_can_focus(w, (item.style & WS_TABSTOP) != 0);
    gtk_widget_set_size_request(w, cx, cy);
    DialogState& d = dialog->AsDialog();
    gtk_fixed_put(GTK_FIXED(d.client), w, x, y);
    if (item.style & WS_VISIBLE) gtk_widget_show(w);
    d.children.push_back(std::move(child));
}

void gtkafx::FinishControls(HWND dialog) {
    // Tab order is creation order, not GTK's geometric order.
    const DialogState& d = dialog->AsDialog();
    GList* chain = nullptr;
    for (const auto& child : d.children)
        if (child->style & WS_TABSTOP) chain = g_list_append(chain, child->widget);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(d.client), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);

    // A control with no text of its own is named by the static text right above it.
    for (const auto& child : d.children) {
        if (child->windowClass != "msctls_trackbar32") continue;
        int cx, cy, lx, ly;
        gtk_container_child_get(GTK_CONTAINER(d.client), child->widget, "x", &cx, "y", &cy,
                                nullptr);
        HWND best = nullptr;
        int bestGap = 0;
        for (const auto& other : d.children) {
            if (!GTK_IS_LABEL(other->widget)) continue;
            gtk_container_child_get(GTK_CONTAINER(d.client), other->widget, "x", &lx, "y", &ly,
                                    nullptr);
            const int gap = cy - ly;
            if (gap < 0) continue;
            if (best == nullptr || gap < bestGap) {
                best = other.get();
                bestGap = gap;
            }
        }
        if (best == nullptr) continue;
        AtkObject* control = gtk_widget_get_accessible(child->widget);
        AtkObject* label = gtk_widget_get_accessible(best->widget);
        atk_object_set_name(control, gtk_label_get_text(GTK_LABEL(best->widget)));
        atk_object_add_relationship(control, ATK_RELATION_LABELLED_BY, label);
        atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, control);
    }
}
