// The list-mode event word formats, one per time_patch code, and the two numberings of the
// input field. A module's stream, the block buffers and binary list files hold the words least
// significant byte first. Every layout starts the same way:
//
//   bit  0..3   input code ("channel#")
//   bit  4      edge, 0 rising ("up"), 1 falling ("dn")
//   bit  5..    time in bins of the module's speed code
//   above       sweep counter, tag bits or the counter stamps S1 and S2, by format
//   top bit     data_lost (31 or 63)
//
// Widths, bit positions and the layout texts are a file and wire format: they bind stored list
// files, the modules and the display of the inspection dialog.
#pragma once

#include <cstdint>

// One field of an event word: its lowest bit and its width; a width of 0 means absent.
struct WordField {
    uint8_t lo;
    uint8_t bits;

    constexpr uint64_t ValueMask() const { return bits ? ~0ull >> (64 - bits) : 0; }
    constexpr uint64_t InPlace() const { return ValueMask() << lo; }
    constexpr uint64_t Get(uint64_t word) const { return (word >> lo) & ValueMask(); }
};

inline constexpr int kTimeLo = 5; // the time field starts at bit 5 in every format

struct WordFormat {
    uint16_t code;      // time_patch
    uint8_t bytes;      // 4 or 8: the module's EventWidth
    WordField time;     // code 0x1: resolved by speed code (WordFormatFor)
    WordField sweeps;
    WordField tags;     // tag0 is the lowest bit
    WordField s1;       // counter stamp of scaler 1 (the whole S field with one stamp)
    WordField s2;       // counter stamp of scaler 2
    uint8_t headerTimeBits; // the time width that the list-file header states and rates

    constexpr int DataLostBit() const { return bytes * 8 - 1; }
    // What the decoders AND onto a raw word before they take the time: bits 0..4 and the
    // time field.
    constexpr uint64_t WordMask() const { return ~0ull >> (64 - (kTimeLo + time.bits)); }
    // The whole time field in place (all ones reads as time 0 in the plain loops).
    constexpr uint64_t TimeFieldMask() const { return time.InPlace(); }
    // The S field (everything above the time and the sweep counter) and its split into S1 and
    // S2: S1 = S & S1Mask, S2 = (S & S2Mask) >> S2Shift. Zero for formats without stamps.
    constexpr uint32_t SMask() const
    {
        const int width = s1.bits + s2.bits;
        return width ? static_cast<uint32_t>(~0ull >> (64 - width)) : 0;
    }
    constexpr uint32_t S1Mask() const { return static_cast<uint32_t>(s1.ValueMask()); }
    constexpr uint32_t S2Mask() const { return static_cast<uint32_t>(s2.ValueMask() << s1.bits); }
    constexpr uint32_t S2Shift() const { return s1.bits; }
};

// The fourteen formats. 0x1 splits its bits 5..62 between time and tags by speed code.
inline constexpr WordFormat kWordFormats[] = {
    //  code  bytes time      sweeps    tags      s1        s2        header time
    {0x18, 4, {5, 26}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   26},
    {0x1C, 4, {5, 16}, {21, 10}, {0, 0},   {0, 0},   {0, 0},   16},
    {0x09, 8, {5, 38}, {43, 20}, {0, 0},   {0, 0},   {0, 0},   38},
    {0x0D, 8, {5, 30}, {35, 20}, {55, 8},  {0, 0},   {0, 0},   30},
    {0x11, 8, {5, 22}, {27, 20}, {47, 16}, {0, 0},   {0, 0},   22},
    {0x15, 8, {5, 16}, {21, 26}, {47, 16}, {0, 0},   {0, 0},   16},
    {0x05, 8, {5, 42}, {0, 0},   {47, 16}, {0, 0},   {0, 0},   42},
    {0x01, 8, {5, 53}, {0, 0},   {58, 5},  {0, 0},   {0, 0},   53},
    {0x21, 8, {5, 24}, {29, 10}, {0, 0},   {39, 12}, {51, 12}, 24},
    {0x29, 8, {5, 24}, {29, 10}, {0, 0},   {39, 24}, {0, 0},   24},
    {0x31, 8, {5, 16}, {21, 20}, {0, 0},   {41, 11}, {52, 11}, 16},
    {0x35, 8, {5, 16}, {21, 20}, {0, 0},   {41, 22}, {0, 0},   16},
    {0x25, 8, {5, 36}, {0, 0},   {0, 0},   {41, 11}, {52, 11}, 36},
    {0x2D, 8, {5, 36}, {0, 0},   {0, 0},   {41, 22}, {0, 0},   36},
};
inline constexpr int kWordFormatCount = sizeof(kWordFormats) / sizeof(kWordFormats[0]);
static_assert(kWordFormatCount == 14);

// Format 0x1 by speed code: bits 5..62 split between time (low) and tags (high).
struct SpeedSplit {
    int speed;       // 3, 4, 5; any other speed takes the last row
    uint8_t timeBits;
    uint8_t tagBits;
};
inline constexpr SpeedSplit kFormat1Split[] = {{3, 50, 8}, {4, 51, 7}, {5, 52, 6}, {6, 53, 5}};

constexpr const WordFormat* FindWordFormat(uint16_t code)
{
    for (const WordFormat& f : kWordFormats)
        if (f.code == code) return &f;
    return nullptr;
}

// The format of `code` as a module of speed code `speed` writes it; false for an unknown code.
constexpr bool WordFormatFor(uint16_t code, int speed, WordFormat* out)
{
    const WordFormat* f = FindWordFormat(code);
    if (!f) return false;
    *out = *f;
    if (code == 0x01) {
        SpeedSplit split = kFormat1Split[3];
        for (const SpeedSplit& row : kFormat1Split)
            if (row.speed == speed) split = row;
        out->time = {kTimeLo, split.timeBits};
        out->tags = {static_cast<uint8_t>(63 - split.tagBits), split.tagBits};
    }
    return true;
}

// Bytes per word of `code`: 4 when bit 0 is clear, else 8.
constexpr uint32_t EventWidthOf(uint16_t code) { return 4 + 4 * (code & 1u); }
// WordMask of `code` at `speed`; 0 for an unknown code.
constexpr uint64_t WordMaskOf(uint16_t code, int speed)
{
    WordFormat f{};
    return WordFormatFor(code, speed, &f) ? f.WordMask() : 0;
}

// --- Input codes ---------------------------------------------------------------------------

enum class CodeKind : uint8_t {
    None,          // no event, ignored
    Counter,       // code 1: a counter word (low part in 32-bit words)
    CounterHigh,   // code 2: high part of a 32-bit counter word; no event in 64-bit words
    Event,         // an event of an input slot
};

struct InputCodeRow {
    CodeKind kind;
    int8_t slot;     // input slot 0..7 of an event
    int8_t maskBit;  // InputMask bit that enables it; -1: always accepted
};

// Models 4 (KORV) and 5 (DUZIR1): 6 the start (slot 7), 8 the start event, 9..15 STOP1..7.
inline constexpr InputCodeRow kKorvInputCodes[16] = {
    {CodeKind::None, -1, -1},  {CodeKind::Counter, -1, -1}, {CodeKind::CounterHigh, -1, -1},
    {CodeKind::None, -1, -1},  {CodeKind::None, -1, -1},    {CodeKind::None, -1, -1},
    {CodeKind::Event, 7, -1},  {CodeKind::None, -1, -1},    {CodeKind::Event, 7, 7},
    {CodeKind::Event, 0, 0},   {CodeKind::Event, 1, 1},     {CodeKind::Event, 2, 2},
    {CodeKind::Event, 3, 3},   {CodeKind::Event, 4, 4},     {CodeKind::Event, 5, 5},
    {CodeKind::Event, 6, 6},
};
// Model 6 (VEROR): 6 and 8 the first input STOP1 (slot 0), 9..15 STOP2..8.
inline constexpr InputCodeRow kVerorInputCodes[16] = {
    {CodeKind::None, -1, -1},  {CodeKind::Counter, -1, -1}, {CodeKind::CounterHigh, -1, -1},
    {CodeKind::None, -1, -1},  {CodeKind::None, -1, -1},    {CodeKind::None, -1, -1},
    {CodeKind::Event, 0, -1},  {CodeKind::None, -1, -1},    {CodeKind::Event, 0, 0},
    {CodeKind::Event, 1, 1},   {CodeKind::Event, 2, 2},     {CodeKind::Event, 3, 3},
    {CodeKind::Event, 4, 4},   {CodeKind::Event, 5, 5},     {CodeKind::Event, 6, 6},
    {CodeKind::Event, 7, 7},
};
inline constexpr int kVerorModel = 6;

constexpr const InputCodeRow* InputCodesOf(uint32_t modelType)
{
    return modelType == kVerorModel ? kVerorInputCodes : kKorvInputCodes;
}

// --- Counter words -------------------------------------------------------------------------
// Code 1 (and in 32-bit words code 2) carries a counter register instead of a time:
//   bit 4..7   register: 0..5 the scaler counters, 6 real time, 7 live time (clock ticks),
//              8 sweeps; 9..15 carry nothing
//   64-bit     bit 8..63 the value (56 bits)
//   32-bit     code 1: value bits 0..23 in bits 8..31, then code 2: value bits 24..47
namespace CounterReg {
inline constexpr int RealTime = 6;
inline constexpr int LiveTime = 7;
inline constexpr int Sweeps = 8;
inline constexpr int Count = 9;
} // namespace CounterReg

constexpr uint64_t MakeCounterWord64(int reg, uint64_t value)
{
    return 1u | (static_cast<uint64_t>(reg & 15) << 4) | (value << 8);
}
constexpr uint32_t MakeCounterWordLow32(int reg, uint64_t value)
{
    return 1u | (static_cast<uint32_t>(reg & 15) << 4) | (static_cast<uint32_t>(value & 0xFFFFFF) << 8);
}
constexpr uint32_t MakeCounterWordHigh32(int reg, uint64_t value)
{
    return 2u | (static_cast<uint32_t>(reg & 15) << 4) | (static_cast<uint32_t>((value >> 24) & 0xFFFFFF) << 8);
}

// --- Layout texts --------------------------------------------------------------------------

inline constexpr int kLayoutLines = 10;
inline constexpr int kLayoutLineLen = 80;
struct LayoutText {
    int count;
    char line[kLayoutLines][kLayoutLineLen];
};

// The longest sweep that a time field of `timeBits` holds at `speed`, as the list-file header
// states it ("53.687 ms"); "" where no text is defined (another width, or a speed code
// outside 3..7).
const char* LongestSweepText(int timeBits, int speed);

// The list-file header's description of the word: "time_patch=%x", ";datalength=%d bytes",
// the layout lines of the code (a code without layout gets none of its own) and "[DATA]".
void ListHeaderText(uint16_t code, int speed, LayoutText* out);
// The layout lines of the module inspection dialog: "patch = %x, datalength=%d bytes", the
// two common lines and the lines of the code (none for a code without layout).
void InspectionText(uint16_t code, int speed, LayoutText* out);
