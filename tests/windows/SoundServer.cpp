#include "tests/windows/SoundServer.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Generous: a start waits up to 30 s for the server itself.
constexpr auto kBound = 120s;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A Linux path as Wine's drive Z:, the Linux root, names it.
std::string OnZ(const std::string& path) {
    return "Z:" + path;
}

// Waits, within the bound, until the file is there.
bool WaitForFile(const std::string& path) {
    const auto limit = std::chrono::steady_clock::now() + kBound;
    while (GetFileAttributesA(OnZ(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

bool SoundServer::Stop() {
    return Shell("$VESK_SOUND_SERVER_CTL stop", true);
}

bool SoundServer::Start() {
    return Shell("$VESK_SOUND_SERVER_CTL start", true);
}

std::string SoundServer::RecordMonitor(const std::string& name) {
    const std::string path = Env("VESK_SOUND_TMP") + "/" + name;
    const bool started = Shell(
        "exec parec --raw --format=s16le --rate=44100 --channels=1 --latency-msec=10 -d "
        "$VESK_SOUND_SINK.monitor >" +
            path + " 2>>$VESK_SOUND_TMP/logs/parec.log",
        false);
    return started && WaitForFile(path) ? path : "";
}

bool SoundServer::Shell(const std::string& command, bool wait) {
    static int count = 0;
    const std::string folder = Env("VESK_SOUND_TMP");
    if (folder.empty()) return false;
    const std::string status = folder + "/status-" + std::to_string(++count);
    // The status is written whole, then renamed, so that it is never read half written.
    const std::string script =
        wait ? command + "; echo $? >" + status + ".new && mv " + status + ".new " + status
             : command;
    // Wine splits the command line as Windows programs do: inside quotes, \" is a quote.
    std::string line = "/bin/sh -c \"";
    for (const char c : script) {
        if (c == '"') line += '\\';
        line += c;
    }
    line += '"';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    if (!wait) return true;
    if (!WaitForFile(status)) return false;
    int code = -1;
    std::ifstream(OnZ(status)) >> code;
    return code == 0;
}
