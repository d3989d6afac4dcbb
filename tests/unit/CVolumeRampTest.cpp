/*
 * Checks the conversions between levels, volume words and percents, then the ramp that moves the
 * device one level per tick towards a target. The ramp runs against a fake output and a fake title
 * that share one log, so each step shows as a volume write followed by a title. Init sets the
 * target from a device word, SetTarget changes it, and Tick does the moving; Restart and Finish
 * write to the device at once.
 */
#include "volume/CVolumeRamp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/FakeAudioOutput.h"

using Calls = std::vector<std::string>;

// The level goes into the upper byte of both halves: 204 is 0xCC, giving 0xCC00CC00. Level 255 is
// the exception, written as all ones and not as 0xFF00FF00.
TEST(VolumeMapping, LevelToVolumeWord) {
    const struct {
        Level level;
        VolumeWord word;
    } cases[] = {{0, 0x00000000},   {1, 0x01000100},   {128, 0x80008000},
                 {204, 0xCC00CC00}, {254, 0xFE00FE00}, {255, 0xFFFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(CVolumeRamp::LevelToVolumeWord(c.level), c.word) << "level " << c.level;
}

// The left channel is the low half of the word. For 0x12345678 that half is 0x5678, whose upper
// byte is 0x56; 0xFFFF00FF gives 0, since neither the right half nor the left half's lower byte
// counts.
TEST(VolumeMapping, VolumeWordToLevelUsesUpperByteOfLeftChannel) {
    const struct {
        VolumeWord word;
        Level level;
    } cases[] = {{0xFFFFFFFF, 255},
                 {0x80008000, 128},
                 {0x0000CC00, 204},
                 {0xFFFF00FF, 0},
                 {0x12345678, 0x56}};
    for (const auto& c : cases)
        EXPECT_EQ(CVolumeRamp::VolumeWordToLevel(c.word), c.level) << std::hex << c.word;
}

TEST(VolumeMapping, LevelToPercentRoundsDown) {
    // The percent is level * 100 / 255 without the fraction: 127 gives 49.8 and so 49, 128 gives
    // 50.2 and so 50. Only 255 reaches 100, as 254 gives 99.6.
    const struct {
        Level level;
        unsigned percent;
    } cases[] = {{0, 0},    {2, 0},    {3, 1},    {127, 49}, {128, 50},
                 {204, 80}, {252, 98}, {253, 99}, {254, 99}, {255, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(CVolumeRamp::LevelToPercent(c.level), c.percent) << "level " << c.level;
}

TEST(VolumeMapping, RoundTripsEveryLevel) {
    // Level 255 has to survive too, although its word is a special case: the upper byte of 0xFFFF
    // is still 255.
    for (Level level = 0; level <= 255; ++level)
        EXPECT_EQ(CVolumeRamp::VolumeWordToLevel(CVolumeRamp::LevelToVolumeWord(level)), level);
}

class VolumeRampTest : public ::testing::Test {
protected:
    CallLog log;
    FakeAudioOutput output{log};
    FakeTitleView title{log};
    CVolumeRamp ramp{output, title};

    Calls TakeCalls() { return std::exchange(log.calls, {}); }
};

TEST_F(VolumeRampTest, InitTakesTargetFromDeviceAndTouchesNothing) {
    ramp.Init(0x0000CC00);
    EXPECT_EQ(ramp.Target(), 204u);
    // The level starts at 0 whatever the device reports, so the first glide climbs from silence.
    EXPECT_EQ(ramp.Current(), 0u);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(VolumeRampTest, RightChannelAloneGivesSilentTarget) {
    ramp.Init(0xFFFF00FF);
    EXPECT_EQ(ramp.Target(), 0u);
}

TEST_F(VolumeRampTest, FadeInMakesOneStepPerTickThenStops) {
    // Known steps of the climb to 204: its ends, and where the title's whole percent
    // turns over (0 to 1 at level 3, 49 to 50 at 128, 79 to 80 at 204).
    const std::map<Level, Calls> known = {
        {1, {"vol 0x01000100", "title Vesk Noise 0"}},
        {2, {"vol 0x02000200", "title Vesk Noise 0"}},
        {3, {"vol 0x03000300", "title Vesk Noise 1"}},
        {127, {"vol 0x7F007F00", "title Vesk Noise 49"}},
        {128, {"vol 0x80008000", "title Vesk Noise 50"}},
        {203, {"vol 0xCB00CB00", "title Vesk Noise 79"}},
        {204, {"vol 0xCC00CC00", "title Vesk Noise 80"}},
    };
    ramp.Init(0xCC00CC00);
    Calls titles;  // each title once, in the order shown
    for (Level tick = 1; tick <= 204; ++tick) {
        ramp.Tick();
        const Calls calls = TakeCalls();
        // Fatal, as one missed or doubled step would make every later tick in the loop fail as
        // well.
        ASSERT_EQ(ramp.Current(), tick);
        ASSERT_EQ(calls.size(), 2u) << "tick " << tick;
        ASSERT_EQ(CVolumeRamp::VolumeWordToLevel(output.Device()), tick);
        // Several levels share a percent (1 and 2 both show 0), so repeats in a row are dropped
        // before the comparison below.
        if (titles.empty() || titles.back() != calls[1]) titles.push_back(calls[1]);
        if (const auto step = known.find(tick); step != known.end()) {
            EXPECT_EQ(calls, step->second) << "tick " << tick;
        }
    }
    // One level is worth less than one percent (100 / 255), so a climb by single levels cannot
    // skip a percent: 204 steps show all 81 values from 0 to 80.
    Calls everyPercent;
    for (unsigned percent = 0; percent <= 80; ++percent)
        everyPercent.push_back("title Vesk Noise " + std::to_string(percent));
    EXPECT_EQ(titles, everyPercent) << "the title counts every percent on the way, in order";
    ramp.Tick();
    ramp.Tick();
    EXPECT_TRUE(log.calls.empty()) << "a tick at the target must do nothing";
}

TEST_F(VolumeRampTest, SilentDeviceAtStartLeavesTitleAlone) {
    ramp.Init(0);
    for (int i = 0; i < 10; ++i) ramp.Tick();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(title.Title(), "Vesk Noise");
}

TEST_F(VolumeRampTest, SetTargetActsOnlyAtNextTick) {
    ramp.Init(0);
    ramp.SetTarget(10);
    EXPECT_TRUE(log.calls.empty());
    ramp.Tick();
    EXPECT_EQ(ramp.Current(), 1u);
}

// Both cases stand at level 5 when the target changes. Raised to 20, the next tick makes 6 and 14
// more reach 20; lowered to 2, the next tick makes 4 and 2 more reach 2.
TEST_F(VolumeRampTest, NewTargetMidClimbTakesEffectFromWhereItStands) {
    const struct {
        const char* name;
        Level target;
        Calls nextTick;     // the step the next tick makes from level 5
        int ticksToTarget;  // the further ticks until it stands at the target
    } cases[] = {
        {"raised", 20, {"vol 0x06000600", "title Vesk Noise 2"}, 14},
        {"lowered below the current level", 2, {"vol 0x04000400", "title Vesk Noise 1"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Init also puts the level back to 0, which the second case needs: the first leaves the
        // ramp at 20.
        ramp.Init(0x0A000A00);
        for (int i = 0; i < 5; ++i) ramp.Tick();
        ramp.SetTarget(c.target);
        TakeCalls();
        ramp.Tick();
        EXPECT_EQ(TakeCalls(), c.nextTick);
        for (int i = 0; i < c.ticksToTarget; ++i) ramp.Tick();
        EXPECT_EQ(ramp.Current(), c.target);
        TakeCalls();
        ramp.Tick();
        EXPECT_TRUE(TakeCalls().empty()) << "a tick at the target must do nothing";
    }
}

TEST_F(VolumeRampTest, FullScaleIsWrittenAsAllOnes) {
    ramp.Init(0xFFFFFFFF);
    // Tick 254 still writes the ordinary form of the word; only the last step, to 255, switches to
    // all ones.
    for (int i = 0; i < 254; ++i) ramp.Tick();
    EXPECT_EQ(output.Device(), 0xFE00FE00u);
    ramp.Tick();
    EXPECT_EQ(output.Device(), 0xFFFFFFFFu);
    EXPECT_EQ(title.Title(), "Vesk Noise 100");
}

TEST_F(VolumeRampTest, RestartSilencesDeviceButLeavesTitle) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(128));
    for (int i = 0; i < 128; ++i) ramp.Tick();
    TakeCalls();
    ramp.Restart();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x00000000"}));
    // Restart writes silence to the device but shows no title, so the old percent stays until the
    // next tick makes a step.
    EXPECT_EQ(title.Title(), "Vesk Noise 50");
    ramp.Tick();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x01000100", "title Vesk Noise 0"}));
}

TEST_F(VolumeRampTest, FinishMidGlideWritesTargetAtOnce) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(204));
    for (int i = 0; i < 50; ++i) ramp.Tick();
    TakeCalls();
    ramp.Finish();
    // The remaining 154 levels, from 50 to 204, are covered by a single write and a single title.
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0xCC00CC00", "title Vesk Noise 80"}));
}
