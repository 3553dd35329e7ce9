// Display titles, comment lines and slice positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DisplayTexts.h"

namespace {

TEST(DisplayTexts, TitlesFromTheNameLine)
{
    char title[60];
    // With an empty or null name the title is built from the spectrum number plus one: 0 gives
    // ADC1 and 63 gives ADC64. A last argument of -1 leaves out the bracketed suffix.
    FormatDisplayTitle(title, sizeof title, "", 60, 0, -1);
    EXPECT_STREQ(title, "ADC1");
    FormatDisplayTitle(title, sizeof title, "", 60, 0, 8);
    EXPECT_STREQ(title, "ADC1 (8)");
    FormatDisplayTitle(title, sizeof title, "Start A", 60, 3, 12);
    EXPECT_STREQ(title, "Start A (12)");
    FormatDisplayTitle(title, sizeof title, nullptr, 0, 63, 127);
    EXPECT_STREQ(title, "ADC64 (127)");
    // A name line of 60 characters without a terminator: cut so that the suffix fits.
    char name[60];
    std::memset(name, 'n', sizeof name);
    FormatDisplayTitle(title, sizeof title, name, sizeof name, 0, 100);
    // The 60-byte buffer holds 59 characters and the terminator. The suffix takes 6 of them, which
    // leaves 53 for the name.
    EXPECT_EQ(std::string(title), std::string(53, 'n') + " (100)");
    FormatDisplayTitle(title, sizeof title, name, sizeof name, 0, -1);
    EXPECT_EQ(std::string(title), std::string(59, 'n'));
}

TEST(DisplayTexts, SlicePositions)
{
    // A 256 x 64 map: a y slice has 64 positions, an x slice 256.
    EXPECT_EQ(SlicePositionCount(2, 256, 256 * 64), 64);
    EXPECT_EQ(SlicePositionCount(1, 256, 256 * 64), 256);
    // With a row length of 0 there are no rows to divide by, and all 1000 channels count as
    // positions.
    EXPECT_EQ(SlicePositionCount(2, 0, 1000), 1000);
    struct Case {
        int code, thumb, from, expected;
    };
    // With 64 positions a page step is 16, a quarter: 10 goes to 26, while 60 stops at 63 and 10
    // stops at 0 going down. Thumb 0xFFFF ends at 0 like a negative position, not at 63, and code
    // 8 leaves the position alone.
    const Case cases[] = {
        {0, 0, 0, 0},  {1, 0, 0, 1},   {3, 0, 10, 26},  {3, 0, 60, 63}, {2, 0, 10, 0},
        {2, 0, 40, 24}, {5, 30, 3, 30}, {5, -2, 3, 0},  {5, 0xFFFF, 3, 0}, {8, 0, 17, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollSlicePosition(c.code, c.thumb, c.from, 64), c.expected) << c.code << " from " << c.from;
    EXPECT_EQ(SlicePositionOf(-5, 64), 0);
    EXPECT_EQ(SlicePositionOf(70, 64), 63);
    EXPECT_EQ(SlicePositionOf(12, 64), 12);
    EXPECT_EQ(SlicePositionOf(-2147483648LL, 64), 0);
}

TEST(DisplayTexts, SliceTitlesKeepEverythingUpToTheLastEquals)
{
    char title[60] = "Map (9) y=3";
    SliceTitle(title, sizeof title, 42);
    EXPECT_STREQ(title, "Map (9) y=42");
    char plain[60] = "ADC1 (9)";
    SliceTitle(plain, sizeof plain, 42);
    EXPECT_STREQ(plain, "ADC1 (9)");
    char two[60] = "a=b (9) x=7";
    SliceTitle(two, sizeof two, 8);
    EXPECT_STREQ(two, "a=b (9) x=8");
}

} // namespace
