#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

// The waveOut functions of the system's winmm.dll, loaded when the output is first
// opened. Imported, winmm.dll and the DLLs it loads in turn (msacm32, ole32, combase,
// rpcrt4) would load before the program's first line, on the way to its window; the
// service opens the output on its own thread once the window is up, and loads them there.
class CWinMMLibrary {
public:
    // Loaded at the first call, on whichever thread makes it; every call returns the same.
    // With winmm.dll or any of its functions missing, none is there.
    static const CWinMMLibrary& Get();

    bool Loaded() const { return waveOutOpen != nullptr; }

    decltype(&::waveOutOpen) waveOutOpen = nullptr;
    decltype(&::waveOutClose) waveOutClose = nullptr;
    decltype(&::waveOutPrepareHeader) waveOutPrepareHeader = nullptr;
    decltype(&::waveOutUnprepareHeader) waveOutUnprepareHeader = nullptr;
    decltype(&::waveOutWrite) waveOutWrite = nullptr;
    decltype(&::waveOutReset) waveOutReset = nullptr;
    decltype(&::waveOutGetPosition) waveOutGetPosition = nullptr;
    decltype(&::waveOutGetVolume) waveOutGetVolume = nullptr;
    decltype(&::waveOutSetVolume) waveOutSetVolume = nullptr;

private:
    CWinMMLibrary() = default;  // none
    static CWinMMLibrary Load();
};
