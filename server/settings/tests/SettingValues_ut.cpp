/*
 * Pins down how setting values are read from text, how strictly they are checked, how keys are
 * compared, and how the lines of one key are rewritten in an INI text. The scanners are lenient:
 * they take the number a text begins with and ignore what follows. ValueIsWhole is strict and
 * judges the whole text against the form expected of it, so "4x ;" fails there although a scan
 * would find the 4. Each test works on its own local strings and variables, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "IniFile.h"
#include "SettingKeys.h"
#include "SettingValues.h"

namespace {

TEST(SettingValues, NumbersAsTheFormattedInputReadsThem)
{
    int32_t i = 7;
    EXPECT_TRUE(ScanInt("  -42xyz", i));
    EXPECT_EQ(i, -42);
    // Too large a number is still read, but is held at the limit of the type.
    EXPECT_TRUE(ScanInt("99999999999", i));
    EXPECT_EQ(i, INT32_MAX);
    // Both failed scans must leave i alone: it still holds INT32_MAX from the scan before, so a
    // caller keeps its earlier value when the text is no number.
    EXPECT_FALSE(ScanInt("x1", i));
    EXPECT_FALSE(ScanInt("", i));
    EXPECT_EQ(i, INT32_MAX);

    uint32_t u = 0;
    EXPECT_TRUE(ScanHex("b080", u));
    EXPECT_EQ(u, 0xB080u);
    EXPECT_TRUE(ScanHex("0x1C ;comment", u));
    EXPECT_EQ(u, 0x1Cu);
    // Nine hex digits need 33 bits, so the result is held at 0xFFFFFFFF.
    EXPECT_TRUE(ScanHex("1ffffffff", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_FALSE(ScanHex("g1", u));
    EXPECT_TRUE(ScanUnsigned("4294967295", u));
    EXPECT_EQ(u, 4294967295u);
    // A minus sign is read and wraps modulo 2^32, so -1 gives 4294967295; the Unsigned form of
    // ValueIsWhole refuses a negative value.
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
    // Reading ends at "x", so the 6 behind it is not taken and the count is 2.
    EXPECT_EQ(ScanIntList("4, 5,x,6", v, 4), 2);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 8); // "x" is no number
    EXPECT_EQ(ScanIntList("1 ,2", v, 4), 1); // the comma must follow the number
    // The last argument bounds the writes: with room for two, the 3 is dropped and v[2] keeps its
    // 8.
    EXPECT_EQ(ScanIntList("1,2,3,4,5", v, 2), 2);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 8);
}

// What the writer writes, and what a hand may add to it, is a whole value; what a slip makes of
// it is not.
TEST(SettingValues, AValueIsItsWholeText)
{
    using V = KeyValue;
    // Range limits come in pairs: 4294967295 is whole, 4294967296 is not, where a scan would hold
    // it at the limit. Blanks and line ends around a number are allowed, but a note after ";"
    // passes only in forms that provide for one: DoubleNote takes it, Double does not. PointDouble
    // needs its index in two digits, so "03=2.5" passes and "3=2.5" fails.
    const struct {
        V form;
        const char* text;
        bool whole;
    } cases[] = {
        {V::Unsigned, "4096", true},           {V::Unsigned, " 4096 \t\r\n", true},
        {V::Unsigned, "4294967295", true},     {V::Unsigned, "4294967296", false},
        {V::Unsigned, "-5", false},            {V::Unsigned, "2O48", false},
        {V::Unsigned, "", false},              {V::Unsigned, "  ", false},
        {V::Int, "-2147483648", true},         {V::Int, "+7", true},
        {V::Int, "2147483648", false},         {V::Int, "1.0", false},
        {V::Unsigned64, "18446744073709551615", true}, {V::Unsigned64, "18446744073709551616", false},
        {V::Hex, "b180", true},                {V::Hex, "0x400B080", true},
        {V::Hex, "ffffffff", true},            {V::Hex, "100000000", false},
        {V::Hex, "0x", false},                 {V::Hex, "-1", false},
        {V::Hex, "b18g", false},               {V::Double, "1000.000000000000000001", true},
        {V::Double, "-1e-3", true},            {V::Double, "nan", true},
        {V::Double, "inf", true},              {V::Double, "1e999", false},
        {V::Double, "1.5.2", false},           {V::Double, "12 ", true},
        {V::DoubleNote, "12.000\t; 12/17/26 10:00:00", true}, {V::Double, "12.000\t; note", false},
        {V::IntList, "1,0,2,3", true},         {V::IntList, "1, 2", true},
        {V::IntList, "1 ,2", false},           {V::IntList, "1,", false},
        {V::IntPair, "4294967295 4294967295 ;peak", true}, {V::IntPair, "10", false},
        {V::IntPair, "10 20 peak", false},     {V::HexPair, "1 10001 ;c1 : peak", true},
        {V::IntNamed, "4 ;", true},            {V::IntNamed, "4x ;", false},
        {V::HexIndexText, "3=gate", true},     {V::HexIndexText, "=gate", false},
        {V::HexIndexDouble, "5=1000      ", true}, {V::HexIndexInt, "3=1.5", false},
        {V::PointDouble, "03=2.5", true},      {V::PointDouble, "3=2.5", false},
        {V::CounterDouble, "02=15 \t; gate", true}, {V::CounterDouble, "02=15 gate", false},
        {V::Nothing, " \r\n", true},           {V::Nothing, "ii", false},
        {V::Text, "", true},                   {V::Unchecked, "A]", true},
    };
    // All rows share this one check, so the message gives the form's number and the text to tell
    // which row failed.
    for (const auto& c : cases) EXPECT_EQ(ValueIsWhole(c.form, c.text), c.whole) << static_cast<int>(c.form) << " " << c.text;
}

TEST(SettingValues, TextIsCutToItsField)
{
    char field[6];
    // Six bytes hold five characters and the terminating zero, so "abcdefgh" is cut to "abcde".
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
    // The match is anchored at the start of the line; otherwise a drtype line would be taken for
    // type.
    EXPECT_FALSE(KeyMatches("drtype=1", "type="));
}

// Only the lines of the key change; every other byte stays, line ends and lengths included.
TEST(SetIniKeyRewrite, ReplacesEveryLineOfTheKeyAndKeepsTheRest)
{
    // The key stands 255 characters into the comment, where code that handles long lines in pieces
    // of that size would mistake it for the start of a line.
    const std::string longLine = ";" + std::string(254, 'x') + "speed=0 stays inside a long comment\r\n";
    const std::string before = "devices=4\r\n"
                               "Speed=3\r\n" +
                               longLine +
                               "type=4,4,4,4\n"
                               "\n"
                               "SPEED=1,1\n"
                               "lowpass=1";
    // Both lines take the key as the call spells it, and each keeps its own line end: CR LF for
    // the first, LF for the second.
    const std::string after = "devices=4\r\n"
                              "speed=4,4,4,4\r\n" +
                              longLine +
                              "type=4,4,4,4\n"
                              "\n"
                              "speed=4,4,4,4\n"
                              "lowpass=1";
    EXPECT_EQ(ReplaceKeyLines(before, "speed=", "4,4,4,4"), after);
    EXPECT_EQ(ReplaceKeyLines(before, "tofnum=", "4"), before) << "a missing key is not added";
    // A last line without a line end is replaced too, and gains none.
    EXPECT_EQ(ReplaceKeyLines("a=1\nlowpass=1", "lowpass=", "0"), "a=1\nlowpass=0");
    EXPECT_EQ(ReplaceKeyLines("", "speed=", "1"), "");
}

} // namespace
