// The program's entry on GTK 3: the application object's InitInstance runs the whole
// program. The toolkit opens its display only when the first window is made, so what
// the application starts before that (such as a sound server connection) overlaps it.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "framework/CWinApp.h"
#include "framework/gtk/WindowImpl.h"

namespace {

// A termination request closes the open windows the normal way, innermost first.
gboolean OnTerminate(gpointer) {
    auto& stack = gtkafx::ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) gtkafx::Send(*it, WM_CLOSE);
    return G_SOURCE_CONTINUE;
}

}  // namespace

std::vector<HWND>& gtkafx::ModalStack() {
    static std::vector<HWND> stack;
    return stack;
}

void gtkafx::EnsureToolkit() {
    static bool ready = false;
    if (ready) return;
    // No arguments for the toolkit to parse: the program takes none.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((display && *display) || (wayland && *wayland))
            std::fprintf(stderr, "vesk-noise: cannot open display %s\n",
                         display && *display ? display : wayland);
        else
            std::fprintf(stderr,
                         "vesk-noise: no display to open a window on "
                         "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        std::exit(1);
    }
    gtk_window_set_default_icon_name("vesk-noise");
    ready = true;
}

int main(int, char**) {
    g_set_prgname("vesk-noise");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, OnTerminate, nullptr);
    if (CWinApp* app = AfxGetApp()) app->InitInstance();
    return 0;
}
