// CWnd's window services on Win32: each one call of the system's own.
#include "framework/AfxAssert.h"
#include "framework/CWnd.h"
#include "framework/win32/Win32DialogMessage.h"
#include "framework/win32/Win32HandleMap.h"

CWnd* CWnd::FromHandle(HWND hWnd) {
    return CHandleMap::FromHandle(hWnd);
}

void CWnd::SetWindowText(LPCTSTR text) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::SetWindowText(m_hWnd, text);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy,
                          nFlags);
}

void CWnd::GetClientRect(RECT* rect) const {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::GetClientRect(m_hWnd, rect);
}

BOOL CWnd::IsIconic() const {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return ::IsIconic(m_hWnd);
}

// Timers arrive as WM_TIMER; the framework takes no timer procedure.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer) {
    AFX_ASSERT(::IsWindow(m_hWnd) && lpfnTimer == nullptr);
    (void)lpfnTimer;
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, nullptr);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return CHandleMap::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

// The control's own window procedure does all the program needs of it, so the object
// is only attached to the control, not subclassed.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    AFX_ASSERT(pParent != nullptr && ::IsWindow(pParent->m_hWnd));
    const HWND hWnd = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    if (hWnd == nullptr) return FALSE;
    m_hWnd = hWnd;
    CHandleMap::Attach(hWnd, this);
    return TRUE;
}

// The framework's windows are dialogs: their default processing is the dialog
// manager's, once the dialog procedure has turned the message down.
LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) {
    CDialogMessage::LeaveToDialogManager(m_hWnd);
    return 0;
}
