// The choice of the decoder by event width, model and time_patch, and the hand-over of a
// block to it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderTest.h"
#include "ModuleRecord.h"

namespace {

// The table of decoders as the data-block handler picks them: event width, time_patch, the
// sweepmode bits 0 and 6 that code 0x1 looks at, then the KORV/DUZIR1 and the VEROR decoder.
struct Row {
    uint32_t width;
    // Matched exactly and together with the width, so 0x09 in a 4-byte word does not find the
    // 8-byte row of 0x09.
    uint32_t code;
    // Expected for every model other than 6, including the values 0 and 7 that the sweep below
    // also passes.
    const char* korv;
    const char* veror;
};
// Holds just the choices that width and code settle alone. The 4-byte fallback and code 0x1 are
// left to Expected, which looks here first. Some codes share a decoder, such as 0x25 and 0x2D.
const Row kDecoders[] = {
    {4, 0x18, "EvalTime26", "EvalTime26A"},
    {8, 0x09, "EvalTime38Sweep20", "EvalTime38Sweep20A"},
    {8, 0x11, "EvalTime22Sweep20Tag16", "EvalTime22Sweep20Tag16A"},
    {8, 0x21, "EvalTime24Sweep10S24", "EvalTime24Sweep10S24A"},
    {8, 0x29, "EvalTime24Sweep10S24", "EvalTime24Sweep10S24A"},
    {8, 0x31, "EvalTime16Sweep20S22", "EvalTime16Sweep20S22A"},
    {8, 0x35, "EvalTime16Sweep20S22", "EvalTime16Sweep20S22A"},
    {8, 0x15, "EvalTime16Sweep26Tag16", "EvalTime16Sweep26Tag16A"},
    {8, 0x0D, "EvalTime30Sweep20Tag8", "EvalTime30Sweep20Tag8A"},
    {8, 0x05, "EvalTime42Tag16", "EvalTime42Tag16A"},
    {8, 0x25, "EvalTime36S22", "EvalTime36S22A"},
    {8, 0x2D, "EvalTime36S22", "EvalTime36S22A"},
};
// Both bits together; comparisons against it need ==, since a plain non-zero test would also
// accept one bit alone.
constexpr uint32_t kDiffEndless = SweepMode::TimeDiff | SweepMode::Endless;

// The decoder's name by the table; "" for none.
std::string Expected(uint32_t width, uint32_t model, uint32_t code, uint32_t sweepmode)
{
    const bool veror = model == 6;
    for (const Row& r : kDecoders)
        if (r.width == width && r.code == code) return veror ? r.veror : r.korv;
    // Must follow the table search, which has already returned for 0x18. Any other code lands here
    // at width 4, so 0x05 gives EvalTime16Sweep10 although it is a listed code at width 8.
    if (width == 4) return veror ? "EvalTime16Sweep10A" : "EvalTime16Sweep10";
    if (width == 8 && code == 0x1) {
        if ((sweepmode & kDiffEndless) == kDiffEndless) return veror ? "EvalTime53DiffEndlessA" : "EvalTime53DiffEndless";
        return veror ? "EvalTime53TagA" : "EvalTime53Tag";
    }
    // Reached by widths 0, 2 and 16, and by 8-byte codes without a row, such as 0x18, which is
    // listed for 4 bytes only.
    return "";
}

TEST(DecoderChoice, EveryWidthModelAndCode)
{
    // None, each bit alone, both, and both with all other bits set: the last shows that unrelated
    // sweepmode bits do not change the choice.
    const uint32_t sweepmodes[] = {0, SweepMode::TimeDiff, SweepMode::Endless, kDiffEndless, 0xFFFFFFFF};
    for (uint32_t width : {0u, 2u, 4u, 8u, 16u})
        for (uint32_t model : {0u, 4u, 5u, 6u, 7u})
            for (uint32_t code = 0; code <= 0x100; ++code)
                for (uint32_t sweepmode : sweepmodes) {
                    const DecoderChoice choice = ChooseDecoder(width, model, code, sweepmode);
                    const std::string expected = Expected(width, model, code, sweepmode);
                    // Stops the test at the first mismatch; otherwise one wrong rule could report
                    // thousands of the 5 * 5 * 257 * 5 = 32125 combinations.
                    ASSERT_EQ(choice.name, expected)
                        << "width " << width << " model " << model << " code " << code << " sweepmode " << sweepmode;
                    // A missing decoder must show in both members: the function is null exactly
                    // when the name is empty.
                    EXPECT_EQ(choice.decode == nullptr, expected.empty());
                }
    EXPECT_EQ(ChooseDecoder(4, 4, 0xFFFFFFFF, 0).name, std::string("EvalTime16Sweep10"));
    // The low 16 bits are 0x5, a listed code, so a choice that cut the code to 16 bits would
    // wrongly find EvalTime42Tag16.
    EXPECT_EQ(ChooseDecoder(8, 4, 0x10005, 0).decode, nullptr);
}

TEST(DecoderChoice, BuiltDecodersAndTheOthers)
{
    // The sweep above compares names and null only; comparing addresses here catches a right name
    // paired with the wrong function.
    EXPECT_EQ(ChooseDecoder(4, 4, 0x18, 0).decode, &EvalTime26);
    EXPECT_EQ(ChooseDecoder(4, 5, 0x18, 0).decode, &EvalTime26);
    EXPECT_EQ(ChooseDecoder(4, 6, 0x18, 0).decode, &EvalTime26A);
    EXPECT_EQ(ChooseDecoder(8, 4, 0x5, 0).decode, &EvalTime42Tag16);
    EXPECT_EQ(ChooseDecoder(8, 6, 0x5, 0).decode, &EvalTime42Tag16A);
    for (uint32_t code : {0x25u, 0x2Du}) {
        EXPECT_EQ(ChooseDecoder(8, 5, code, 0).decode, &EvalTime36S22);
        EXPECT_EQ(ChooseDecoder(8, 6, code, 0).decode, &EvalTime36S22A);
    }
    // 0x1: time differences in Endless mode need both sweepmode bits.
    for (uint32_t sweepmode : {0u, SweepMode::TimeDiff, SweepMode::Endless, SweepMode::TagBits | SweepMode::TimeDiff}) {
        EXPECT_EQ(ChooseDecoder(8, 4, 0x1, sweepmode).decode, &EvalTime53Tag) << sweepmode;
        EXPECT_EQ(ChooseDecoder(8, 6, 0x1, sweepmode).decode, &EvalTime53TagA) << sweepmode;
    }
    for (uint32_t sweepmode : {kDiffEndless, kDiffEndless | SweepMode::TagBits}) {
        EXPECT_EQ(ChooseDecoder(8, 4, 0x1, sweepmode).decode, &EvalTime53DiffEndless) << sweepmode;
        EXPECT_EQ(ChooseDecoder(8, 6, 0x1, sweepmode).decode, &EvalTime53DiffEndlessA) << sweepmode;
    }
    // The formats with sweep counter; 32-bit words of any code but 0x18 are 0x1c.
    const struct {
        uint32_t width;
        uint32_t code;
        EventDecoder korv;
        EventDecoder veror;
    } sweepRows[] = {
        {4, 0x1C, EvalTime16Sweep10, EvalTime16Sweep10A},
        {4, 0x09, EvalTime16Sweep10, EvalTime16Sweep10A},
        {8, 0x09, EvalTime38Sweep20, EvalTime38Sweep20A},
        {8, 0x0D, EvalTime30Sweep20Tag8, EvalTime30Sweep20Tag8A},
        {8, 0x11, EvalTime22Sweep20Tag16, EvalTime22Sweep20Tag16A},
        {8, 0x15, EvalTime16Sweep26Tag16, EvalTime16Sweep26Tag16A},
        {8, 0x31, EvalTime16Sweep20S22, EvalTime16Sweep20S22A},
        {8, 0x35, EvalTime16Sweep20S22, EvalTime16Sweep20S22A},
        {8, 0x21, EvalTime24Sweep10S24, EvalTime24Sweep10S24A},
        {8, 0x29, EvalTime24Sweep10S24, EvalTime24Sweep10S24A},
    };
    for (const auto& r : sweepRows) {
        // The second value has both bits that switch code 0x1 to another decoder; for these codes
        // it must make no difference.
        for (uint32_t sweepmode : {0u, SweepMode::TimeDiff | SweepMode::TagBits | SweepMode::Endless}) {
            EXPECT_EQ(ChooseDecoder(r.width, 4, r.code, sweepmode).decode, r.korv) << r.code;
            EXPECT_EQ(ChooseDecoder(r.width, 5, r.code, sweepmode).decode, r.korv) << r.code;
            EXPECT_EQ(ChooseDecoder(r.width, 6, r.code, sweepmode).decode, r.veror) << r.code;
        }
    }
}

class DecodeEventBlockTest : public DecoderTest {};

TEST_F(DecodeEventBlockTest, WholeWordsToTheModulesDecoder)
{
    struct Case {
        uint32_t model;
        uint16_t timePatch;
        // The same two words count one spectrum higher for model 6: code 9 goes to spectrum 1
        // there and to spectrum 0 for models 4 and 5.
        std::vector<Hit> hits; // of two words, codes 9 and 10 at time 5
    };
    const Case cases[] = {
        {4, 0x18, {{0, 5}, {1, 5}}},
        {6, 0x18, {{1, 5}, {2, 5}}},
        {5, 0x05, {{0, 5}, {1, 5}}},
        {6, 0x05, {{1, 5}, {2, 5}}},
        {4, 0x25, {{0, 5}, {1, 5}}},
        {6, 0x2D, {{1, 5}, {2, 5}}},
        {5, 0x01, {{0, 5}, {1, 5}}},
        {6, 0x01, {{1, 5}, {2, 5}}},
        {4, 0x09, {{0, 5}, {1, 5}}},
        {6, 0x1C, {{1, 5}, {2, 5}}},
        {6, 0x31, {{1, 5}, {2, 5}}},
        {4, 0x03, {}}, // no decoder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " time_patch " << c.timePatch);
        StartRun({.model = c.model, .timePatch = c.timePatch});
        // Has to come after StartRun, which points the value sections at the run's own arrays;
        // this call redirects them to those that Value reads.
        MapValues();
        // A code without a word format borrows that of 0x5, so the block still holds real events
        // and an empty result comes from the missing decoder.
        const WordBuilder words(FindWordFormat(c.timePatch) ? c.timePatch : 0x5);
        const uint32_t width = gEval.EventWidth[0];
        std::vector<unsigned char> block(3 * width);
        const uint64_t w[] = {words.Event(9, 5), words.Event(10, 5), words.Event(11, 5)};
        // Packs the words without gaps at the run's width; at width 4 this copies the low half of
        // each 64-bit word on a little-endian machine.
        for (int i = 0; i < 3; ++i) std::memcpy(block.data() + i * width, &w[i], width);
        // The third word is cut: a remainder of a word is not decoded.
        DecodeEventBlock(0, block.data(), 3 * width - 1);
        // With width 8 the block is 23 bytes long, with width 4 it is 11: two whole words either
        // way. Totals of all spectra are compared too, so a count from the cut third word would
        // fail wherever it landed.
        ExpectCounts(c.hits);
    }
}

TEST_F(DecodeEventBlockTest, BlockWithoutHistogramOnlyCountsItsWords)
{
    StartRun({.timePatch = 0x5});
    MapValues();
    // A start value other than zero shows that the block's words are added to the sum and do not
    // replace it.
    gStatus[0].totalsum = 5;
    // 31 bytes hold three whole 8-byte words; the 7 left over do not count, so the sum goes from 5
    // to 8.
    CountBlockWithoutHistogram(0, 8 * 3 + 7);
    EXPECT_EQ(gStatus[0].totalsum, 8.0);
    // The new sum must also reach the value section of the module's first spectrum, not just the
    // status record.
    EXPECT_EQ(Value(0, SpectrumValue::totalsum), 8.0);
    // An empty list requires a total of zero in every spectrum.
    ExpectCounts({});
}

} // namespace
