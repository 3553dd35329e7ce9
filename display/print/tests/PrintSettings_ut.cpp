// The print settings file, the zone layout of the print queue and the page count.
#include <gtest/gtest.h>

#include <string>

#include "DisplayFixture.h"
#include "PrintSettings.h"

namespace {

// A printer of 600 pixels per inch with a letter-like page.
PrintSettings Printer()
{
    PrintSettings s{};
    // At 600 pixels per inch, 5100 x 6600 is 8.5 x 11 inches.
    s.pageWidth = 5100;
    s.pageHeight = 6600;
    s.xOffset = 100;
    s.yOffset = 120;
    s.printWidth = 4900;
    s.printHeight = 6360;
    s.xPixPerInch = 600;
    s.yPixPerInch = 600;
    // The defaults leave the printer fields alone, so the values above survive this call.
    SetDefaultPrintSettings(s);
    return s;
}

std::string WithoutCr(std::string text)
{
    // Removing the carriage returns lets one expected text match files with either kind of line
    // end.
    std::string out;
    for (char c : text)
        if (c != '\r') out.push_back(c);
    return out;
}

TEST(PrintSettingsFile, WritesTheExactLinesAndReadsThemBackTheSame)
{
    ScopedWorkDir dir("prn");
    PrintSettings s = Printer();
    // FF, xNum and yNum differ from their defaults and the four zone margins differ from one
    // another, so a key that is skipped or swapped shows up.
    s.Size = 1;
    s.Orientation = 2;
    s.Units = 1;
    s.Colors = 2;
    s.HorMargin = 300;  // 0.50 inch
    s.VertMargin = 450; // 0.75 inch
    s.xThickFct = 2;
    s.yThickFct = 3;
    s.Fontsize = 1.5;
    s.FF = 0x2A;
    s.bComment = 5;
    s.Enable = 0;
    s.xNum = 2;
    s.yNum = 5;
    s.LeftMargin = 0.25;
    s.TopMargin = 0.05;
    s.RightMargin = 0.30;
    s.BottomMargin = 0.40;
    ASSERT_EQ(WritePrintSettings(kPrintSettingsFile, s), 1);
    // Paper margins are written in the chosen unit with two decimals (300 / 600 = 0.50 inch), zone
    // margins as per cent (0.25 becomes 25.00) and FF as lower-case hexadecimal without a prefix.
    EXPECT_EQ(WithoutCr(dir.Read(kPrintSettingsFile)),
              "[Paper]\nSize=1\nOrientation=2\nUnits=1\nColors=2\nHorMargin=0.50\nVertMargin=0.75\n"
              "xThickFct=2.000000\nyThickFct=3.000000\nFontsize=1.500000\n[Info]\nFF=2a\nbComment=5\n"
              "[Zones]\nEnable=0\nxNum=2\nyNum=5\nLeftMargin=25.00\nTopMargin=5.00\nRightMargin=30.00\n"
              "BottomMargin=40.00\n");
    // Starts from the defaults rather than from s, so the values checked below can only come from
    // the file.
    PrintSettings back = Printer();
    ASSERT_EQ(ReadPrintSettings(kPrintSettingsFile, back), 1);
    EXPECT_EQ(back.Size, 1);
    EXPECT_EQ(back.Orientation, 2);
    EXPECT_EQ(back.Units, 1);
    EXPECT_EQ(back.Colors, 2);
    EXPECT_EQ(back.HorMargin, 300);
    EXPECT_EQ(back.VertMargin, 450);
    EXPECT_DOUBLE_EQ(back.xThickFct, 2);
    EXPECT_DOUBLE_EQ(back.yThickFct, 3);
    EXPECT_DOUBLE_EQ(back.Fontsize, 1.5);
    EXPECT_EQ(back.FF, 0x2Au);
    EXPECT_EQ(back.bComment, 5u);
    EXPECT_EQ(back.Enable, 0);
    EXPECT_EQ(back.xNum, 2);
    EXPECT_EQ(back.yNum, 5);
    EXPECT_DOUBLE_EQ(back.LeftMargin, 0.25);
    EXPECT_DOUBLE_EQ(back.TopMargin, 0.05);
    EXPECT_DOUBLE_EQ(back.RightMargin, 0.30);
    EXPECT_DOUBLE_EQ(back.BottomMargin, 0.40);
    // The rewritten file is the same file.
    const std::string first = dir.Read(kPrintSettingsFile);
    // A second write would reveal drift from rounding: 0.50 inch has to become 300 pixels and then
    // 0.50 again.
    ASSERT_EQ(WritePrintSettings(kPrintSettingsFile, back), 1);
    EXPECT_EQ(dir.Read(kPrintSettingsFile), first);
}

TEST(PrintSettingsFile, MissingFileOrNameGivesTheDefaults)
{
    ScopedWorkDir dir("prn");
    PrintSettings s = Printer();
    // Moved away from their defaults to show that a failed read still resets them.
    s.Colors = 0;
    s.xNum = 7;
    EXPECT_EQ(ReadPrintSettings(kPrintSettingsFile, s), 0);
    EXPECT_EQ(s.Colors, 1);
    EXPECT_EQ(s.xNum, 1);
    EXPECT_EQ(s.yNum, 3);
    // 0x1F sets the five lowest bits, so all five parts of the page header are on by default.
    EXPECT_EQ(s.FF, 0x1Fu);
    EXPECT_DOUBLE_EQ(s.LeftMargin, 0.20);
    EXPECT_DOUBLE_EQ(s.TopMargin, 0.15);
    EXPECT_DOUBLE_EQ(s.RightMargin, 0.10);
    EXPECT_DOUBLE_EQ(s.BottomMargin, 0.15);
    EXPECT_EQ(ReadPrintSettings("", s), 0);
    EXPECT_EQ(ReadPrintSettings(nullptr, s), 0);
    EXPECT_EQ(s.pageWidth, 5100); // the printer fields stay
}

// A row sets exactly one of the two member pointers and leaves the other null, which tells the
// loop which type to compare. The expected value is a double for both and is cast back for integer
// fields.
struct ClampCase {
    const char* line;
    int32_t PrintSettings::*intField;
    double PrintSettings::*doubleField;
    double expected;
};

// Each line alone in a file, against the field it sets.
TEST(PrintSettingsFile, ReaderClampsEveryKey)
{
    // A rejected number falls back to a value fixed for its key, which need not be the default or
    // the nearest limit: yNum=70 gives 4 although the default is 3, and TopMargin=-1 gives 0.10
    // although the default is 0.15. The zone counts end at 63, and keys match in either case.
    // Paper margins are cm here, so VertMargin=1 is 600 / 2.54 = 236.2, cut to 236.
    const ClampCase cases[] = {
        {"Size=-3", &PrintSettings::Size, nullptr, 9},
        {"size=8", &PrintSettings::Size, nullptr, 8},
        {"Orientation=-1", &PrintSettings::Orientation, nullptr, 1},
        {"Units=2", &PrintSettings::Units, nullptr, 2},
        {"Units=3", &PrintSettings::Units, nullptr, 1},
        {"Units=-1", &PrintSettings::Units, nullptr, 1},
        {"Colors=3", &PrintSettings::Colors, nullptr, 3},
        {"Colors=4", &PrintSettings::Colors, nullptr, 0},
        {"HorMargin=-2", &PrintSettings::HorMargin, nullptr, 0},
        {"HorMargin=2.54", &PrintSettings::HorMargin, nullptr, 600}, // cm by default
        {"VertMargin=1", &PrintSettings::VertMargin, nullptr, 236},
        {"xThickFct=0.5", nullptr, &PrintSettings::xThickFct, 1},
        {"yThickFct=4.5", nullptr, &PrintSettings::yThickFct, 4.5},
        {"Fontsize=0.1", nullptr, &PrintSettings::Fontsize, 0.2},
        {"Enable=5", &PrintSettings::Enable, nullptr, 1},
        {"Enable=0", &PrintSettings::Enable, nullptr, 0},
        {"xNum=0", &PrintSettings::xNum, nullptr, 1},
        {"xNum=63", &PrintSettings::xNum, nullptr, 63},
        {"xNum=64", &PrintSettings::xNum, nullptr, 1},
        {"yNum=0", &PrintSettings::yNum, nullptr, 1},
        {"yNum=70", &PrintSettings::yNum, nullptr, 4},
        {"yNum=64", &PrintSettings::yNum, nullptr, 4},
        {"LeftMargin=100", nullptr, &PrintSettings::LeftMargin, 0.20},
        {"LeftMargin=99.5", nullptr, &PrintSettings::LeftMargin, 0.995},
        {"TopMargin=-1", nullptr, &PrintSettings::TopMargin, 0.10},
        {"RightMargin=100", nullptr, &PrintSettings::RightMargin, 0.15},
        {"BottomMargin=100", nullptr, &PrintSettings::BottomMargin, 0.15},
        // Not a number: the default stays.
        {"xNum=abc", &PrintSettings::xNum, nullptr, 1},
        {"Fontsize=x", nullptr, &PrintSettings::Fontsize, 1.0},
        {"HorMargin=", &PrintSettings::HorMargin, nullptr, 0},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row gets its own folder and settings, so no result can come from the row before.
        ScopedWorkDir dir("prn");
        dir.Write(kPrintSettingsFile, std::string("[Paper]\r\n") + c.line + "\r\n");
        PrintSettings s = Printer();
        // A line with a bad value does not make the read fail; only the field falls back.
        ASSERT_EQ(ReadPrintSettings(kPrintSettingsFile, s), 1);
        if (c.intField)
            EXPECT_EQ(s.*c.intField, static_cast<int32_t>(c.expected));
        else
            EXPECT_DOUBLE_EQ(s.*c.doubleField, c.expected);
    }
}

TEST(PrintSettingsFile, LinesOfTheReader)
{
    ScopedWorkDir dir("prn");
    PrintSettings s = Printer();
    // Inch, then half an inch on 600 pixels per inch; FF in hexadecimal.
    dir.Write(kPrintSettingsFile, "Units=1\nHorMargin=0.50\nFF=3c\n");
    ReadPrintSettings(kPrintSettingsFile, s);
    // Taken as cm, 0.50 would give 118 pixels, so 300 proves that the unit was applied.
    EXPECT_EQ(s.HorMargin, 300);
    EXPECT_EQ(s.FF, 0x3Cu);
    // A long line is cut after 255 characters and its rest read as a line of its own; a last
    // line without line feed is ignored.
    dir.Write(kPrintSettingsFile, std::string(255, ' ') + "xNum=5\nyNum=7");
    ReadPrintSettings(kPrintSettingsFile, s);
    // The 255 blanks use up the first piece, so the key starts the second one and is still
    // recognised.
    EXPECT_EQ(s.xNum, 5);
    // This is the default, as the unfinished last line with 7 does not count.
    EXPECT_EQ(s.yNum, 3);
    // Everything from a carriage return on is dropped.
    dir.Write(kPrintSettingsFile, "Colors=2\r9\nSize=4\r\n");
    ReadPrintSettings(kPrintSettingsFile, s);
    // The 9 after the carriage return neither extends the number to 29 nor becomes a line of its
    // own.
    EXPECT_EQ(s.Colors, 2);
    EXPECT_EQ(s.Size, 4);
}

TEST(PrintSettingsFile, FileThatCannotBeCreatedIsNotWritten)
{
    ScopedWorkDir dir("prn");
    const PrintSettings s = Printer();
    EXPECT_EQ(WritePrintSettings("no such folder/VORLIX.PRN", s), 0);
    EXPECT_EQ(WritePrintSettings("", s), 0);
}

TEST(PrintQueueLayout, EntriesFillTheZonesPageByPage)
{
    PrintSettings s = Printer();
    s.xNum = 2;
    s.yNum = 3;
    s.HorMargin = 150;
    s.VertMargin = 200;
    PrintQueue q{};
    // Displays 10 to 16 differ from the indexes 0 to 6, so mixing up the two would be noticed.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(AddPrintQueueEntry(q, 10 + i));
    LayoutPrintQueue(s, q);
    EXPECT_EQ(s.zoneWidth, (5100 - 300) / 2);  // 2400
    // 6200 / 3 is 2066.67; the zone height is truncated.
    EXPECT_EQ(s.zoneHeight, (6600 - 400) / 3); // 2066
    // Entry 5 (from 0): page 1, column 1, row 2.
    EXPECT_EQ(q.entries[5].page, 1);
    // Zone column, left margin (0.20 x 2400 = 480), less the physical offset because rectangles
    // are relative to the printable area, plus the paper margin: 2930.
    EXPECT_EQ(q.entries[5].left, 2400 + 480 - 100 + 150);
    // The top margin is 0.15 x 2066 = 309.9, truncated to 309 before it is added; the sum is 4521.
    EXPECT_EQ(q.entries[5].top, 2 * 2066 + 309 - 120 + 200);
    // The figure gets what the margins leave: 1 - 0.20 - 0.10 = 0.70 of the zone.
    EXPECT_EQ(q.entries[5].width, 1680);  // 0.70 x 2400
    EXPECT_EQ(q.entries[5].height, 1446); // trunc(0.70 x 2066)
    // The seventh entry goes to page 2, zone column 0, row 0.
    EXPECT_EQ(q.entries[6].page, 2);
    // A page holds 2 x 3 = 6 zones, so index 6 starts again in the first zone, and no zone width
    // is added.
    EXPECT_EQ(q.entries[6].left, 480 - 100 + 150);
    EXPECT_EQ(q.entries[6].top, 309 - 120 + 200);
    EXPECT_EQ(q.entries[6].display, 16);
    EXPECT_EQ(PrintPageCount(q), 2);
}

TEST(PrintQueueLayout, MarginsOfAWholeZoneLeaveOnePixel)
{
    PrintSettings s = Printer();
    // The side margins add up to 1.2 zones and the upper and lower ones to 1.5, so both sizes
    // would be negative without the lower limit of one pixel.
    s.LeftMargin = 0.6;
    s.RightMargin = 0.6;
    s.TopMargin = 0.5;
    s.BottomMargin = 1.0;
    s.xNum = 0; // as a caller might hand it in: never a division by zero
    PrintQueue q{};
    AddPrintQueueEntry(q, 1);
    LayoutPrintQueue(s, q);
    EXPECT_EQ(q.entries[0].width, 1);
    EXPECT_EQ(q.entries[0].height, 1);
}

TEST(PrintQueueLayout, HandPlacedEntriesKeepTheirPlaces)
{
    PrintSettings s = Printer();
    s.Enable = 0;
    PrintQueue q{};
    // Fills the slot while count is still 0. The add below takes this same slot and replaces only
    // its display, 0 by 9.
    q.entries[0] = {0, 4, 10, 20, 30, 40};
    AddPrintQueueEntry(q, 9);
    LayoutPrintQueue(s, q);
    EXPECT_EQ(q.entries[0].display, 9);
    EXPECT_EQ(q.entries[0].page, 4);
    EXPECT_EQ(q.entries[0].left, 10);
    EXPECT_EQ(q.entries[0].height, 40);
}

TEST(PrintQueuePages, HighestPageUsedAtMostFifty)
{
    struct Case {
        std::vector<int> pages;
        int expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{1, 1, 3}, 3}, // repeated and skipped: page 3 is printed, page 2 stays empty
        {{2, 1}, 2},
        {{60}, 50},
        {{0, -4}, 0},
    };
    for (const Case& c : cases) {
        PrintQueue q{};
        for (int p : c.pages) {
            AddPrintQueueEntry(q, 1);
            // Set after the add, which keeps whatever page the slot held; in a zeroed queue that
            // is 0.
            q.entries[q.count - 1].page = p;
        }
        // Pages count from 1, so 0 and -4 leave the result at 0, which PrintDisplays takes as
        // nothing to print. The streamed size helps to tell which row failed.
        EXPECT_EQ(PrintPageCount(q), c.expected) << c.pages.size();
    }
}

TEST(PrintQueueEntries, FullQueueRefusesAndRemovalSelectsItsNeighbour)
{
    PrintQueue q{};
    // Each display equals its index, so the check of the last entry shows that the refused add
    // overwrote nothing.
    for (int i = 0; i < kPrintQueueEntries; ++i) ASSERT_TRUE(AddPrintQueueEntry(q, i));
    EXPECT_FALSE(AddPrintQueueEntry(q, 99));
    EXPECT_EQ(q.count, kPrintQueueEntries);
    EXPECT_EQ(q.entries[kPrintQueueEntries - 1].display, kPrintQueueEntries - 1);
    // Removing the last of three selects the new last; a middle one moves the later ones up.
    PrintQueue three{};
    for (int i = 0; i < 3; ++i) AddPrintQueueEntry(three, 5 + i);
    // The queue holds displays 5, 6 and 7. Removing index 2 selects index 1, the new last;
    // removing index 0 then moves 6 to the front and keeps 0 selected; removing that one leaves
    // nothing, hence -1.
    EXPECT_EQ(RemovePrintQueueEntry(three, 2), 1);
    EXPECT_EQ(three.count, 2);
    EXPECT_EQ(RemovePrintQueueEntry(three, 0), 0);
    EXPECT_EQ(three.entries[0].display, 6);
    EXPECT_EQ(RemovePrintQueueEntry(three, 0), -1);
    EXPECT_EQ(three.count, 0);
}

TEST(PrintUnits, CentimetresAndInches)
{
    // 2.54 cm is one inch, so the result is the resolution itself. As the conversion truncates, a
    // product just below 300 would give 299.
    EXPECT_EQ(UnitsToPixels(2.54, 300, 0), 300);
    EXPECT_EQ(UnitsToPixels(1.5, 300, 1), 450);
    EXPECT_EQ(UnitsToPixels(1.5, 300, 7), 450); // any other unit acts as inch
    EXPECT_DOUBLE_EQ(PixelsToUnits(600, 600, 1), 1.0);
    EXPECT_DOUBLE_EQ(PixelsToUnits(600, 0, 1), 0.0); // no printer: no division by zero
}

} // namespace
