#pragma once

#include "framework/AfxTypes.h"

class CWnd;

// What DoDataExchange works on: the dialog, and which way the data goes.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds a control object of the dialog to its control nIDC, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
