#pragma once

#include <windows.h>

#include <optional>

#include "volume/CAudioOutput.h"
#include "volume/CDeviceVolumeListener.h"
#include "volume/winmm/CWinMMAudioOutput.h"

// The caller's messages, as the program's message loop delivers them, for a while.
inline void PumpMessages(DWORD milliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The service's first reading of the volume, as the program's window takes it: at once,
// or from the listener once the service's thread has opened the output, which the
// caller's message loop delivers. Without a device the reading answers 0 and the
// listener is owed the volume until one comes.
class FirstReading : private CDeviceVolumeListener {
public:
    explicit FirstReading(CAudioOutput& output) : m_output(output) {
        output.SetVolumeListener(this);
        m_now = output.GetDeviceVolume();
        if (m_now != 0) m_told = m_now;  // the output was open already
    }
    ~FirstReading() { m_output.SetVolumeListener(nullptr); }
    FirstReading(const FirstReading&) = delete;
    FirstReading& operator=(const FirstReading&) = delete;

    // With a device: the volume, once told; then the service is as its thread left it.
    // nullopt if the listener was not told within a generous bound.
    static std::optional<VolumeWord> Of(CAudioOutput& output) {
        return FirstReading(output).Wait();
    }

    VolumeWord Now() const { return m_now; }
    std::optional<VolumeWord> Wait() {
        const DWORD until = GetTickCount() + 60000;
        while (!m_told && GetTickCount() < until) PumpMessages(100);
        return m_told;
    }
    // Whether the service's thread has tried the output, which it does once the
    // caller's message loop runs, within a generous bound.
    static bool Tried(const CWinMMAudioOutput& output) {
        const DWORD until = GetTickCount() + 60000;
        while (!output.HasTriedOutput() && GetTickCount() < until) PumpMessages(10);
        return output.HasTriedOutput();
    }

private:
    void OnDeviceVolume(VolumeWord word) override { m_told = word; }

    CAudioOutput& m_output;
    VolumeWord m_now = 0;
    std::optional<VolumeWord> m_told;
};
