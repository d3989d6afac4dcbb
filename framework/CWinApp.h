#pragma once

#include "framework/CCmdTarget.h"

class CWnd;

// The one application object. The entry point calls its InitInstance; the program's
// whole run happens inside that call.
class CWinApp : public CCmdTarget {
public:
    // The program's name as people read it ("Vesk Noise"), and as the system knows it:
    // the executable's name without extension, which also names its icon.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr, LPCTSTR lpszExeName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    HICON LoadIcon(UINT nIDResource) const;

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;

protected:
    // The three-dimensional look of controls is the toolkit's own look here.
    BOOL Enable3dControlsStatic() { return TRUE; }
    afx_msg void OnHelp();

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
