#include "playback/CSleepTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeAudioOutput.h"
#include "tests/support/FakeIndicator.h"
#include "playback/CSoundSwitch.h"
#include "playback/CWallClock.h"
#include "volume/CVolumeRamp.h"

namespace {

constexpr std::int64_t kMs = 1000;  // the clock's microseconds
constexpr std::int64_t kTick = 20 * kMs;

class FakeClock : public CWallClock {
public:
    std::int64_t Now() const override { return now; }
    std::int64_t now = std::int64_t{1'700'000'000} * 1000 * kMs;  // a day in 2023
};

// What the user does, s after the first choice.
struct Event {
    std::int64_t at;
    enum What { SoundOff, SoundOn, SoundOffAndOn, Off, Slider, Late, Choose } what;
    unsigned value = 0;  // the slider's new level, or the minutes chosen
};

// The main window's parts as they drive each other: every 20 ms tick the timer's, then the
// ramp's, the slider's level given; every call to the sound and the title logged with its
// time after the first choice.
struct Window {
    CallLog log;
    FakeAudioOutput output{log};
    FakeTitleView title{log};
    CVolumeRamp ramp{output, title};
    FakeIndicator indicator{log};
    FakeClock clock;
    CSleepTimer timer{clock, ramp, output, indicator};
    Level slider;
    std::int64_t chosen = 0;
    std::vector<std::pair<std::int64_t, std::string>> calls;

    Window(Level level, bool soundOn) : slider(level) {
        ramp.Init(CVolumeRamp::LevelToVolumeWord(level));
        if (soundOn) Toggle();
        for (Level l = 0; l < level; ++l) Tick();
        calls.clear();
        chosen = clock.now;
    }
    ~Window() {
        if (CSoundSwitch::State() == SoundState::SoundOn) Toggle();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Toggle() { CSoundSwitch(ramp, output, indicator).Toggle(); }
    void Tick() {
        clock.now += kTick;
        timer.Tick(slider);
        ramp.Tick();
        for (auto& call : log.calls) calls.emplace_back((clock.now - chosen) / kMs, call);
        log.calls.clear();
    }
    void Do(const Event& e) {
        switch (e.what) {
            case Event::SoundOffAndOn:
                Toggle();
                [[fallthrough]];
            case Event::SoundOff:
            case Event::SoundOn:
                Toggle();
                break;
            case Event::Off:
                timer.Stop(slider);
                break;
            case Event::Slider:
                // As the window takes a move.
                slider = e.value;
                ramp.SetTarget(slider);
                break;
            case Event::Late:
                // As the window takes the sound server's volume read late.
                slider = e.value;
                ramp.SetTarget(slider);
                timer.Follow(slider);
                break;
            case Event::Choose:
                timer.Start(e.value, slider);
                break;
        }
    }
    // The glide's steps from ms on, with when: each a level written and its title shown
    // (not the silence a start writes first).
    std::vector<std::pair<std::int64_t, Level>> Steps(std::int64_t from) const {
        std::vector<std::pair<std::int64_t, Level>> steps;
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            const auto& [t, call] = calls[i];
            if (t < from || call.rfind("vol ", 0) != 0) continue;
            const Level level = CVolumeRamp::VolumeWordToLevel(
                static_cast<VolumeWord>(std::stoul(call.substr(4), nullptr, 16)));
            const std::string shown =
                "title Vesk Noise " + std::to_string(CVolumeRamp::LevelToPercent(level));
            if (calls[i + 1].second == shown) steps.emplace_back(t, level);
        }
        return steps;
    }
    std::int64_t Count(const std::string& call) const {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const auto& c) { return c.second == call; });
    }
};

// From ms on, a glide from start to target, a step a tick from the first, and nothing more.
void ExpectGlide(const Window& w, std::int64_t from, Level start, Level target) {
    std::vector<std::pair<std::int64_t, Level>> expected;
    std::int64_t t = from;
    for (Level level = start; level != target; t += kTick / kMs) {
        level = level < target ? level + 1 : level - 1;
        expected.emplace_back(t, level);
    }
    EXPECT_EQ(w.Steps(from), expected);
}

// A choice of minutes at a level, with the sound on or off; what the user does after it;
// when the sound goes off, s after the choice (0: never by the timer); the slider's level
// in the end.
struct Case {
    const char* name;
    unsigned minutes;
    Level level;
    bool soundOn;
    std::int64_t fadeEnds;
    Level after;
    std::vector<Event> events;
};

void Check(const Case& c) {
    Window w(c.level, c.soundOn);
    w.timer.Start(c.minutes, w.slider);
    EXPECT_EQ(w.timer.Minutes(), c.minutes);
    const std::int64_t fadeEnds = c.fadeEnds * 1000;
    std::int64_t end = c.minutes * 60'000, lastEvent = 0;
    Level afterEvent = c.level;  // where the ramp was after the user's last step
    bool on = c.soundOn;
    for (const Event& e : c.events) {
        if (e.what == Event::Choose) end = e.at * 1000 + e.value * 60'000;
        if (e.what == Event::SoundOff) on = false;
        if (e.what == Event::SoundOn || e.what == Event::SoundOffAndOn) on = true;
    }
    // What the output is to keep for the next start, half way through the last minute.
    std::optional<std::optional<VolumeWord>> keptInTheFade;
    std::size_t next = 0;
    while (w.clock.now - w.chosen < (end + 10'000) * kMs) {
        if (!keptInTheFade && fadeEnds != 0 && w.clock.now - w.chosen >= (fadeEnds - 30'000) * kMs)
            keptInTheFade = w.output.ToKeep();
        for (; next < c.events.size() && c.events[next].at * 1000 * kMs <= w.clock.now - w.chosen;
             ++next) {
            w.Do(c.events[next]);
            lastEvent = c.events[next].at * 1000;
            afterEvent = w.ramp.Current();
        }
        w.Tick();
    }
    EXPECT_EQ(w.timer.Minutes(), 0u);
    EXPECT_EQ(w.output.ToKeep(), std::nullopt) << "left keeping a level";
    EXPECT_EQ(w.ramp.Target(), c.after);
    EXPECT_EQ(w.output.Device(), CVolumeRamp::LevelToVolumeWord(c.after));
    const std::int64_t userOffs = std::count_if(c.events.begin(), c.events.end(), [](auto& e) {
        return e.what == Event::SoundOff || e.what == Event::SoundOffAndOn;
    });
    if (c.fadeEnds == 0) {
        // Nothing of its own: no switch-off, and from the user's last step on a glide to
        // the slider's level at once, if it was elsewhere.
        EXPECT_EQ(w.Count("stop"), userOffs);
        EXPECT_EQ(CSoundSwitch::State(), on ? SoundState::SoundOn : SoundState::SoundOff);
        ExpectGlide(w, lastEvent + kTick / kMs, afterEvent, c.after);
        return;
    }
    // Steady up to the last minute; in it, from the slider's level L then, L - k from k/L of the
    // minute on, each step in the tick it falls in, down to silence, and every one shown in the
    // title.
    // The fade's steps are not what the next start should find: the slider's level is.
    EXPECT_EQ(keptInTheFade, std::optional(std::optional(CVolumeRamp::LevelToVolumeWord(c.after))));
    const std::int64_t fadeStarts = fadeEnds - 60'000;
    std::vector<std::pair<std::int64_t, Level>> fade;
    for (const auto& step : w.Steps(fadeStarts - 10'000))
        if (step.first <= fadeEnds) fade.push_back(step);
    ASSERT_EQ(fade.size(), c.after);
    for (Level k = 1; k <= c.after; ++k) {
        const auto [t, level] = fade[k - 1];
        EXPECT_EQ(level, c.after - k);
        const std::int64_t due = fadeStarts * kMs + (k * 60'000 * kMs + c.after - 1) / c.after;
        EXPECT_GE(t * kMs, due) << "step " << k;
        EXPECT_LT(t * kMs, due + kTick) << "step " << k;
    }
    // Then off as the button switches it, within a tick of the end; the level glides back
    // up to the slider's, in silence.
    EXPECT_EQ(w.Count("stop"), userOffs + 1);
    EXPECT_EQ(CSoundSwitch::State(), SoundState::SoundOff);
    const auto off = std::find_if(w.calls.begin(), w.calls.end(), [&](const auto& call) {
        return call.first >= fadeEnds && call.second == "stop";
    });
    ASSERT_NE(off, w.calls.end());
    EXPECT_LE(off->first, fadeEnds + kTick / kMs);
    ASSERT_NE(off + 1, w.calls.end());
    EXPECT_EQ((off + 1)->second, "hide");
    ExpectGlide(w, off->first, 0, c.after);
}

}  // namespace

TEST(SleepTimer, FadesTheLastMinuteThenSwitchesOffUnlessEndedFirst) {
    using enum Event::What;
    const Case cases[] = {
        {"15 minutes", 15, 204, true, 900, 204, {}},
        {"30 minutes", 30, 102, true, 1800, 102, {}},
        {"1 hour at full volume", 60, 255, true, 3600, 255, {}},
        {"2 hours at the least level", 120, 1, true, 7200, 1, {}},
        {"at silence", 15, 0, true, 900, 0, {}},
        {"switched off, then on", 15, 204, true, 0, 204, {{300, SoundOff}, {310, SoundOn}}},
        {"switched off and on between ticks", 15, 204, true, 0, 204, {{300, SoundOffAndOn}}},
        {"switched off in the fade", 15, 204, true, 0, 204, {{870, SoundOff}, {880, SoundOn}}},
        {"Off", 15, 204, true, 0, 204, {{300, Off}}},
        {"Off in the last minute", 15, 204, true, 0, 204, {{870, Off}}},
        {"slider moved", 15, 204, true, 0, 100, {{300, Slider, 100}}},
        {"slider moved in the last minute", 15, 204, true, 0, 150, {{870, Slider, 150}}},
        {"the slider set by the program", 15, 204, true, 900, 150, {{300, Late, 150}}},
        {"chosen again", 15, 204, true, 2400, 204, {{600, Choose, 30}}},
        {"chosen again in the last minute", 15, 204, true, 1770, 204, {{870, Choose, 15}}},
        {"time up with the sound off", 15, 204, false, 0, 204, {}},
        {"chosen with the sound off, which comes on", 15, 204, false, 900, 204, {{300, SoundOn}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

TEST(SleepTimer, MinutesLeftAreWholeMinutesRoundedUpAndNoneWhenItIsOff) {
    struct {
        std::int64_t after;  // ms after the choice
        unsigned left;
    } cases[] = {{0, 15},      {20, 15},     {59'980, 15}, {60'000, 14},
                 {839'980, 2}, {840'000, 1}, {899'980, 1}};
    Window w(204, true);
    EXPECT_EQ(w.timer.MinutesLeft(), 0u);
    w.timer.Start(15, w.slider);
    for (const auto& c : cases) {
        w.clock.now = w.chosen + c.after * kMs;
        EXPECT_EQ(w.timer.MinutesLeft(), c.left) << c.after << " ms";
    }
    w.timer.Stop(w.slider);
    EXPECT_EQ(w.timer.MinutesLeft(), 0u);
}
