// Rounding shifts, tag index, fold and the slot helpers as tables of cases.
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "DecodeHelpers.h"
#include "EvalFixture.h"
#include "SpectrumMemory.h"

namespace {

struct ShiftCase {
    int64_t value;
    int32_t n;
    int64_t expected;
};

TEST(RoundShift, Unsigned32)
{
    const ShiftCase cases[] = {
        {0, 0, 0},  {12345, 0, 12345}, {7, -3, 7},  {1, 1, 1},   {2, 1, 1},         {3, 1, 2},
        {5, 1, 3},  {6, 2, 2},         {5, 2, 1},   {1024, 10, 1}, {1535, 10, 1},   {1536, 10, 2},
        // The + 1 wraps in 32 bits: the largest value binned by 1 is 0, as in stored files.
        {0xFFFFFFFF, 1, 0}, {0xFFFFFFFE, 1, 0x7FFFFFFF},
        // The shift count is taken modulo 32: 33 shifts like 1.
        {5, 33, 3},
    };
    for (const ShiftCase& c : cases)
        EXPECT_EQ(RoundShiftU32(static_cast<uint32_t>(c.value), c.n), static_cast<uint32_t>(c.expected))
            << c.value << " >> " << c.n;
}

TEST(RoundShift, Unsigned64)
{
    const ShiftCase cases[] = {{0, 0, 0}, {3, 1, 2}, {6, 2, 2}, {5, 1, 3}, {1ll << 40, 40, 1}, {5, 65, 3}};
    for (const ShiftCase& c : cases)
        EXPECT_EQ(RoundShiftU64(static_cast<uint64_t>(c.value), c.n), static_cast<uint64_t>(c.expected))
            << c.value << " >> " << c.n;
    EXPECT_EQ(RoundShiftU64(~0ull, 1), 0u);
    EXPECT_EQ(RoundShiftU64(0xFFFFFFFFull, 1), 0x80000000u); // no 32-bit wrap here
}

TEST(RoundShift, Signed)
{
    const ShiftCase cases[] = {
        {-3, 1, -1}, {5, 1, 3}, {6, 2, 2}, {-1, 1, 0}, {-2, 1, -1}, {-6, 2, -1}, {-7, 2, -2}, {9, 0, 9}, {-9, -1, -9},
    };
    for (const ShiftCase& c : cases) {
        EXPECT_EQ(RoundShiftI64(c.value, c.n), c.expected) << c.value << " >> " << c.n;
        EXPECT_EQ(RoundShiftI32(static_cast<int32_t>(c.value), c.n), c.expected) << c.value << " >> " << c.n;
    }
    // The + 1 wraps instead of overflowing.
    EXPECT_EQ(RoundShiftI64(INT64_MAX, 1), INT64_MIN >> 1);
    EXPECT_EQ(RoundShiftI32(INT32_MAX, 1), INT32_MIN >> 1);
}

TEST(Abs64, Values)
{
    EXPECT_EQ(Abs64(5), 5);
    EXPECT_EQ(Abs64(-5), 5);
    EXPECT_EQ(Abs64(0), 0);
    EXPECT_EQ(Abs64(INT64_MIN), INT64_MIN);
}

class HelperTest : public EvalFixture {};

struct TagCase {
    uint32_t sweepmode;
    int32_t tagbits;
    uint32_t tag;
    int32_t expected;
};

TEST_F(HelperTest, TagToIndex)
{
    constexpr uint32_t kOneHot = SweepMode::TagBits | SweepMode::OneHotTags;
    constexpr uint32_t kBinary = SweepMode::TagBits;
    const TagCase cases[] = {
        // One-hot tags, 4 tag bits: single bits give their number + 1, mixtures tagbits + 1.
        {kOneHot, 4, 0, 0}, {kOneHot, 4, 1, 1}, {kOneHot, 4, 2, 2}, {kOneHot, 4, 4, 3}, {kOneHot, 4, 8, 4},
        {kOneHot, 4, 3, 5}, {kOneHot, 4, 16, 0}, {kOneHot, 4, 0x18, 4},
        // 16 tag bits: bit 15 gives 16; anything above 2^15 is invalid.
        {kOneHot, 16, 32768, 16}, {kOneHot, 16, 32769, 17}, {kOneHot, 16, 0x4000, 15}, {kOneHot, 16, 6, 17},
        // No tag bits: the mask is 0 and every tag gives 1.
        {kOneHot, 0, 0, 1}, {kOneHot, 0, 0xFFFF, 1},
        // Binary tags: the masked tag itself.
        {kBinary, 4, 3, 3}, {kBinary, 4, 0x1F, 15}, {kBinary, 16, 0xFFFF, 0xFFFF}, {kBinary, 0, 7, 0},
    };
    for (const TagCase& c : cases) {
        RunSetup setup;
        setup.sweepmode = c.sweepmode;
        setup.tagbits = c.tagbits;
        StartRun(setup);
        EXPECT_EQ(TagToIndex(0, c.tag), c.expected) << "tagbits " << c.tagbits << " tag " << c.tag;
    }
}

struct FoldCase {
    uint32_t range;
    bool interleaved;
    int64_t value;
    int32_t expected;
};

TEST_F(HelperTest, FoldChannel)
{
    const FoldCase cases[] = {
        {8, false, 13, 5}, {8, false, 8, 0}, {8, false, -3, -3}, {8, false, -11, -3},
        // Interleaved, even range: 4 maps one past the last channel, channel 7 is never reached.
        {8, true, 0, 0}, {8, true, 1, 2}, {8, true, 2, 4}, {8, true, 3, 6}, {8, true, 4, 8},
        {8, true, 5, 1}, {8, true, 6, 3}, {8, true, 7, 5}, {8, true, 12, 8}, {8, true, -1, -2},
        // Odd range: every channel exactly once.
        {7, true, 0, 0}, {7, true, 1, 2}, {7, true, 2, 4}, {7, true, 3, 6}, {7, true, 4, 1},
        {7, true, 5, 3}, {7, true, 6, 5}, {7, true, 9, 4},
        // Range 0 has no fold: dropped.
        {0, false, 5, -1}, {0, true, -5, -1},
    };
    for (const FoldCase& c : cases) {
        RunSetup setup;
        setup.range = c.range;
        setup.folding = 1;
        setup.periods = 4;
        setup.sweepmode = SweepMode::Folded | (c.interleaved ? SweepMode::Interleaved : 0);
        StartRun(setup);
        SCOPED_TRACE(testing::Message() << "range " << c.range << " interleaved " << c.interleaved << " value "
                                        << c.value);
        EXPECT_EQ(FoldChannel64(0, c.value), c.expected);
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            EXPECT_EQ(FoldChannel32(0, static_cast<int32_t>(c.value)), c.expected);
        }
    }
}

TEST_F(HelperTest, FoldOfExtremeValuesStaysDefined)
{
    StartRun(RunSetup{});
    gSetting[0].range = 0xFFFFFFFF; // -1 as a signed range
    EXPECT_EQ(FoldChannel64(0, INT64_MIN), 0);
    EXPECT_EQ(FoldChannel32(0, INT32_MIN), 0);
    gSetting[0].range = 1000;
    EXPECT_EQ(FoldChannel64(0, 1000000000007ll), 7);
}

TEST_F(HelperTest, SlotSpectra)
{
    RunSetup setup;
    setup.modules = 3;
    setup.tofnum = 6;
    StartRun(setup);
    EXPECT_EQ(SlotSpectrum(1, 0), 1);
    EXPECT_EQ(SlotSpectrum(1, 2), 7);
    EXPECT_EQ(SlotSpectrum(2, 6), 20);
    EXPECT_EQ(SlotSpectrum(1, 7), 1 + 5 * 3); // the module's last input
    gRun.LastInputOffset[1] = 40;             // outside the input spectra
    EXPECT_EQ(SlotSpectrum(1, 7), -1);
}

TEST_F(HelperTest, ChannelInSectionCountsFromTheWritePosition)
{
    RunSetup setup;
    setup.range = 100;
    setup.cycles = 3;
    setup.sweepmode = SweepMode::SeqCycles;
    StartRun(setup);
    EXPECT_TRUE(ChannelInSection(0, 299));
    EXPECT_FALSE(ChannelInSection(0, 300));
    EXPECT_FALSE(ChannelInSection(0, -1));
    gEval.WritePtr[0] = counts_[0].data() + 200; // third cycle block
    EXPECT_TRUE(ChannelInSection(0, 99));
    EXPECT_FALSE(ChannelInSection(0, 100));
    gEval.WritePtr[0] = nullptr;
    EXPECT_FALSE(ChannelInSection(0, 0));
    gEval.WritePtr[1] = counts_[1].data();
    gSections.views[1].countsview = nullptr; // section gone
    EXPECT_FALSE(ChannelInSection(1, 0));
}

} // namespace
