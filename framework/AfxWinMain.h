#pragma once

// The program's run, the same on every platform: the application's InitInstance, then
// the end of the services it used. The backend's entry point calls it and returns its
// result as the program's exit status.
int AfxWinMain();
