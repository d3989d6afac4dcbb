/* The toolkit's floor: a GTK 3 window with a button and a horizontal scale and
 * nothing else, titled like the program so every window is found the same way.
 *
 *   bare-window [--timer]   (--timer: a 20 ms timeout that does nothing)
 */
#include <gtk/gtk.h>
#include <string.h>

static gboolean tick(gpointer data) {
    (void)data;
    return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
    gboolean timer = argc > 1 && strcmp(argv[1], "--timer") == 0;
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Vesk Noise");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_add(GTK_CONTAINER(box), gtk_button_new_with_mnemonic("_Sound on"));
    GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    gtk_widget_set_size_request(scale, 200, -1);
    gtk_container_add(GTK_CONTAINER(box), scale);
    gtk_container_add(GTK_CONTAINER(window), box);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    if (timer) g_timeout_add(20, tick, NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
