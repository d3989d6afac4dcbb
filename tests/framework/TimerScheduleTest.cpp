// Window timer slots: on the ideal times, never drifting, never catching up.
#include <gtest/gtest.h>

#include <vector>

#include "framework/TimerSchedule.h"

namespace {

// Dispatches each tick at its due time plus the given lateness; returns the due times.
std::vector<std::int64_t> DueTimes(TimerSchedule& s, const std::vector<std::int64_t>& lateness) {
    std::vector<std::int64_t> due;
    for (std::int64_t late : lateness) {
        due.push_back(s.Due());
        s.Advance(s.Due() + late);
    }
    return due;
}

}  // namespace

TEST(TimerSchedule, LatenessBelowAPeriodNeverAddsUp) {
    TimerSchedule s(1000, 20);
    // Every tick 19 late: a re-arm from dispatch time would be at 1000 + 39 n by now.
    EXPECT_EQ(DueTimes(s, {19, 19, 19, 19}), (std::vector<std::int64_t>{1020, 1040, 1060, 1080}));
    EXPECT_EQ(s.Due(), 1100);
}

TEST(TimerSchedule, ALateTickSkipsToTheNextFutureSlot) {
    TimerSchedule s(0, 20);
    // 75 late at 20: slots 40, 60 and 80 have passed; the next one is 100, once.
    EXPECT_EQ(DueTimes(s, {75, 0, 0}), (std::vector<std::int64_t>{20, 100, 120}));
    // Dispatched exactly on a later slot: that slot is taken as done.
    TimerSchedule t(0, 20);
    t.Advance(60);
    EXPECT_EQ(t.Due(), 80);
}

TEST(TimerSchedule, AnEarlyDispatchStillWaitsForTheNextSlot) {
    TimerSchedule s(0, 20);
    s.Advance(15);
    EXPECT_EQ(s.Due(), 40);
}

TEST(TimerSchedule, TwoHundredFiftyFiveTicksTakeFiveSecondsPointOne) {
    TimerSchedule s(0, 20'000);  // microseconds
    std::int64_t last = 0;
    for (int i = 0; i < 255; ++i) {
        last = s.Due();
        s.Advance(last + 3'000);
    }
    EXPECT_EQ(last, 5'100'000);
}
