// CWinApp's platform services on GTK 3.
#include "framework/CWinApp.h"
#include "framework/gtk/WindowImpl.h"

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return gtkafx::LoadIconResource(nIDResource);
}
