// The program's entry on GTK 3: termination signals close the windows the normal way,
// around the portable run.
#include <glib-unix.h>
#include <glib.h>

#include <csignal>

#include "framework/AfxWinMain.h"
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
    const int status = AfxWinMain();
    // A signal from now on ends the program the default way: there is no window left.
    for (guint handler : handlers) g_source_remove(handler);
    return status;
}
