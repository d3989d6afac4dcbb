#include "framework/gtk/GtkClientArea.h"

namespace {

struct VeskClientArea {
    GtkFixed parent;
};
struct VeskClientAreaClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(VeskClientArea, vesk_client_area, GTK_TYPE_FIXED)

void PreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
    gint w = 0;
    gtk_widget_get_size_request(widget, &w, nullptr);
    *minimum = *natural = w;
}

void PreferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
    gint h = 0;
    gtk_widget_get_size_request(widget, nullptr, &h);
    *minimum = *natural = h;
}

void vesk_client_area_class_init(VeskClientAreaClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = PreferredWidth;
    widget->get_preferred_height = PreferredHeight;
}

void vesk_client_area_init(VeskClientArea*) {}

}  // namespace

GtkWidget* gtkafx::NewClientArea(int width, int height) {
    GtkWidget* area = GTK_WIDGET(g_object_new(vesk_client_area_get_type(), nullptr));
    gtk_widget_set_size_request(area, width, height);
    return area;
}
