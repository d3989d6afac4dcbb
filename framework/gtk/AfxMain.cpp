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
    if (const CWinApp* app = AfxGetApp()) {
        if (app->m_pszExeName) g_set_prgname(app->m_pszExeName);
        if (app->m_pszAppName) g_set_application_name(app->m_pszAppName);
    }
    guint handlers[3];
    guint* next = handlers;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        *next++ = g_unix_signal_add(sig, OnTerminate, nullptr);
    if (CWinApp* app = AfxGetApp()) app->InitInstance();
    // The audio service still runs the main loop while statics are destroyed at exit;
    // no window is left for a late signal to close by then.
    for (guint handler : handlers) g_source_remove(handler);
    return 0;
}
