/*
 * Looks strings up by number: the about entry must give its exact text, and five other numbers,
 * among them 0 and the largest 32-bit one, must give null.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "resources/Resources.h"
#include "resources/resource.h"

TEST(StringTable, HoldsTheAboutEntryAndNothingElse) {
    // Fatal, because a std::string must not be built from null.
    ASSERT_NE(FindResourceString(IDS_ABOUTBOX), nullptr);
    EXPECT_EQ(std::string(FindResourceString(IDS_ABOUTBOX)), "&About Vesk...");
    for (unsigned id : std::initializer_list<unsigned>{0, IDD_ABOUTBOX, IDD_VESKNOISE_DIALOG,
                                                       IDR_MAINFRAME, 0xFFFFFFFF})
        EXPECT_EQ(FindResourceString(id), nullptr) << id;
}
