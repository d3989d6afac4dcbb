// The two icons as built into the program, read back with the test's own decoder.
#include <gtest/gtest.h>

#include <array>

#include "IcoDecoder.h"
#include "resources/Resources.h"
#include "resources/resource.h"

namespace {
using Rgb = DecodedIcon::Rgb;
using Rgba = DecodedIcon::Rgba;

// A failed decode is a non-fatal failure and gives an empty vector. The caller's pixel loop then
// runs zero times, and its comparison of sizes fails as well.
std::vector<DecodedIcon> Decode(unsigned id) {
    auto icons = DecodeIco(FindResourceBytes(id, "ICON"));
    if (!icons) ADD_FAILURE() << "icon " << id << " is missing or malformed";
    return icons.value_or(std::vector<DecodedIcon>{});
}

// Gives the widths in directory order and checks on the way that each image is square, so
// comparing the result with {32, 16} settles the count, the order and both dimensions.
std::vector<int> Sizes(const std::vector<DecodedIcon>& icons) {
    std::vector<int> sizes;
    for (const DecodedIcon& icon : icons) {
        EXPECT_EQ(icon.width, icon.height);
        sizes.push_back(icon.width);
    }
    return sizes;
}

// Counting from 0 at the top left: white at odd columns of rows 1, 5, 9... and at
// even columns of rows 3, 7, 11...; magenta everywhere else.
bool PatternIsWhiteAt(int x, int y) {
    switch (y % 4) {
        case 1:
            return x % 2 == 1;
        case 3:
            return x % 2 == 0;
        default:
            return false;
    }
}
}  // namespace

TEST(PatternIcon, EveryPixelFollowsTheDotRuleFullyOpaque) {
    const std::vector<DecodedIcon> icons = Decode(IDI_PATTERN);
    EXPECT_EQ(Sizes(icons), (std::vector<int>{32, 16}));
    for (const DecodedIcon& icon : icons) {
        // Counted from the decoded pixels, not from the rule, as a second check on the totals.
        int white = 0;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                const Rgba want =
                    PatternIsWhiteAt(x, y) ? Rgba{255, 255, 255, 255} : Rgba{255, 0, 255, 255};
                const Rgba& got = icon.At(x, y);
                EXPECT_EQ(got, want) << icon.width << " x " << icon.width << " at " << x << ", "
                                     << y << ": " << int{got.red} << " " << int{got.green} << " "
                                     << int{got.blue} << " alpha " << int{got.alpha};
                white += got == Rgba{255, 255, 255, 255};
            }
        // Two rows in four are white at every other column: at 32 x 32 that is 16 rows of 16, or
        // 256 of 1024 pixels. Multiplying by 4 avoids a division that could round.
        EXPECT_EQ(white * 4, icon.width * icon.height) << "a quarter of the pixels are white";
    }
}

TEST(ApplicationIcon, SixteenColourImagesTransparentAroundWithAMagentaBeam) {
    // The order matters as well as the colours, since the palette is compared index by index.
    const std::array<Rgb, 16> classic = {{
        {0, 0, 0},
        {128, 0, 0},
        {0, 128, 0},
        {128, 128, 0},
        {0, 0, 128},
        {128, 0, 128},
        {0, 128, 128},
        {192, 192, 192},
        {128, 128, 128},
        {255, 0, 0},
        {0, 255, 0},
        {255, 255, 0},
        {0, 0, 255},
        {255, 0, 255},
        {0, 255, 255},
        {255, 255, 255},
    }};
    const std::vector<DecodedIcon> icons = Decode(IDR_MAINFRAME);
    EXPECT_EQ(Sizes(icons), (std::vector<int>{32, 16}));
    for (const DecodedIcon& icon : icons) {
        SCOPED_TRACE(std::to_string(icon.width) + " x " + std::to_string(icon.width));
        EXPECT_EQ(icon.bitsPerPixel, 4);
        // With both ends given, std::equal compares lengths too: a palette of other than 16
        // entries fails instead of being read past its end.
        EXPECT_TRUE(
            std::equal(icon.palette.begin(), icon.palette.end(), classic.begin(), classic.end()));
        // Serves both axes, because Sizes has checked that width equals height.
        const int last = icon.width - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(icon.At(x, y).alpha, 0) << "corner " << x << ", " << y;

        // Each comparison below adds 1 or 0. The check of blackUnderMask skips no pixel, so the
        // decoder's entry has to be true for opaque pixels as well.
        int magenta = 0, opaque = 0;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                magenta += icon.At(x, y) == Rgba{255, 0, 255, 255};
                opaque += icon.At(x, y).alpha == 255;
                EXPECT_TRUE(icon.blackUnderMask[static_cast<std::size_t>(y * icon.width + x)])
                    << "colour under the mask at " << x << ", " << y;
            }
        EXPECT_GE(magenta, 8);
        // Transparent around the shape: neither empty nor a filled square.
        EXPECT_GT(opaque, icon.width * icon.height / 5);
        // With integer division, the opaque count must lie between 205 and 767 at 32 x 32, and
        // between 52 and 191 at 16 x 16.
        EXPECT_LT(opaque, icon.width * icon.height * 3 / 4);
    }
}
