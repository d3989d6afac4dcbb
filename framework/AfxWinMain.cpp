#include "framework/AfxWinMain.h"

#include "framework/CWinApp.h"
#include "volume/CAudioOutput.h"

int AfxWinMain() {
    // The whole program runs inside InitInstance. Its result says whether to run a
    // message loop of the framework's own; the application never asks for one.
    if (CWinApp* app = AfxGetApp()) app->InitInstance();
    // Closing the audio service may wait on its server for the last volume: here, while
    // everything the service and the windows rely on still exists, not at exit.
    CAudioOutput::CloseDefault();
    return 0;
}
