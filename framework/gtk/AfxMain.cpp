// The program's entry on GTK 3: the application object's InitInstance runs the whole
// program.
#include <glib-unix.h>

#include <csignal>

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

int main(int, char**) {
    g_set_prgname("vesk-noise");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, OnTerminate, nullptr);
    if (CWinApp* app = AfxGetApp()) app->InitInstance();
    return 0;
}
