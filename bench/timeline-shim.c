/* A start-up timeline of a GTK and libpulse program, taken without changing it.
 *
 * Preloaded (LD_PRELOAD) into the program, this interposes the toolkit's, the
 * sound-server library's and the session bus's calls that mark a step of the start
 * and writes the first time of each step as "milliseconds event" lines to the file
 * named by VESK_TIMELINE_FILE, counted from VESK_TIMELINE_T0_NS (CLOCK_MONOTONIC
 * nanoseconds, taken by the bench just before it forks the program). Each wrapper
 * calls the real function found with dlsym(RTLD_NEXT), so a build that calls only
 * some of them still gives the steps it has. Nothing is linked in: the libraries'
 * own functions are looked up at run time, from the program's copies.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <pulse/pulseaudio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))
#define LIB(name) ((__typeof__(&name))dlsym(RTLD_DEFAULT, #name))

static int out_fd = -1;
static long long t0_ns;

static void mark(const char* event) {
    if (out_fd < 0) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - t0_ns;
    char line[128];
    int n = snprintf(line, sizeof line, "%.3f %s\n", ns / 1e6, event);
    if (n > 0 && write(out_fd, line, (size_t)n) < 0) return;
}

/* Marks an event the first time only; a flag per event. */
static void mark_once(int* flag, const char* event) {
    if (__atomic_exchange_n(flag, 1, __ATOMIC_RELAXED) == 0) mark(event);
}

__attribute__((constructor)) static void start(void) {
    const char* path = getenv("VESK_TIMELINE_FILE");
    const char* t0 = getenv("VESK_TIMELINE_T0_NS");
    if (!path || !t0) return;
    t0_ns = atoll(t0);
    out_fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    /* Preloaded objects are initialised after the libraries they need: the
     * loader has mapped and relocated everything by now. */
    mark("libraries loaded");
}

/* --- main ---------------------------------------------------------------- */

typedef int (*main_fn)(int, char**, char**);
static main_fn real_main;

static int timed_main(int argc, char** argv, char** envp) {
    mark("main");
    return real_main(argc, argv, envp);
}

int __libc_start_main(main_fn main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
    int (*next)(main_fn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*) =
        dlsym(RTLD_NEXT, "__libc_start_main");
    real_main = main;
    return next(timed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* --- the toolkit --------------------------------------------------------- */

static int f_gtk_init, f_gtk_init_done, f_display;

void gtk_init(int* argc, char*** argv) {
    mark_once(&f_gtk_init, "gtk_init");
    NEXT(gtk_init)(argc, argv);
    mark_once(&f_gtk_init_done, "gtk_init returned");
}

gboolean gtk_init_check(int* argc, char*** argv) {
    mark_once(&f_gtk_init, "gtk_init");
    gboolean ok = NEXT(gtk_init_check)(argc, argv);
    mark_once(&f_gtk_init_done, "gtk_init returned");
    return ok;
}

/* GDK opens its display through Xlib or libwayland-client: calls between
 * libraries, so they reach this file whatever GDK does inside. */
void* XOpenDisplay(const char* name) {
    void* (*next)(const char*) = dlsym(RTLD_NEXT, "XOpenDisplay");
    void* display = next(name);
    if (display) mark_once(&f_display, "display opened");
    return display;
}

void* wl_display_connect(const char* name) {
    void* (*next)(const char*) = dlsym(RTLD_NEXT, "wl_display_connect");
    void* display = next(name);
    if (display) mark_once(&f_display, "display opened");
    return display;
}

static int f_window, f_loop, f_iteration, f_layout;

/* The program's own waits run the main context by hand before the main loop. */
gboolean g_main_context_iteration(GMainContext* context, gboolean may_block) {
    mark_once(&f_iteration, "main context first run by hand");
    return NEXT(g_main_context_iteration)(context, may_block);
}

PangoLayout* gtk_widget_create_pango_layout(GtkWidget* w, const gchar* text) {
    mark_once(&f_layout, "first text measured");
    return NEXT(gtk_widget_create_pango_layout)(w, text);
}

GtkWidget* gtk_window_new(GtkWindowType type) {
    if (type == GTK_WINDOW_TOPLEVEL) mark_once(&f_window, "first window created");
    return NEXT(gtk_window_new)(type);
}

void g_main_loop_run(GMainLoop* loop) {
    mark_once(&f_loop, "main loop started");
    NEXT(g_main_loop_run)(loop);
}

static int f_shown, f_shown_done, f_mapped, f_draw, f_drawn, f_painted;

static gboolean on_map(GtkWidget* w, GdkEvent* e, gpointer data) {
    (void)w, (void)e, (void)data;
    mark_once(&f_mapped, "window mapped");
    return FALSE;
}

static gboolean on_draw(GtkWidget* w, cairo_t* cr, gpointer data) {
    (void)w, (void)cr, (void)data;
    mark_once(&f_draw, "first draw started");
    return FALSE;
}

static gboolean on_drawn(GtkWidget* w, cairo_t* cr, gpointer data) {
    (void)w, (void)cr, (void)data;
    mark_once(&f_drawn, "first frame drawn");
    return FALSE;
}

static void on_after_paint(GdkFrameClock* clock, gpointer data) {
    (void)clock, (void)data;
    if (f_draw) mark_once(&f_painted, "first frame painted");
}

static void watch_frame_clock(GtkWidget* w, gpointer data) {
    (void)data;
    GdkWindow* window = LIB(gtk_widget_get_window)(w);
    GdkFrameClock* clock = window ? LIB(gdk_window_get_frame_clock)(window) : NULL;
    if (clock)
        LIB(g_signal_connect_data)(clock, "after-paint", G_CALLBACK(on_after_paint), NULL, NULL,
                                   0);
}

/* The first toplevel window shown is the main window: watch its map and frames. */
static int first_toplevel(GtkWidget* w) {
    if (f_shown || !w) return 0;
    GType window_type = LIB(gtk_window_get_type)();
    if (!LIB(g_type_check_instance_is_a)((GTypeInstance*)w, window_type)) return 0;
    if (LIB(gtk_window_get_window_type)((GtkWindow*)w) != GTK_WINDOW_TOPLEVEL) return 0;
    mark_once(&f_shown, "window shown (called)");
    __typeof__(&g_signal_connect_data) connect = LIB(g_signal_connect_data);
    connect(w, "map-event", G_CALLBACK(on_map), NULL, NULL, 0);
    connect(w, "draw", G_CALLBACK(on_draw), NULL, NULL, 0);
    connect(w, "draw", G_CALLBACK(on_drawn), NULL, NULL, G_CONNECT_AFTER);
    if (LIB(gtk_widget_get_realized)(w))
        watch_frame_clock(w, NULL);
    else
        connect(w, "realize", G_CALLBACK(watch_frame_clock), NULL, NULL, G_CONNECT_AFTER);
    return 1;
}

void gtk_widget_show(GtkWidget* w) {
    int first = first_toplevel(w);
    NEXT(gtk_widget_show)(w);
    if (first) mark_once(&f_shown_done, "window shown (returned)");
}

void gtk_widget_show_all(GtkWidget* w) {
    int first = first_toplevel(w);
    NEXT(gtk_widget_show_all)(w);
    if (first) mark_once(&f_shown_done, "window shown (returned)");
}

void gtk_window_present(GtkWindow* w) {
    int first = first_toplevel((GtkWidget*)w);
    NEXT(gtk_window_present)(w);
    if (first) mark_once(&f_shown_done, "window shown (returned)");
}

/* --- the sound server ---------------------------------------------------- */

static int f_context, f_connect, f_context_ready, f_stream, f_stream_ready, f_volume;

pa_context* pa_context_new(pa_mainloop_api* api, const char* name) {
    mark_once(&f_context, "sound context created");
    return NEXT(pa_context_new)(api, name);
}

pa_context* pa_context_new_with_proplist(pa_mainloop_api* api, const char* name,
                                         const pa_proplist* props) {
    mark_once(&f_context, "sound context created");
    return NEXT(pa_context_new_with_proplist)(api, name, props);
}

int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags,
                       const pa_spawn_api* api) {
    mark_once(&f_connect, "sound connection started");
    return NEXT(pa_context_connect)(c, server, flags, api);
}

pa_context_state_t pa_context_get_state(const pa_context* c) {
    pa_context_state_t state = NEXT(pa_context_get_state)(c);
    if (state == PA_CONTEXT_READY) mark_once(&f_context_ready, "sound context ready");
    return state;
}

pa_stream_state_t pa_stream_get_state(const pa_stream* s) {
    pa_stream_state_t state = NEXT(pa_stream_get_state)(s);
    if (state == PA_STREAM_READY) mark_once(&f_stream_ready, "stream ready");
    return state;
}

/* A callback and its data, kept while the library holds our wrapper instead. */
struct hook {
    void (*cb)(void);
    void* userdata;
};

static struct hook* new_hook(void (*cb)(void), void* userdata) {
    struct hook* h = malloc(sizeof *h);
    if (h) *h = (struct hook){cb, userdata};
    return h;
}

static void context_state(pa_context* c, void* data) {
    struct hook* h = data;
    (void)pa_context_get_state(c); /* marks a ready context */
    ((pa_context_notify_cb_t)h->cb)(c, h->userdata);
}

void pa_context_set_state_callback(pa_context* c, pa_context_notify_cb_t cb, void* userdata) {
    /* One hook a call: the program sets it once or twice a connection. */
    struct hook* h = cb ? new_hook((void (*)(void))cb, userdata) : NULL;
    NEXT(pa_context_set_state_callback)(c, h ? context_state : cb, h ? (void*)h : userdata);
}

static void stream_state(pa_stream* s, void* data) {
    struct hook* h = data;
    (void)pa_stream_get_state(s); /* marks a ready stream */
    ((pa_stream_notify_cb_t)h->cb)(s, h->userdata);
}

void pa_stream_set_state_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    struct hook* h = cb ? new_hook((void (*)(void))cb, userdata) : NULL;
    NEXT(pa_stream_set_state_callback)(s, h ? stream_state : cb, h ? (void*)h : userdata);
}

pa_stream* pa_stream_new(pa_context* c, const char* name, const pa_sample_spec* ss,
                         const pa_channel_map* map) {
    mark_once(&f_stream, "stream created");
    return NEXT(pa_stream_new)(c, name, ss, map);
}

/* The answer about the stream's volume: the first one that holds a stream. */
static void sink_input_info(pa_context* c, const pa_sink_input_info* i, int eol, void* data) {
    struct hook* h = data;
    if (i) mark_once(&f_volume, "first volume answer");
    ((pa_sink_input_info_cb_t)h->cb)(c, i, eol, h->userdata);
    if (eol) free(h);
}

/* The wrapper's hook lives as long as the operation: freed at once if none began. */
static pa_operation* keep_hook(struct hook* h, pa_operation* op) {
    if (!op) free(h);
    return op;
}

pa_operation* pa_context_get_sink_input_info(pa_context* c, uint32_t idx,
                                             pa_sink_input_info_cb_t cb, void* userdata) {
    struct hook* h = cb ? new_hook((void (*)(void))cb, userdata) : NULL;
    if (!h) return NEXT(pa_context_get_sink_input_info)(c, idx, cb, userdata);
    return keep_hook(h, NEXT(pa_context_get_sink_input_info)(c, idx, sink_input_info, h));
}

pa_operation* pa_context_get_sink_input_info_list(pa_context* c, pa_sink_input_info_cb_t cb,
                                                  void* userdata) {
    struct hook* h = cb ? new_hook((void (*)(void))cb, userdata) : NULL;
    if (!h) return NEXT(pa_context_get_sink_input_info_list)(c, cb, userdata);
    return keep_hook(h, NEXT(pa_context_get_sink_input_info_list)(c, sink_input_info, h));
}

/* --- the session bus ------------------------------------------------------ */

static int f_bus, f_player;

void g_dbus_connection_new_for_address(const gchar* address, GDBusConnectionFlags flags,
                                       GDBusAuthObserver* observer, GCancellable* cancellable,
                                       GAsyncReadyCallback callback, gpointer user_data) {
    mark_once(&f_bus, "session bus connection started");
    NEXT(g_dbus_connection_new_for_address)(address, flags, observer, cancellable, callback,
                                            user_data);
}

guint g_dbus_connection_register_object(GDBusConnection* connection, const gchar* path,
                                        GDBusInterfaceInfo* info,
                                        const GDBusInterfaceVTable* vtable, gpointer user_data,
                                        GDestroyNotify free_func, GError** error) {
    mark_once(&f_player, "media player on the bus");
    return NEXT(g_dbus_connection_register_object)(connection, path, info, vtable, user_data,
                                                   free_func, error);
}
