/*
 * Checks the edit dialog's logic without a window: the tests give RoiEditModel the strings a user
 * would type, read back the list lines it would show, and apply the result to a table held in
 * memory. FakeTable stands in for the library: Display supplies copies of its ROIs for Load, and
 * Apply works through DeleteRoi and CreateRoi, whose calls end up in the log. Edits stay in the
 * model until Apply, so the log shows exactly what an edit did and in which order. Apply also
 * empties the model, which is why a test that continues with it calls Load again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RoiEditModel.h"

namespace {

// A table of ROIs that numbers them as the library does (lowest free number of the display,
// lowest free slot) and logs every change.
class FakeTable : public RoiEditTarget {
public:
    // A polygon's points include the closing one, and counts holds the number of points of each
    // polygon in turn.
    struct Roi {
        int id;
        int shape;
        std::vector<ProiPoint> points;
        std::vector<int32_t> counts;
    };
    explicit FakeTable(int display) : display_(display) {}

    // Takes the display as an argument so that a test can also fill displays other than the one
    // being edited. Number and slot are searched separately: numbers are free per display, slots
    // across the whole table. After one triangle on display 0, the first on display 1 becomes
    // number 200 in slot 1.
    int Add(int display, int shape, std::vector<ProiPoint> points, std::vector<int32_t> counts)
    {
        int n = 0;
        while (HasId(ProiMakeId(display, n))) ++n;
        int slot = 0;
        while (slots_.count(slot)) ++slot;
        slots_[slot] = Roi{ProiMakeId(display, n), shape, std::move(points), std::move(counts)};
        return ProiMakeHandle(ProiMakeId(display, n), slot);
    }
    int AddTriangle(int display) { return Add(display, ProiPolygon, {{1, 1}, {9, 1}, {1, 9}, {1, 1}}, {4}); }
    bool HasId(int id) const { return FindSlotOfIdConst(id) >= 0; }
    // For an unknown id the search gives -1, which is never a key, so at() throws and the test
    // fails instead of reading an empty ROI.
    const Roi& ById(int id) const { return slots_.at(FindSlotOfIdConst(id)); }
    // Returns copies in slot order, which becomes the order of the model's list. An id divided by
    // 100 is the display plus one: 203 / 100 = 2, display 1.
    std::vector<LoadedProi> Display(int display) const
    {
        std::vector<LoadedProi> rois;
        for (const auto& [slot, r] : slots_)
            if (r.id / 100 == display + 1) rois.push_back({r.id, r.shape, r.points, r.counts});
        return rois;
    }

    int DisplayRoiCount() override { return static_cast<int>(Display(display_).size()); }
    int FindSlotOfId(int id) override { return FindSlotOfIdConst(id); }
    // The slot alone decides what is erased; the id goes into the log. Number and slot are free at
    // once for the next creation.
    void DeleteRoi(int handle) override
    {
        log.push_back("delete " + std::to_string(ProiHandleId(handle)));
        slots_.erase(ProiHandleSlot(handle));
    }
    // Creates on the table's own display and never refuses. The log line follows the creation
    // because the number is not known earlier.
    int CreateRoi(int shape, std::span<const ProiPoint> points, std::span<const int32_t> counts) override
    {
        const int h = Add(display_, shape, {points.begin(), points.end()}, {counts.begin(), counts.end()});
        log.push_back("create " + std::to_string(ProiHandleId(h)));
        return h;
    }

    std::vector<std::string> log;

private:
    // The map is keyed by slot, so an id needs a search; -1 means that no ROI has it.
    int FindSlotOfIdConst(int id) const
    {
        for (const auto& [slot, r] : slots_)
            if (r.id == id) return slot;
        return -1;
    }
    int display_;
    std::map<int, Roi> slots_;
};

constexpr ProiRect kLimits{0, 511, 1023, 0};

std::vector<std::string> PointLines(const RoiEditModel& m)
{
    std::vector<std::string> lines;
    for (const EditPointLine& l : m.Lines()) lines.push_back(RoiEditModel::PointLine(l));
    return lines;
}

using Lines = std::vector<std::string>;

TEST(RoiEditModel, OpeningShowsTheDisplaysRoisAndSelectsTheOnePassedIn)
{
    FakeTable table(0);
    table.AddTriangle(0);
    table.AddTriangle(0);
    // Third ROI of display 0, so number 102 at list index 2. The triangle added next belongs to
    // display 1 and must not appear.
    const int h102 = table.Add(0, ProiPolygon, {{1, 1}, {5, 1}, {1, 5}, {1, 1}, {20, 20}, {30, 20}, {20, 30}, {20, 20}},
                               {4, 4});
    table.AddTriangle(1);
    RoiEditModel m(0, h102, kLimits, false);
    m.Load(table.Display(0), nullptr);
    ASSERT_EQ(m.EntryCount(), 3);
    EXPECT_EQ(m.RoiLine(2), "0102  03");
    EXPECT_EQ(m.Selected(), 2);
    EXPECT_EQ(m.SelectedPoint(), 0);
    // The closing point of each polygon is dropped; the second polygon's lines carry label 01.
    EXPECT_EQ(PointLines(m), (Lines{"00\t(0001,0001)", "00\t(0005,0001)", "00\t(0001,0005)", "01\t(0020,0020)",
                                    "01\t(0030,0020)", "01\t(0020,0030)"}));

    // The same three ROIs are loaded, but with no handle passed in none is selected, and so no
    // points are listed.
    RoiEditModel none(0, kProiNone, kLimits, false);
    none.Load(table.Display(0), nullptr);
    EXPECT_EQ(none.Selected(), -1);
    EXPECT_TRUE(none.Lines().empty());
}

TEST(RoiEditModel, PointFieldsAreUnsignedNumbersLimitedToTheDisplay)
{
    // Allowed are x from 10 to 1000 and y from 20 to 501.
    RoiEditModel m(0, kProiNone, ProiRect{10, 500, 1000, 20}, false);
    struct Case {
        const char* x;
        const char* y;
        bool ok;
        int32_t ex, ey;
    };
    // Numbers out of range are moved to the nearest limit, even one too big for 32 bits, which
    // must not wrap. Blanks around a number are accepted; a sign, a letter or an empty field
    // rejects the whole point.
    const Case cases[] = {
        {"15", "30", true, 15, 30},
        {" 15 ", "30", true, 15, 30},
        {"5", "10", true, 10, 20},        // below the smallest x and y
        {"2000", "600", true, 1000, 501}, // y may reach one more than the largest y
        {"99999999999999", "1", true, 1000, 20},
        {"1a", "5", false, 0, 0},
        {"-5", "5", false, 0, 0},
        {"", "5", false, 0, 0},
        {"5", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " / " << c.y);
        int32_t x = 0, y = 0;
        EXPECT_EQ(m.ReadPoint(c.x, c.y, &x, &y), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
}

// Coordinates of 10000 and more and labels of 100 and more must neither overflow nor be cut.
TEST(RoiEditModel, LargeCoordinatesAndLabelsKeepTheirDigits)
{
    // Two digits for the label and four for a coordinate are minimum widths, filled with zeros;
    // longer numbers are written in full.
    EXPECT_EQ(RoiEditModel::PointLine({7, 5, 42}), "07\t(0005,0042)");
    EXPECT_EQ(RoiEditModel::PointLine({123, 65535, 10000}), "123\t(65535,10000)");
    EXPECT_EQ(RoiEditModel::PointLine({100000, 2147483647, 2147483647}), "100000\t(2147483647,2147483647)");

    RoiEditModel m(0, kProiNone, ProiRect{0, 70000, 70000, 0}, false);
    // The first call meets an empty list and gives label 0, so 105 calls end at label 104. The
    // last argument is the shape type for the entry that is made when there is none.
    for (int i = 0; i < 105; ++i) ASSERT_TRUE(m.NextSegment("12345", "23456", 0));
    EXPECT_EQ(PointLines(m).back(), "104\t(12345,23456)");
    std::vector<ProiPoint> points;
    std::vector<int32_t> counts;
    ASSERT_TRUE(RoiEditModel::BuildRegion(m.Entry(0), &points, &counts));
    EXPECT_EQ(counts.size(), 105u);
    EXPECT_EQ(points.back().x, 12345);
}

TEST(RoiEditModel, PointCommandsLabelAndPlaceTheirLines)
{
    RoiEditModel m(0, kProiNone, kLimits, false);
    ASSERT_TRUE(m.NextSegment("1", "1", 0)); // empty list: label 0, makes a polygon entry
    EXPECT_EQ(m.EntryCount(), 1);
    EXPECT_EQ(m.RoiLine(0), "0100 03");
    ASSERT_TRUE(m.NextSegment("2", "2", 0));
    ASSERT_TRUE(m.NextSegment("3", "3", 0));
    EXPECT_EQ(PointLines(m).back(), "02\t(0003,0003)");
    ASSERT_TRUE(m.SelectPoint(1));
    // Lines now carry labels 0, 1, 2 and 1: points of one polygon need not stand together in the
    // list.
    ASSERT_TRUE(m.AddPoint("4", "4", 0)); // the selected line's label, appended at the end
    EXPECT_EQ(PointLines(m).back(), "01\t(0004,0004)");
    EXPECT_EQ(m.SelectedPoint(), 3);
    ASSERT_TRUE(m.SelectPoint(1));
    // The new line goes before the selected one, takes over its label and becomes the selection,
    // so the ChangePoint below alters (5,5) and not (2,2).
    ASSERT_TRUE(m.InsertPoint("5", "5"));
    EXPECT_EQ(PointLines(m)[1], "01\t(0005,0005)");
    EXPECT_EQ(PointLines(m)[2], "01\t(0002,0002)");
    EXPECT_FALSE(m.ChangePoint("x", "6")); // not a number: nothing happens
    ASSERT_TRUE(m.ChangePoint("6", "6"));
    EXPECT_EQ(PointLines(m)[1], "01\t(0006,0006)");
    ASSERT_TRUE(m.SelectPoint(4));
    ASSERT_TRUE(m.DeletePoint()); // the last line: the new last one is selected
    EXPECT_EQ(m.SelectedPoint(), 3);
    ASSERT_TRUE(m.SelectPoint(0));
    ASSERT_TRUE(m.DeletePoint()); // the line in its place is selected
    EXPECT_EQ(m.SelectedPoint(), 0);
    // Deleting the only line labelled 00 does not renumber the others.
    EXPECT_EQ(PointLines(m), (Lines{"01\t(0006,0006)", "01\t(0002,0002)", "02\t(0003,0003)"}));
}

TEST(RoiEditModel, RegionsNeedEnoughPointsAndSplitPolygonsByLabel)
{
    RoiEditEntry e;
    std::vector<ProiPoint> points;
    std::vector<int32_t> counts;
    e.lines = {{0, 1, 1}, {0, 9, 1}};
    EXPECT_FALSE(RoiEditModel::BuildRegion(e, &points, &counts)); // a polygon needs 3 lines
    // The minimum of three lines holds for the entry as a whole, not per label. The first polygon
    // has just two lines and is still built: two points plus the closing one give 3.
    e.lines = {{0, 1, 1}, {0, 9, 1}, {1, 20, 20}, {1, 30, 20}, {1, 20, 30}};
    ASSERT_TRUE(RoiEditModel::BuildRegion(e, &points, &counts));
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 4}));
    ASSERT_EQ(points.size(), 7u);
    EXPECT_EQ(points[2].x, 1);  // first polygon closed
    EXPECT_EQ(points[6].x, 20); // second polygon closed
    e.shape = ProiPie;
    e.lines = {{0, 50, 50}, {0, 60, 50}, {0, 50, 60}, {0, 1, 1}};
    // The vectors still hold the polygon's 7 points; BuildRegion replaces their content. A pie
    // uses its first three lines and is not closed.
    ASSERT_TRUE(RoiEditModel::BuildRegion(e, &points, &counts));
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(counts, (std::vector<int32_t>{3}));
    e.shape = ProiCircle;
    e.lines = {{0, 50, 50}};
    EXPECT_FALSE(RoiEditModel::BuildRegion(e, &points, &counts));
    e.lines.clear();
    EXPECT_FALSE(RoiEditModel::BuildRegion(e, &points, &counts));
}

TEST(RoiEditModel, EditingAPointRecreatesTheRoiAndCancelChangesNothing)
{
    FakeTable table(0);
    table.AddTriangle(0);
    const int h101 = table.AddTriangle(0);
    {
        RoiEditModel m(0, h101, kLimits, false);
        m.Load(table.Display(0), nullptr);
        ASSERT_TRUE(m.ChangePoint("3", "3"));
        // Gives back the handle from the constructor and takes no table at all.
        EXPECT_EQ(m.Cancel(), h101);
        EXPECT_TRUE(table.log.empty());
    }
    RoiEditModel m(0, h101, kLimits, false);
    m.Load(table.Display(0), nullptr);
    ASSERT_TRUE(m.ChangePoint("3", "3"));
    // A changed ROI is deleted before it is created again, which frees 101 for it. In the other
    // order the lowest free number would be 102. ROI 100 was not touched and stays out of the log.
    const int result = m.Apply(table, nullptr);
    EXPECT_EQ(table.log, (Lines{"delete 101", "create 101"}));
    EXPECT_EQ(ProiHandleId(result), 101);
    EXPECT_EQ(table.ById(101).points[0].x, 3);
    EXPECT_EQ(m.EntryCount(), 0);
}

TEST(RoiEditModel, UnchangedOrTooShortEntriesLeaveTheirRoisAlone)
{
    FakeTable table(0);
    const int h100 = table.AddTriangle(0);
    RoiEditModel m(0, h100, kLimits, false);
    m.Load(table.Display(0), nullptr);
    // With nothing changed the selected ROI keeps its handle, slot included.
    EXPECT_EQ(m.Apply(table, nullptr), h100);
    EXPECT_TRUE(table.log.empty());

    m.Load(table.Display(0), nullptr);
    m.SelectRoi(0);
    // Emptying the point list is not the way to delete a ROI; that takes ClearRoi, which removes
    // the entry itself.
    ASSERT_TRUE(m.DeleteAllPoints()); // not marked changed
    m.Apply(table, nullptr);
    EXPECT_TRUE(table.log.empty());

    m.Load(table.Display(0), nullptr);
    m.SelectRoi(0);
    ASSERT_TRUE(m.DeletePoint()); // two lines left: too few, the ROI keeps its form
    m.Apply(table, nullptr);
    EXPECT_TRUE(table.log.empty());
    // Three corners and the closing point, as created.
    EXPECT_EQ(table.ById(100).points.size(), 4u);
}

TEST(RoiEditModel, ClearedRoiIsDeletedAndOtherDisplaysStay)
{
    // The edited display is 1, with ROIs 200 and 201; ROI 100 on display 0 takes a slot in the
    // same table.
    FakeTable table(1);
    table.AddTriangle(0);
    const int h200 = table.AddTriangle(1);
    table.AddTriangle(1);
    RoiEditModel m(1, h200, kLimits, false);
    m.Load(table.Display(1), nullptr);
    // Removes the entry and its line; the ROI itself goes when Apply finds it no longer listed.
    ASSERT_TRUE(m.ClearRoi()); // ROI 200
    EXPECT_EQ(m.Selected(), 0); // the first line now
    EXPECT_EQ(m.RoiLine(0), "0201  03");
    const int result = m.Apply(table, nullptr);
    EXPECT_EQ(table.log, (Lines{"delete 200"}));
    EXPECT_TRUE(table.HasId(100));
    // The result is the ROI selected at the end, since the one passed in is gone.
    EXPECT_EQ(ProiHandleId(result), 201);
}

// A new entry's label can equal an existing ROI's number; it must stand for no existing ROI.
TEST(RoiEditModel, NewEntryNeverStandsForAnExistingRoi)
{
    FakeTable table(0);
    const int h100 = table.AddTriangle(0);
    table.AddTriangle(0);
    const int h102 = table.AddTriangle(0);
    table.AddTriangle(0);
    table.DeleteRoi(h102); // the display has 100, 101, 103
    // Drops the setup's own "delete 102", so that the log holds Apply's calls alone.
    table.log.clear();

    RoiEditModel m(0, h100, kLimits, false);
    m.Load(table.Display(0), nullptr);
    // The label comes from the list index: three ROIs are listed, so the new entry has index 3 and
    // shows 103, although the real ROI 103 stands at index 2.
    ASSERT_TRUE(m.NewRoi(0));
    EXPECT_EQ(m.RoiLine(3), "0103 03");
    // The three points lie on one line, which is enough here: the model counts lines and does not
    // check the area.
    for (const char* xy : {"100", "200", "300"}) ASSERT_TRUE(m.AddPoint(xy, "100", 0));
    // OK: the new ROI becomes 102, ROI 103 stays.
    int result = m.Apply(table, nullptr);
    EXPECT_EQ(table.log, (Lines{"create 102"}));
    EXPECT_EQ(ProiHandleId(result), 102);
    EXPECT_TRUE(table.HasId(103));

    // Removing 103's line while a new entry shows 103 deletes ROI 103 all the same.
    table.log.clear();
    // The created ROI took the free slot 2, so the list is now 100, 101, 102, 103 and index 3 is
    // the real 103.
    m.Load(table.Display(0), nullptr);
    ASSERT_TRUE(m.SelectRoi(3));
    EXPECT_EQ(m.RoiLine(3), "0103  03");
    ASSERT_TRUE(m.ClearRoi());
    ASSERT_TRUE(m.NewRoi(0)); // index 3 again: labelled 103
    EXPECT_EQ(m.RoiLine(3), "0103 03");
    for (const char* xy : {"100", "200", "300"}) ASSERT_TRUE(m.AddPoint(xy, "300", 0));
    result = m.Apply(table, nullptr);
    // New entries are created before removed ROIs are deleted. Number 103 is therefore still taken
    // and the new ROI becomes 104; the delete that follows hits the old 103.
    EXPECT_EQ(table.log, (Lines{"create 104", "delete 103"}));
    EXPECT_EQ(ProiHandleId(result), 104); // the new ROI, not the old 103
    EXPECT_FALSE(table.HasId(103));
}

TEST(RoiEditModel, HundredEntriesAtMost)
{
    RoiEditModel m(0, kProiNone, kLimits, false);
    // The type indexes 0 to 3 stand for polygon, circle, annulus and pie, in the order of the
    // dialog's type list.
    for (int i = 0; i < kMaxEditEntries; ++i) ASSERT_TRUE(m.NewRoi(i % 4));
    EXPECT_EQ(m.Entry(1).shape, ProiCircle);
    EXPECT_EQ(m.Entry(2).shape, ProiAnnulus);
    EXPECT_EQ(m.Entry(3).shape, ProiPie);
    EXPECT_FALSE(m.NewRoi(0));
    // Clearing must make room for the full number of entries again, not just empty the list on
    // show.
    ASSERT_TRUE(m.ClearAll());
    EXPECT_EQ(m.Selected(), -1);
    for (int i = 0; i < kMaxEditEntries; ++i) ASSERT_TRUE(m.NewRoi(0));
    EXPECT_EQ(m.Selected(), kMaxEditEntries - 1);
}

TEST(RoiEditModel, NamesGoToTheRecordOfTheRoisNumber)
{
    FakeTable table(0);
    table.AddTriangle(0);
    // With the first triangle this makes 71 ROIs, 100 to 170, some of them past the last name
    // record.
    for (int i = 1; i <= 70; ++i) table.AddTriangle(0); // up to 170
    char names[kEditNameRecords][kEditNameLen] = {};
    std::strcpy(names[3], "Beam");
    std::strcpy(names[9], "old name");
    // The table was filled without gaps, so number 3 sits in slot 3 and the handle can be put
    // together by hand.
    RoiEditModel m(0, ProiMakeHandle(103, 3), kLimits, true);
    m.Load(table.Display(0), names);
    ASSERT_EQ(m.Selected(), 3);
    EXPECT_EQ(m.RoiLine(3), "0103  03\tBeam");
    EXPECT_EQ(m.RoiLine(70), "0170  03\t"); // no name record for 64 and above
    ASSERT_TRUE(m.SelectRoi(70));
    // ROI 170 can be given a name in the model, but Apply has no record to store it in.
    ASSERT_TRUE(m.Modify("Gamma"));
    ASSERT_TRUE(m.SelectRoi(9));
    ASSERT_TRUE(m.Modify("A name far longer than twenty characters"));
    // The name is cut to 20 characters, which leaves room for the terminating zero.
    EXPECT_EQ(m.RoiLine(9), "0109  03\tA name far longer th");
    m.Apply(table, names);
    EXPECT_STREQ(names[3], "Beam");
    EXPECT_STREQ(names[9], "A name far longer th");
    EXPECT_STREQ(names[4], "");
    // The capital G of "Gamma" occurs in no other name used here, so finding it in a record would
    // mean that the name was stored under a wrong number.
    for (int n = 0; n < kEditNameRecords; ++n) EXPECT_EQ(std::strchr(names[n], 'G'), nullptr) << n; // 170 has none
}

// A new ROI's name follows the number the table gave it, not its label.
TEST(RoiEditModel, NameOfANewRoiGoesToItsRealNumber)
{
    FakeTable table(0);
    const int h100 = table.AddTriangle(0);
    table.AddTriangle(0);
    table.AddTriangle(0);
    const int h103 = table.AddTriangle(0);
    // Leaves 100, 101 and 103, so 102 is the next number the table gives out while the new entry's
    // label will be 103.
    table.DeleteRoi(ProiMakeHandle(102, 2));
    char names[kEditNameRecords][kEditNameLen] = {};
    std::strcpy(names[3], "Keep");
    RoiEditModel m(0, h100, kLimits, true);
    m.Load(table.Display(0), names);
    ASSERT_TRUE(m.NewRoi(0)); // labelled 103
    EXPECT_EQ(m.RoiLine(3), "0103 03");
    ASSERT_TRUE(m.Modify("Fresh"));
    // Once named, the entry's line has the two spaces and tab of a loaded one, though it is still
    // new and has no ROI behind it.
    EXPECT_EQ(m.RoiLine(3), "0103  03\tFresh");
    for (const char* xy : {"100", "200", "300"}) ASSERT_TRUE(m.AddPoint(xy, "100", 0));
    m.Apply(table, names);
    // CreateRoi returned number 102, so the name belongs in record 2. Going by the label would
    // have overwritten "Keep" in record 3.
    EXPECT_STREQ(names[2], "Fresh");
    EXPECT_STREQ(names[3], "Keep");
    EXPECT_TRUE(table.HasId(ProiHandleId(h103)));
}

} // namespace
