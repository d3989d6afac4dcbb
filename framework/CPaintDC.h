#pragma once

#include "framework/AfxTypes.h"

class CWnd;

// Painting of a window, between the begin and the end of one paint.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon);

    HDC m_hDC;
#ifdef _WIN32
    PAINTSTRUCT m_ps;  // BeginPaint's, for EndPaint
#endif

private:
    CWnd* m_pWnd;
};
