// The sound tests' entry: GoogleTest, or with --set-volume-and-close WORD the child
// process of RunSoundTestChild.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/sound/Recording.h"
#include "tests/windows/FirstReading.h"
#include "tests/windows/SoundTestChild.h"
#include "volume/winmm/CWinMMAudioOutput.h"

namespace {

constexpr const char* kChildOption = "--set-volume-and-close";

}  // namespace

int RunSoundTestChild(VolumeWord volume) {
    char exe[MAX_PATH];
    if (GetModuleFileNameA(nullptr, exe, MAX_PATH) == 0) return -1;
    std::string command =
        std::string("\"") + exe + "\" " + kChildOption + " " + std::to_string(volume);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kChildOption) == 0) {
        CWinMMAudioOutput output(NoiseImage());
        if (!FirstReading::Of(output) || !output.IsOpen()) return 2;
        output.SetDeviceVolume(static_cast<VolumeWord>(std::strtoul(argv[2], nullptr, 10)));
        output.Close();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
