#include "volume/CVolumeRamp.h"

#include <gtest/gtest.h>

#include "FakeAudioOutput.h"

using Calls = std::vector<std::string>;

TEST(VolumeMapping, LevelToVolumeWord) {
    const struct {
        Level level;
        VolumeWord word;
    } cases[] = {{0, 0x00000000},   {1, 0x01000100},   {128, 0x80008000},
                 {204, 0xCC00CC00}, {254, 0xFE00FE00}, {255, 0xFFFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(CVolumeRamp::LevelToVolumeWord(c.level), c.word) << "level " << c.level;
}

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
    const struct {
        Level level;
        unsigned percent;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {128, 50}, {204, 80}, {254, 99}, {255, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(CVolumeRamp::LevelToPercent(c.level), c.percent) << "level " << c.level;
}

TEST(VolumeMapping, RoundTripsEveryLevel) {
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
    EXPECT_EQ(ramp.Current(), 0u);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(VolumeRampTest, RightChannelAloneGivesSilentTarget) {
    ramp.Init(0xFFFF00FF);
    EXPECT_EQ(ramp.Target(), 0u);
}

TEST_F(VolumeRampTest, FadeInMakesOneStepPerTickThenStops) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(204));
    for (Level expected = 1; expected <= 204; ++expected) {
        ramp.Tick();
        char text[32];
        std::snprintf(text, sizeof text, "title Vesk Noise %u", expected * 100 / 255);
        char vol[24];
        std::snprintf(vol, sizeof vol, "vol 0x%08X", expected * 0x01000100u);
        ASSERT_EQ(TakeCalls(), (Calls{vol, text})) << "tick " << expected;
    }
    EXPECT_EQ(title.Title(), "Vesk Noise 80");
    EXPECT_EQ(output.Device(), 0xCC00CC00u);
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

TEST_F(VolumeRampTest, RaisingTargetMidClimbContinuesFromWhereItStands) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(10));
    for (int i = 0; i < 5; ++i) ramp.Tick();
    ramp.SetTarget(20);
    TakeCalls();
    ramp.Tick();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x06000600", "title Vesk Noise 2"}));
}

TEST_F(VolumeRampTest, LoweringTargetBelowCurrentTurnsAroundAtNextTick) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(10));
    for (int i = 0; i < 5; ++i) ramp.Tick();
    ramp.SetTarget(2);
    TakeCalls();
    ramp.Tick();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x04000400", "title Vesk Noise 1"}));
    ramp.Tick();
    ramp.Tick();
    EXPECT_EQ(ramp.Current(), 2u);
    TakeCalls();
    ramp.Tick();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(VolumeRampTest, FullScaleIsWrittenAsAllOnes) {
    ramp.Init(0xFFFFFFFF);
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
    EXPECT_EQ(title.Title(), "Vesk Noise 50");
    ramp.Tick();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0x01000100", "title Vesk Noise 0"}));
}

TEST_F(VolumeRampTest, FinishMidGlideWritesTargetAtOnce) {
    ramp.Init(CVolumeRamp::LevelToVolumeWord(204));
    for (int i = 0; i < 50; ++i) ramp.Tick();
    TakeCalls();
    ramp.Finish();
    EXPECT_EQ(TakeCalls(), (Calls{"vol 0xCC00CC00", "title Vesk Noise 80"}));
}
