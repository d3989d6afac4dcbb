// The noise loop on a real private server, heard through the null sink's monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "tests/sound/MainLoop.h"
#include "tests/sound/MonitorRecorder.h"
#include "tests/sound/Recording.h"
#include "volume/pulse/CPulseAudioOutput.h"

using namespace std::chrono_literals;

namespace {
constexpr std::size_t kRate = 44100;
}

TEST(Playback, PlaysTheRecordingSampleForSampleAcrossTwoSeams) {
    const auto recording = RecordingSamples();
    ASSERT_EQ(recording.size(), 441000u);
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Started());
    CPulseAudioOutput output(NoiseImage());
    ASSERT_TRUE(RunUntil([&] { return output.IsReady(); }, 20s));
    output.SetDeviceVolume(0xFFFFFFFF);
    output.StartLoop();
    const std::size_t start = recorder.Samples().size();
    ASSERT_TRUE(recorder.WaitForSamples(start + 2 * recording.size() + 2 * kRate));
    const auto& capture = recorder.Samples();
    const auto first = FindExact(capture, recording, 0);
    ASSERT_TRUE(first) << "the recording's start is not in the capture";
    std::size_t mismatches = 0, firstMismatch = 0;
    const std::size_t length = 2 * recording.size() + kRate;
    ASSERT_LE(*first + length, capture.size());
    for (std::size_t i = 0; i < length; ++i)
        if (capture[*first + i] != recording[i % recording.size()]) {
            if (mismatches++ == 0) firstMismatch = i;
        }
    EXPECT_EQ(mismatches, 0u) << "first at " << firstMismatch << " samples after the start";
    EXPECT_EQ(recorder.Holes(), 0u);
    std::printf("start found %zu samples after the call (position %zu)\n", *first - start, start);
}
