// The noise loop through winepulse on a real private PulseAudio, heard on the null
// sink's monitor as the Linux side records it (tests/harness/with-monitor-capture).
// At full volume nothing scales or resamples the samples on the way: the monitor
// carries the recording sample for sample.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/Recording.h"
#include "tests/sound/Signal.h"
#include "tests/windows/MonitorCapture.h"
#include "volume/winmm/CWinMMAudioOutput.h"

using namespace std::chrono_literals;

namespace {

constexpr double kRate = 44100;
constexpr std::size_t kPeriod = 441000;
constexpr VolumeWord kFull = 0xFFFFFFFF;
// How soon a call is heard, and the longest it may take. Wine scales the samples by the handle's
// volume as it hands them to the server, so what it handed over already plays on at the old volume.
constexpr auto kAtOnce = 200ms;

double Samples(std::chrono::milliseconds time) {
    return kRate * static_cast<double>(time.count()) / 1000;
}

std::string Ms(double samples) {
    return std::to_string(static_cast<long long>(std::lround(samples / kRate * 1000))) + " ms";
}

// The capture first (it must hear the very start), then the service.
class WinMMPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recording.size(), kPeriod);
        ASSERT_TRUE(capture.Started()) << "run inside tests/harness/with-monitor-capture";
        ASSERT_TRUE(output.IsOpen());
    }

    std::vector<std::int16_t> CaptureUntil(double position) {
        EXPECT_TRUE(capture.WaitForCount(static_cast<std::size_t>(position) + 1));
        return capture.Samples();
    }

    // Where in heard[from, to] the loop starts from its first sample, sample for sample.
    std::optional<std::size_t> StartNear(const std::vector<std::int16_t>& heard, double from,
                                         double to) const {
        const auto at =
            FindExact(heard, recording, static_cast<std::size_t>(std::max(0.0, from)), 1024);
        if (!at || static_cast<double>(*at) > to) return std::nullopt;
        return at;
    }

    // Where the loop started, if heard[at, at + 1024) is the recording sample for sample
    // from a start in [from, to].
    std::optional<std::size_t> StartOf(const std::vector<std::int16_t>& heard, std::size_t at,
                                       double from, double to) const {
        if (at + 1024 > heard.size()) return std::nullopt;
        for (auto start = static_cast<long long>(to); start >= static_cast<long long>(from);
             --start) {
            std::size_t i = 0;
            while (i < 1024 &&
                   heard[at + i] == Looped(recording, static_cast<long long>(at + i) - start))
                ++i;
            if (i == 1024) return static_cast<std::size_t>(start);
        }
        return std::nullopt;
    }

    // One hearing's faults, empty when none.
    std::string LoopFaults();
    std::string VolumeFaults();

    // Up to three hearings, until one has no faults; the last one's faults. Wine now
    // and then drops or pads a few samples on a busy machine, which spoils a sample
    // for sample comparison; a fault of the service spoils every hearing.
    template <class Hearing>
    std::string HeardWell(Hearing hearing) {
        std::string faults = hearing();
        for (int again = 0; again < 2 && !faults.empty(); ++again) {
            std::printf("hearing again after: %s\n", faults.c_str());
            faults = hearing();
        }
        return faults;
    }

    const std::vector<std::int16_t> recording = RecordingSamples();
    MonitorCapture capture;
    CWinMMAudioOutput output{NoiseImage()};
};

}  // namespace

// The loop from its start.
std::string WinMMPlaybackTest::LoopFaults() {
    const double called = capture.Now();
    output.StartLoop();
    const auto heard = CaptureUntil(called + kPeriod + Samples(1500ms));
    output.StopPlayback();
    const auto start = StartNear(heard, called - Samples(50ms), called + Samples(500ms));
    if (!start) return "the loop's first sample is not there";
    // Ten seconds on, the first samples again, and right before them the last ones: the
    // loop goes on from the recording's end to its start with nothing lost or added.
    // Just where depends on Wine too, which may drop or pad a few samples in between.
    const double expected = static_cast<double>(*start + kPeriod);
    const auto seam = StartNear(heard, expected - Samples(100ms), expected + Samples(100ms));
    if (!seam) return "the second period's first sample is not there";
    if (static_cast<double>(*seam) != expected)
        std::printf("the second period starts %+.0f samples off\n",
                    static_cast<double>(*seam) - expected);
    const auto span = static_cast<long long>(Samples(500ms));
    std::size_t mismatches = 0;
    for (long long i = -span; i < span; ++i)
        if (heard[static_cast<std::size_t>(static_cast<long long>(*seam) + i)] !=
            Looped(recording, i))
            ++mismatches;
    return mismatches == 0 ? "" : std::to_string(mismatches) + " samples differ around the seam";
}

TEST_F(WinMMPlaybackTest, LoopsFromItsFirstSampleWithoutAGapAtTheSeam) {
    output.SetDeviceVolume(kFull);
    EXPECT_EQ(HeardWell([this] { return LoopFaults(); }), "");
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
    const auto heard = CaptureUntil(capture.Now());
    output.StopPlayback();

    std::string faults;
    auto fault = [&faults](const std::string& text) { faults += text + "; "; };
    // Nothing at all until the volume goes up: the first buffer is silent.
    std::size_t loud = static_cast<std::size_t>(on - Samples(100ms));
    while (loud < heard.size() && heard[loud] == 0) ++loud;
    if (loud == heard.size()) return "never heard";
    const double heardAfter = static_cast<double>(loud) - up;
    if (heardAfter < -Samples(20ms) || heardAfter > Samples(kAtOnce))
        fault("heard " + Ms(heardAfter) + " after the volume went up");

    // What is heard then is the loop where it stands: it played on in silence from its
    // first sample since the start.
    const auto at = loud + static_cast<std::size_t>(Samples(50ms));
    const auto start = StartOf(heard, at, on - Samples(50ms), on + Samples(500ms));
    if (!start) return faults + "not the loop played since the start";

    // Until the volume goes down, that is; from then on at a quarter of full scale.
    std::size_t changed = at;
    while (changed < heard.size() &&
           heard[changed] == Looped(recording, static_cast<long long>(changed - *start)))
        ++changed;
    const double changedAfter = static_cast<double>(changed) - down;
    if (changedAfter < -Samples(20ms) || changedAfter > Samples(kAtOnce))
        fault("changed " + Ms(changedAfter) + " after the volume went down");
    std::printf("heard %s after the volume went up, changed %s after it went down\n",
                Ms(heardAfter).c_str(), Ms(changedAfter).c_str());
    const auto length = static_cast<std::size_t>(Samples(300ms));
    if (changed + length > heard.size()) return faults + "too short a capture";
    const double gain =
        GainDb(heard, changed, recording, static_cast<long long>(changed - *start), length);
    if (std::abs(gain - 20 * std::log10((quarter & 0xFFFF) / 65535.0)) > 0.5)
        fault("at " + std::to_string(gain) + " dB after the volume went down");
    return faults;
}

TEST_F(WinMMPlaybackTest, StartsSilentAndAVolumeSetWhilePlayingIsHeardAtOnce) {
    EXPECT_EQ(HeardWell([this] { return VolumeFaults(); }), "");
}

TEST_F(WinMMPlaybackTest, StopSilencesAtOnceAndEveryStartPlaysFromTheFirstSample) {
    output.SetDeviceVolume(kFull);
    // Each call returns at once, whatever plays.
    auto timed = [this](void (CWinMMAudioOutput::*call)()) {
        const auto before = MonitorCapture::Clock::now();
        (output.*call)();
        const auto took = MonitorCapture::Clock::now() - before;
        EXPECT_LT(took, kAtOnce) << std::chrono::duration<double, std::milli>(took).count()
                                 << " ms";
    };
    const double on = capture.Now();
    timed(&CWinMMAudioOutput::StartLoop);
    std::this_thread::sleep_for(1200ms);
    const double again = capture.Now();
    timed(&CWinMMAudioOutput::StartLoop);  // while playing: from the first sample again
    std::this_thread::sleep_for(1200ms);
    const double off = capture.Now();
    timed(&CWinMMAudioOutput::StopPlayback);
    std::this_thread::sleep_for(800ms);
    const double onAgain = capture.Now();
    timed(&CWinMMAudioOutput::StartLoop);
    std::this_thread::sleep_for(1200ms);
    const auto heard = CaptureUntil(capture.Now());
    output.StopPlayback();

    std::optional<std::size_t> found[3];
    const double starts[3] = {on, again, onAgain};
    for (int i = 0; i < 3; ++i) {
        found[i] = StartNear(heard, starts[i] - Samples(50ms), starts[i] + Samples(300ms));
        EXPECT_TRUE(found[i]) << "no start from the first sample within 300 ms of "
                              << starts[i] / kRate << " s";
    }
    ASSERT_TRUE(found[2]);
    EXPECT_GT(PeakDbfs(heard, static_cast<std::size_t>(off - Samples(200ms)),
                       static_cast<std::size_t>(off)),
              -20)
        << "it played before it was switched off";
    // Silent from shortly after off until the next start.
    std::size_t last = static_cast<std::size_t>(off);
    for (std::size_t i = last; i < *found[2]; ++i)
        if (heard[i] != 0) last = i;
    std::printf("started %s, %s and %s after the calls; last sound %s after off\n",
                Ms(static_cast<double>(found[0].value_or(0)) - on).c_str(),
                Ms(static_cast<double>(found[1].value_or(0)) - again).c_str(),
                Ms(static_cast<double>(*found[2]) - onAgain).c_str(),
                Ms(static_cast<double>(last) - off).c_str());
    EXPECT_LT(static_cast<double>(last) - off, Samples(kAtOnce))
        << "sound " << Ms(static_cast<double>(last) - off) << " after off";
}

// The program's own service plays resource 129 of type "SOUND"; the framework's entry
// closes it when the run is over, which silences the loop at once for good.
TEST_F(WinMMPlaybackTest, TheDefaultServicePlaysTheResourceUntilCloseDefault) {
    CAudioOutput& service = CAudioOutput::Default();
    service.SetDeviceVolume(kFull);
    const double on = capture.Now();
    service.StartLoop();
    std::this_thread::sleep_for(1200ms);
    const double closed = capture.Now();
    CAudioOutput::CloseDefault();
    service.StartLoop();  // too late: nothing
    std::this_thread::sleep_for(800ms);
    const auto heard = CaptureUntil(capture.Now());

    EXPECT_TRUE(StartNear(heard, on - Samples(50ms), on + Samples(300ms)))
        << "no start from the first sample within 300 ms";
    std::size_t last = static_cast<std::size_t>(closed);
    for (std::size_t i = last; i < heard.size(); ++i)
        if (heard[i] != 0) last = i;
    EXPECT_LT(static_cast<double>(last) - closed, Samples(kAtOnce))
        << "sound " << Ms(static_cast<double>(last) - closed) << " after CloseDefault";
}
