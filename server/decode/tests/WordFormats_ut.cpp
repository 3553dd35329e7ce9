// The word formats and their texts against golden tables copied from the format description
// (bit ranges, masks, the header, longest-sweep and inspection texts), for every code and
// speed code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WordFormats.h"

namespace {

// An inclusive bit range as the format description writes it. The width is hi - lo + 1, so {5, 30}
// stands for 26 bits.
struct Range {
    int lo;
    int hi; // both ends included; lo = -1: the format has no such field
};
// Marks an absent field. ExpectField looks only at the sign of lo and then requires a width of 0,
// so the position of an absent field is left unchecked.
constexpr Range kNone{-1, -1};

// One expected layout. The rows are filled by position, so the order of the members is part of
// every row below: time, sweeps, tags, S1, S2, then the data_lost bit and the mask.
struct GoldenFormat {
    uint16_t code;
    int widthBits;
    Range time, sweeps, tags, s1, s2;
    int dataLost;
    // Covers bit 0 up to the last time bit, which means input code, edge and time without the
    // fields above. For 0x1C the time ends at bit 20, so 21 ones give 0x1FFFFF.
    uint64_t wordMask;
};

// Format 0x1 is listed at speed code 6 (and 7 and any other).
constexpr GoldenFormat kGoldenFormats[] = {
    {0x18, 32, {5, 30}, kNone, kNone, kNone, kNone, 31, 0x7FFFFFFF},
    {0x1C, 32, {5, 20}, {21, 30}, kNone, kNone, kNone, 31, 0x1FFFFF},
    {0x9, 64, {5, 42}, {43, 62}, kNone, kNone, kNone, 63, 0x7FFFFFFFFFF},
    {0xD, 64, {5, 34}, {35, 54}, {55, 62}, kNone, kNone, 63, 0x7FFFFFFFF},
    {0x11, 64, {5, 26}, {27, 46}, {47, 62}, kNone, kNone, 63, 0x7FFFFFF},
    {0x15, 64, {5, 20}, {21, 46}, {47, 62}, kNone, kNone, 63, 0x1FFFFF},
    {0x5, 64, {5, 46}, kNone, {47, 62}, kNone, kNone, 63, 0x7FFFFFFFFFFF},
    {0x1, 64, {5, 57}, kNone, {58, 62}, kNone, kNone, 63, 0x3FFFFFFFFFFFFFF},
    {0x21, 64, {5, 28}, {29, 38}, kNone, {39, 50}, {51, 62}, 63, 0x1FFFFFFF},
    {0x29, 64, {5, 28}, {29, 38}, kNone, {39, 62}, kNone, 63, 0x1FFFFFFF},
    {0x31, 64, {5, 20}, {21, 40}, kNone, {41, 51}, {52, 62}, 63, 0x1FFFFF},
    {0x35, 64, {5, 20}, {21, 40}, kNone, {41, 62}, kNone, 63, 0x1FFFFF},
    {0x25, 64, {5, 40}, kNone, kNone, {41, 51}, {52, 62}, 63, 0x1FFFFFFFFFF},
    {0x2D, 64, {5, 40}, kNone, kNone, {41, 62}, kNone, 63, 0x1FFFFFFFFFF},
};

// Expected split of format 0x1 for one speed code. Time and tags share bits 5..62 and only the
// border between them moves, so the word mask has to move with the time field.
struct GoldenSplit {
    int speed;
    Range time, tags;
    uint64_t wordMask;
};
// From speed code 3 to 6 the time field gains one bit per step and the tags lose one, from 8 down
// to 5. The rows for 7 and 9 pin that other speed codes get the split of 6.
constexpr GoldenSplit kGoldenFormat1[] = {
    {3, {5, 54}, {55, 62}, 0x7FFFFFFFFFFFFF},
    {4, {5, 55}, {56, 62}, 0xFFFFFFFFFFFFFF},
    {5, {5, 56}, {57, 62}, 0x1FFFFFFFFFFFFFF},
    {6, {5, 57}, {58, 62}, 0x3FFFFFFFFFFFFFF},
    {7, {5, 57}, {58, 62}, 0x3FFFFFFFFFFFFFF},
    {9, {5, 57}, {58, 62}, 0x3FFFFFFFFFFFFFF},
};

// Masks of the S value after it has been shifted down to bit 0, not of the raw word. S1 takes the
// low bits and S2 those above it.
struct GoldenSMasks {
    uint16_t code;
    // s2Shift equals the width of S1, also when there is no S2: 0x31 has 11 bits of S1, so S2 is
    // 0x7FF << 11 = 0x3FF800, while 0x35 has a shift of 22 and an S2 mask of 0.
    uint32_t sMask, s1Mask, s2Mask, s2Shift;
};
constexpr GoldenSMasks kGoldenSMasks[] = {
    {0x31, 0x3FFFFF, 0x7FF, 0x3FF800, 11},   {0x35, 0x3FFFFF, 0x3FFFFF, 0, 22},
    {0x21, 0xFFFFFF, 0xFFF, 0xFFF000, 12},   {0x29, 0xFFFFFF, 0xFFFFFF, 0, 24},
    {0x25, 0x3FFFFF, 0x7FF, 0x3FF800, 11},   {0x2D, 0x3FFFFF, 0x3FFFFF, 0, 22},
};

// Compares one field of the format table with its golden range. The trace names code and field,
// because a bare mismatch of two small numbers would not tell which of the many calls failed.
void ExpectField(const WordField& field, Range range, uint16_t code, const char* name)
{
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code << " " << name);
    if (range.lo < 0) {
        EXPECT_EQ(field.bits, 0);
        return;
    }
    EXPECT_EQ(field.lo, range.lo);
    EXPECT_EQ(field.bits, range.hi - range.lo + 1);
}

// Checks the table in two ways: every field against the golden row, and the fields against each
// other, so that a wrong golden row that leaves a hole or an overlap is noticed too.
TEST(WordFormats, EveryFormatMatchesItsLayout)
{
    // The loop below runs over the golden rows only. Without this count a format added to the
    // table but not to the golden list would go untested.
    EXPECT_EQ(kWordFormatCount, static_cast<int>(std::size(kGoldenFormats)));
    for (const GoldenFormat& g : kGoldenFormats) {
        WordFormat f{};
        // Speed code 6 matters for format 0x1 alone, whose golden row is the split at that speed.
        // The assertion is fatal because the remaining checks would read a format that was not
        // filled in.
        ASSERT_TRUE(WordFormatFor(g.code, 6, &f)) << std::hex << g.code;
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << g.code);
        EXPECT_EQ(f.bytes * 8, g.widthBits);
        EXPECT_EQ(EventWidthOf(g.code), static_cast<uint32_t>(g.widthBits / 8));
        ExpectField(f.time, g.time, g.code, "time");
        ExpectField(f.sweeps, g.sweeps, g.code, "sweeps");
        ExpectField(f.tags, g.tags, g.code, "tags");
        ExpectField(f.s1, g.s1, g.code, "S1");
        ExpectField(f.s2, g.s2, g.code, "S2");
        EXPECT_EQ(f.DataLostBit(), g.dataLost);
        EXPECT_EQ(f.WordMask(), g.wordMask);
        // The mask can be had from the format or directly from code and speed code; both ways must
        // agree.
        EXPECT_EQ(WordMaskOf(g.code, 6), g.wordMask);
        // The fields tile bits 5 to the bit below data_lost without gap or overlap.
        const uint64_t all = f.time.InPlace() | f.sweeps.InPlace() | f.tags.InPlace() | f.s1.InPlace() |
                             f.s2.InPlace();
        const int fieldBits = f.time.bits + f.sweeps.bits + f.tags.bits + f.s1.bits + f.s2.bits;
        // The sum of the widths and the union of the masks are needed together. An overlap could
        // hide a gap in the sum, and the union alone would not show an overlap. For 0x1C the
        // widths are 16 + 10 = 26, which is 31 - 5.
        EXPECT_EQ(fieldBits, g.dataLost - 5);
        // The right side has ones from bit 5 to the bit below data_lost: shifting by 64 - 31 = 33
        // leaves bits 0..30, and removing 0x1F takes off code and edge, giving 0x7FFFFFE0.
        EXPECT_EQ(all, (~0ull >> (64 - g.dataLost)) & ~0x1Full);
    }
}

// Only this format needs the speed code to be decoded. A word read with the split of another speed
// would take tag bits for time or the reverse.
TEST(WordFormats, Format1SplitsTimeAndTagsBySpeed)
{
    for (const GoldenSplit& g : kGoldenFormat1) {
        WordFormat f{};
        ASSERT_TRUE(WordFormatFor(0x1, g.speed, &f));
        SCOPED_TRACE(testing::Message() << "speed " << g.speed);
        ExpectField(f.time, g.time, 0x1, "time");
        ExpectField(f.tags, g.tags, 0x1, "tags");
        EXPECT_EQ(WordMaskOf(0x1, g.speed), g.wordMask);
    }
}

// These masks must follow the widths of s1 and s2 in the format table: changing a field there
// changes the expected values here as well.
TEST(WordFormats, CounterStampMasks)
{
    for (const GoldenSMasks& g : kGoldenSMasks) {
        const WordFormat* f = FindWordFormat(g.code);
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << g.code);
        EXPECT_EQ(f->SMask(), g.sMask);
        EXPECT_EQ(f->S1Mask(), g.s1Mask);
        EXPECT_EQ(f->S2Mask(), g.s2Mask);
        EXPECT_EQ(f->S2Shift(), g.s2Shift);
    }
    // Formats without stamps have none.
    EXPECT_EQ(FindWordFormat(0x9)->SMask(), 0u);
}

// An unknown code is reported by the return value and by a mask of 0, so callers have to check one
// of them before they use a format.
TEST(WordFormats, UnknownCodes)
{
    WordFormat f{};
    // The list mixes small codes with direct neighbours of known ones, such as 0x19 next to 0x18
    // and 0x1D next to 0x1C, so a lookup that ignored the lowest bit would fail.
    for (uint16_t code : {0x0, 0x2, 0x3, 0x7, 0x19, 0x1D, 0x41})
        EXPECT_FALSE(WordFormatFor(code, 6, &f)) << code;
    EXPECT_EQ(WordMaskOf(0x3, 6), 0u);
    EXPECT_EQ(EventWidthOf(0x18), 4u);
    EXPECT_EQ(EventWidthOf(0x1C), 4u);
    EXPECT_EQ(EventWidthOf(0x5), 8u);
}

// Words taken from the format description.
TEST(WordFormats, LiteralWords)
{
    // 0x18, input code 9, bits 5..30 all ones: the time field reads all ones.
    const WordFormat* f18 = FindWordFormat(0x18);
    // The low byte 0xE9 is 1110 1001: code 9 in bits 0..3, edge bit 4 clear, and the time field
    // starting with bit 5. Bit 31, data_lost, is clear.
    const uint64_t saturated = 0x7FFFFFE9;
    EXPECT_EQ(saturated & f18->TimeFieldMask(), f18->TimeFieldMask());
    EXPECT_EQ(f18->time.Get(saturated), 0x3FFFFFFu);
    // A 32-bit counter value 0x123456789A of register 2: low word field 0x56789A, high 0x1234.
    EXPECT_EQ(MakeCounterWordLow32(2, 0x123456789A), 0x56789A21u);
    // Both halves carry the register in bits 4..7 and the word's code in bits 0..3. The value is
    // cut at 24 bits: the low word holds 0x56789A, and 0x123456789A >> 24 = 0x1234 goes into this
    // one, followed by 0x22.
    EXPECT_EQ(MakeCounterWordHigh32(2, 0x123456789A), 0x00123422u);
    // A 64-bit word has room for the value in one piece above the low byte, so there is only code
    // 1: 0xABCDEF << 8, then register 8 and code 1 as 0x81.
    EXPECT_EQ(MakeCounterWord64(8, 0xABCDEF), 0xABCDEF81u);
    // 0x1 at speed 3 keeps 50 time bits; its 8 tags start at bit 55.
    WordFormat f1{};
    ASSERT_TRUE(WordFormatFor(0x1, 3, &f1));
    // Tags, time and code are set to distinct values, so a border in the wrong place shows. With
    // the split of speed code 6 the tags would start at bit 58 and read 0xA5 >> 3 = 0x14.
    const uint64_t tagged = (0xA5ull << 55) | (12345ull << 5) | 9;
    EXPECT_EQ(f1.tags.Get(tagged), 0xA5u);
    // The mask removes the tags and the shift removes code and edge, which leaves the plain time
    // value.
    EXPECT_EQ((tagged & f1.WordMask()) >> 5, 12345u);
    // 0x31: S1 in bits 41..51, S2 in bits 52..62.
    const WordFormat* f31 = FindWordFormat(0x31);
    // From the top: S2 = 0x3FF, S1 = 1, sweep 7, time 1 (0x20) and code 9. S1 sits on its lowest
    // bit and S2 leaves its top bit clear, so a field shifted by one bit reads a different value.
    const uint64_t stamped = (0x3FFull << 52) | (0x1ull << 41) | (7ull << 21) | 0x20 | 9;
    EXPECT_EQ(f31->s1.Get(stamped), 1u);
    EXPECT_EQ(f31->s2.Get(stamped), 0x3FFu);
    EXPECT_EQ(f31->sweeps.Get(stamped), 7u);
}

// Expected row of one input code in both numberings. A value of -1 means there is no slot or no
// mask bit.
struct CodeCase {
    int code;
    CodeKind kind;
    int korvSlot, korvBit, verorSlot, verorBit;
};
// Codes 6 and 8 share a slot, 7 in the first numbering and 0 in the second, but only code 8 has a
// mask bit. Codes 9 to 15 use slot code - 9 in the first and code - 8 in the second.
constexpr CodeCase kCodes[] = {
    {0, CodeKind::None, -1, -1, -1, -1},       {1, CodeKind::Counter, -1, -1, -1, -1},
    {2, CodeKind::CounterHigh, -1, -1, -1, -1}, {3, CodeKind::None, -1, -1, -1, -1},
    {4, CodeKind::None, -1, -1, -1, -1},       {5, CodeKind::None, -1, -1, -1, -1},
    {6, CodeKind::Event, 7, -1, 0, -1},        {7, CodeKind::None, -1, -1, -1, -1},
    {8, CodeKind::Event, 7, 7, 0, 0},          {9, CodeKind::Event, 0, 0, 1, 1},
    {10, CodeKind::Event, 1, 1, 2, 2},         {11, CodeKind::Event, 2, 2, 3, 3},
    {12, CodeKind::Event, 3, 3, 4, 4},         {13, CodeKind::Event, 4, 4, 5, 5},
    {14, CodeKind::Event, 5, 5, 6, 6},         {15, CodeKind::Event, 6, 6, 7, 7},
};

TEST(WordFormats, InputCodesOfBothNumberings)
{
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(c.code);
        const InputCodeRow& korv = InputCodesOf(4)[c.code];
        const InputCodeRow& duzir = InputCodesOf(5)[c.code];
        const InputCodeRow& veror = InputCodesOf(6)[c.code];
        EXPECT_EQ(korv.kind, c.kind);
        EXPECT_EQ(veror.kind, c.kind);
        // Compares addresses, not contents: models 4 and 5 must return the very same table, and an
        // equal copy would fail.
        EXPECT_EQ(&korv, &duzir);
        // Slots and mask bits are checked for event codes only. For the other kinds the -1 entries
        // are fillers and the table may hold anything there.
        if (c.kind != CodeKind::Event) continue;
        EXPECT_EQ(korv.slot, c.korvSlot);
        EXPECT_EQ(korv.maskBit, c.korvBit);
        EXPECT_EQ(veror.slot, c.verorSlot);
        EXPECT_EQ(veror.maskBit, c.verorBit);
    }
}

// --- Texts -----------------------------------------------------------------------------------

struct GoldenHeader {
    uint16_t code;
    // Only the lines specific to the code; the test adds the four common lines before them and
    // [DATA] after them.
    std::vector<std::string> lines; // "%s": the longest sweep
};
// The texts are compared character by character, including uneven spacing such as "( 10 bit)" for
// 0x1C and "(10 bit)" for 0x21. Aligning them here would break the test.
const std::vector<GoldenHeader> kGoldenHeaders = {
    {0x1C, {";bit5 ..20: timedata    (16 bit), max sweep length %s", ";bit21..30: sweeps      ( 10 bit)", ";bit31:     data_lost   ( 1 bit)"}},
    {0x15, {";bit5 ..20: timedata    (16 bit), max sweep length %s", ";bit21..46: sweeps      ( 26 bit)", ";bit47..62: tag0..tag15 ( 16 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x18, {";bit5 ..30: timedata    (26 bit), max sweep length %s", ";bit31:     data_lost   ( 1 bit)"}},
    {0x9, {";bit5 ..42: timedata    (38 bit), max sweep length %s", ";bit43..62: sweeps      (20 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x5, {";bit5 ..46: timedata    (42 bit), max sweep length %s", ";bit47..62: tag0..tag15 ( 16 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x1, {";bit5 ..57: timedata    (53 bit), max sweep length %s", ";bit58..62: tag0..tag4  ( 5 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0xD, {";bit5 ..34: timedata    (30 bit), max sweep length %s", ";bit35..54: sweeps      (20 bit)", ";bit55..62: tag0..tag7  ( 8 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x11, {";bit5 ..26: timedata    (22 bit), max sweep length %s", ";bit27..46: sweeps      (20 bit)", ";bit47..62: tag0..tag15 (16 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x31, {";bit5 ..20: timedata    (16 bit), max sweep length %s", ";bit21..40: sweeps      (20 bit)", ";bit41..51: S1_0..S1_10 (11 bit)", ";bit52..62: S2_0..S2_10 (11 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x35, {";bit5 ..20: timedata    (16 bit), max sweep length %s", ";bit21..40: sweeps      (20 bit)", ";bit41..62: S1_0..S1_21 (22 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x21, {";bit5 ..28: timedata    (24 bit), max sweep length %s", ";bit29..38: sweeps      (10 bit)", ";bit39..50: S1_0..S1_11 (12 bit)", ";bit51..62: S2_0..S2_11 (12 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x29, {";bit5 ..28: timedata    (24 bit), max sweep length %s", ";bit29..38: sweeps      (10 bit)", ";bit39..62: S1_0..S1_23 (24 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x25, {";bit5 ..40: timedata    (36 bit), max sweep length %s", ";bit41..51: S1_0..S1_10 (11 bit)", ";bit52..62: S2_0..S2_10 (11 bit)", ";bit63:     data_lost   ( 1 bit)"}},
    {0x2D, {";bit5 ..40: timedata    (36 bit), max sweep length %s", ";bit41..62: S1_0..S1_21 (22 bit)", ";bit63:     data_lost   ( 1 bit)"}},
};

struct GoldenLongest {
    std::vector<uint16_t> codes; // the codes whose header states this time width
    int timeBits;
    // Indexed with speed - 3, so callers must stay within speed codes 3..7.
    const char* bySpeed[5];      // speed codes 3..7
};
// Each text is the duration of 2^timeBits time bins. At speed code 3 a bin is 800 ps, so 16 bits
// give 65536 * 800 ps = 52.429 us; speed code 4 halves that to 26.214 us.
const std::vector<GoldenLongest> kGoldenLongest = {
    {{0x1C, 0x15, 0x31, 0x35}, 16, {"52.429 us", "26.214 us", "13.107 us", "6.5536 us", "5.2429 us"}},
    {{0x11}, 22, {"3.3554 ms", "1.6777 ms", "838.86 us", "419.43 us", "335.54 us"}},
    {{0x21, 0x29}, 24, {"13.422 ms", "6.7109 ms", "3.3554 ms", "1.6777 ms", "1.3422 ms"}},
    {{0x18}, 26, {"53.687 ms", "26.844 ms", "13.421 ms", "6.7109 ms", "5.3687 ms"}},
    {{0xD}, 30, {"858.99 ms", "429.50 ms", "214.75 ms", "107.37 ms", "85.899 ms"}},
    {{0x25, 0x2D}, 36, {"54.976 s", "27.488 s", "13.744 s", "6.8719 s", "5.4976 s"}},
    {{0x9}, 38, {"219.90 s", "109.95 s", "54.976 s", "27.488 s", "21.990 s"}},
    {{0x5}, 42, {"3518.4 s", "1759.2 s", "879.61 s", "439.80 s", "351.84 s"}},
    {{0x1}, 53, {"2001.6 h", "1000.8 h", "500.40 h", "250.20 h", "200.16 h"}},
};

// Finds the row by code, since several codes share one time width.
const GoldenLongest& LongestOf(uint16_t code)
{
    for (const GoldenLongest& g : kGoldenLongest)
        for (uint16_t c : g.codes)
            if (c == code) return g;
    // A missing code is recorded as a non-fatal failure, because the fatal assertions of
    // GoogleTest need a function returning void. The first row is returned just to keep the
    // reference valid.
    ADD_FAILURE() << "no longest sweep for " << code;
    return kGoldenLongest[0];
}

// Takes only the first count lines, so comparing the result with an expected vector also catches a
// missing or an extra line.
std::vector<std::string> Lines(const LayoutText& text)
{
    std::vector<std::string> lines;
    for (int i = 0; i < text.count; ++i) lines.emplace_back(text.line[i]);
    return lines;
}

// Lower case without prefix, as the texts print it: 0x1C becomes "1c". Four digits and the
// terminator fit well into the buffer.
std::string Hex(uint16_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", code);
    return text;
}

TEST(LayoutTexts, ListHeaderOfEveryCodeAndSpeed)
{
    for (const GoldenHeader& g : kGoldenHeaders) {
        const GoldenLongest& longest = LongestOf(g.code);
        for (int speed = 3; speed <= 7; ++speed) {
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << g.code << std::dec << " speed " << speed);
            // The lowest bit of the code tells the word size: odd codes have 8 bytes, even ones
            // such as 0x18 and 0x1C have 4.
            std::vector<std::string> expected = {"time_patch=" + Hex(g.code),
                                                 ";datalength=" + std::to_string(g.code & 1 ? 8 : 4) + " bytes",
                                                 ";bit0..3: channel# 1..8 ( 4 bit)", ";bit4: edge 0=up / 1=dn ( 1 bit)"};
            // The line is copied on purpose: the placeholder is replaced in the copy, and the
            // golden line is needed again for the next speed code.
            for (std::string line : g.lines) {
                const size_t at = line.find("%s");
                if (at != std::string::npos) line.replace(at, 2, longest.bySpeed[speed - 3]);
                expected.push_back(line);
            }
            expected.push_back("[DATA]");
            LayoutText text{};
            ListHeaderText(g.code, speed, &text);
            EXPECT_EQ(Lines(text), expected);
            // The duration is also asked for directly by width, which ties the text in the header
            // to the lookup behind it.
            EXPECT_STREQ(LongestSweepText(longest.timeBits, speed), longest.bySpeed[speed - 3]);
        }
    }
}

TEST(LayoutTexts, ListHeaderEdges)
{
    LayoutText text{};
    // 0x1 at speed 3 carries 8 tag bits, yet the header states 53 time bits and 5 tags.
    ListHeaderText(0x1, 3, &text);
    // Index 4 is the first line specific to the code, after time_patch, datalength, channel and
    // edge.
    EXPECT_STREQ(text.line[4], ";bit5 ..57: timedata    (53 bit), max sweep length 2001.6 h");
    EXPECT_STREQ(text.line[5], ";bit58..62: tag0..tag4  ( 5 bit)");
    // 2^26 bins of 800 ps.
    ListHeaderText(0x18, 3, &text);
    EXPECT_STREQ(text.line[4], ";bit5 ..30: timedata    (26 bit), max sweep length 53.687 ms");
    // A code without layout gets only the common lines.
    ListHeaderText(0x3, 6, &text);
    // The same text object is filled again here, so the function must start its count anew; lines
    // kept from the call before would make the comparison fail.
    EXPECT_EQ(Lines(text), (std::vector<std::string>{"time_patch=3", ";datalength=8 bytes",
                                                     ";bit0..3: channel# 1..8 ( 4 bit)",
                                                     ";bit4: edge 0=up / 1=dn ( 1 bit)", "[DATA]"}));
    // No text is defined for a speed code outside 3..7.
    EXPECT_STREQ(LongestSweepText(16, 2), "");
    EXPECT_STREQ(LongestSweepText(16, 8), "");
    // 17 is not the time width of any format, so there is no text although the speed code is
    // valid.
    EXPECT_STREQ(LongestSweepText(17, 6), "");
    ListHeaderText(0x1C, 8, &text);
    // The header line is still written when no duration is known; it just ends after "length "
    // with the trailing space.
    EXPECT_STREQ(text.line[4], ";bit5 ..20: timedata    (16 bit), max sweep length ");
}

// Expected inspection lines of one code, without the three head lines that InspectHead supplies.
struct GoldenInspect {
    uint16_t code;
    std::vector<std::string> lines;
};
// Format 0x1 has no row because its tag line depends on the speed code. The wording differs from
// the list header: no semicolon, no sweep length, and shortened S ranges such as S1_0.._21.
const std::vector<GoldenInspect> kGoldenInspect = {
    {0x1C, {"bit5   ..20: timedata    (16 bit)", "bit21..30: sweeps      (10 bit)", "bit31:       data_lost     ( 1 bit)"}},
    {0x18, {"bit5   ..30: timedata    (26 bit)", "bit31:       data_lost     ( 1 bit)"}},
    {0x15, {"bit5   ..20: timedata    (16 bit)", "bit21..46: sweeps      (26 bit)", "bit47..62: tag0..tag15 (16 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x11, {"bit5   ..26: timedata    (22 bit)", "bit27..46: sweeps      (20 bit)", "bit47..62: tag0..tag15 (16 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0xD, {"bit5   ..34: timedata    (30 bit)", "bit35..54: sweeps      (20 bit)", "bit55..62: tag0..tag7 (8 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x9, {"bit5   ..42: timedata    (38 bit)", "bit43..62: sweeps      (20 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x5, {"bit5   ..46: timedata    (42 bit)", "bit47..62: tag0..tag15 (16 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x35, {"bit5   ..20: timedata    (16 bit)", "bit21..40: sweeps      (20 bit)", "bit41..62: S1_0.._21 (22 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x31, {"bit5   ..20: timedata    (16 bit)", "bit21..40: sweeps      (20 bit)", "bit41..51: S1_0.._10 (11 bit)", "bit52..62: S2_0.._10 (11 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x29, {"bit5   ..28: timedata    (24 bit)", "bit29..38: sweeps      (10 bit)", "bit39..62: S1_0.._23 (24 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x21, {"bit5   ..28: timedata    (24 bit)", "bit29..38: sweeps      (10 bit)", "bit39..50: S1_0.._11 (12 bit)", "bit51..62: S2_0.._11 (12 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x2D, {"bit5   ..40: timedata    (36 bit)", "bit41..62: S1_0.._21 (22 bit)", "bit63:       data_lost     ( 1 bit)"}},
    {0x25, {"bit5   ..40: timedata    (36 bit)", "bit41..51: S1_0.._10 (11 bit)", "bit52..62: S2_0.._10 (11 bit)", "bit63:       data_lost     ( 1 bit)"}},
};
// 0x1: the tag line follows the speed code (3, 4, 5, any other).
const char* const kGoldenFormat1Tags[] = {"bit55..62: tag0..tag7  ( 8 bit)", "bit56..62: tag0..tag6  ( 7 bit)",
                                          "bit57..62: tag0..tag5  ( 6 bit)", "bit58..62: tag0..tag4  ( 5 bit)"};

// The lines every code starts with. For an unknown code they are also the complete output.
std::vector<std::string> InspectHead(uint16_t code)
{
    return {"patch = " + Hex(code) + ", datalength=" + std::to_string(code & 1 ? 8 : 4) + " bytes",
            "bit0..3: channel#    ( 4 bit)", "bit4: edge 0=up/1=dn ( 1 bit)"};
}

TEST(LayoutTexts, InspectionOfEveryCodeAndSpeed)
{
    // The rows of kGoldenInspect must give the same text at every speed code; only format 0x1,
    // handled after the inner loop, varies.
    for (int speed = 3; speed <= 7; ++speed) {
        for (const GoldenInspect& g : kGoldenInspect) {
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << g.code << std::dec << " speed " << speed);
            std::vector<std::string> expected = InspectHead(g.code);
            expected.insert(expected.end(), g.lines.begin(), g.lines.end());
            LayoutText text{};
            InspectionText(g.code, speed, &text);
            EXPECT_EQ(Lines(text), expected);
        }
        std::vector<std::string> expected = InspectHead(0x1);
        expected.push_back("bit5   ..57: timedata    (53 bit)");
        // Speed codes 3, 4 and 5 pick entries 0, 1 and 2; 6 and 7 both pick entry 3. The time line
        // above stays at 53 bits for all of them.
        expected.push_back(kGoldenFormat1Tags[speed <= 5 ? speed - 3 : 3]);
        expected.push_back("bit63:       data_lost     ( 1 bit)");
        LayoutText text{};
        InspectionText(0x1, speed, &text);
        EXPECT_EQ(Lines(text), expected) << "code 0x1 speed " << speed;
    }
    // Any other speed code shows the split of 5 tag bits; an unknown code the first three lines.
    LayoutText text{};
    InspectionText(0x1, 0, &text);
    // Three head lines and the time line come first, so the tag line has index 4.
    EXPECT_STREQ(text.line[4], kGoldenFormat1Tags[3]);
    InspectionText(0x3, 6, &text);
    EXPECT_EQ(Lines(text), InspectHead(0x3));
}

} // namespace
