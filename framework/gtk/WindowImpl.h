#pragma once

// What the framework's handles stand for on GTK 3. Backend only.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CMenu.h"
#include "framework/CWnd.h"
#include "framework/DialogUnits.h"

// A menu's items; the backend shows them with its own widgets.
struct HMENU__ {
    struct Item {
        UINT flags;
        UINT id;
        std::string text;  // '&' marks the mnemonic, "&&" is a plain '&'
    };
    std::vector<Item> items;
};

// Holds a reference to each of its images; the icon cache owns the icons.
struct HICON__ {
    GdkPixbuf* big = nullptr;    // SM_CXICON x SM_CYICON
    GdkPixbuf* small = nullptr;  // 16 x 16

    HICON__(GdkPixbuf* bigImage, GdkPixbuf* smallImage) : big(bigImage), small(smallImage) {}
    HICON__(const HICON__&) = delete;
    HICON__& operator=(const HICON__&) = delete;
    ~HICON__() {
        for (GdkPixbuf* image : {big, small})
            if (image) g_object_unref(image);
    }
};

struct HDC__ {
    cairo_t* cr = nullptr;
};

struct HWND__ {
    GtkWidget* widget = nullptr;  // the GtkWindow of a dialog, or the control's widget
    GtkWidget* client = nullptr;  // dialogs: the fixed container that is the client area
    CWnd* wnd = nullptr;          // the object that receives this window's messages
    std::unique_ptr<CWnd> own;    // controls: the stand-in object until one is bound
    HWND__* parent = nullptr;
    int id = -1;
    std::string windowClass;
    DWORD style = 0;
    CRect client_rect;                              // dialogs: client area in pixels
    std::vector<std::unique_ptr<HWND__>> children;  // dialogs: controls in creation order
    std::vector<GSource*> timers;

    HICON image = nullptr;    // SS_ICON statics: the icon drawn stretched
    HICON bigIcon = nullptr;  // WM_SETICON
    HICON smallIcon = nullptr;
    GtkWidget* titleBar = nullptr;   // the title bar the framework draws itself
    GtkWidget* titleIcon = nullptr;  // the small icon in it, which opens the system menu

    HMENU__ sysMenuItems;
    CMenu sysMenu;
    bool hasSysMenu = false;

    bool iconic = false;
    bool settingPos = false;    // the program, not the user, is moving the slider
    HDC__* paintDC = nullptr;   // set while a draw is being dispatched as WM_PAINT
    bool defaultPaint = false;  // the WM_PAINT handler asked for the default painting
    bool ended = false;
    INT_PTR result = 0;
    GMainLoop* loop = nullptr;
};

namespace gtkafx {

// Opens the display the first time a window is about to be made.
void EnsureToolkit();
// Delivers a message to the window's object (its map, then default handling).
LRESULT Send(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs the window's system menu at the pointer (event given) or below its icon.
void PopupSystemMenu(HWND hWnd, const GdkEvent* trigger);
// Modal dialogs open now, innermost last.
std::vector<HWND>& ModalStack();
HICON LoadIconResource(unsigned id);
void DrawIconStretched(cairo_t* cr, HICON icon, int width, int height);

}  // namespace gtkafx
