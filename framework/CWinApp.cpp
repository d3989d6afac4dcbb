#include "framework/CWinApp.h"

namespace {
CWinApp* theApp = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName, LPCTSTR lpszExeName)
    : m_pszAppName(lpszAppName), m_pszExeName(lpszExeName) {
    theApp = this;
}

CWinApp::~CWinApp() {
    if (theApp == this) theApp = nullptr;
}

CWinApp* AfxGetApp() {
    return theApp;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

// The program ships no help file, so there is nothing to open.
void CWinApp::OnHelp() {}
