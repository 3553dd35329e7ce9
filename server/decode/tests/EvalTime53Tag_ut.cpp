// The decoders of 64-bit words of time_patch 0x1 (EvalTime53Tag): time and tag field split by
// the module's speed code, the all-ones rule of the 53-bit layout, the Endless channel of
// loops A and C.
#include <vector>

#include <gtest/gtest.h>

#include "DecoderTest.h"
#include "Settings.h"

namespace {

constexpr uint32_t kTags = SweepMode::TagBits;
constexpr uint32_t kEndless = SweepMode::Endless;
constexpr uint32_t kDiff = SweepMode::TimeDiff;

class EvalTime53TagTest : public DecoderTest {};

// Bits 5..57 all ones: the whole time field at speed code 6, time and low tag bits below.
TEST_F(EvalTime53TagTest, AllOnesOnlyInThe53BitLayout)
{
    struct Case {
        int speed;
        uint32_t channel; // time bits all ones, binned by 2^45; 0 when read as time 0
    };
    const Case cases[] = {{3, 32}, {4, 64}, {5, 128}, {6, 0}, {7, 0}};
    for (const Case& c : cases) {
        for (uint32_t mode : {0u, kTags}) {
            SCOPED_TRACE(testing::Message() << "speed " << c.speed << " sweepmode " << mode);
            const WordBuilder w(0x1, c.speed);
            const int timeBits = w.Format().time.bits;
            const uint64_t time = (1ull << timeBits) - 1;
            const uint64_t tag = (1ull << (53 - timeBits)) - 1; // the rest of bits 5..57
            StartRun({.timePatch = 0x1, .speed = c.speed, .bitshift = 45, .sweepmode = mode});
            Decode(EvalTime53Tag, {w({.code = 9, .time = time, .tag = tag})});
            ExpectCounts({{0, c.channel}});
            // A START word of all ones is a start only where the time reads as 0.
            StartRun({.timePatch = 0x1, .speed = c.speed, .sweepmode = mode});
            Decode(EvalTime53TagA, {w({.code = 6, .time = time, .tag = tag})});
            EXPECT_EQ(gStatus[0].starts, c.channel == 0 ? 1.0 : 0.0);
        }
    }
    // Loop B takes the 53-bit time as it is: a stop 5 after a reference at 2^53 - 6.
    const WordBuilder w(0x1, 6);
    StartRun({.timePatch = 0x1, .sweepmode = kDiff});
    Decode(EvalTime53Tag, Words(w, {{.code = 9, .falling = true, .time = (1ull << 53) - 6},
                                    {.code = 10, .time = (1ull << 53) - 1}}));
    ExpectCounts({{0, 0}, {1, 5}});
}

TEST_F(EvalTime53TagTest, TagFieldBySpeedCode)
{
    struct Case {
        int speed;
        uint64_t tag;   // the field above the time
        int32_t tagbits;
        uint32_t row;
    };
    // Speed 3: bits 55..62 = 0x81; speed 4: bits 56..62; speed 6: bits 58..62.
    const Case cases[] = {{3, 0x81, 8, 0x81}, {3, 0x81, 1, 1}, {4, 0x41, 7, 0x41}, {6, 0x11, 5, 0x11}, {6, 0x11, 4, 1}};
    for (const Case& c : cases) {
        for (const EventDecoder decoder : {EvalTime53Tag, EvalTime53TagA}) {
            SCOPED_TRACE(testing::Message() << "speed " << c.speed << " tagbits " << c.tagbits);
            StartRun({.model = decoder == EvalTime53Tag ? 4u : 6u, .timePatch = 0x1, .speed = c.speed, .range = 4,
                      .sweepmode = kTags, .cycles = 130, .tagbits = c.tagbits});
            const WordBuilder w(0x1, c.speed);
            Decode(decoder, {w({.code = 10, .time = 3, .tag = c.tag})});
            ExpectCounts({{decoder == EvalTime53Tag ? 1 : 2, c.row * 4 + 3}});
        }
    }
}

TEST_F(EvalTime53TagTest, EndlessChannel)
{
    RunSetup wide{.timePatch = 0x1, .range = 2048, .sweepmode = kEndless};
    RunSetup range192{.timePatch = 0x1, .range = 192, .sweepmode = kEndless};
    RunSetup folded{.timePatch = 0x1, .range = 100, .sweepmode = kEndless | SweepMode::Folded, .periods = 3,
                    .folding = 1};
    RunSetup offset{.timePatch = 0x1, .range = 1024, .sweepmode = kEndless, .fstchan = 1}; // 64 bins at speed 6
    RunSetup tags{.timePatch = 0x1, .range = 1024, .sweepmode = kEndless | kTags, .cycles = 4, .tagbits = 2};
    const WordCase cases[] = {
        // The mask is the first spectrum's range - 1 (set to 1024 below) for every input.
        {"the time modulo the first spectrum's range", EvalTime53Tag, wide,
         {{.code = 9, .time = 5}, {.code = 10, .time = 1029}, {.code = 15, .time = 1024 * 1000 + 5}},
         {{0, 5}, {1, 5}, {6, 5}}},
        {"VEROR", EvalTime53TagA, wide, {{.code = 10, .time = 1029}}, {{2, 5}}},
        {"a range that is no power of two leaves channels empty", EvalTime53Tag, range192,
         {{.code = 9, .time = 64}, {.code = 9, .time = 100}, {.code = 9, .time = 130}, {.code = 9, .time = 200}},
         {{0, 0}, {0, 36}, {0, 130}, {0, 136}}},
        {"folding alone decides", EvalTime53Tag, folded, {{.code = 9, .time = 250}, {.code = 9, .time = 300}},
         {{0, 50}}},
        {"a time below the first-channel offset wraps", EvalTime53Tag, offset, {{.code = 9, .time = 10}},
         {{0, 970}}},
        {"loop C", EvalTime53Tag, tags, {{.code = 9, .time = 1024 * 7 + 5, .tag = 2}}, {{0, 2 * 1024 + 5}}},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartRun(c.setup);
        if (c.setup.range == 2048) gSetting[0].range = 1024; // its section stays 2048 wide
        std::vector<uint64_t> block;
        const WordBuilder w(0x1);
        for (const EventFields& f : c.words) block.push_back(w(f));
        Decode(c.decoder, block);
        ExpectCounts(c.hits);
    }
}

TEST_F(EvalTime53TagTest, BufferedStopEntersWithoutTagBlock)
{
    const WordBuilder w(0x1, 4);
    StartRun({.timePatch = 0x1, .speed = 4, .range = 16, .sweepmode = kDiff | kTags, .cycles = 4, .tagbits = 2});
    Decode(EvalTime53Tag, Words(w, {{.code = 10, .time = 1005, .tag = 3},
                                    {.code = 9, .time = 1000},
                                    {.code = 10, .time = 1006, .tag = 3}}));
    ExpectCounts({{1, 5}, {1, 3 * 16 + 6}});
}

} // namespace
