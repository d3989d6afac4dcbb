// The noise loop through winepulse on a real private PulseAudio, heard on the null
// sink's monitor as the Linux side records it (tests/harness/with-monitor-capture).
// At full volume nothing scales the samples on the way, and below 13 kHz the monitor
// carries the recording, whether Wine resamples the stream or not
// (tests/windows/HeardLoop.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/Recording.h"
#include "tests/sound/Signal.h"
#include "tests/windows/FirstReading.h"
#include "tests/windows/HeardLoop.h"
#include "tests/windows/MonitorCapture.h"
#include "tests/windows/SoundServer.h"
#include "tests/windows/WinMMOutputProbe.h"
#include "volume/winmm/CWinMMAudioOutput.h"

using namespace std::chrono_literals;

namespace {

// How soon a call is heard, and the longest it may take. Wine scales the samples by the handle's
// volume as it hands them to the server, so what it handed over already plays on at the old volume.
using AudioOutputContract::kAtOnce;
using AudioOutputContract::kFull;
using AudioOutputContract::kPeriod;
using AudioOutputContract::kRate;
using AudioOutputContract::Ms;
using AudioOutputContract::Samples;
constexpr VolumeWord kHalf = 0x80008000;
// How soon the loop must be heard again once the sound server answers again: about a
// second unhurried (the time is printed), generous for a loaded machine under Wine.
constexpr auto kAgain = 8000ms;
// The stretch in which a level is told: 10 ms.
constexpr std::size_t kBlock = 441;

// The first index at or after from that begins 10 ms of sound (nearly every sample not 0),
// or heard.size(). Wine 10 plays the few samples left in its resampler as a stream
// starts again after a stop: those alone are not sound.
std::size_t SoundFrom(const std::vector<std::int16_t>& heard, std::size_t from) {
    std::size_t count = 0;  // samples not 0 in heard[at, at + kBlock)
    for (std::size_t i = from; i < heard.size(); ++i) {
        count += heard[i] != 0;
        if (i >= from + kBlock) count -= heard[i - kBlock] != 0;
        if (i + 1 >= from + kBlock && count * 10 >= kBlock * 9) return i + 1 - kBlock;
    }
    return heard.size();
}

// The capture first (it must hear the very start), then the service.
class WinMMPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recording.size(), kPeriod);
        ASSERT_TRUE(capture.Started()) << "run inside tests/harness/with-monitor-capture";
        ASSERT_TRUE(FirstReading::Of(output));
        ASSERT_TRUE(output.IsOpen());
    }

    // One hearing's faults, empty when none.
    std::string VolumeFaults();

    // Up to three hearings, until one has no faults; the last one's faults. Wine now
    // and then pads a few milliseconds of silence into the stream on a busy machine,
    // which spoils a comparison there; a fault of the service spoils every hearing.
    // Each hearing begins once the last one's sound has died away.
    template <class Hearing>
    std::string HeardWell(Hearing hearing) {
        std::string faults = hearing();
        for (int again = 0; again < 2 && !faults.empty(); ++again) {
            std::printf("hearing again after: %s\n", faults.c_str());
            if (!capture.WaitForSilence(static_cast<std::size_t>(Samples(300ms))))
                return faults + "no silence to begin another hearing in";
            faults = hearing();
        }
        return faults;
    }

    const std::vector<std::int16_t> recording = RecordingSamples();
    const HeardLoop loop{recording};
    MonitorCapture capture;
    CWinMMAudioOutput output{NoiseImage()};
    WinMMOutputProbe probe{capture, output, loop};
};

// The service through the sound server's restart, and made without one. The tests stop
// and start the server themselves, which ends tests/harness/with-monitor-capture's
// recording: a new one begins right after each start.
class WinMMRecoveryTest : public ::testing::Test {
protected:
    void StopServer() {
        ASSERT_TRUE(SoundServer::Stop()) << "run inside tests/harness/with-sound-server";
    }
    void StartServer() {
        ASSERT_TRUE(SoundServer::Start());
        back = MonitorCapture::Clock::now();
        const std::string path = SoundServer::RecordMonitor("after-" + std::to_string(++starts));
        ASSERT_FALSE(path.empty()) << "no recording";
        after.emplace(path);
        ASSERT_TRUE(after->Started());
    }

    // The faults of what was heard since the server's start, empty when none: the loop
    // within kAgain of it, from its first sample, at the volume set before.
    std::string HeardAgainFaults(VolumeWord volume);

    const std::vector<std::int16_t> recording = RecordingSamples();
    const HeardLoop loop{recording};
    std::optional<MonitorCapture> after;     // the recording since the last start
    MonitorCapture::Clock::time_point back;  // when the last start returned
    int starts = 0;
};

}  // namespace

// The loop from its start, across its seam.
TEST_F(WinMMPlaybackTest, LoopsFromItsFirstSampleWithoutAGapAtTheSeam) {
    EXPECT_EQ(HeardWell([this] { return AudioOutputContract::HearTheLoop(probe, 1).faults; }), "");
}

// A start at volume 0, as the sound switch starts the loop, and two volumes set while
// it plays.
std::string WinMMPlaybackTest::VolumeFaults() {
    output.SetDeviceVolume(0);
    const double on = capture.Now();
    output.StartLoop();
    std::this_thread::sleep_for(800ms);
    const double up = capture.Now();
    output.SetDeviceVolume(kFull);
    std::this_thread::sleep_for(800ms);
    const double down = capture.Now();
    const VolumeWord quarter = 0x40004000;
    output.SetDeviceVolume(quarter);
    std::this_thread::sleep_for(800ms);
    const auto heard = probe.CaptureUntil(capture.Now());
    output.StopPlayback();

    std::string faults;
    auto fault = [&faults](const std::string& text) { faults += text + "; "; };
    // Nothing until the volume goes up: the first buffer is silent.
    const std::size_t loud = SoundFrom(heard, static_cast<std::size_t>(on - Samples(100ms)));
    if (loud == heard.size()) return "never heard";
    const double heardAfter = static_cast<double>(loud) - up;
    if (heardAfter < -Samples(20ms) || heardAfter > Samples(kAtOnce))
        fault("heard " + Ms(heardAfter) + " after the volume went up");

    // What is heard then is the loop where it stands: it played on in silence from its
    // first sample since the start.
    const auto at = loud + static_cast<std::size_t>(Samples(50ms));
    const auto start = loop.StartOf(heard, at, on - Samples(50ms), on + Samples(500ms));
    if (!start) return faults + "not the loop played since the start";

    // At full volume until the volume goes down, that is; from then on at a quarter of
    // it. The level of each 10 ms against the loop's there tells when: from the first
    // stretch after which none is louder than halfway. (Wine's padding, silent, and a
    // few samples out of step with the loop, leaves such a level as it is.)
    const double quarterDb = 20 * std::log10((quarter & 0xFFFF) / 65535.0);
    std::size_t changed = heard.size();
    for (std::size_t block = at; block + kBlock <= heard.size(); block += kBlock) {
        const double gain =
            GainDb(heard, block, recording, static_cast<long long>(block) - *start, kBlock);
        if (gain > quarterDb / 2)
            changed = heard.size();
        else if (changed == heard.size())
            changed = block;
    }
    if (changed == heard.size()) return faults + "never heard at a quarter";
    const double changedAfter = static_cast<double>(changed) - down;
    if (changedAfter < -Samples(20ms) || changedAfter > Samples(kAtOnce))
        fault("changed " + Ms(changedAfter) + " after the volume went down");
    std::printf("heard %s after the volume went up, changed %s after it went down\n",
                Ms(heardAfter).c_str(), Ms(changedAfter).c_str());
    const auto from = changed + static_cast<std::size_t>(Samples(20ms));
    const auto length = static_cast<std::size_t>(Samples(300ms));
    if (from + length > heard.size()) return faults + "too short a capture";
    const double gain =
        GainDb(heard, from, recording, static_cast<long long>(from) - *start, length);
    if (std::abs(gain - quarterDb) > 0.5)
        fault("at " + std::to_string(gain) + " dB after the volume went down");
    return faults;
}

TEST_F(WinMMPlaybackTest, StartsSilentAndAVolumeSetWhilePlayingIsHeardAtOnce) {
    EXPECT_EQ(HeardWell([this] { return VolumeFaults(); }), "");
}

// A start, a start again while playing, a stop and a start after it.
TEST_F(WinMMPlaybackTest, StopSilencesAtOnceAndEveryStartPlaysFromTheFirstSample) {
    EXPECT_EQ(HeardWell([this] { return AudioOutputContract::StartAndStopFaults(probe); }), "");
}

// The program's own service plays resource 129 of type "SOUND"; the program
// closes it once its window has closed, which silences the loop at once for good.
TEST_F(WinMMPlaybackTest, TheDefaultServicePlaysTheResourceUntilCloseDefault) {
    CAudioOutput& service = CAudioOutput::Default();
    ASSERT_TRUE(FirstReading::Of(service));
    WinMMOutputProbe heard{capture, service, loop};
    EXPECT_EQ(AudioOutputContract::CloseFaults(heard, [] { CAudioOutput::CloseDefault(); }), "");
}

std::string WinMMRecoveryTest::HeardAgainFaults(VolumeWord volume) {
    // The recorder starts a moment after the server does: the loop may already play.
    const double backAt = after->PositionAt(back);
    if (!after->WaitForCount(
            static_cast<std::size_t>(std::max(0.0, backAt + Samples(kAgain + 1000ms)))))
        return "the recording ended";
    const auto heard = after->Samples();
    const std::size_t sound = SoundFrom(heard, 0);
    if (sound == heard.size())
        return "not heard within " + Ms(Samples(kAgain + 1000ms)) + " of the server's start";
    const double heardAfter = static_cast<double>(sound) - backAt;
    std::printf("heard %s after the server's start\n", Ms(heardAfter).c_str());
    std::string faults;
    if (heardAfter > Samples(kAgain)) faults += "heard " + Ms(heardAfter) + " after the start; ";
    // Started anew once the server answered, which it may do before its start returns.
    const std::size_t at = sound + static_cast<std::size_t>(Samples(50ms));
    if (!loop.StartOf(heard, at, backAt - Samples(1000ms), static_cast<double>(at),
                      (volume & 0xFFFF) / 65535.0))
        faults += "not the loop from its first sample at the volume set";
    return faults;
}

// Playing while the server restarts: the stream's device dies with it.
TEST_F(WinMMRecoveryTest, ALoopPlayingThroughARestartPlaysAgainAtItsVolume) {
    CWinMMAudioOutput output{NoiseImage()};
    ASSERT_TRUE(FirstReading::Of(output));
    ASSERT_TRUE(output.IsOpen());
    MonitorCapture capture;
    ASSERT_TRUE(capture.Started()) << "run inside tests/harness/with-monitor-capture";
    output.SetDeviceVolume(kHalf);
    const double on = capture.Now();
    output.StartLoop();
    ASSERT_TRUE(capture.WaitForCount(static_cast<std::size_t>(on + Samples(1500ms))));
    const auto before = capture.Samples();
    ASSERT_LT(SoundFrom(before, static_cast<std::size_t>(on)), before.size()) << "never played";

    ASSERT_NO_FATAL_FAILURE(StopServer());
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(HeardAgainFaults(kHalf), "");
}

// Switched on while there is no server: silent, the call returning at once, until the
// server comes; then at the volume set meanwhile, not the device's own, and the
// listener is told the device's.
TEST_F(WinMMRecoveryTest, ALoopSwitchedOnWithoutAServerPlaysOnceItComes) {
    ASSERT_NO_FATAL_FAILURE(StopServer());
    CWinMMAudioOutput output{NoiseImage()};
    FirstReading reading(output);
    EXPECT_EQ(reading.Now(), 0u);
    ASSERT_TRUE(FirstReading::Tried(output));
    EXPECT_FALSE(output.IsOpen());
    output.SetDeviceVolume(kHalf);
    const auto before = MonitorCapture::Clock::now();
    output.StartLoop();
    const auto took = MonitorCapture::Clock::now() - before;
    EXPECT_LT(took, kAtOnce) << std::chrono::duration<double, std::milli>(took).count() << " ms";

    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(HeardAgainFaults(kHalf), "");
    EXPECT_TRUE(reading.Wait()) << "the listener was not told once the server came";
}

// Off while the server restarted, or made while there was none: the first start after
// the server came plays the loop from its first sample at once.
TEST_F(WinMMRecoveryTest, TheFirstStartOnceTheServerIsBackPlaysAtOnce) {
    for (const bool madeWithServer : {true, false}) {
        SCOPED_TRACE(madeWithServer ? "made with the server, off during its restart"
                                    : "made without a server");
        std::optional<CWinMMAudioOutput> output;
        std::optional<FirstReading> reading;
        if (madeWithServer) {
            output.emplace(NoiseImage());
            ASSERT_TRUE(FirstReading::Of(*output));
            ASSERT_TRUE(output->IsOpen());
        }
        ASSERT_NO_FATAL_FAILURE(StopServer());
        if (!madeWithServer) {
            output.emplace(NoiseImage());
            reading.emplace(*output);
            ASSERT_TRUE(FirstReading::Tried(*output));
        }
        ASSERT_NO_FATAL_FAILURE(StartServer());
        // Off all along, it looks for the device whose volume the listener is owed.
        if (reading) {
            EXPECT_TRUE(reading->Wait()) << "the listener was not told once the server came";
            EXPECT_TRUE(output->IsOpen());
        }
        output->SetDeviceVolume(kFull);
        const double called = after->Now();
        output->StartLoop();
        ASSERT_TRUE(after->WaitForCount(static_cast<std::size_t>(called + Samples(1500ms))));
        const auto heard = after->Samples();
        const auto start =
            loop.StartNear(heard, called - Samples(50ms), called + Samples(kAtOnce + 300ms));
        EXPECT_TRUE(start) << "no start from the first sample within 500 ms of the call";
        if (start)
            std::printf("started %s after the call\n",
                        Ms(static_cast<double>(*start) - called).c_str());
    }
}
