// Window timer slots: on the ideal times, never drifting, never bunching up.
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

TEST(TimerSchedule, LatenessNeverAddsUp) {
    TimerSchedule s(1000, 20);
    // Every tick 9 late: a re-arm from dispatch time would be at 1000 + 29 n by now.
    EXPECT_EQ(DueTimes(s, {9, 9, 9, 9}), (std::vector<std::int64_t>{1020, 1040, 1060, 1080}));
    EXPECT_EQ(s.Due(), 1100);
}

TEST(TimerSchedule, ALateTickIsFollowedByTheNextSlotAtLeastHalfAPeriodAway) {
    struct {
        std::int64_t late, next;
    } cases[] = {
        {0, 40},    // on time
        {10, 40},   // the next slot is still half a period away
        {11, 60},   // 9 ms to the next slot: that one is skipped
        {75, 120},  // several slots passed: no catching up, and 100 is too close
        {60, 100},  // dispatched right on a later slot: that slot counts as done
    };
    for (const auto& c : cases) {
        TimerSchedule s(0, 20);
        s.Advance(s.Due() + c.late);
        EXPECT_EQ(s.Due(), c.next) << "late by " << c.late;
    }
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
