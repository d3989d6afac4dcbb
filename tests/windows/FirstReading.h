#pragma once

#include <windows.h>

#include <optional>

#include "volume/CDeviceVolumeListener.h"
#include "volume/CAudioOutput.h"

// The service's first reading of the volume, as the program's window takes it: at once,
// or from the listener once the service's thread has opened the output, which the
// caller's message loop delivers. Then the service is as the thread left it, with a
// device or without one. nullopt if the listener was not told within a generous bound.
class FirstReading : private CDeviceVolumeListener {
public:
    static std::optional<VolumeWord> Of(CAudioOutput& output) {
        FirstReading reading;
        output.SetVolumeListener(&reading);
        const VolumeWord now = output.GetDeviceVolume();
        if (now != 0) reading.m_told = now;  // the output was open already
        const DWORD until = GetTickCount() + 60000;
        while (!reading.m_told && GetTickCount() < until) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        output.SetVolumeListener(nullptr);
        return reading.m_told;
    }

private:
    void OnDeviceVolume(VolumeWord word) override { m_told = word; }

    std::optional<VolumeWord> m_told;
};
