// The program's entry on GTK 3: termination signals close the windows the normal way,
// around the portable run.
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>

#include <csignal>

#include "framework/AfxWinMain.h"
#include "framework/CWinApp.h"
#include "framework/gtk/WindowImpl.h"

namespace {

// A standard stream that came closed would go to the next file opened, such as the sound
// server's shared memory, and whatever is written to it (a library's warning on stderr)
// would land there. Lower ones are open by the time each is looked at, so open() gives
// the one wanted.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) < 0) return;
}

// A termination request closes the open windows the normal way, innermost first.
gboolean OnTerminate(gpointer) {
    gtkafx::CloseWindows();
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int, char**) {
    OpenClosedStandardStreams();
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
