// The list-mode event word formats as the simulated modules write them, one row per format
// code (register 0x0F). Layout of every row:
//
//   bits 0-3 input code | bit 4 edge (1 = falling) | time from bit 5 | sweep counter |
//   tags or counter fields S1, S2 | top bit data lost (31 or 63)
//
// A field of width 0 is absent. Format 0x1 splits its bits 5-62 between time and tags by the
// speed code; FormatFor() fills that row in.
#pragma once

#include <cstdint>

namespace ferrox {

struct FormatRow {
    uint8_t code;       // time_patch
    uint8_t width;      // bytes per word: 4 or 8
    uint8_t timeBits;   // time field from bit 5
    uint8_t sweepPos, sweepBits;
    uint8_t tagPos, tagBits;
    uint8_t s1Pos, s1Bits;
    uint8_t s2Pos, s2Bits;
    constexpr bool operator==(const FormatRow&) const = default;
};

// The rows of every code the server programs. Code 0x1 is stored for speed code 6 (53-bit
// time, 5 tag bits at 58-62).
inline constexpr FormatRow kFormatRows[] = {
    //code width time  sweep    tags     S1       S2
    {0x18, 4, 26, 0, 0, 0, 0, 0, 0, 0, 0},
    {0x1C, 4, 16, 21, 10, 0, 0, 0, 0, 0, 0},
    {0x09, 8, 38, 43, 20, 0, 0, 0, 0, 0, 0},
    {0x0D, 8, 30, 35, 20, 55, 8, 0, 0, 0, 0},
    {0x11, 8, 22, 27, 20, 47, 16, 0, 0, 0, 0},
    {0x15, 8, 16, 21, 26, 47, 16, 0, 0, 0, 0},
    {0x05, 8, 42, 0, 0, 47, 16, 0, 0, 0, 0},
    {0x01, 8, 53, 0, 0, 58, 5, 0, 0, 0, 0},
    {0x21, 8, 24, 29, 10, 0, 0, 39, 12, 51, 12},
    {0x29, 8, 24, 29, 10, 0, 0, 39, 24, 0, 0},
    {0x31, 8, 16, 21, 20, 0, 0, 41, 11, 52, 11},
    {0x35, 8, 16, 21, 20, 0, 0, 41, 22, 0, 0},
    {0x25, 8, 36, 0, 0, 0, 0, 41, 11, 52, 11},
    {0x2D, 8, 36, 0, 0, 0, 0, 41, 22, 0, 0},
};
static_assert(sizeof(kFormatRows) / sizeof(kFormatRows[0]) == 14);

// Format 0x1 shares its bits 5-62 between time and tags by the speed code.
constexpr FormatRow SplitFormat1(FormatRow r, int speed)
{
    int tags = speed == 3 ? 8 : speed == 4 ? 7 : speed == 5 ? 6 : 5;
    r.timeBits = static_cast<uint8_t>(58 - tags);
    r.tagPos = static_cast<uint8_t>(63 - tags);
    r.tagBits = static_cast<uint8_t>(tags);
    return r;
}

// The row for a format code; `speed` is the speed code 3..7 that splits format 0x1. Codes
// outside the table take the layout of 0x18 (32-bit codes) or 0x1 (64-bit codes).
FormatRow FormatFor(uint16_t code, int speed);

struct EventFields {
    uint32_t code;   // input code 0..15
    uint32_t edge;   // 0 rising, 1 falling
    uint64_t time;   // bins; cut to the field
    uint64_t sweep;  // cut to the field
    uint64_t tag;    // cut to the field
    uint64_t s1, s2; // cut to their fields
    bool lost;
};

constexpr uint64_t FieldMask(unsigned bits) { return bits >= 64 ? ~0ull : ((1ull << bits) - 1); }

inline uint64_t EncodeWord(const FormatRow& f, const EventFields& e)
{
    uint64_t w = (e.code & 15u) | (uint64_t(e.edge & 1u) << 4) | ((e.time & FieldMask(f.timeBits)) << 5);
    if (f.sweepBits) w |= (e.sweep & FieldMask(f.sweepBits)) << f.sweepPos;
    if (f.tagBits) w |= (e.tag & FieldMask(f.tagBits)) << f.tagPos;
    if (f.s1Bits) w |= (e.s1 & FieldMask(f.s1Bits)) << f.s1Pos;
    if (f.s2Bits) w |= (e.s2 & FieldMask(f.s2Bits)) << f.s2Pos;
    if (e.lost) w |= 1ull << (f.width * 8 - 1);
    return w;
}

} // namespace ferrox
