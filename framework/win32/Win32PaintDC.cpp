// CPaintDC on BeginPaint and EndPaint.
#include "framework/AfxAssert.h"
#include "framework/CPaintDC.h"
#include "framework/CWnd.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
    AFX_ASSERT(pWnd != nullptr && ::IsWindow(pWnd->m_hWnd));
    m_hDC = ::BeginPaint(pWnd->m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_pWnd->m_hWnd, &m_ps);
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON hIcon) {
    AFX_ASSERT(m_hDC != nullptr);
    return ::DrawIcon(m_hDC, x, y, hIcon);
}
