#pragma once

#include "framework/CWnd.h"

// A trackbar: an integer position within a range, with tick marks.
class CSliderCtrl : public CWnd {
public:
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    // Setting the position from the program sends no WM_HSCROLL.
    void SetPos(int nPos);
    void SetTicFreq(int nFreq);
    int GetPos() const;
};
