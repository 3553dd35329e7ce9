// The colour file: writer and reader, and the counts and indices a file may not break.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ColorTable.h"
#include "PlotFixture.h"

namespace {

// Round trips and hand-written texts are both read into one table that already holds values, so a
// test can tell an entry the reader cleared from one it left alone. The globals are reset on both
// sides of a test because the reader's verdict depends on the screen's colour count.
class ColorFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDisplayState();
        ResetPlotState();
        gColorState.ScreenColors = 256;
        SetDefaultIndices(table_, 256);
        // A grey ramp: entry 70 starts as 0x464646, so a zero found there later was put there by
        // the reader.
        for (int i = 0; i < 256; ++i) table_.RGB[i] = 0x10101u * i;
    }
    void TearDown() override
    {
        ResetDisplayState();
        ResetPlotState();
    }
    // Reads `text` as a colour file into the test's table; 1 when it was taken.
    int Read(const std::string& text)
    {
        dir_.Write("T.COL", text);
        return ReadColorFile("T.COL", table_);
    }
    ScopedWorkDir dir_{"colors"};
    ColorTable table_{};
};

TEST_F(ColorFileTest, AWrittenFileReadsBackToTheSameTable)
{
    ColorTable t{};
    t.colors = 64;
    t.mapcol = 20;
    for (int i = 0; i < 64; ++i) t.RGB[i] = (0x030507u * (i + 1)) & 0xFFFFFF;
    // The remainder keeps each index below the 64 colours, as the reader zeroes indices beyond
    // them: k = 10 gives 70 % 64 = 6.
    for (int k = 0; k < 16; ++k) t.S[k] = (k * 7) % 64;
    for (int i = 0; i < 20; ++i) t.M[i] = 63 - i;
    uint32_t* elements[] = {&t.Desktop, &t.Window, &t.TxtFg, &t.TxtBg, &t.UsrTxtFg,
                            &t.UsrTxtBg, &t.AxisFrame, &t.AxisTick, &t.AxisGrid};
    uint32_t v = 0x102030;
    // Nine different values, 0x112131 up to 0x192939, so two elements exchanged by writer or
    // reader would show.
    for (uint32_t* e : elements) *e = v += 0x010101;
    t.Window |= 0x02000000; // the palette-relative flag is not written
    ASSERT_EQ(WriteColorFile("W.COL", t), 1);
    ASSERT_EQ(ReadColorFile("W.COL", table_), 1);
    EXPECT_EQ(table_.colors, 64);
    EXPECT_EQ(table_.mapcol, 20);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table_.RGB[i], i < 64 ? t.RGB[i] : 0u) << i;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(table_.S[k], t.S[k]) << k;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(table_.M[i], t.M[i]) << i;
    EXPECT_EQ(table_.Window, t.Window & 0xFFFFFF);
    for (size_t i = 0; i < 9; ++i) {
        // The pointers lead into t, so the byte offset of each finds the same field in table_.
        // Every entry of the list must therefore be a member of t.
        const size_t offset = reinterpret_cast<char*>(elements[i]) - reinterpret_cast<char*>(&t);
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(&table_) + offset), *elements[i] & 0xFFFFFF)
            << i;
    }
    EXPECT_STREQ(table_.ColorFileName, "W.COL");
    std::string text = dir_.Read("W.COL");
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(text.rfind("[palette]", 0), 0u);
    EXPECT_NE(text.find("roicol=16"), std::string::npos);
    EXPECT_NE(text.find("AxisTick="), std::string::npos);
}

TEST_F(ColorFileTest, FilesWithCountsTheScreenCannotTakeAreRejectedWhole)
{
    const ColorTable before = table_;
    gColorState.ScreenColors = 16;
    // The valid RGB1 line comes before the refused count, yet it must leave no trace in the table.
    EXPECT_EQ(Read("RGB1=5\nCOLORS=256\n"), 0);
    gColorState.ScreenColors = 256;
    // 100 would fit a 256-colour screen and is still refused.
    for (const char* count : {"100", "0", "-16", "512"}) EXPECT_EQ(Read(std::string("colors=") + count + "\n"), 0);
    EXPECT_EQ(ReadColorFile("missing.COL", table_), 0);
    EXPECT_EQ(0, std::memcmp(&before, &table_, sizeof table_));
}

TEST_F(ColorFileTest, CountsAndIndicesStayInsideTheTable)
{
    // With 64 colours the last valid index is 63: S4 keeps it, while M2=64 is one too high and
    // becomes 0.
    ASSERT_EQ(Read("colors=64\nmapcol=300\nRGB70=255\nrgb5=65280\nS3=200\nS4=63\nM2=64\nM1=9\n"), 1);
    EXPECT_EQ(table_.colors, 64);
    EXPECT_EQ(table_.mapcol, 64);
    EXPECT_EQ(table_.RGB[5], 65280u);
    EXPECT_EQ(table_.RGB[70], 0u); // above the palette: zero, the line was ignored
    EXPECT_EQ(table_.S[3], 0u);
    EXPECT_EQ(table_.S[4], 63u);
    EXPECT_EQ(table_.M[2], 0u);
    EXPECT_EQ(table_.M[1], 9u);
    ASSERT_EQ(Read("mapcol=1\n"), 1);
    EXPECT_EQ(table_.mapcol, 2);
    // A larger count after the indices: every index still names a colour.
    ASSERT_EQ(Read("colors=32\nS15=40\nmapcol=16\nM15=31\n"), 1);
    EXPECT_EQ(table_.S[15], 0u);
    EXPECT_EQ(table_.M[15], 31u);
}

TEST_F(ColorFileTest, LinesOfTheReader)
{
    // "RGB10=1" has 7 characters, and 7 + 248 = 255 fills one piece exactly. Another filler length
    // would move the break away from "RGB11".
    const std::string filler(248, ' '); // the next piece begins at "RGB11"
    ASSERT_EQ(Read("[elements]\nAxisFrame=255\nAXISFRAME=65280\nDesktop=abc\nUserTxtFg=7\nSingFg=9\nMapBg=3\n" +
                   std::string("RGB10=1") + filler + "RGB11=77\n" + "AxisGrid=5"),
              1);
    EXPECT_EQ(table_.AxisFrame, 255u);
    // The line in capitals lands here and leaves AxisFrame at 255.
    EXPECT_EQ(table_.AxisTick, 65280u);
    EXPECT_EQ(table_.Desktop, 0u);
    EXPECT_EQ(table_.UsrTxtFg, 7u);
    EXPECT_EQ(table_.S[15], 9u);
    EXPECT_EQ(table_.M[0], 3u);
    EXPECT_EQ(table_.RGB[10], 1u);
    EXPECT_EQ(table_.RGB[11], 77u); // the rest of a line beyond 255 characters is a line
    EXPECT_EQ(table_.AxisGrid, 0u); // no line feed: not interpreted
}

} // namespace
