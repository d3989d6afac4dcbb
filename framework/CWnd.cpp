#include "framework/CWnd.h"

#include "framework/CWinApp.h"

namespace {

struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
CurrentMessage* current = nullptr;

}  // namespace

CWnd* afx::WndFromHandle(HWND hWnd) {
    return CWnd::FromHandle(hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    CurrentMessage msg{message, wParam, lParam};
    CurrentMessage* outer = current;
    current = &msg;
    LRESULT result = 0;
    bool handled = OnWndMsg(message, wParam, lParam, &result);
    // Commands the window doesn't take go on to the application, as in the classic routing.
    if (!handled && message == WM_COMMAND && AfxGetApp() != nullptr)
        handled = AfxGetApp()->OnWndMsg(message, wParam, lParam, &result);
    if (!handled) result = DefWindowProc(message, wParam, lParam);
    current = outer;
    return result;
}

LRESULT CWnd::Default() {
    return current ? DefWindowProc(current->message, current->wParam, current->lParam) : 0;
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnAppCommand(CWnd*, UINT, UINT, UINT) {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}
