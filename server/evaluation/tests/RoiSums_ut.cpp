// Single ROIs: deletion, sums into the spectrum's values, the "RROI(" and "PROI(" answers, the
// look-ups by name; pairs, names and counts as another process may leave them.
#include <tuple>

#include "Evaluation.h"
#include "RoiFixture.h"

namespace {

using RoiSumTest = RoiTest;

constexpr int kMap = 10; // a 256 x 256 map
constexpr int kOne = 2;  // an input spectrum of 1000 channels

TEST_F(RoiSumTest, DeletingARectangularRoiMovesTheLaterOnesDown)
{
    struct Case {
        const char* what;
        int count;
        int roi;
        int result;
        std::vector<std::string> names; // afterwards
    } cases[] = {
        {"ROI 2 of 3 selects ROI 1", 3, 2, (1 << 16) | kOne, {"a", "c", ""}},
        {"ROI 1 of 3 selects the former ROI 2", 3, 1, (1 << 16) | kOne, {"b", "c", ""}},
        {"ROI 3 of 3 selects ROI 2", 3, 3, (2 << 16) | kOne, {"a", "b", ""}},
        {"the only ROI", 1, 1, 0, {"", "b", "c"}},
        {"ROI 5 of 3 changes nothing", 3, 5, 0, {"a", "b", "c"}},
        {"ROI 0 changes nothing", 3, 0, 0, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum& sp = Use(kOne, 1, 1000);
        Rois(kOne, {{10, 20, "a"}, {30, 40, "b"}, {50, 60, "c"}});
        gSetting[kOne].roicount = c.count;
        for (int i = 0; i < 3; ++i) sp.values[SpectrumValue::peak + i] = i + 1.5;
        rovud_->calls.clear();
        EXPECT_EQ(DeleteSpectrumRoi((c.roi << 16) | kOne), c.result);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Name(kOne, i), c.names[i]) << i;
        if (c.roi == 2) {
            EXPECT_EQ(sp.pairs->pair[1].first, 50u);
            EXPECT_EQ(sp.values[SpectrumValue::peak + 1], 3.5);
            EXPECT_EQ(sp.pairs->pair[2].end, 0u);
            EXPECT_EQ(sp.values[SpectrumValue::peak + 2], 0.0);
            EXPECT_EQ(gSetting[kOne].roicount, 2);
            EXPECT_EQ(rovud_->published[kOne].roicount, 2);
        }
        if (c.result == 0 && c.count == 3) {
            EXPECT_TRUE(rovud_->calls.empty());
        }
    }
    // A spectrum beyond the records, or not in use, has nothing to delete.
    EXPECT_EQ(DeleteSpectrumRoi((1 << 16) | 64), 0);
    gSetting[kOne].active = 0;
    EXPECT_EQ(DeleteSpectrumRoi((1 << 16) | kOne), 0);
}

TEST_F(RoiSumTest, DeletingAShapedRoiEmptiesItsNameSlot)
{
    Use(kMap, KindMap, 65536, 256);
    const int first = Shaped(kMap, 0, 4, {5, 5, 8, 5}, "ring");
    const int second = Shaped(kMap, 1, 3, {1, 1, 4, 4}, "box");
    // A handle whose slot is not the id's slot deletes nothing.
    EXPECT_EQ(DeleteSpectrumRoi(first + 1), 0);
    EXPECT_EQ(gFakeProis.size(), 2u);
    EXPECT_EQ(DeleteSpectrumRoi(first), second);
    EXPECT_EQ(Name(kMap, kProiNameBase), "");
    EXPECT_EQ(Name(kMap, kProiNameBase + 1), "box");
    EXPECT_EQ(DeleteSpectrumRoi(second), 0); // no ROI left to select
}

TEST_F(RoiSumTest, SumsOfRectangularBoxesAndShapedRois)
{
    Spectrum& one = Use(kOne, 1, 1000);
    for (uint32_t i = 0; i < 1000; ++i) one.counts[i] = i;
    Spectrum& map = Use(kMap, KindMap, 65536, 256);
    for (uint32_t i = 0; i < 65536; ++i) map.counts[i] = 1;
    map.counts[2 * 256 + 6] = 100;
    map.counts[9 * 256 + 9] = 1000; // inside the box of the circle below, outside the circle
    Rois(kOne, {{10, 20, ""}, {20, 10, ""}, {5, 0, ""}, {990, 5000, ""}, {0, 0xFFFFFFF0u, ""}});
    Rois(kMap, {{1 * 256 + 5, 3 * 256 + 7 + 1, ""}, {0, 300 * 256, ""}});
    const int circle = Shaped(kMap, 0, 4, {5, 5, 8, 5});

    struct Case {
        const char* what;
        int reference;
        int spectrum;
        double sum;
        double channels;
    } cases[] = {
        {"channels 10 to 19", (1 << 16) | kOne, kOne, 145, 10},
        {"an end below the first sums nothing", (2 << 16) | kOne, kOne, 0, 0},
        {"end 0 sums nothing", (3 << 16) | kOne, kOne, 0, 0},
        {"an end beyond the section stops at its last channel", (4 << 16) | kOne, kOne, 990 + 991 + 992 + 993 + 994 + 995 + 996 + 997 + 998 + 999, 10},
        {"an end near 2^32 reads only the section's rows", (5 << 16) | kOne, kOne, 39060, 280},
        {"columns 5 to 7 of rows 1 to 3", (1 << 16) | kMap, kMap, 8 + 100, 9},
        {"a box beyond the map's rows stops at the last row", (2 << 16) | kMap, kMap, 65536 - 1 + 100 + 1000 - 1, 65536},
        {"a circle of radius 3 around (5,5)", circle, kMap, 29, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spectra_[c.spectrum].values[7] = spectra_[c.spectrum].values[8] = -1;
        EXPECT_EQ(CalcRoiSum(c.reference), c.reference);
        EXPECT_EQ(spectra_[c.spectrum].values[7], c.sum);
        EXPECT_EQ(spectra_[c.spectrum].values[8], c.channels);
    }
    for (int bad : {0, (1 << 16) | 64, (400 << 16) | 7, 6500 << 16}) EXPECT_EQ(CalcRoiSum(bad), 0) << bad;
    gFakeOpenNewProiResult = -1;
    EXPECT_EQ(CalcRoiSum(circle), 0);
}

TEST_F(RoiSumTest, ReportLinesAreTheFormatsByteForByte)
{
    Spectrum& one = Use(kOne, 1, 1000);
    for (uint32_t i = 10; i < 20; ++i) one.counts[i] = 1;
    one.counts[15] = 11;
    Rois(kOne, {{10, 20, ""}, {20, 20, ""}});
    Spectrum& first = Use(0, 1, 64 * 64, 64);
    first.counts[5 * 64 + 5] = 7;
    Shaped(0, 0, 4, {5, 5, 5, 6}); // centre and its four neighbours
    char reply[1024];

    EXPECT_EQ(ReportRectRoi("2,1)", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "RROI(2,1): SUM=20          , MEAN=2.000        +9        -1      \r\n");
    EXPECT_EQ(ReportRectRoi("2,2) and more", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "RROI(2,2): SUM=0           , MEAN=0.000        +0        0       \r\n");
    EXPECT_EQ(ReportPolyRoi("100)", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "PROI(100): SUM=7           , MEAN=1.400        +6        -1      \r\n");

    // A short buffer takes what fits; none at all is fine.
    char shortReply[12];
    EXPECT_EQ(ReportRectRoi("2,1)", shortReply, sizeof shortReply), 0);
    EXPECT_STREQ(shortReply, "RROI(2,1): ");
    EXPECT_EQ(ReportRectRoi("2,1)", nullptr, 0), 0);
    // With the serial link open the line also goes out there.
    DoubleLog().clear();
    ReportPolyRoi("100)", reply, sizeof reply);
    EXPECT_TRUE(DoubleLog().empty());
    DoubleRemotePortOpen = true;
    ReportPolyRoi("100)", reply, sizeof reply);
    EXPECT_EQ(DoubleLog(), std::vector<std::string>{"WriteToComm"});
}

TEST_F(RoiSumTest, BadReportArgumentsWriteNothing)
{
    Use(kOne, 1, 1000);
    Rois(kOne, {{10, 20, ""}});
    Use(5, 0, 100);
    const struct {
        const char* text;
        int result;
    } rect[] = {
        {"64,1)", -1}, {"-1,1)", -1}, {"5,1)", -1}, {"", -1}, {")", -1}, {"x,1)", -1},
        {"99999999999,1)", -1}, {"2,0)", -2}, {"2,129)", -2}, {"2)", -2}, {"2 1)", -2}, {"2,)", -2},
    };
    DoubleRemotePortOpen = true;
    char reply[64] = "untouched";
    for (const auto& c : rect) EXPECT_EQ(ReportRectRoi(c.text, reply, sizeof reply), c.result) << c.text;
    for (const char* text : {"999)", "100)", "", "x)", "-5)", "1100"}) EXPECT_EQ(ReportPolyRoi(text, reply, sizeof reply), -4) << text;
    EXPECT_STREQ(reply, "untouched");
    EXPECT_TRUE(DoubleLog().empty());
    // A text of more than 80 characters is read up to its 80th.
    EXPECT_EQ(ReportRectRoi((std::string(78, ' ') + "2,1)").c_str(), reply, sizeof reply), -2);
}

// A ROI number above the spectrum's count names no ROI: a deleted one (its pair zeroed, or left
// behind by the display program) or one never drawn. The reports refuse it as a number out of
// range, and the client's sum fails; the ROIs below the count still answer.
TEST_F(RoiSumTest, ARoiThatDoesNotExistIsRefusedLikeANumberOutOfRange)
{
    Spectrum& one = Use(kOne, 1, 1000);
    for (uint32_t i = 0; i < 1000; ++i) one.counts[i] = 1;
    Spectrum& map = Use(kMap, KindMap, 65536, 256);
    map.counts[0] = 5;
    Rois(kOne, {{10, 20, "a"}, {30, 40, "b"}, {50, 60, "c"}});
    Rois(kMap, {{0, 2, ""}});
    EXPECT_EQ(DeleteSpectrumRoi((3 << 16) | kOne), (2 << 16) | kOne); // pair 3 zeroed, count 2
    one.pairs->pair[3] = RoiPair{70, 80};                              // a pair left behind above the count
    const struct {
        const char* what;
        int spectrum;
        int roi;
        int report; // ReportRectRoi's result
    } cases[] = {
        {"ROI 2 of 2 still answers", kOne, 2, 0},
        {"the deleted ROI 3", kOne, 3, -2},
        {"a left-over pair above the count", kOne, 4, -2},
        {"ROI 1 of a map with one ROI", kMap, 1, 0},
        {"a ROI the map never had", kMap, 2, -2},
    };
    DoubleRemotePortOpen = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char reply[128] = "untouched";
        DoubleLog().clear();
        const std::string text = std::to_string(c.spectrum) + "," + std::to_string(c.roi) + ")";
        EXPECT_EQ(ReportRectRoi(text.c_str(), reply, sizeof reply), c.report);
        EXPECT_EQ(std::string(reply) == "untouched", c.report != 0) << reply;
        EXPECT_EQ(DoubleLog().empty(), c.report != 0);
        const int reference = (c.roi << 16) | c.spectrum;
        EXPECT_EQ(CalcRoiSum(reference), c.report == 0 ? reference : 0);
    }
    // The zeroed pair of the deleted ROI is no ROI with a sum of 0 either.
    gSetting[kOne].roicount = 0;
    char reply[128] = "untouched";
    EXPECT_EQ(ReportRectRoi("2,1)", reply, sizeof reply), -2);
    EXPECT_STREQ(reply, "untouched");
}

TEST_F(RoiSumTest, LookupsByNameStayWithinTheSections)
{
    Use(kOne, 1, 1000);
    Use(kMap, KindMap, 65536, 256);
    Use(kMap + 1, KindSum, 100);
    Rois(kOne, {{1, 2, "twin"}});
    Rois(kMap, {{1, 2, "a"}, {3, 4, "twin"}});
    // A name of 21 characters without its terminator, in a slot beyond a count of 500.
    std::memset(spectra_[kMap + 1].names->name[0], 'x', kRoiNameLen);
    gSetting[kMap + 1].roicount = 500;
    std::memset(spectra_[kMap + 1].names->name[kRoiNameSlots - 1], 'y', kRoiNameLen);
    const int box = Shaped(kMap, 3, 3, {0, 0, 2, 2}, "twin");
    Shaped(kMap, 70, 3, {0, 0, 2, 2});

    EXPECT_EQ(FindRoiByName("twin"), kOne | (1 << 16));
    EXPECT_EQ(FindRoiByName(std::string(kRoiNameLen, 'x').c_str()), (kMap + 1) | (1 << 16));
    EXPECT_EQ(FindProiByName("twin"), box);
    EXPECT_EQ(FindProiByName(""), 0); // number 70 has no name slot
    EXPECT_EQ(CountRoiName("twin"), 1); // input spectra are not counted
    EXPECT_EQ(CountProiName("twin"), 1);
    EXPECT_EQ(CountRoiName(std::string(kRoiNameLen, 'x').c_str()), 1);
    EXPECT_EQ(FindProiByName("nobody"), 0);
    // A switched-off spectrum keeps its named ROIs: the name is still taken there.
    gSetting[kOne].active = 0;
    EXPECT_EQ(FindRoiByName("twin"), kOne | (1 << 16));
    gSetting[kOne].active = 1;

    EXPECT_EQ(ChannelToXY(kMap, 3 * 256 + 7).x, 7);
    EXPECT_EQ(ChannelToXY(kMap, 3 * 256 + 7).y, 3);
    EXPECT_EQ(ChannelToXY(kOne, 777).x, 777); // no x size: one row
    EXPECT_EQ(ChannelToXY(kOne, 777).y, 0);
}

} // namespace
