#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "volume/CAudioOutput.h"

// Device 0 through WinMM: this program's own waveOut stream on the user's default
// output, whose handle carries the volume. PlaySound can't serve: with the null handle
// that PlaySound's volume would need, waveOutGetVolume and waveOutSetVolume fail under
// Wine and change nothing it plays, and since Vista a handle's volume is the program's
// own volume in the mixer anyway, which Windows keeps for the next start.
//
// The loop is a few generous buffers that a thread of the service refills as the
// device returns them (CALLBACK_EVENT); the calls below only queue or drop buffers
// and return at once. A device can die under the stream (the audio service restarts,
// a USB or Bluetooth device goes away): its handle then keeps taking buffers and
// returns none. While the loop is on the thread takes a device that has played
// nothing for a second for dead, closes it and opens the output anew, at the last
// volume set and from the loop's first sample; a failed reset does the same. Without
// a device the service is silent: the next reading of the volume or start of the loop
// tries again, and so does the thread, a few times a second, while the loop is on or
// the listener is owed the volume.
//
// Opening the output takes the system a while (under Wine, connecting to the sound
// server: a third of the program's start), so the thread opens it once the window is
// up. Nor are the thread and its window made before: the service starts when a message
// loop of the thread that made it first has nothing else to do, or as the loop is
// switched on. A reading of the volume before then answers 0, and the listener is told
// the volume once the thread has it, on the thread that made the service, through a
// message-only window of the service's that every message loop there serves.
class CWinMMAudioOutput final : public CAudioOutput {
public:
    // wave: a RIFF WAVE image that outlives the service; if it can't be parsed the
    // device still carries the volume and StartLoop plays nothing. Made on the thread
    // that calls the rest, which needs a message loop for the listener.
    explicit CWinMMAudioOutput(std::span<const std::uint8_t> wave);
    ~CWinMMAudioOutput() override;
    CWinMMAudioOutput(const CWinMMAudioOutput&) = delete;
    CWinMMAudioOutput& operator=(const CWinMMAudioOutput&) = delete;

    // 0 while the thread first opens the output, and without a device; the listener
    // is told the device's volume once the thread has it. Volumes set meanwhile wait
    // for that, and are dropped if the service closes first, so that a volume the
    // program never knew is never overwritten.
    VolumeWord GetDeviceVolume() override;
    void SetDeviceVolume(VolumeWord word) override;
    void StartLoop() override;
    void StopPlayback() override;
    void SetVolumeListener(CDeviceVolumeListener* listener) override { m_listener = listener; }

    // Stops the sound and closes the device, whose volume is the last one set. Later
    // calls do nothing. The destructor calls it.
    void Close();

    bool IsOpen() const;
    // Whether the service has tried the output once, with or without finding a device.
    bool HasTriedOutput() const;

    // A volume as waveOutGetVolume gives it, for a device of the given channels, as a
    // VolumeWord: a mono device's one channel in both halves. The mixer keeps volumes
    // as fractions and reads them back rounded down, one below the whole level that
    // was set (0xCC00 reads as 0xCBFF): such a reading counts as that level.
    static VolumeWord FromDevice(DWORD volume, unsigned channels);

private:
    using Clock = std::chrono::steady_clock;

    // The buffers, none when the sample is unplayable.
    std::span<WAVEHDR> Buffers();
    // A new handle on the output with the buffers prepared, or null; and the end of
    // one, with every buffer let go of, also when it is dead. Whoever calls them owns
    // the buffers meanwhile.
    HWAVEOUT OpenDevice();
    void CloseDevice(HWAVEOUT device);
    void RefillLoop();
    // The answer's delivery on the service's own thread.
    static LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void TellListener();
    // The start: the answer window and the refill thread, which opens the output. Once,
    // on the thread that made the service, from the start timer or a call that needs it.
    static void CALLBACK StartTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void Start();
    void StopStartTimer();

    // The rest with m_lock held.
    // Opens the output unless there is a device or the refill thread is replacing it.
    bool Open();
    // The device's volume; 0 without one.
    VolumeWord ReadVolume();
    // Takes a new device on: reads its volume if the listener is owed it, sets the last
    // volume set, and plays the loop on it from its first sample if the loop is on.
    void Use(HWAVEOUT device);
    // Lets go of the device there is and opens the output anew; the handles' calls run
    // without the lock, so that one that hangs leaves the calls from the UI thread
    // free. On the refill thread only.
    void Replace(std::unique_lock<std::mutex>& lock);
    // From the loop's first sample, also when it was playing; false if the device is dead.
    bool PlayFromStart();
    // Queues the buffers the device has returned; false if it is dead.
    bool Refill();
    // Fills the header from the loop's position on and queues it.
    bool Queue(WAVEHDR& header);

    WAVEFORMATEX m_format{};
    std::span<const std::uint8_t> m_data;  // whole frames; empty when unplayable
    HANDLE m_event = nullptr;  // signalled by the device as it returns a buffer, and by calls
    UINT_PTR m_startTimer = 0;      // until the service starts
    HWND m_answerWindow = nullptr;  // the listener's messages, on the service's thread
    CDeviceVolumeListener* m_listener = nullptr;  // on the service's thread only
    std::thread m_refill;

    mutable std::mutex m_lock;  // everything below
    HWAVEOUT m_device = nullptr;
    bool m_dead = false;       // a call found m_device dead: the refill thread replaces it
    bool m_replacing = false;  // the refill thread holds the buffers, and no device
    bool m_closed = false;
    bool m_openWanted = false;     // the thread may open the output
    bool m_firstOpenDone = false;  // the thread has tried the output once
    bool m_tellListener = false;   // a reading answered 0: the listener is owed the volume
    VolumeWord m_answer = 0;       // what it is owed, once the thread has it
    bool m_haveWanted = false;
    VolumeWord m_wanted = 0;
    bool m_playing = false;               // the loop is on, with a device or without
    std::size_t m_position = 0;           // next byte of m_data to queue
    DWORD m_played = 0;                   // the device's position as last read
    Clock::time_point m_progress;         // when the device last played on
    std::vector<std::uint8_t> m_samples;  // the buffers' memory, one after the other
    std::array<WAVEHDR, 4> m_headers{};
};
