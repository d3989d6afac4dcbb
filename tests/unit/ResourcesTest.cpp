#include "resources/Resources.h"

#include <gtest/gtest.h>

#include "resources/resource.h"

TEST(Resources, FindsByNumberAndType) {
    EXPECT_FALSE(FindResourceBytes(IDR_NOISE, "SOUND").empty());
    EXPECT_TRUE(FindResourceBytes(IDR_NOISE, "ICON").empty());
    EXPECT_TRUE(FindResourceBytes(4242, "SOUND").empty());
}
