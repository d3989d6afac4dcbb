#pragma once

#include "framework/AfxTypes.h"

namespace gtkafx {

// WM_TIMER to the window every elapse ms on the ideal slots; replaces a timer of the
// same id. The window's timers end when StopTimers runs at its destruction.
void StartTimer(HWND hWnd, UINT_PTR id, UINT elapse);
void StopTimers(HWND hWnd);

}  // namespace gtkafx
