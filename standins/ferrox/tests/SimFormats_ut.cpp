#include <gtest/gtest.h>

#include "SimFormats.h"
#include "SimTestBus.h"

using namespace ferrox;

// Every row against the independent layout table, with all fields at their largest value, so
// that a field that is too wide or in the wrong place spills into its neighbour.
TEST(SimFormats, EveryRowPlacesEveryFieldWhereTheTableSays)
{
    for (const FormatRow& r : kFormatRows) {
        for (int speed = 3; speed <= 7; ++speed) {
            FormatRow f = FormatFor(r.code, speed);
            EventFields e{0xF, 1, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, true};
            uint64_t w = EncodeWord(f, e);
            test::Decoded d{};
            ASSERT_TRUE(test::DecodeWord(r.code, speed, w, &d)) << std::hex << int(r.code);
            EXPECT_EQ(d.time, FieldMask(f.timeBits));
            EXPECT_EQ(d.sweep, FieldMask(f.sweepBits) * (f.sweepBits != 0));
            EXPECT_EQ(d.tag, FieldMask(f.tagBits) * (f.tagBits != 0));
            EXPECT_TRUE(d.lost);
            // All bits of the word are used exactly: time, sweeps, tags, S fields and the top bit.
            unsigned used = 5 + f.timeBits + f.sweepBits + f.tagBits + f.s1Bits + f.s2Bits + 1;
            EXPECT_EQ(used, f.width * 8u) << std::hex << int(r.code);
            if (f.width == 4) {
                EXPECT_EQ(w >> 32, 0u);
            }
        }
    }
}

TEST(SimFormats, LiteralWords)
{
    // 0x1C: STOP code 9, falling, time 0x1234, sweep 5, data lost.
    EventFields e{9, 1, 0x1234, 5, 0, 0, 0, true};
    EXPECT_EQ(EncodeWord(FormatFor(0x1C, 6), e), 0x80000000u | (5u << 21) | (0x1234u << 5) | 0x10u | 9u);
    // 0x1 at speed 3: 8 tag bits from bit 55; at speed 6: 5 tag bits from bit 58.
    EventFields t{8, 0, 1, 0, 1, 0, 0, false};
    EXPECT_EQ(EncodeWord(FormatFor(0x1, 3), t), (1ull << 55) | (1u << 5) | 8u);
    EXPECT_EQ(EncodeWord(FormatFor(0x1, 6), t), (1ull << 58) | (1u << 5) | 8u);
    // 0x21: S1 at 39 (12 bits), S2 at 51 (12 bits).
    EventFields s{8, 0, 0, 0, 0, 0xABC, 0x123, false};
    EXPECT_EQ(EncodeWord(FormatFor(0x21, 6), s), (0x123ull << 51) | (0xABCull << 39) | 8u);
    // A code the server never programs takes the 0x18 or 0x1 layout.
    EXPECT_EQ(FormatFor(0x1A, 6).code, 0x18);
    EXPECT_EQ(FormatFor(0x3, 6).code, 0x01);
}
