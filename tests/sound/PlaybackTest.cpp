// The noise loop on a real private server, heard through the null sink's monitor.
#include <gtest/gtest.h>
#include <pulse/volume.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playback/CIndicator.h"
#include "playback/CSoundSwitch.h"
#include "tests/sound/MainLoop.h"
#include "tests/sound/MonitorRecorder.h"
#include "tests/sound/PulseObserver.h"
#include "tests/sound/PulseOutputProbe.h"
#include "tests/sound/Recording.h"
#include "tests/sound/Signal.h"
#include "volume/CTitleView.h"
#include "volume/CVolumeRamp.h"
#include "volume/pulse/CPulseAudioOutput.h"
#include "volume/pulse/PulseVolume.h"

using namespace std::chrono_literals;

namespace {

using AudioOutputContract::kPeriod;
using AudioOutputContract::kRate;
using AudioOutputContract::Samples;
constexpr std::size_t kWindow = 4096;

// Where the loop starts again from its first sample, heard through a recorder started
// now: within how long after a moment (g_get_monotonic_time()), and at what level. The
// service can't act before the main loop runs again, and the recorder starts on its own
// thread: it hears the start from its beginning.
struct Heard {
    double afterMs;
    double gainDb;
    double expectedDb;  // the level set, in dB
};
std::optional<Heard> HeardFromItsFirstSample(MonitorRecorder& after,
                                             const std::vector<std::int16_t>& recording,
                                             gint64 since, VolumeWord level,
                                             std::chrono::milliseconds within) {
    if (!after.Started()) return std::nullopt;
    const double sinceAt = after.PositionAt(since);
    if (!after.WaitForCount(static_cast<std::size_t>(sinceAt + Samples(within + 1000ms))))
        return std::nullopt;
    const auto capture = after.Samples();
    const auto match = Locate(capture, recording, 0, 0, sinceAt + Samples(within));
    if (!match || match->correlation < 0.9) return std::nullopt;
    const double expected = 20 * std::log10(pa_sw_volume_to_linear(ChannelToPulse(level & 0xFFFF)));
    return Heard{(static_cast<double>(match->at) - sinceAt) / kRate * 1000,
                 GainDb(capture, match->at, recording, 0, static_cast<std::size_t>(Samples(500ms))),
                 expected};
}

// The recorder first (it must hear the very start), then the service.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recording.size(), kPeriod);
        ASSERT_TRUE(recorder.Started());
        ASSERT_TRUE(RunUntil([&] { return output.IsReady(); }, 20s));
    }

    std::string LoopFaults();

    const std::vector<std::int16_t> recording = RecordingSamples();
    MonitorRecorder recorder;
    CPulseAudioOutput output{NoiseImage()};
    PulseOutputProbe probe{recorder, output, recording};
};

struct NoTitle : CTitleView {
    void ShowTitle(const char*) override {}
};
struct NoIndicator : CIndicator {
    void Show() override {}
    void Hide() override {}
};

}  // namespace

// What is wrong with one hearing of the loop from its start, across two seams: empty
// when nothing. Besides what every platform's service must do, here each period starts
// exactly 10 s after the one before, and every stretch is the recording where it belongs.
std::string PlaybackTest::LoopFaults() {
    const auto heard = AudioOutputContract::HearTheLoop(probe, 2);
    if (!heard.start) return heard.faults;
    const auto& capture = heard.capture;
    const std::size_t start = *heard.start;
    const std::size_t length = 2 * kPeriod + static_cast<std::size_t>(Samples(500ms));
    std::string faults = heard.faults;
    auto fault = [&faults](const std::string& text) { faults += text + "; "; };

    if (PulseOutputProbe::OnPulseAudio()) {
        // No resampling: sample for sample, across two seams.
        std::size_t mismatches = 0, firstMismatch = 0;
        for (std::size_t i = 0; i < length; ++i)
            if (capture[start + i] != recording[i % kPeriod] && mismatches++ == 0)
                firstMismatch = i;
        if (mismatches > 0)
            fault(std::to_string(mismatches) + " samples differ, the first " +
                  std::to_string(firstMismatch) + " after the start");
    }
    // Resampled or not: each period starts exactly 10 s after the one before...
    for (std::size_t k = 1; k <= heard.seams.size(); ++k) {
        const auto& seam = heard.seams[k - 1];
        if (seam && *seam != start + k * kPeriod)
            fault("period " + std::to_string(k) + " starts " +
                  std::to_string(static_cast<long long>(*seam) -
                                 static_cast<long long>(start + k * kPeriod)) +
                  " samples off");
    }
    // ...and every stretch in between is the recording where it belongs: no gap.
    double worst = 1;
    std::size_t worstAt = 0;
    for (std::size_t at = 0; at + kWindow <= length; at += kWindow / 2) {
        const double c =
            Correlation(capture, start + at, recording, static_cast<long long>(at), kWindow);
        if (c < worst) worst = c, worstAt = at;
    }
    if (worst < 0.9)
        fault("the capture strays from the recording " + std::to_string(worstAt) +
              " samples after the start (correlation " + std::to_string(worst) + ")");
    if (recorder.Holes() != 0) fault("the capture has holes");
    return faults;
}

TEST_F(PlaybackTest, LoopsWithAPeriodOfExactlyTenSecondsAndNoGap) {
    std::string faults = LoopFaults();
    // PipeWire on a busy machine now and then drops or pads a whole quantum of every
    // stream (an xrun of its own); a second and third hearing tell that apart from a
    // loop that is wrong every time. PulseAudio gets one.
    for (int again = 0; again < 2 && !faults.empty() && !PulseOutputProbe::OnPulseAudio();
         ++again) {
        std::printf("hearing again after: %s\n", faults.c_str());
        RunFor(500ms);
        faults = LoopFaults();
    }
    EXPECT_EQ(faults, "");
}

TEST_F(PlaybackTest, FadeInIsSilentFirstThenFollowsTheCubicCurve) {
    NoTitle title;
    NoIndicator indicator;
    CVolumeRamp ramp(output, title);
    ramp.Init(0xFFFFFFFF);  // target 255; a fresh stream stands at 100 %
    CSoundSwitch sound(ramp, output, indicator);

    struct Step {
        gint64 time;
        Level level;
    };
    struct Glide {
        CVolumeRamp& ramp;
        std::vector<Step> steps;
    } glide{ramp, {}};
    const gint64 on = g_get_monotonic_time();
    sound.Toggle();
    // The ramp ticks from a real 20 ms timer, as in the window.
    const guint timer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* g = static_cast<Glide*>(data);
            const gint64 now = g_get_monotonic_time();
            g->ramp.Tick();
            g->steps.push_back({now, g->ramp.Current()});
            return g->ramp.Current() < 255 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        &glide);
    const bool finished = RunUntil([&] { return ramp.Current() == 255; }, 60s);
    if (!finished) g_source_remove(timer);
    ASSERT_TRUE(finished);
    const double full = recorder.PositionAt(glide.steps.back().time);
    const auto capture = probe.CaptureUntil(full + Samples(1000ms));
    sound.Toggle();

    // Silent at first: during the first 200 ms the ramp is at level 10 or lower, far
    // below -60 dBFS, so anything louder is sound that went out before the ramp.
    const double start = recorder.PositionAt(on);
    EXPECT_LT(PeakDbfs(capture, static_cast<std::size_t>(start),
                       static_cast<std::size_t>(start + Samples(200ms))),
              -60);

    // Line the capture up with the recording where it plays at full level.
    const double probeAt = full + Samples(300ms);
    const double guess = probeAt - start;
    const auto at = static_cast<std::size_t>(probeAt);
    const auto best = [&] {
        Match m{0, -1};
        for (auto from = static_cast<long long>(guess - Samples(500ms));
             from <= static_cast<long long>(guess + Samples(100ms)); ++from) {
            const double c = Correlation(capture, at, recording, from, kWindow);
            if (c > m.correlation) m = {static_cast<std::size_t>(from), c};
        }
        return m;
    }();
    ASSERT_GT(best.correlation, 0.9);
    const double origin = static_cast<double>(at) - static_cast<double>(best.at);

    // Each step's level, in the middle half of its 20 ms, against the server's own
    // curve; the delay from the call to the sound is fitted once for the whole glide.
    auto worstError = [&](double delay, std::size_t* counted) {
        double worst = 0;
        std::size_t n = 0;
        for (std::size_t k = 0; k + 1 < glide.steps.size(); ++k) {
            const double a = recorder.PositionAt(glide.steps[k].time) + delay;
            const double b = recorder.PositionAt(glide.steps[k + 1].time) + delay;
            const auto from = static_cast<std::size_t>(a + (b - a) / 4);
            const auto length = static_cast<std::size_t>((b - a) / 2);
            if (length < 100 || from + length > capture.size()) continue;
            if (LevelDbfs(capture, from, length) < -50) continue;
            const Level level = glide.steps[k].level;
            const pa_volume_t volume = ChannelToPulse(static_cast<std::uint16_t>(level * 0x0100));
            const double expected = 20 * std::log10(pa_sw_volume_to_linear(volume));
            const double got =
                GainDb(capture, from, recording,
                       static_cast<long long>(static_cast<double>(from) - origin), length);
            worst = std::max(worst, std::abs(got - expected));
            ++n;
        }
        if (counted) *counted = n;
        return worst;
    };
    double delay = 0, error = 1e9;
    for (double d = -Samples(20ms); d <= Samples(150ms); d += 22) {
        const double e = worstError(d, nullptr);
        if (e < error) error = e, delay = d;
    }
    std::size_t counted = 0;
    worstError(delay, &counted);
    EXPECT_LT(error, 1.0) << "with the sound " << delay / kRate * 1000 << " ms after each call";
    EXPECT_GT(counted, 150u) << "steps heard above -50 dBFS";
}

TEST_F(PlaybackTest, OffIsSilentAtOnceAndEveryStartPlaysFromTheFirstSample) {
    EXPECT_EQ(AudioOutputContract::StartAndStopFaults(probe), "");
}

// The stream holds seconds of sound ahead of the mix, but its volume is applied where
// the server mixes: a change is heard at once, not once the buffer has played out.
TEST_F(PlaybackTest, AVolumeSetWhilePlayingIsHeardLongBeforeTheBufferPlaysOut) {
    struct Change {
        VolumeWord to;
        double gainDb = 0;  // as the server's curve gives it
        double at = 0;      // capture position of the call
    };
    Change changes[] = {{0x40004000}, {0xFFFFFFFF}, {0x80008000}};
    for (Change& c : changes)
        c.gainDb =
            20 *
            std::log10(pa_sw_volume_to_linear(ChannelToPulse(static_cast<std::uint16_t>(c.to))));
    auto now = [&] { return recorder.PositionAt(g_get_monotonic_time()); };
    output.SetDeviceVolume(0xFFFFFFFF);
    const double on = now();
    output.StartLoop();
    RunFor(1500ms);
    for (Change& c : changes) {
        c.at = now();
        output.SetDeviceVolume(c.to);
        RunFor(1500ms);
    }
    const auto capture = probe.CaptureUntil(now());
    output.StopPlayback();
    const auto start = probe.StartNear(capture, on - Samples(50ms), on + Samples(500ms));
    ASSERT_TRUE(start) << "the loop's first sample is not there";

    // Far below the seconds the stream holds, and generous for a loaded machine.
    const double bound = Samples(500ms);
    const auto block = static_cast<std::size_t>(Samples(20ms));
    auto gainAt = [&](double at) {
        const auto from = static_cast<std::size_t>(at);
        return GainDb(capture, from, recording,
                      static_cast<long long>(from) - static_cast<long long>(*start), block);
    };
    double before = 0;
    for (const Change& c : changes) {
        SCOPED_TRACE("to " + std::to_string(c.gainDb) + " dB");
        // The old level still plays just before the call...
        EXPECT_NEAR(gainAt(c.at - Samples(200ms)), before, 1.5);
        // ...and the new one from a moment after it, to the next change.
        // Where it starts to hold to the end, if it does (a capture position, never < 0).
        double heard = -1;
        for (double at = c.at - Samples(50ms); at < c.at + Samples(1400ms);
             at += static_cast<double>(block) / 2) {
            if (std::abs(gainAt(at) - c.gainDb) >= 1.5)
                heard = -1;
            else if (heard < 0)
                heard = at;
        }
        ASSERT_GE(heard, 0) << "the new level does not hold";
        const double delay = (heard - c.at) / kRate * 1000;
        EXPECT_LT(heard - c.at, bound) << "heard " << delay << " ms after the call";
        std::printf("%.1f dB heard %.0f ms after the call\n", c.gainDb, delay);
        before = c.gainDb;
    }
}

// The program ends with the sound on: Close waits on the server for the last volume,
// and must not let the noise play on meanwhile.
TEST_F(PlaybackTest, CloseSilencesAtOnceThoughItWaitsForTheServer) {
    EXPECT_EQ(AudioOutputContract::CloseFaults(probe, [this] { output.Close(); }), "");
}

TEST_F(PlaybackTest, AfterTheServerRestartsTheLoopResumesFromItsFirstSample) {
    const VolumeWord level = 0x80008000;
    output.SetDeviceVolume(level);
    output.StartLoop();
    RunFor(1000ms);
    const char* ctl = std::getenv("VESK_SOUND_SERVER_CTL");
    ASSERT_NE(ctl, nullptr) << "run under tests/harness/with-sound-server";
    ASSERT_EQ(std::system((std::string(ctl) + " stop").c_str()), 0);
    ASSERT_EQ(std::system((std::string(ctl) + " start").c_str()), 0);
    const gint64 back = g_get_monotonic_time();
    std::printf("server restarted\n");
    MonitorRecorder after;
    const auto heard = HeardFromItsFirstSample(after, recording, back, level, 2000ms);
    ASSERT_TRUE(heard) << "no start from the first sample within 2 s of the server's return";
    EXPECT_NEAR(heard->gainDb, heard->expectedDb, 1.0)
        << "not at the level set before the server went away";
    std::printf("resumed %.0f ms after the server was back\n", heard->afterMs);
}

namespace {

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The harness's null sink, as the server had it; PulseAudio's only sink.
const char* const kLoadSink =
    "pactl load-module module-null-sink sink_name=vesk_null format=s16le rate=44100 "
    "channels=1 channel_map=mono norewinds=1 >/dev/null && pactl set-default-sink vesk_null";

}  // namespace

// Faults that leave the connection up and take the stream: the service lives on, makes
// its stream again once it can, and the loop that was on is heard again from its first
// sample at the level set.
TEST(StreamLost, TheLoopIsHeardAgainAtItsLevel) {
    struct Case {
        const char* fault;
        bool pulseAudioOnly;  // PipeWire keeps a stream without a sink, unlinked
    };
    const Case cases[] = {
        {"killed from outside", false},
        {"the only sink unloaded, then loaded again", true},
        {"no sink at the start, then one", true},
    };
    const std::vector<std::int16_t> recording = RecordingSamples();
    for (const Case& c : cases) {
        if (c.pulseAudioOnly && !PulseOutputProbe::OnPulseAudio()) continue;
        SCOPED_TRACE(c.fault);
        const bool atStart = std::string(c.fault).starts_with("no sink");
        if (atStart) {
            ASSERT_TRUE(Shell("pactl unload-module module-null-sink"));
        }
        auto output = std::make_unique<CPulseAudioOutput>(NoiseImage());
        const VolumeWord level = 0x80008000;
        output->SetDeviceVolume(level);
        output->StartLoop();
        if (atStart) {
            // A while with nowhere to play: retries come and fail.
            RunFor(1500ms);
            ASSERT_FALSE(output->IsReady());
            ASSERT_TRUE(Shell(kLoadSink));
        } else {
            ASSERT_TRUE(RunUntil([&] { return output->IsReady(); }, 20s));
            PulseObserver observer;
            const auto stream = observer.WaitForStream([](const auto& s) { return !s.corked; });
            ASSERT_TRUE(stream) << "the loop never played";
            if (!c.pulseAudioOnly) {
                // A new stream of ours plays instead, at the level set. (Where in the
                // loop it starts isn't asked: killing runs the main loop, where the
                // service may already act.)
                const std::uint32_t killed = stream->index;
                ASSERT_TRUE(observer.Kill(killed));
                const auto again = observer.WaitForStream(
                    [killed](const auto& s) { return s.index != killed && !s.corked; });
                ASSERT_TRUE(again) << "no stream plays again";
                MonitorRecorder now;
                ASSERT_TRUE(now.Started());
                const double from = now.PositionAt(g_get_monotonic_time());
                ASSERT_TRUE(now.WaitForCount(static_cast<std::size_t>(from + Samples(1500ms))));
                const double heardDb = LevelDbfs(now.Samples(), static_cast<std::size_t>(from),
                                                 static_cast<std::size_t>(Samples(1000ms)));
                const double loopDb = LevelDbfs(recording, 0, recording.size());
                const double expected =
                    20 * std::log10(pa_sw_volume_to_linear(ChannelToPulse(level & 0xFFFF)));
                EXPECT_NEAR(heardDb - loopDb, expected, 1.5) << "not at the level set";
                output->Close();
                continue;
            }
            ASSERT_TRUE(Shell("pactl unload-module module-null-sink"));
            ASSERT_TRUE(RunUntil([&] { return !output->IsReady(); }, 20s));
            RunFor(1200ms);
            ASSERT_TRUE(Shell(kLoadSink));
        }
        const gint64 back = g_get_monotonic_time();
        MonitorRecorder after;
        const auto heard = HeardFromItsFirstSample(after, recording, back, level, 5000ms);
        ASSERT_TRUE(heard) << "no start from the first sample within 5 s";
        EXPECT_NEAR(heard->gainDb, heard->expectedDb, 1.0) << "not at the level set";
        std::printf("%s: heard %.0f ms after\n", c.fault, heard->afterMs);
        output->Close();
    }
}
