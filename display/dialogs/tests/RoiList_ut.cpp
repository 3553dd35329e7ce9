// The rectangular ROI lists edited in place: the duplicate test and the limit of 128, the
// removal that moves pairs, peak values and names down, clearing, and the range of a new ROI
// from a display's band.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DisplayFixture.h"
#include "Geometry.h"
#include "RoiEdit.h"
#include "RoiList.h"
#include "SpectrumSections.h"

namespace {

// Backs spectrum 0, 1000 channels long, with pairs, values and names held as members. The
// functions under test reach them through gServer's views, so a test can compare raw entries after
// each call.
class RoiListTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SetSpectrum(0, std::vector<uint32_t>(1000));
        gServer.views[0].roiview = &pairs_;
        // The size is that of the whole list; one byte less makes AddRectRoi answer NoList, as the
        // first test shows.
        gServer.bytes[0].roi = sizeof pairs_;
        values_.assign(SpectrumValue::Count, 0.0);
        gServer.views[0].valueview = values_.data();
        gServer.bytes[0].values = kValueSectionBytes;
        gServer.namedRoisPresent = 1;
        gServer.roiNameViews[0] = &names_;
        gServer.roiNameBytes[0] = sizeof names_;
    }
    // Adds the ROI through AddRectRoi, then writes its peak value and name straight into the
    // sections at the index it gave. The peak is twice the first channel, so after a move the
    // value still tells which ROI it belongs to.
    void Add(uint32_t first, uint32_t end, const char* name)
    {
        int32_t index = -1;
        ASSERT_EQ(AddRectRoi(0, first, end, &index), AddRoiResult::Added);
        values_[kPeakValueWord + index] = first * 2.0;
        // No terminator is copied: a shorter name ends at the zeros already in names_, and one of
        // kRoiNameLen bytes fills its slot.
        std::memcpy(names_.name[index], name, std::min<size_t>(std::strlen(name), kRoiNameLen));
    }
    // The length is bounded because a name that fills its slot has no zero to stop at.
    std::string Name(int i) const { return std::string(names_.name[i], strnlen(names_.name[i], kRoiNameLen)); }

    RoiPairs pairs_{};
    RoiNames names_{};
    std::vector<double> values_;
};

TEST_F(RoiListTest, DuplicatesAndTheLimitAddNothing)
{
    Add(10, 20, "a");
    int32_t index = -1;
    EXPECT_EQ(AddRectRoi(0, 10, 20, &index), AddRoiResult::Duplicate);
    EXPECT_EQ(RectRoiCount(0), 1);
    // Adds 127 overlapping pairs, (1, 101) to (127, 227), to the one already there. With i = 10
    // the pair (10, 110) shares its first channel with (10, 20) and is still added, so a duplicate
    // must match at both ends.
    for (uint32_t i = 1; i < kMaxRois; ++i) ASSERT_EQ(AddRectRoi(0, i, i + 100, &index), AddRoiResult::Added);
    EXPECT_EQ(index, 127);
    EXPECT_EQ(AddRectRoi(0, 500, 600, &index), AddRoiResult::Full);
    EXPECT_EQ(gServer.settings[0].roicount, 128);
    // A count beyond the list from the section is kept to 128.
    gServer.settings[0].roicount = 5000;
    EXPECT_EQ(RectRoiCount(0), 128);
    EXPECT_EQ(AddRectRoi(0, 500, 600, &index), AddRoiResult::Full);
    // NoList is expected although the stored count still says the list is full, so the section's
    // size has to be tested before the limit.
    gServer.bytes[0].roi = sizeof pairs_ - 1;
    EXPECT_EQ(AddRectRoi(0, 700, 800, &index), AddRoiResult::NoList);
}

TEST_F(RoiListTest, RemovingMovesLaterEntriesDownAndClearsTheLast)
{
    // A name of all 21 bytes, without a terminating zero, moves whole.
    const std::string full(kRoiNameLen, 'z');
    Add(10, 20, "first");
    Add(30, 40, full.c_str());
    Add(50, 60, "third");
    // Removing entry 0 of three moves entries 1 and 2 to 0 and 1 and leaves slot 2 zeroed, in the
    // pairs, the peak values and the names alike.
    ASSERT_TRUE(RemoveRectRoi(0, 0));
    EXPECT_EQ(RectRoiCount(0), 2);
    EXPECT_EQ(pairs_.pair[0].first, 30u);
    EXPECT_EQ(pairs_.pair[1].first, 50u);
    EXPECT_EQ(pairs_.pair[2].end, 0u);
    // 60 is 30 * 2 and 100 is 50 * 2: the peaks moved together with their pairs.
    EXPECT_EQ(values_[kPeakValueWord + 0], 60.0);
    EXPECT_EQ(values_[kPeakValueWord + 1], 100.0);
    EXPECT_EQ(values_[kPeakValueWord + 2], 0.0);
    EXPECT_EQ(Name(0), full);
    EXPECT_EQ(Name(1), "third");
    EXPECT_EQ(Name(2), "");
    // Two ROIs are left, so 2 is the first index past the end; a refused index must leave the
    // count alone.
    for (int32_t k : {-1, 2, 128}) EXPECT_FALSE(RemoveRectRoi(0, k)) << k;
    EXPECT_EQ(RectRoiCount(0), 2);
    // Without a name section the pairs still move.
    gServer.namedRoisPresent = 0;
    ASSERT_TRUE(RemoveRectRoi(0, 1));
    EXPECT_EQ(Name(1), "third");
    EXPECT_EQ(RectRoiCount(0), 1);
}

TEST_F(RoiListTest, ClearingEmptiesTheListAndTheShapedNamesHaveSlotsUpTo63)
{
    // An empty list answers false, so a caller can tell that nothing was cleared.
    EXPECT_FALSE(ClearRectRois(0));
    Add(10, 20, "a");
    Add(30, 40, "b");
    names_.name[2][0] = 'x'; // beyond the count: untouched
    EXPECT_TRUE(ClearRectRois(0));
    EXPECT_EQ(RectRoiCount(0), 0);
    EXPECT_EQ(pairs_.pair[1].end, 0u);
    EXPECT_EQ(values_[kPeakValueWord], 0.0);
    EXPECT_EQ(names_.name[0][0], '\0');
    EXPECT_EQ(names_.name[2][0], 'x');
    // Shaped names lie behind the rectangular ones, at kMaxRois + k; k = 63 is slot 191.
    names_.name[kMaxRois + 63][0] = 's';
    ClearShapedRoiName(0, 64); // no slot: nothing, and nothing beyond the section
    ClearShapedRoiName(0, -1);
    EXPECT_EQ(names_.name[kMaxRois + 63][0], 's');
    ClearShapedRoiName(0, 63);
    EXPECT_EQ(names_.name[kMaxRois + 63][0], '\0');
}

TEST_F(RoiListTest, BandOnAMapCoversEveryChannelFromLowerLeftToUpperRight)
{
    SetSpectrum(0, std::vector<uint32_t>(100 * 50), 100 * 50);
    gServer.settings[0].xdim = 100;
    // One pixel a cell: 100 x 50 cells in a 100 x 50 plot at (40, 20).
    DisplayRecord& d = Record(1, 0, 100, 50, 40, 20);
    d.viewKind = ViewMap;
    d.rowLength = 100;
    d.full.xFirst = 0;
    d.full.xCount = 100;
    d.full.xLast = 99;
    d.full.yFirst = 0;
    d.full.yCount = 50;
    d.full.yLast = 49;
    d.view = d.full;
    // From the plot's corner at (40, 20), the band runs over x offsets 30 to 10 and y offsets 10
    // to 40. The corners are given in reverse in x, so BandToRoiRange has to order them itself.
    d.rubberRect[0] = 70;
    d.rubberRect[2] = 50; // drawn right to left
    d.rubberRect[1] = 30;
    d.rubberRect[3] = 60;
    int32_t x1 = 0, yBottom = 0, x2 = 0, yTop = 0;
    double v = 0;
    // The expected corners come from PixelToChannel, so the test checks how BandToRoiRange
    // combines corners, not the pixel arithmetic. Pixel y grows downwards while rows grow upwards,
    // hence y = 60 for the bottom row.
    PixelToChannel(d, 50, 60, &x1, &yBottom, &v);
    PixelToChannel(d, 70, 30, &x2, &yTop, &v);
    ASSERT_LT(x1, x2);
    ASSERT_LT(yBottom, yTop) << "rows grow upwards";
    int64_t first = 0, last = 0;
    BandToRoiRange(d, &first, &last);
    EXPECT_EQ(first, x1 + 100 * yBottom);
    EXPECT_EQ(last, x2 + 100 * yTop);
    // An x slice and a y projection take rows; a y slice and an x projection span every row.
    d.viewKind = ViewSingle;
    // The range wanted is left * firstFactor to right * lastFactor + lastAdd. A factor of 100
    // turns a row into its first channel; an addend of 49 * 100 = 4900 carries a column from row 0
    // to the last of the 50 rows.
    struct Case {
        uint16_t kind;
        int64_t firstFactor, lastFactor, lastAdd;
    } cases[] = {
        {DerivedKind::XSlice, 100, 100, 0},     {DerivedKind::YProjection, 100, 100, 0},
        {DerivedKind::YSlice, 1, 1, 49 * 100},  {DerivedKind::XProjection, 1, 1, 49 * 100},
        {DerivedKind::Plain, 1, 1, 0},
    };
    for (const Case& k : cases) {
        d.derivedKind = k.kind;
        int32_t left = 0, right = 0, row = 0;
        // Asked again for each kind, because the view is now a single one and the map's corners no
        // longer apply.
        PixelToChannel(d, 50, 60, &left, &row, &v);
        PixelToChannel(d, 70, 30, &right, &row, &v);
        int64_t a = 0, b = 0;
        BandToRoiRange(d, &a, &b);
        EXPECT_EQ(a, left * k.firstFactor) << k.kind;
        EXPECT_EQ(b, right * k.lastFactor + k.lastAdd) << k.kind;
    }
}

TEST_F(RoiListTest, RectangleLinesSplitTheRangesAndRefuseRectanglesOutsideTheSpectrum)
{
    // 1000 channels in rows of 40: 25 rows.
    gServer.settings[0].xdim = 40;
    // Channel 5 of row 2 is 85, and the end, one past channel 9 of row 3, is 130. Add makes the
    // peak 170, and the name is exactly 21 bytes, so it is stored without a terminator.
    Add(5 + 2 * 40, 9 + 3 * 40 + 1, "twenty-one characters");
    Add(900, 1200, "beyond");
    Add(50, 50, "empty");
    const std::vector<RoiRectEditLine> lines = ReadRoiRectLines(0, true);
    ASSERT_EQ(lines.size(), 1u) << "pairs beyond the spectrum or empty are left out";
    EXPECT_EQ(lines[0].x1, 5);
    EXPECT_EQ(lines[0].y1, 2);
    EXPECT_EQ(lines[0].x2, 9);
    EXPECT_EQ(lines[0].y2, 3);
    EXPECT_EQ(lines[0].name, "twenty-one character") << "an unterminated name gives 20 characters";
    const std::string text = FormatRoiRectLine(lines[0], true);
    EXPECT_EQ(text, "\t      2\t      3\t      5\t      9\t170\ttwenty-one character");
    RoiRectEditLine back;
    ASSERT_TRUE(ParseRoiRectLine(text, true, &back));
    EXPECT_EQ(back.name, lines[0].name);
    EXPECT_EQ(back.peak, 170);
    // The line object still holds the name from the parse before, so this also proves that an old
    // name is dropped.
    ASSERT_TRUE(ParseRoiRectLine("\t1\t2\t3\t4\t0", true, &back));
    EXPECT_EQ(back.name, "") << "a line of five fields has no name";

    struct Case {
        const char* x1;
        const char* x2;
        const char* y1;
        const char* y2;
        bool ok, cut;
        RoiRectEditLine want;
    } cases[] = {
        {"3", "50", "1", "2", true, true, {3, 39, 1, 2, 0, {}}},
        {"-4", "10", "-1", "99", true, false, {0, 10, 0, 24, 0, {}}},
        {"10", "10", "1", "1", false, false, {}},
        {"1", "5", "3", "2", false, false, {}},
        {"x", "5", "1", "2", false, false, {}},
        {"1", "5", "", "2", false, false, {}},
    };
    // With 40 columns and 25 rows, x2 = 50 becomes 39 and sets the cut flag, while -4, -1 and 99
    // become 0, 0 and 24 without setting it. A single channel, reversed rows and fields that are
    // not numbers are refused.
    for (const Case& k : cases) {
        RoiRectEditLine line;
        bool cut = false;
        EXPECT_EQ(ReadRoiRectRange(0, k.x1, k.x2, k.y1, k.y2, "0", &line, &cut), k.ok) << k.x1 << " " << k.y1;
        EXPECT_EQ(cut, k.cut) << k.x1;
        if (!k.ok) continue;
        EXPECT_EQ(line.x1, k.want.x1);
        EXPECT_EQ(line.x2, k.want.x2);
        EXPECT_EQ(line.y1, k.want.y1);
        EXPECT_EQ(line.y2, k.want.y2) << "y2 kept to the last row";
    }
    // The write-back: the lines become the first ROIs, the entries up to the old count cleared.
    ASSERT_EQ(RectRoiCount(0), 3);
    // Row 24 starts at 24 * 40 = 960, and column 39 gives the end 960 + 39 + 1 = 1000, exactly the
    // spectrum's length.
    RoiRectEditLine last{0, 39, 24, 24, 1.5, "top"};
    // The old count of 3 is passed so that entries 1 and 2 are cleared behind the single new line.
    WriteRoiRectLines(0, {last}, true, RectRoiCount(0));
    EXPECT_EQ(RectRoiCount(0), 1);
    EXPECT_EQ(pairs_.pair[0].first, 960u);
    EXPECT_EQ(pairs_.pair[0].end, 1000u);
    EXPECT_EQ(pairs_.pair[1].end, 0u);
    EXPECT_EQ(pairs_.pair[2].first, 0u);
    EXPECT_EQ(values_[kPeakValueWord], 1.5);
    EXPECT_EQ(values_[kPeakValueWord + 2], 0);
    EXPECT_EQ(Name(0), "top");
    EXPECT_EQ(Name(1), "");
}

} // namespace
