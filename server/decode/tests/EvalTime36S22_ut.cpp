// The decoders of 64-bit words with 36-bit time and the S field (time_patch 0x25 and 0x2d):
// the whole 22-bit S field is the tag field of loops C and BC, and both codes decode alike.
#include <vector>

#include <gtest/gtest.h>

#include "Decode.h"
#include "DecoderTest.h"
#include "Settings.h"

namespace {

constexpr uint64_t kAllOnes = (1ull << 36) - 1;
constexpr uint32_t kTags = SweepMode::TagBits;
constexpr uint32_t kDiff = SweepMode::TimeDiff;

RunSetup Tags(int32_t tagbits, int32_t cycles, uint32_t more = 0, uint32_t model = 4)
{
    return {.model = model, .range = 16, .sweepmode = kTags | more, .cycles = cycles, .tagbits = tagbits};
}

class EvalTime36S22Test : public DecoderTest {
protected:
    WordBuilder w25_{0x25};
    WordBuilder w2d_{0x2D};
};

TEST_F(EvalTime36S22Test, TimeAndSFieldOfCode2d)
{
    const WordCase cases[] = {
        {"all ones is time 0, loop A", EvalTime36S22, {}, {{.code = 9, .time = kAllOnes, .s1 = 7}}, {{0, 0}}},
        {"all ones is time 0, loop C", EvalTime36S22A, {.model = 6, .sweepmode = kTags},
         {{.code = 9, .time = kAllOnes}}, {{1, 0}}},
        {"START with all ones is a start at time 0", EvalTime36S22, {.sweepmode = SweepMode::StartSpectrum},
         {{.code = 6, .time = kAllOnes}}, {{7, 0}}},
        // Stamp bits and data_lost never reach the time: 2^36 - 2 binned by 2^30 is 64.
        {"the widest time", EvalTime36S22, {.bitshift = 30},
         {{.code = 10, .time = kAllOnes - 1, .s1 = 0x3FFFFF, .lost = true}}, {{1, 64}}},
        {"tags off: the S field changes nothing", EvalTime36S22, {.range = 16, .cycles = 8, .tagbits = 4},
         {{.code = 9, .time = 5, .s1 = 0x75}, {.code = 9, .time = 5}}, {{0, 5, 2}}},
        {"tag field 0x75, 4 tag bits: sub-spectrum 5", EvalTime36S22, Tags(4, 8),
         {{.code = 9, .time = 5, .s1 = 0x75}}, {{0, 5 * 16 + 5}}},
        {"sub-spectrum 5 beyond 5 cycles", EvalTime36S22, Tags(4, 5), {{.code = 9, .time = 5, .s1 = 0x75}}, {}},
        {"16 tag bits: the upper six bits of the field count for nothing", EvalTime36S22A, Tags(16, 8, 0, 6),
         {{.code = 10, .time = 5, .s1 = 0x3F0005}}, {{2, 5 * 16 + 5}}},
        {"one cycle: only index 0", EvalTime36S22, Tags(4, 1),
         {{.code = 9, .time = 5, .s1 = 0x10}, {.code = 9, .time = 6, .s1 = 1}}, {{0, 5}}},
    };
    RunWordCases(w2d_, cases);
}

TEST_F(EvalTime36S22Test, S1AndS2OfCode25)
{
    RunSetup oneHot = Tags(12, 13, SweepMode::OneHotTags, 6);
    const WordCase cases[] = {
        {"11 tag bits: S1 alone", EvalTime36S22, Tags(11, 8), {{.code = 9, .time = 5, .s1 = 3, .s2 = 1}}, {{0, 3 * 16 + 5}}},
        {"12 tag bits: S2 joins above S1", EvalTime36S22, Tags(12, 2052), {{.code = 9, .time = 5, .s1 = 3, .s2 = 1}},
         {{0, 2051 * 16 + 5}}},
        {"index 2051 beyond 2051 cycles", EvalTime36S22, Tags(12, 2051), {{.code = 9, .time = 5, .s1 = 3, .s2 = 1}}, {}},
        {"one-hot from S2", EvalTime36S22A, oneHot, {{.code = 9, .time = 5, .s2 = 1}}, {{1, 12 * 16 + 5}}},
    };
    RunWordCases(w25_, cases);
}

TEST_F(EvalTime36S22Test, BothCodesGiveTheSameSpectra)
{
    // The same bits above the time, read as S1 of 0x2d or as S1 and S2 of 0x25.
    std::vector<uint64_t> raw;
    for (uint64_t i = 0; i < 64; ++i) raw.push_back(w2d_({.code = static_cast<int>(9 + i % 7), .time = i * 7 % 16,
                                                          .s1 = i * 0x9E37 % 0x400000}));
    std::vector<uint32_t> first[8];
    for (uint16_t code : {0x2D, 0x25}) {
        SCOPED_TRACE(code);
        StartRun({.timePatch = code, .range = 16, .sweepmode = kTags, .cycles = 64, .tagbits = 6});
        Decode(EvalTime36S22, raw);
        for (int s = 0; s < 8; ++s) {
            if (code == 0x2D) first[s] = counts_[s];
            else EXPECT_EQ(counts_[s], first[s]) << s;
        }
    }
    EXPECT_GT(Total(0) + Total(3), 0u);
}

TEST_F(EvalTime36S22Test, BufferedStopEntersWithoutSubSpectrum)
{
    // Loop BC: the stop before the reference waits as its masked word, without the S field.
    StartRun({.timePatch = 0x25, .range = 16, .sweepmode = kDiff | kTags, .cycles = 8, .tagbits = 4});
    Decode(EvalTime36S22, Words(w25_, {{.code = 10, .time = 1005, .s1 = 3},
                                       {.code = 9, .time = 1000},
                                       {.code = 10, .time = 1006, .s1 = 3}}));
    ExpectCounts({{1, 5}, {1, 3 * 16 + 6}});
}

} // namespace
