/* The Win32 floor: a dialog with a push button and a trackbar and nothing else, from a
 * template in memory, titled like the program so every window is found the same way.
 * Built by bench/windows with the same mingw-w64 toolchain and flags as the program.
 */
#include <windows.h>
#include <commctrl.h>

/* DLGTEMPLATE and two DLGITEMTEMPLATEs, each on a DWORD. */
static const WORD dialog[] __attribute__((aligned(4))) = {
    /* style DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU */
    0x00C0, 0x90C8, 0, 0, 2, 0, 0, 140, 74, 0, 0,
    'V', 'e', 's', 'k', ' ', 'N', 'o', 'i', 's', 'e', 0,
    8, 'M', 'S', ' ', 'S', 'a', 'n', 's', ' ', 'S', 'e', 'r', 'i', 'f', 0,
    0, /* padding: the first item on a DWORD */
    /* a push button: WS_CHILD | WS_VISIBLE | WS_TABSTOP */
    0, 0x5001, 0, 0, 7, 8, 126, 22, 1000, 0xFFFF, 0x0080, 'S', 'o', 'u', 'n', 'd', 0, 0,
    /* a trackbar with ticks above: TBS_AUTOTICKS | TBS_TOP */
    0x0005, 0x5001, 0, 0, 7, 45, 126, 22, 1002,
    'm', 's', 'c', 't', 'l', 's', '_', 't', 'r', 'a', 'c', 'k', 'b', 'a', 'r', '3', '2', 0, 0, 0,
};

static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
        EndDialog(hwnd, 0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)previous;
    (void)command;
    (void)show;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    return (int)DialogBoxIndirectParamA(instance, (const DLGTEMPLATE*)dialog, NULL, proc, 0);
}
