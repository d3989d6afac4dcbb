#pragma once

// What the main window does on every backend, checked the same way through a driver over
// the backend's real window. The sound is a fake (tests/support/FakeAudioOutput.h),
// whose calls the log given to a check keeps.

#include <functional>

#include "framework/AfxTypes.h"
#include "tests/support/FakeAudioOutput.h"

class MainWindowDriver {
public:
    virtual ~MainWindowDriver() = default;

    // Runs the main window; once it is up, script runs inside its message loop, then the
    // window closes. The rest are for the script.
    virtual void Run(const std::function<void()>& script) = 0;
    // Sends the window a message, and its answer.
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The sound button's handle, as a WM_APPCOMMAND from it names it.
    virtual WPARAM Button() = 0;
    virtual bool PatternShown() = 0;
    // The About boxes opened (each closed with OK as it shows) since the window started.
    virtual int AboutBoxesOpened() = 0;
};

namespace MainWindowContract {

// Every system command below the standard ones, whose defaults act on the window: those
// from 0x10 to 0x1F open the About box, no other does.
void ExpectCommandsTenToOneFAllOpenTheAboutBoxAndNoOthers(MainWindowDriver& window);

// The media keys' commands in a row, as WM_APPCOMMAND brings them from the focused button:
// each does what the button does (a start restarts the glide from silence), or nothing,
// and the window says it took it; one it leaves to the default handling does nothing.
// The sound is off before the first and after the last.
void ExpectMediaCommandsDoWhatTheButtonDoesOrNothing(MainWindowDriver& window, CallLog& sound);

}  // namespace MainWindowContract
