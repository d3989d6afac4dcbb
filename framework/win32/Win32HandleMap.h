#pragma once

#include "framework/AfxTypes.h"

class CMenu;
class CWnd;

// Which object stands for a window or menu handle: the one attached to it (a dialog
// while it runs, a control bound by DDX_Control), or else a stand-in, made when first
// asked for and kept until its window is gone, like the classic framework's temporary
// objects.
class CHandleMap {
public:
    static void Attach(HWND hWnd, CWnd* pWnd);
    // The attached object, or nullptr.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // The attached object, or the handle's stand-in; nullptr for a null handle.
    static CWnd* FromHandle(HWND hWnd);
    static CMenu* FromHandle(HMENU hMenu);
    // Once windows have been destroyed: the objects attached to them let go of their
    // handles, and the stand-ins of windows and menus that are gone are deleted.
    static void ForgetDestroyed();
};
