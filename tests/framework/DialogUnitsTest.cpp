// Dialog units become pixels from the dialog font's metrics, rounded as the classic
// platform rounds them.
#include <gtest/gtest.h>

#include "framework/DialogUnits.h"

TEST(DialogUnits, AverageWidthOfTheAlphabetRoundsToNearest) {
    struct {
        int alphabet, average;
    } cases[] = {
        {312, 6},  // 6.0 per character
        {337, 6},  // 6.48
        {338, 7},  // 6.5 rounds up
        {364, 7}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogUnits::AverageCharWidth(c.alphabet), c.average) << c.alphabet;
}

TEST(DialogUnits, ConvertsWithTheFontsOwnCellAndRoundsHalfAway) {
    // The classic 8-point dialog font at 96 dpi has a 6 x 13 cell.
    const DialogUnits classic(6, 13);
    EXPECT_EQ(classic.ToPixelsX(140), 210);
    EXPECT_EQ(classic.ToPixelsY(74), 120);  // 120.25
    EXPECT_EQ(classic.ToPixelsX(7), 11);    // 10.5 rounds up
    EXPECT_EQ(classic.ToPixelsY(4), 7);     // 6.5 rounds up
    EXPECT_EQ(classic.ToPixelsX(-7), -11);  // and down below zero
    EXPECT_EQ(classic.ToPixelsY(0), 0);

    // A bigger font keeps the proportions: every size scales with the cell.
    const DialogUnits doubled(12, 26);
    EXPECT_EQ(doubled.ToPixelsX(140), 420);
    EXPECT_EQ(doubled.ToPixelsY(74), 241);  // 240.5
}
