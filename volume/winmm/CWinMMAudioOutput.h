#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "volume/CAudioOutput.h"

// Device 0 through WinMM: this program's own waveOut stream on device 0, opened once,
// whose handle carries the volume. PlaySound can't serve: with the null handle that
// PlaySound's volume would need, waveOutGetVolume and waveOutSetVolume fail under Wine
// and change nothing it plays, and since Vista a handle's volume is the program's own
// volume in the mixer anyway, which Windows keeps for the next start.
//
// The loop is a few generous buffers that a thread of the service refills as the
// device returns them (CALLBACK_EVENT); the calls below only queue or drop buffers
// and return at once. Without a device the service is silent and retries at the next
// reading of the volume or start of the loop.
class CWinMMAudioOutput final : public CAudioOutput {
public:
    // wave: a RIFF WAVE image that outlives the service; if it can't be parsed the
    // device still carries the volume and StartLoop plays nothing.
    explicit CWinMMAudioOutput(std::span<const std::uint8_t> wave);
    ~CWinMMAudioOutput() override;
    CWinMMAudioOutput(const CWinMMAudioOutput&) = delete;
    CWinMMAudioOutput& operator=(const CWinMMAudioOutput&) = delete;

    // 0xFFFFFFFF without a device.
    VolumeWord GetDeviceVolume() override;
    void SetDeviceVolume(VolumeWord word) override;
    void StartLoop() override;
    void StopPlayback() override;

    // Stops the sound and closes the device, whose volume is the last one set. Later
    // calls do nothing. The destructor calls it.
    void Close();

    bool IsOpen() const { return m_device != nullptr; }

    // A volume as waveOutGetVolume gives it, for a device of the given channels, as a
    // VolumeWord: a mono device's one channel in both halves. The mixer keeps volumes
    // as fractions and reads them back rounded down, one below the whole level that
    // was set (0xCC00 reads as 0xCBFF): such a reading counts as that level.
    static VolumeWord FromDevice(DWORD volume, unsigned channels);

private:
    bool Open();
    void RefillLoop();
    // Fills the header from the loop's position on and queues it; m_lock held.
    void Queue(WAVEHDR& header);

    WAVEFORMATEX m_format{};
    std::span<const std::uint8_t> m_data;  // whole frames; empty when unplayable
    std::size_t m_position = 0;            // next byte of m_data to queue

    HANDLE m_event = nullptr;  // signalled by the device as it returns a buffer
    HWAVEOUT m_device = nullptr;
    bool m_closed = false;
    bool m_haveWanted = false;
    VolumeWord m_wanted = 0;

    std::thread m_refill;
    std::mutex m_lock;  // the headers, m_position and the flags below
    bool m_playing = false;
    bool m_quit = false;
    std::vector<std::uint8_t> m_samples;  // the buffers' memory, one after the other
    std::array<WAVEHDR, 4> m_headers{};
};
