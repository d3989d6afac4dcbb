#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "resources/Resources.h"
#include "resources/resource.h"
#include "tests/sound/ChildProcess.h"
#include "tests/sound/MainLoop.h"
#include "tests/sound/PulseObserver.h"
#include "tests/support/Hex.h"
#include "volume/pulse/CPulseAudioOutput.h"

// The libpulse service in the sound tests: made on the program's sample, waited for,
// seen by the observer, and what the server keeps of it for the next start.

inline std::span<const std::uint8_t> Noise() {
    return FindResourceBytes(IDR_NOISE, "SOUND");
}

inline bool WaitReady(CPulseAudioOutput& output) {
    return RunUntil([&] { return output.IsReady(); }, std::chrono::seconds(20));
}

inline auto HasVolume(pa_volume_t expected) {
    return [expected](const PulseObserver::SinkInput& input) {
        if (input.volume.empty()) return false;
        for (pa_volume_t v : input.volume)
            if (v != expected) return false;
        return true;
    };
}

// What a new process reads as device 0's volume, once its stream has settled (on
// PipeWire that takes longer than GetDeviceVolume waits). WirePlumber takes a stream's
// volume into its memory a moment after the stream has it, and a process starting in
// that moment gets the one before; another process may be about to have its level
// kept: so ask again, for a generous while, until the expected word comes.
inline std::string ReadInANewProcess(VolumeWord expected) {
    std::string read;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (bool first = true; read != Hex(expected) && std::chrono::steady_clock::now() < until;
         first = false) {
        if (!first) usleep(100000);
        read = RunInChild([] {
            CPulseAudioOutput output(Noise());
            if (!WaitReady(output)) return std::string("not ready");
            return Hex(output.GetDeviceVolume());
        });
    }
    return read;
}

// A process that leaves the server remembering word for the program.
inline void Remember(VolumeWord word) {
    const std::string done = RunInChild([word] {
        CPulseAudioOutput output(Noise());
        output.SetDeviceVolume(word);
        output.Close();
        return std::string("done");
    });
    ASSERT_EQ(done, "done");
    ASSERT_EQ(ReadInANewProcess(word), Hex(word));
}
