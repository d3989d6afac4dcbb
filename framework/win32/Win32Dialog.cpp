// Dialogs on the system's dialog manager: built from the exe's dialog resource of the
// template's number (generated from the portable template), run modally by
// DialogBoxParam, their messages dispatched into the maps.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "framework/AfxAssert.h"
#include "framework/CDialog.h"
#include "framework/CWinApp.h"
#include "framework/win32/Win32DialogMessage.h"
#include "framework/win32/Win32HandleMap.h"

namespace {

// Messages whose result is the dialog procedure's return value itself; for every other
// one it goes through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
    switch (message) {
        case WM_CHARTOITEM:
        case WM_COMPAREITEM:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
        case WM_VKEYTOITEM:
            return true;
        default:
            return false;
    }
}

// The dialog manager stacks each control beneath the ones before it, so an image that
// comes first would cover the rest. Images lie beneath instead, and paint around the
// controls above them: the controls stay drawn and take their clicks.
void LayImagesBeneath(HWND hWnd) {
    std::vector<HWND> images;
    for (HWND c = ::GetWindow(hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if ((::GetWindowLongPtr(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) images.push_back(c);
    for (const HWND image : images) {
        ::SetWindowLongPtr(image, GWL_STYLE,
                           ::GetWindowLongPtr(image, GWL_STYLE) | WS_CLIPSIBLINGS);
        ::SetWindowPos(image, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Whether the dialog resource leaves the window's place open (0, 0), in either layout
// of its header.
bool IsUnplaced(UINT templateId) {
    const HMODULE module = ::GetModuleHandle(nullptr);
    const HRSRC found = ::FindResource(module, MAKEINTRESOURCE(templateId), RT_DIALOG);
    const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const auto* words = loaded ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    const std::size_t size = found ? ::SizeofResource(module, found) / sizeof(WORD) : 0;
    if (words == nullptr || size < 2) return false;
    // Before the place, DLGTEMPLATEEX has dlgVer 1, signature 0xFFFF, the help id, the
    // styles and the count; DLGTEMPLATE the styles and the count.
    const std::size_t at = words[0] == 1 && words[1] == 0xFFFF ? 9 : 5;
    return size >= at + 2 && words[at] == 0 && words[at + 1] == 0;
}

// A dialog whose template leaves its place open goes over the middle of its owner, or
// of the screen's work area, as the classic framework centres it; within the work area.
void CenterIfUnplaced(HWND hWnd, UINT templateId) {
    if (!IsUnplaced(templateId)) return;
    RECT area, around, rect;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    const HWND owner = ::GetWindow(hWnd, GW_OWNER);
    if (owner == nullptr || !::GetWindowRect(owner, &around)) around = area;
    ::GetWindowRect(hWnd, &rect);
    // Within [low, high - size], or at low where it does not fit.
    auto place = [](LONG aroundLow, LONG aroundHigh, LONG low, LONG high, LONG size) {
        const LONG middle = (aroundLow + aroundHigh - size) / 2;
        return static_cast<int>(std::max(low, std::min(middle, high - size)));
    };
    const int x = place(around.left, around.right, area.left, area.right, rect.right - rect.left);
    const int y = place(around.top, around.bottom, area.top, area.bottom, rect.bottom - rect.top);
    ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The system menu's own items send WM_SYSCOMMAND, but the items of a submenu in it send
// WM_COMMAND; the framework delivers every choice in the system menu as WM_SYSCOMMAND, as
// its GTK backend does.
bool IsSubmenuChoiceOfSystemMenu(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0 &&
           ::GetMenuState(::GetSystemMenu(hWnd, FALSE), LOWORD(wParam), MF_BYCOMMAND) !=
               static_cast<UINT>(-1);
}

INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* pDialog = reinterpret_cast<CDialog*>(lParam);
        pDialog->m_hWnd = hWnd;
        CHandleMap::Attach(hWnd, pDialog);
        LayImagesBeneath(hWnd);
        CenterIfUnplaced(hWnd, pDialog->TemplateId());
        // TRUE: the dialog manager puts the focus on the first tab stop.
        return pDialog->OnInitDialog();
    }
    // The messages before WM_INITDIALOG (WM_SETFONT, ...) are the dialog manager's.
    CWnd* pWnd = CHandleMap::FromHandlePermanent(hWnd);
    if (pWnd == nullptr) return FALSE;
    if (IsSubmenuChoiceOfSystemMenu(hWnd, message, wParam, lParam)) {
        message = WM_SYSCOMMAND;
        wParam = LOWORD(wParam);
    }
    CDialogMessage dispatch(hWnd);
    const LRESULT result = pWnd->WindowProc(message, wParam, lParam);
    if (dispatch.LeftToDialogManager()) return FALSE;
    if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtr(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

void InitCommonControlsOnce() {
    static const bool done = [] {
        const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        return ::InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)done;
}

}  // namespace

INT_PTR CDialog::DoModal() {
    InitCommonControlsOnce();
    // Owned by the given parent, else by the application's main window (none while the
    // main window itself starts), which the dialog manager disables meanwhile.
    const CWinApp* app = AfxGetApp();
    const CWnd* owner = m_pParentWnd ? m_pParentWnd : app ? app->m_pMainWnd : nullptr;
    const HWND hOwner = owner && owner != this ? owner->m_hWnd : nullptr;

    // -1 when the exe has no dialog of that number.
    const INT_PTR result =
        ::DialogBoxParam(::GetModuleHandle(nullptr), MAKEINTRESOURCE(m_nIDTemplate), hOwner,
                         DialogProc, reinterpret_cast<LPARAM>(this));
    CHandleMap::ForgetDestroyed();
    m_hWnd = nullptr;
    return result;
}

void CDialog::EndDialog(int nResult) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::EndDialog(m_hWnd, nResult);
}
