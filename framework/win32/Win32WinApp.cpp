// CWinApp's platform services on Win32: the program's own resources.
#include "framework/CWinApp.h"

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(nIDResource));
}
