// Conditions on ROIs: the re-attachment by name, and the condition dialogs' model (working
// copy, list lines, combo entries, default names, OK, Add, Delete, "Delete All").
#include <tuple>

#include "ConditionModel.h"
#include "Evaluation.h"
#include "RoiFixture.h"

namespace {

constexpr int kMap = 10;  // a 256 x 256 map, display name "MAP12345678"
constexpr int kSum = 11;  // a one-parameter derived spectrum
constexpr int kInput = 0; // input spectrum "A1"

class ConditionTest : public RoiTest {
protected:
    void SetUp() override
    {
        RoiTest::SetUp();
        Use(kInput, 1, 1000, 0, "A1");
        Use(kMap, KindMap, 65536, 256, "MAP12345678");
        Use(kSum, KindSum, 1000, 0, "SUM");
    }
    static ConditionDef Condition(uint32_t flags, uint32_t ref, const char* name, const char* roiname = "")
    {
        ConditionDef c{};
        c.flags = flags;
        c.ref = ref;
        c.compiled = -1;
        std::strncpy(c.name, name, sizeof c.name - 1);
        std::strncpy(c.roiname, roiname, sizeof c.roiname - 1);
        return c;
    }
    static void Live(std::vector<ConditionDef> conditions)
    {
        for (size_t i = 0; i < conditions.size(); ++i) ConditionTable[i] = conditions[i];
        ConditionCount = static_cast<int32_t>(conditions.size());
    }
    static std::vector<std::string> Edit()
    {
        std::vector<std::string> lines;
        BeginConditionEdit(lines);
        return lines;
    }
};

TEST_F(ConditionTest, ConditionsFollowTheirRoisByName)
{
    Rois(kSum, {{1, 2, "moved"}, {3, 4, "other"}});
    Rois(kMap, {{256 + 1, 512 + 3, "torect"}});
    Shaped(kMap, 0, 3, {0, 0, 4, 4}, "shape");
    Shaped(kInput, 0, 4, {5, 5, 8, 5}, "first");
    Live({
        Condition(CondRect, kSum | (5 << 16), "gone", "nobody"),      // found under neither kind
        Condition(CondRect, kInput | (1 << 16), "m", "moved"),        // moved to another spectrum
        Condition(CondRect | CondNotInRoi, kSum | (1 << 16), "p", "shape"), // rectangular to shaped
        Condition(CondProi, kMap | (1105 << 16), "t", "torect"),     // shaped to rectangular on a map
        Condition(CondProi, kSum | (1150 << 16), "f", "first"),      // to shaped ROI 100 of spectrum 0
        Condition(CondRect, kSum | (2 << 16), "same", "other"),       // in place
        Condition(CondRect, kSum, "r0", "moved"),                    // ROI number 0
        Condition(CondAnd, 1 | (2 << 16), "and"),
    });
    gDef.nbase = 0; // spectrum 0 derived: its shaped ROIs are found by name
    UpdateConditionRois();
    EXPECT_EQ(ConditionTable[0].ref, kSum | (5u << 16));
    EXPECT_EQ(ConditionTable[1].ref, kSum | (1u << 16));
    EXPECT_EQ(ConditionTable[2].ref, kMap | (1100u << 16));
    EXPECT_EQ(ConditionTable[2].flags, CondProi | CondNotInRoi);
    EXPECT_EQ(ConditionTable[3].ref, kMap | (1u << 16));
    EXPECT_EQ(ConditionTable[3].flags, CondRect | CondRect2D);
    EXPECT_EQ(ConditionTable[4].ref, 0u | (100u << 16));
    EXPECT_EQ(ConditionTable[5].ref, kSum | (2u << 16));
    EXPECT_EQ(ConditionTable[6].ref, static_cast<uint32_t>(kSum));
    EXPECT_EQ(ConditionTable[7].ref, 1u | (2u << 16));
    const std::vector<std::pair<int, std::string>> expected = {
        {2000, "Condition m now set on changed ROI moved"},
        {2000, "Condition 2 p now set on polygonal ROI 1100 shape"},
        {2000, "Condition t now set on rectangular ROI torect"},
        {2000, "Condition 4 f now set on ROI 100 first"},
    };
    EXPECT_EQ(Notices(), expected);
    // A renamed ROI whose old name no longer exists keeps the condition on its number.
    std::strcpy(spectra_[kSum].names->name[0], "renamed");
    Notices().clear();
    UpdateConditionRois();
    EXPECT_EQ(ConditionTable[1].ref, kSum | (1u << 16));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ConditionTest, ListLinesOfEveryKind)
{
    Rois(kSum, {{10, 20, "peak"}});
    Rois(kMap, {{1 * 256 + 5, 3 * 256 + 7 + 1, ""}});
    Shaped(kMap, 2, 5, {9, 9, 12, 9, 14, 9}, "ann");
    Live({
        Condition(CondRect, kSum | (1 << 16), "c1", "peak"),
        Condition(CondRect | CondRect2D, kMap | (1 << 16), "c2"),
        Condition(CondProi, kMap | (1102 << 16), "c3", "ann"),
        Condition(CondOr, 0 | (1 << 16), "(1+2)"),
        Condition(CondProi, kMap | (1150 << 16), "gone"),       // no such shaped ROI
        Condition(CondNotInRoi, kSum | (1 << 16), "odd"),       // neither a ROI kind nor a combination
        Condition(CondRect, 200 | (300 << 16), "wild"),         // spectrum and ROI beyond the tables
    });
    const std::vector<std::string> lines = Edit();
    const std::vector<std::string> expected = {
        "1\t12 SUM        \t1 (10...19)\tc1         \tpeak",
        "2\t11 MAP12345678 \t1 (5,1...7,3)\tc2\t",
        "3\t11 MAP12345678  \t1102 ANNULAR   \tc3\tann",
        "4\t            \t            \t         \t(1+2)",
        "7\t201         \t300 (0...-1)\twild         \t",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(gCondWork.work[4].flags, 0u);
    EXPECT_EQ(gCondWork.work[5].flags, 0u);
    EXPECT_EQ(gCondWork.listlines, 5);
    EXPECT_EQ(gCondWork.listmap[4], 6);
    // A freed slot inside the count is the next one taken.
    EXPECT_EQ(FreeConditionSlot(), 4);
}

TEST_F(ConditionTest, DefaultNames)
{
    EXPECT_EQ(DefaultRoiConditionName(kMap, 12, true), "/MAP123456_12");
    EXPECT_EQ(DefaultRoiConditionName(kInput, 3, true), "/A1_3");
    EXPECT_EQ(DefaultRoiConditionName(kMap, 1102, false), "MAP1234567_1102");
    EXPECT_EQ(DefaultCombinedName(Condition(CondOr, 0 | (1 << 16), "")), "(1+2)");
    EXPECT_EQ(DefaultCombinedName(Condition(CondAnd | CondNot, 4 | (2 << 16), "")), "/(5*3)");
}

TEST_F(ConditionTest, AddDeleteCommitAndCancel)
{
    std::vector<ConditionDef> four;
    for (int i = 0; i < 4; ++i) four.push_back(Condition(CondOr, 0 | (2 << 16), ("c" + std::to_string(i)).c_str()));
    Live(four);
    std::vector<std::string> lines = Edit();
    // Deleting line 1 moves 2 and 3 down; a combination naming index 2 keeps naming it.
    ASSERT_TRUE(DeleteConditionLine(1));
    EXPECT_EQ(gCondWork.workcount, 3);
    EXPECT_STREQ(gCondWork.work[1].name, "c2");
    EXPECT_EQ(gCondWork.work[2].ref, 0u | (2u << 16));
    EXPECT_EQ(gCondWork.work[3].flags, 0u);
    EXPECT_FALSE(DeleteConditionLine(7));
    // Cancel: the live table stays.
    EXPECT_EQ(ConditionCount, 4);
    CommitConditionEdit();
    EXPECT_EQ(ConditionCount, 3);
    EXPECT_STREQ(ConditionTable[2].name, "c3");
    EXPECT_EQ(ConditionTable[3].flags, 0u);

    // The 64th condition is the last; then the table is full.
    lines = Edit();
    for (int slot; (slot = FreeConditionSlot()) >= 0;) {
        BeginCombinedRecord(slot);
        SetCombineKind(false, false);
        AcceptCombinedCondition(std::string(45, 'n'));
        ConditionAdded(slot);
    }
    EXPECT_EQ(gCondWork.workcount, 64);
    EXPECT_EQ(std::string(gCondWork.work[63].name), std::string(39, 'n'));
    EXPECT_EQ(gCondWork.work[63].flags, static_cast<uint32_t>(CondAnd));

    // "Delete All" empties the live table at once: Cancel does not bring it back.
    ClearConditions();
    EXPECT_EQ(ConditionCount, 0);
    EXPECT_EQ(gCondWork.workcount, 0);
    EXPECT_EQ(ConditionTable[0].flags, 0u);
}

TEST_F(ConditionTest, RoiConditionRecord)
{
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> many;
    for (int i = 0; i < 120; ++i) many.emplace_back(i, i + 1, i == 1 ? "second" : "");
    Rois(kMap, many);
    Shaped(kMap, 0, 4, {5, 5, 8, 5}, "round");
    Shaped(kMap, 70, 3, {0, 0, 2, 2});
    Rois(kSum, {{1, 2, "taken"}, {3, 4, "mine"}});
    Use(12, KindPos, 100);

    EXPECT_EQ(ConditionSpectra(), (std::vector<int>{kInput, kMap, kSum}));
    const std::vector<RoiComboEntry> entries = RoiComboEntries(kMap);
    ASSERT_EQ(entries.size(), 101u);
    EXPECT_EQ(entries[1].text, "2 (1,0...1,0) : second");
    EXPECT_EQ(entries[98].roi, 99);
    EXPECT_EQ(entries[99].text, "1100 CIRCLE   : round");
    EXPECT_EQ(entries[100].text, "1170 POLYGONE");
    EXPECT_EQ(RoiComboEntries(kSum)[0].text, "1 (1...1) : taken");

    // A new condition on ROI 2 of the map: a box, with the ROI's name and the default name.
    Edit();
    BeginConditionRecord(FreeConditionSlot());
    std::string roiname, name;
    EXPECT_EQ(SelectConditionSpectrum(kMap, entries, roiname), -1);
    SetConditionRoi(2, roiname, name);
    EXPECT_EQ(gCondWork.edit.flags, CondRect | CondRect2D);
    EXPECT_EQ(roiname, "second");
    EXPECT_EQ(name, "MAP1234567_2");
    // A ROI name that another ROI bears is refused and written nowhere.
    BeginConditionRecord(0);
    gCondWork.edit.ref = kSum | (2 << 16);
    EXPECT_FALSE(AcceptRoiCondition("n", "taken"));
    EXPECT_EQ(Name(kSum, 1), "mine");
    EXPECT_EQ(gCondWork.work[0].flags, 0u);
    EXPECT_EQ(Notices(), (std::vector<std::pair<int, std::string>>{{3000, "Please chose a unique ROI name!"}}));
    // Its own name again, or a new one cut to 20 characters, is taken.
    EXPECT_TRUE(AcceptRoiCondition("n", "mine"));
    EXPECT_TRUE(AcceptRoiCondition(std::string(45, 'c'), "a-name-of-twenty-chr-and-more"));
    EXPECT_EQ(Name(kSum, 1), "a-name-of-twenty-chr");
    EXPECT_EQ(std::string(gCondWork.work[0].name), std::string(39, 'c'));
    EXPECT_STREQ(gCondWork.work[0].roiname, "a-name-of-twenty-chr");
}

} // namespace
