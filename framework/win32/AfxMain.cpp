// The program's entry on Windows: a GUI program (no console), whose run is the portable one.
#include <windows.h>

#include "framework/AfxWinMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return AfxWinMain();
}
