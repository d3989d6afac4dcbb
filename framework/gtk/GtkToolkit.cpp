// The toolkit, opened only when the first window is made, so that what the application
// starts before that (such as a sound server connection) overlaps it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "framework/CWinApp.h"
#include "framework/gtk/WindowImpl.h"

std::vector<HWND>& gtkafx::ModalStack() {
    static std::vector<HWND> stack;
    return stack;
}

void gtkafx::CloseWindows() {
    auto& stack = ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) Send(*it, WM_CLOSE);
}

void gtkafx::EnsureToolkit() {
    static bool ready = false;
    if (ready) return;
    const CWinApp* app = AfxGetApp();
    const char* name = app && app->m_pszExeName ? app->m_pszExeName : nullptr;
    // The font map reads the system's font configuration on a thread of its own. Made
    // first, that overlaps the toolkit's start and the theme's loading, which the first
    // window waits for, instead of following them when the window measures its font.
    pango_cairo_font_map_get_default();
    // No arguments for the toolkit to parse: the program takes none.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (name) std::fprintf(stderr, "%s: ", name);
        if ((display && *display) || (wayland && *wayland))
            std::fprintf(stderr, "cannot open display %s\n",
                         display && *display ? display : wayland);
        else
            std::fprintf(stderr,
                         "no display to open a window on "
                         "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        std::exit(1);
    }
    // The icon theme's icon of the program's own name, until a window sets its own.
    if (name) gtk_window_set_default_icon_name(name);
    ready = true;
}
