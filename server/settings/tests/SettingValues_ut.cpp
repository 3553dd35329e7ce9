#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "IniFile.h"
#include "SettingValues.h"

namespace {

TEST(SettingValues, NumbersAsTheFormattedInputReadsThem)
{
    int32_t i = 7;
    EXPECT_TRUE(ScanInt("  -42xyz", i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(ScanInt("99999999999", i));
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_FALSE(ScanInt("x1", i));
    EXPECT_FALSE(ScanInt("", i));
    EXPECT_EQ(i, INT32_MAX);

    uint32_t u = 0;
    EXPECT_TRUE(ScanHex("b080", u));
    EXPECT_EQ(u, 0xB080u);
    EXPECT_TRUE(ScanHex("0x1C ;comment", u));
    EXPECT_EQ(u, 0x1Cu);
    EXPECT_TRUE(ScanHex("1ffffffff", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_FALSE(ScanHex("g1", u));
    EXPECT_TRUE(ScanUnsigned("4294967295", u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_TRUE(ScanUnsigned("-1", u));
    EXPECT_EQ(u, 4294967295u);

    double d = 0;
    EXPECT_TRUE(ScanDouble(" 1.5e3 s", d));
    EXPECT_EQ(d, 1500.0);
    EXPECT_FALSE(ScanDouble("e3", d));
}

TEST(SettingValues, ListsStopAfterTheLastValueGiven)
{
    int32_t v[4] = {8, 8, 8, 8};
    EXPECT_EQ(ScanIntList("4, 5,x,6", v, 4), 2);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 8); // "x" is no number
    EXPECT_EQ(ScanIntList("1 ,2", v, 4), 1); // the comma must follow the number
    EXPECT_EQ(ScanIntList("1,2,3,4,5", v, 2), 2);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 8);
}

TEST(SettingValues, TextIsCutToItsField)
{
    char field[6];
    CopyText(field, sizeof field, "abcdefgh");
    EXPECT_STREQ(field, "abcde");
    CopyText(field, sizeof field, "ab");
    EXPECT_STREQ(field, "ab");
}

TEST(SettingValues, KeysMatchAsPrefixesWithoutRegardToCase)
{
    EXPECT_TRUE(KeyMatches("Speed=3", "speed="));
    EXPECT_TRUE(KeyMatches("OKAY", "OK"));
    EXPECT_FALSE(KeyMatches("spee", "speed="));
    EXPECT_FALSE(KeyMatches("drtype=1", "type="));
}

// Only the lines of the key change; every other byte stays, line ends and lengths included.
TEST(SetIniKeyRewrite, ReplacesEveryLineOfTheKeyAndKeepsTheRest)
{
    const std::string longLine = ";" + std::string(254, 'x') + "speed=0 stays inside a long comment\r\n";
    const std::string before = "devices=4\r\n"
                               "Speed=3\r\n" +
                               longLine +
                               "type=4,4,4,4\n"
                               "\n"
                               "SPEED=1,1\n"
                               "lowpass=1";
    const std::string after = "devices=4\r\n"
                              "speed=4,4,4,4\r\n" +
                              longLine +
                              "type=4,4,4,4\n"
                              "\n"
                              "speed=4,4,4,4\n"
                              "lowpass=1";
    EXPECT_EQ(ReplaceKeyLines(before, "speed=", "4,4,4,4"), after);
    EXPECT_EQ(ReplaceKeyLines(before, "tofnum=", "4"), before) << "a missing key is not added";
    EXPECT_EQ(ReplaceKeyLines("a=1\nlowpass=1", "lowpass=", "0"), "a=1\nlowpass=0");
    EXPECT_EQ(ReplaceKeyLines("", "speed=", "1"), "");
}

} // namespace
