#pragma once

// What the framework's handles stand for on GTK 3. Backend only.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/AfxAssert.h"
#include "framework/CMenu.h"
#include "framework/CWnd.h"
#include "framework/DialogUnits.h"

// A menu's items; the backend shows them with its own widgets.
struct HMENU__ {
    struct Item {
        UINT flags;
        UINT id;
        std::string text;                // '&' marks the mnemonic, "&&" is a plain '&'
        std::unique_ptr<HMENU__> popup;  // MF_POPUP: the submenu, which the item owns
    };
    std::vector<Item> items;
    CMenu object;  // the one that stands for it where a submenu is asked for

    HMENU__() { object.m_hMenu = this; }
    HMENU__(const HMENU__&) = delete;
    HMENU__& operator=(const HMENU__&) = delete;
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

struct HWND__;

// A dialog: a toplevel window with its client area, its controls and its modal run.
struct DialogState {
    GtkWidget* client = nullptr;                    // the fixed container of the controls
    CRect clientRect;                               // the client area in pixels
    std::vector<std::unique_ptr<HWND__>> children;  // the controls in creation order

    HICON bigIcon = nullptr;  // WM_SETICON
    HICON smallIcon = nullptr;
    GtkWidget* titleBar = nullptr;   // the title bar the framework draws itself
    GtkWidget* titleIcon = nullptr;  // the small icon in it, which opens the system menu

    HMENU__ sysMenuItems;
    CMenu sysMenu;
    bool hasSysMenu = false;

    bool iconic = false;
    guint heldMediaKey = 0;     // a media key down, whose repeats are no new presses
    HDC__* paintDC = nullptr;   // set while a draw is being dispatched as WM_PAINT
    bool defaultPaint = false;  // the WM_PAINT handler asked for the default painting
    bool ended = false;
    INT_PTR result = 0;
    GMainLoop* loop = nullptr;

    DialogState() { sysMenu.m_hMenu = &sysMenuItems; }
    DialogState(const DialogState&) = delete;
    DialogState& operator=(const DialogState&) = delete;
};

// An SS_ICON static: the icon it draws stretched.
struct IconState {
    HICON image = nullptr;
};

// A trackbar's own state besides its GtkScale.
struct SliderState {
    UINT lastCode = SB_THUMBTRACK;  // the notification of the move being made
    int ticFreq = 1;
    guint retick = 0;         // pending rebuild of the tick marks
    bool settingPos = false;  // the program, not the user, is moving the slider

    SliderState() = default;
    SliderState(const SliderState&) = delete;
    SliderState& operator=(const SliderState&) = delete;
    ~SliderState();
};

// A control of a dialog; buttons and text statics have nothing more.
struct ControlState {
    HWND__* parent = nullptr;
    int id = -1;
    std::unique_ptr<CWnd> standIn;  // the object that stands for it until one is bound
    std::variant<std::monostate, IconState, SliderState> kind;
};

// What every window has, and the state of its kind.
struct HWND__ {
    GtkWidget* widget = nullptr;  // the GtkWindow of a dialog, or the control's widget
    CWnd* wnd = nullptr;          // the object that receives this window's messages
    std::string windowClass;
    DWORD style = 0;
    std::vector<GSource*> timers;
    std::variant<DialogState, ControlState> state;

    template <class Kind>
    explicit HWND__(std::in_place_type_t<Kind> kind) : state(kind) {}
    HWND__(const HWND__&) = delete;
    HWND__& operator=(const HWND__&) = delete;

    // The state of this kind of window, or nullptr for another kind.
    DialogState* Dialog() { return std::get_if<DialogState>(&state); }
    ControlState* Control() { return std::get_if<ControlState>(&state); }
    // The same where only that kind can be.
    DialogState& AsDialog() {
        AFX_ASSERT(Dialog() != nullptr);
        return *Dialog();
    }
    ControlState& AsControl() {
        AFX_ASSERT(Control() != nullptr);
        return *Control();
    }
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
// Closes the open dialogs the normal way (WM_CLOSE), innermost first.
void CloseWindows();
HICON LoadIconResource(unsigned id);
void DrawIconStretched(cairo_t* cr, HICON icon, int width, int height);

}  // namespace gtkafx
