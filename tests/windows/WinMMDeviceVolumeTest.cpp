// Device 0's volume through winepulse on a real private PulseAudio, or with no server
// at all (suite NoServer).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/sound/Recording.h"
#include "tests/support/AudioOutputContract.h"
#include "tests/support/Hex.h"
#include "tests/windows/FirstReading.h"
#include "tests/windows/SoundTestChild.h"
#include "volume/winmm/CWinMMAudioOutput.h"

using namespace std::chrono_literals;

namespace {

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

TEST(DeviceVolume, EveryLevelReadsBackAsItWasSet) {
    CWinMMAudioOutput output(NoiseImage());
    ASSERT_TRUE(FirstReading::Of(output));
    ASSERT_TRUE(output.IsOpen());
    // As the service reads it back.
    EXPECT_EQ(AudioOutputContract::ReadBackFaults(
                  output, [&output](VolumeWord) { return output.GetDeviceVolume(); }),
              "");
}

// Windows keeps the volume a program's stream had for its next start; Wine keeps
// nothing, and every start reads full volume.
TEST(DeviceVolume, ANewProcessReadsWhatThePlatformKept) {
    const VolumeWord left = 0xCC00CC00;
    ASSERT_EQ(RunSoundTestChild(left), 0);
    CWinMMAudioOutput output(NoiseImage());
    const auto first = FirstReading::Of(output);
    ASSERT_TRUE(first);
    ASSERT_TRUE(output.IsOpen());
    EXPECT_EQ(Hex(*first), Hex(UnderWine() ? 0xFFFFFFFF : left));
    EXPECT_EQ(Hex(output.GetDeviceVolume()), Hex(*first));
}

namespace {

// Each volume the listener is told, and on which thread.
struct Told : CDeviceVolumeListener {
    void OnDeviceVolume(VolumeWord word) override {
        words.push_back(word);
        threads.push_back(GetCurrentThreadId());
    }
    std::vector<VolumeWord> words;
    std::vector<DWORD> threads;
};

// The caller's message loop, until the listener has been told or a generous bound.
void PumpUntilTold(const Told& told) {
    const DWORD until = GetTickCount() + 60000;
    while (told.words.empty() && GetTickCount() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

}  // namespace

// The service opens the output on its thread, while the window comes up: a reading
// before then answers silence at once, and the listener gets the volume through the
// caller's own message loop. A volume set meanwhile (the user's choice) reaches the
// device once the listener has been told, not before.
TEST(DeviceVolume, TheFirstReadingAnswersSilenceAndTheListenerTheVolumeOnTheCallersThread) {
    CWinMMAudioOutput output(NoiseImage());
    Told told;
    output.SetVolumeListener(&told);
    EXPECT_EQ(Hex(output.GetDeviceVolume()), Hex(0));
    output.SetDeviceVolume(0x80008000);
    PumpUntilTold(told);
    ASSERT_EQ(told.words.size(), 1u);
    EXPECT_EQ(told.threads[0], GetCurrentThreadId());
    // Under Wine every start reads full volume: the device's own, not the volume set
    // while it was owed.
    if (UnderWine()) {
        EXPECT_EQ(Hex(told.words[0]), Hex(0xFFFFFFFF));
    }
    ASSERT_TRUE(output.IsOpen());
    EXPECT_EQ(Hex(output.GetDeviceVolume()), Hex(0x80008000));
    output.SetVolumeListener(nullptr);
}

// As on every platform without a device: silence, owed to the listener until one comes.
TEST(NoServer, TheVolumeReadsSilenceAndNothingWaits) {
    const auto before = std::chrono::steady_clock::now();
    CWinMMAudioOutput output(NoiseImage());
    FirstReading reading(output);
    EXPECT_EQ(Hex(reading.Now()), Hex(0));
    ASSERT_TRUE(FirstReading::Tried(output));
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(Hex(output.GetDeviceVolume()), Hex(0));
    output.SetDeviceVolume(0x80008000);
    output.StartLoop();
    output.StopPlayback();
    EXPECT_EQ(Hex(output.GetDeviceVolume()), Hex(0));
    output.Close();
    EXPECT_EQ(Hex(output.GetDeviceVolume()), Hex(0));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

namespace {

int ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

int MessageOnlyWindowsOfThisThread() {
    int count = 0;
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) != nullptr;)
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) ++count;
    return count;
}

}  // namespace

// Nothing of the service's own runs on the way to the window's first frame: its thread
// and its window come once the caller's message loop has nothing else to do, or at once
// when the loop is switched on first.
TEST(NoServer, TheServiceStartsOnceTheMessageLoopIdlesOrTheLoopIsSwitchedOn) {
    const int threads = ThreadsOfThisProcess();
    ASSERT_GT(threads, 0);
    const int windows = MessageOnlyWindowsOfThisThread();
    {
        CWinMMAudioOutput output(NoiseImage());
        FirstReading reading(output);
        EXPECT_EQ(Hex(reading.Now()), Hex(0));
        EXPECT_EQ(ThreadsOfThisProcess(), threads);
        EXPECT_EQ(MessageOnlyWindowsOfThisThread(), windows);
        ASSERT_TRUE(FirstReading::Tried(output));
        EXPECT_GT(ThreadsOfThisProcess(), threads);
        EXPECT_EQ(MessageOnlyWindowsOfThisThread(), windows + 1);
    }
    EXPECT_EQ(MessageOnlyWindowsOfThisThread(), windows);
    CWinMMAudioOutput output(NoiseImage());
    const int before = ThreadsOfThisProcess();
    output.StartLoop();
    EXPECT_GT(ThreadsOfThisProcess(), before);
    EXPECT_EQ(MessageOnlyWindowsOfThisThread(), windows + 1);
    output.Close();
    EXPECT_EQ(MessageOnlyWindowsOfThisThread(), windows);
}
