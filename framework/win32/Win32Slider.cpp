// CSliderCtrl on the common controls' trackbar: each method one message.
#include "framework/AfxAssert.h"
#include "framework/CSliderCtrl.h"

void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::SendMessage(m_hWnd, TBM_SETRANGEMIN, static_cast<WPARAM>(bRedraw), nMin);
}

void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::SendMessage(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
}

void CSliderCtrl::SetPos(int nPos) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::SendMessage(m_hWnd, TBM_SETPOS, TRUE, nPos);
}

void CSliderCtrl::SetTicFreq(int nFreq) {
    AFX_ASSERT(::IsWindow(m_hWnd));
    ::SendMessage(m_hWnd, TBM_SETTICFREQ, static_cast<WPARAM>(nFreq), 0);
}

int CSliderCtrl::GetPos() const {
    AFX_ASSERT(::IsWindow(m_hWnd));
    return static_cast<int>(::SendMessage(m_hWnd, TBM_GETPOS, 0, 0));
}
