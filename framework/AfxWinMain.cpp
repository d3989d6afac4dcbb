#include "framework/AfxWinMain.h"

#include "framework/CWinApp.h"

int AfxWinMain() {
    // The whole program runs inside InitInstance, its end included. Its result says
    // whether to run a message loop of the framework's own; the application never asks
    // for one.
    if (CWinApp* app = AfxGetApp()) app->InitInstance();
    return 0;
}
