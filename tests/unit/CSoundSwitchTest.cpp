/*
 * Checks the order of calls that switching the sound on and off makes on the output, the title and
 * the indicator. A real CVolumeRamp sits between the switch and the fakes, and all the fakes share
 * one log, so a test can compare the whole sequence. Tests advance the glide by calling
 * ramp.Tick() themselves; no timer is involved.
 */
#include "playback/CSoundSwitch.h"

#include <gtest/gtest.h>

#include "tests/support/FakeAudioOutput.h"
#include "tests/support/FakeIndicator.h"
#include "volume/CVolumeRamp.h"

using Calls = std::vector<std::string>;

// The state is process-wide, as in the program; each test leaves it off.
class SoundSwitchTest : public ::testing::Test {
protected:
    // Declared first because the members below take references to it and to each other, and
    // members are constructed in order of declaration.
    CallLog log;
    FakeAudioOutput output{log};
    FakeTitleView title{log};
    CVolumeRamp ramp{output, title};
    FakeIndicator indicator{log};
    CSoundSwitch sound{ramp, output, indicator};

    // A fatal failure here skips the test body, so no test runs on a state left on by another.
    void SetUp() override { ASSERT_EQ(CSoundSwitch::State(), SoundState::SoundOff); }
    void TearDown() override {
        if (CSoundSwitch::State() == SoundState::SoundOn) sound.Toggle();
    }
    Calls TakeCalls() { return std::exchange(log.calls, {}); }
};

TEST_F(SoundSwitchTest, OnSilencesThenStartsThenShows) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(204));
    sound.Toggle();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x00000000", "start", "show"}));
    EXPECT_EQ(CSoundSwitch::State(), SoundState::SoundOn);
    ramp.Tick();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x01000100", "title Vesk Noise 0"}));
}

TEST_F(SoundSwitchTest, OffStopsAndHidesWithoutFadeOut) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(20));
    sound.Toggle();
    for (int i = 0; i < 20; ++i) ramp.Tick();
    TakeCalls();
    sound.Toggle();
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "hide"}));
    EXPECT_EQ(CSoundSwitch::State(), SoundState::SoundOff);
    // Switching off leaves the level where it stood instead of taking it down to 0.
    EXPECT_EQ(ramp.Current(), 20u);
}

TEST_F(SoundSwitchTest, SecondStartFadesInFromSilenceAgain) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(20));
    sound.Toggle();
    for (int i = 0; i < 20; ++i) ramp.Tick();
    sound.Toggle();
    TakeCalls();
    sound.Toggle();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x00000000", "start", "show"}));
    EXPECT_EQ(ramp.Current(), 0u);
}

TEST_F(SoundSwitchTest, SilentSliderStartsLoopAndShowsIndicatorAnyway) {
    ramp.Init(0);
    sound.Toggle();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x00000000", "start", "show"}));
    // Target and level are both 0, so the ticks have no step to make.
    for (int i = 0; i < 5; ++i) ramp.Tick();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(SoundSwitchTest, SwitchingOffMidFadeLeavesGlideRunning) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(10));
    sound.Toggle();
    for (int i = 0; i < 3; ++i) ramp.Tick();
    sound.Toggle();
    TakeCalls();
    // Three ticks before the stop and seven after it make level 10, which is 0x0A in both halves
    // of the word.
    for (int i = 0; i < 7; ++i) ramp.Tick();
    EXPECT_EQ(output.Device(), 0x0A000A00u);
}
