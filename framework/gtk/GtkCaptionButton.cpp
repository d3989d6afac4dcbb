// The title bar's minimize and close buttons. The toolkit's own would make it load the
// icon theme (its indexes, the mime cache, two symbolic icons) before the first frame;
// two glyphs drawn in the button's colour cost nothing.
#include "framework/gtk/GtkCaptionButton.h"

#include <cmath>
#include <iterator>

namespace {

constexpr int glyphSize = 16;  // the size of a menu icon, as the toolkit's buttons have

// The glyphs on a 16 x 16 grid, as the symbolic icons draw them: a bar along the bottom,
// and a cross of two bands 2 pixels wide along the diagonals of the square from 4 to 12.
void TraceGlyph(cairo_t* cr, gtkafx::CaptionButton kind) {
    if (kind == gtkafx::CaptionButton::minimize) {
        cairo_rectangle(cr, 4, 10, 8, 2);
        return;
    }
    const double k = std::sqrt(2.0);  // a band's edges are 1 pixel from its diagonal
    const double band[][2] = {{4, 4}, {4 + k, 4}, {12, 12 - k}, {12, 12}, {12 - k, 12}, {4, 4 + k}};
    for (const auto& p : band) cairo_line_to(cr, p[0], p[1]);
    cairo_close_path(cr);
    // Mirrored and traced backwards, so that both bands turn the same way and their
    // crossing is filled, not cut out.
    cairo_new_sub_path(cr);
    for (auto p = std::rbegin(band); p != std::rend(band); ++p)
        cairo_line_to(cr, glyphSize - (*p)[0], (*p)[1]);
    cairo_close_path(cr);
}

// Drawn as the toolkit draws an icon: in the colour of the button's state, with the
// theme's icon shadow and effects, centred in the widget.
gboolean DrawGlyph(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto kind = static_cast<gtkafx::CaptionButton>(GPOINTER_TO_INT(data));
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    GdkRGBA color;
    gtk_style_context_get_color(context, gtk_style_context_get_state(context), &color);
    const int scale = gtk_widget_get_scale_factor(widget);
    cairo_surface_t* glyph =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, glyphSize * scale, glyphSize * scale);
    cairo_surface_set_device_scale(glyph, scale, scale);
    cairo_t* g = cairo_create(glyph);
    gdk_cairo_set_source_rgba(g, &color);
    TraceGlyph(g, kind);
    cairo_fill(g);
    cairo_destroy(g);
    const int x = (gtk_widget_get_allocated_width(widget) - glyphSize) / 2;
    const int y = (gtk_widget_get_allocated_height(widget) - glyphSize) / 2;
    gtk_render_icon_surface(context, cr, glyph, x, y);
    cairo_surface_destroy(glyph);
    return TRUE;
}

}  // namespace

GtkWidget* gtkafx::NewCaptionButton(GtkWindow* window, CaptionButton kind) {
    const bool close = kind == CaptionButton::close;
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    gtk_style_context_add_class(style, "titlebutton");
    gtk_style_context_add_class(style, close ? "close" : "minimize");
    GtkWidget* glyph = gtk_drawing_area_new();
    gtk_widget_set_size_request(glyph, glyphSize, glyphSize);
    g_signal_connect(glyph, "draw", G_CALLBACK(DrawGlyph), GINT_TO_POINTER(static_cast<int>(kind)));
    gtk_container_add(GTK_CONTAINER(button), glyph);
    // Left to the pointer, as title buttons are: the keyboard has the system menu.
    gtk_widget_set_can_focus(button, FALSE);
    g_signal_connect_swapped(button, "clicked",
                             G_CALLBACK(close ? gtk_window_close : gtk_window_iconify), window);
    // Named as the toolkit names its own, in the user's language.
    atk_object_set_name(gtk_widget_get_accessible(button),
                        g_dgettext("gtk30", close ? "Close" : "Minimize"));
    gtk_widget_show_all(button);
    return button;
}
