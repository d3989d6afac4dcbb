#pragma once

// The program's run, the same on every platform: the application's InitInstance. The
// backend's entry point calls it and returns its result as the program's exit status.
int AfxWinMain();
