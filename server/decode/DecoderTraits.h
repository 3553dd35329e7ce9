// What sets one event decoder apart from another, as one row of constants per word format.
// The loops of the decoder frame (DecoderFrame.h) are written once and read these constants
// with `if constexpr`; a named decoder is the frame instantiated with its row and its input
// numbering.
#pragma once

#include <cstdint>

#include "WordFormats.h"

// The two numberings of the input codes: models 4 and 5 (KORV, DUZIR1) and model 6 (VEROR).
enum class Numbering : uint8_t { Korv, Veror };

// How a sweep counter is unwrapped into a 64-bit sweep number (FrameSweep.h).
enum class Unwrap : uint8_t {
    None,       // the format has no sweep counter
    Simple,     // every decrease of the raw value is one wrap
    Hysteresis, // a wrap counts once the counter comes from its last quarter into its first
};

// Where the sweep-counter decoders count the data_lost mark of an event in their plain loop.
enum class LostAt : uint8_t {
    Event,   // right after the dispatch and the unwrap: every event of an enabled input
    Counted, // with the event's `nges` count: only events that reach it
};

// Which words carry nothing at all and are skipped without a trace.
enum class ZeroWord : uint8_t {
    LowByte, // bits 0..7 are zero (64-bit formats without sweep counter)
    Whole,   // the whole word is zero (32-bit words)
    Low32,   // bits 0..31 are zero (64-bit formats with sweep counter)
};

struct DecoderTraits {
    uint16_t code;          // time_patch of the format
    bool wide;              // 64-bit words (else 32-bit)
    ZeroWord zero;
    uint64_t timeField;     // the whole time field in place: all ones reads as time 0
    // 32-bit words: the all-ones test is made on the word as read and clears the whole word
    // before the module's 32-bit word mask (TimeMask, the endless channel mask in endless
    // mode) is applied. Otherwise the word is masked with TimeMask64 and then tested.
    bool saturateRaw;
    bool counterHigh;       // code 2 is the high part of a counter word (32-bit words)
    WordField tags;         // tag field; 0 bits: no tags, no tag loops
    bool timeDiff;          // the time-difference loops exist
    // The plain loop of the 32-bit format: 32-bit time arithmetic (TimeMask, FirstChanOffset,
    // RoundShiftU32, FoldChannel32) and its own rules for starts, ROI presets and counts.
    bool time32;
    // A starts preset reached ends the decoding of the module (AcceptEvents cleared); the
    // START word that reached it is not counted. Otherwise the module is stopped and the
    // block goes on, that START counted.
    bool startsPresetEnds;
    // An ROI preset reached moves the block's ROI count into the ROI sum, and the event opens
    // the new count. Otherwise the event is counted first and then compared.
    bool roiPresetRestarts;
    // The plain loop pairs edges also for the pulse-width rows and applies the edge halves
    // and width rows (else only the time-difference loop does).
    bool plainSplits;
    // `nges` counts every accepted word at its dispatch and `nofl` only the words counted in
    // the spectrum. Otherwise the plain loops count both once the channel is known.
    bool ngesAtDispatch;

    // --- Formats of the later decoders -------------------------------------------------------
    // The tag field follows the module's speed code: taken once per block from the format
    // table's split (WordFormatFor); `tags` then only says that the format has tags.
    bool speedTags = false;
    // Loops A and C take the Endless channel when `sweepmode` bit 6 is set: the binned time
    // AND (range of the module's first spectrum - 1), tested against the range of the word's
    // own spectrum, in place of the range test (folding still goes first).
    bool endless = false;
    // Time differences only: no loops A and C; with time differences off the block is not
    // walked at all (only its statistics are written).
    bool diffOnly = false;
    // The departures of the time-difference decoder in Endless mode:
    // loop B tests the starts preset at a START word, and in KORV/DUZIR1 numbering a START
    // word that goes on is a start event (code 8) from there on;
    bool diffStarts = false;
    // loop B: a null write position ends the word before the reference is looked at;
    bool writeFirst = false;
    // loop B searches on the binned difference first (negative: next reference, nothing
    // noted), offers the event to the interleaved pairs when they are configured, and in VEROR
    // numbering stops at the start of the ring;
    bool binnedSearch = false;
    // every recording of a reference notes its ring index in RefPairIndex first;
    bool pairIndex = false;
    // loop BC follows loop B in the edge inversion, the reference edge in B4, the reference
    // counted at difference 0, the pulse pairing and the ROI sum carried into the sequence.
    bool bcAsB = false;

    // --- Formats with sweep counter -----------------------------------------------------------
    // The sweep counter (none: the formats without) and how it is unwrapped; its period is
    // 2^width.
    WordField sweeps = {0, 0};
    Unwrap unwrap = Unwrap::None;
    // Periods mode folds the 32-bit channel (FoldLimit32, FoldChannel32); else the 64-bit
    // binned value (FoldLimit, FoldChannel64).
    bool fold32 = false;
    // The S field whose value a start word leaves in the sweep's slot (SlotS); none: no capture.
    WordField sField = {0, 0};
    // The plain loop's member rules: where data_lost is counted; whether the loop tests
    // AcceptEvents before each word; whether the binned value is tested against the range
    // before the ROI (else only the count is); the order of the start word after the null
    // and the starts preset (else start word, null, starts preset); in VEROR numbering, a time
    // negative after the first-channel offset is dropped.
    LostAt lostAt = LostAt::Event;
    bool acceptTest = true;
    bool rangeTest = true;
    bool startAfterPreset = false;
    bool negativeTimeVeror = false;
};

constexpr WordField TagsOf(uint16_t code)
{
    return FindWordFormat(code)->tags;
}
constexpr uint64_t TimeFieldOf(uint16_t code)
{
    return FindWordFormat(code)->TimeFieldMask();
}

// 0x18: 32-bit words, 26-bit time, no sweep counter, no tags; one plain loop.
inline constexpr DecoderTraits kTime26Traits = {
    .code = 0x18,
    .wide = false,
    .zero = ZeroWord::Whole,
    .timeField = TimeFieldOf(0x18),
    .saturateRaw = true,
    .counterHigh = true,
    .tags = {0, 0},
    .timeDiff = false,
    .time32 = true,
    .startsPresetEnds = true,
    .roiPresetRestarts = true,
    .plainSplits = true,
    .ngesAtDispatch = true,
    .fold32 = true,
};

// The 64-bit formats without sweep counter: loops A, B, C and BC of the frame as they stand,
// with the format's tag field.
constexpr DecoderTraits Wide64Row(uint16_t code, WordField tags)
{
    return {
        .code = code,
        .wide = true,
        .zero = ZeroWord::LowByte,
        .timeField = TimeFieldOf(code),
        .saturateRaw = false,
        .counterHigh = false,
        .tags = tags,
        .timeDiff = true,
        .time32 = false,
        .startsPresetEnds = false,
        .roiPresetRestarts = false,
        .plainSplits = false,
        .ngesAtDispatch = false,
    };
}

// 0x5: 64-bit words, 42-bit time, 16 tag bits; loops A, B, C and BC.
inline constexpr DecoderTraits kTime42Tag16Traits = Wide64Row(0x05, TagsOf(0x05));

// 0x25 and 0x2d: 64-bit words, 36-bit time, the 22-bit S field above it (S1, or S1 and S2)
// serving as the tag field of loops C and BC; one decoder for both codes.
inline constexpr WordField kSField = {FindWordFormat(0x25)->s1.lo,
                                      static_cast<uint8_t>(FindWordFormat(0x25)->s1.bits + FindWordFormat(0x25)->s2.bits)};
inline constexpr DecoderTraits kTime36S22Traits = Wide64Row(0x25, kSField);

// 0x1: 64-bit words, bits 5..62 split between time (50 to 53 bits) and tags (8 to 5) by the
// module's speed code; loops A and C with the Endless channel, B and BC. The all-ones test
// is made on the 53-bit field after the word mask, so it holds only in the 53-bit layout.
constexpr DecoderTraits Time53Row()
{
    DecoderTraits r = Wide64Row(0x01, TagsOf(0x01));
    r.speedTags = true;
    r.endless = true;
    return r;
}
inline constexpr DecoderTraits kTime53TagTraits = Time53Row();

// 0x1 with time differences in Endless mode: loops B and BC only, with their departures and
// the interleaved pairs in loop B.
constexpr DecoderTraits Time53DiffEndlessRow()
{
    DecoderTraits r = Time53Row();
    r.endless = false;
    r.diffOnly = true;
    r.diffStarts = true;
    r.writeFirst = true;
    r.binnedSearch = true;
    r.pairIndex = true;
    r.bcAsB = true;
    return r;
}
inline constexpr DecoderTraits kTime53DiffEndlessTraits = Time53DiffEndlessRow();

// --- Formats with sweep counter ---------------------------------------------------------------
// Every field from the format table; the members differ in the rules of their plain loop.
constexpr bool HysteresisOf(uint16_t code)
{
    return code == 0x1C || code == 0x21 || code == 0x29 || code == 0x31 || code == 0x35;
}
constexpr DecoderTraits SweepRow(uint16_t code)
{
    const WordFormat& f = *FindWordFormat(code);
    const bool wide = f.bytes == 8;
    return {
        .code = code,
        .wide = wide,
        .zero = wide ? ZeroWord::Low32 : ZeroWord::Whole,
        .timeField = f.TimeFieldMask(),
        .saturateRaw = true, // tested on the word as read
        .counterHigh = !wide,
        .tags = f.tags,
        .timeDiff = true,
        .time32 = kTimeLo + f.time.bits <= 32, // the time word is the low 32 bits
        .startsPresetEnds = false,
        .roiPresetRestarts = false,
        .plainSplits = true,
        .ngesAtDispatch = false,
        .sweeps = f.sweeps,
        .unwrap = HysteresisOf(code) ? Unwrap::Hysteresis : Unwrap::Simple,
        .fold32 = !wide,
        .sField = {f.s1.lo, static_cast<uint8_t>(f.s1.bits + f.s2.bits)},
        .lostAt = code == 0x09 ? LostAt::Counted : LostAt::Event,
        .acceptTest = wide,
        .rangeTest = wide,
        .startAfterPreset = !wide,
        .negativeTimeVeror = !wide,
    };
}

// 0x1c: 32-bit words, 16-bit time, 10-bit sweep counter (loops A, B, D).
inline constexpr DecoderTraits kTime16Sweep10Traits = SweepRow(0x1C);
// 0x9: 38-bit time, 20-bit sweep counter (loops A, B, D).
inline constexpr DecoderTraits kTime38Sweep20Traits = SweepRow(0x09);
// 0xd, 0x11, 0x15: time, sweep counter and tags (loops A, B, C, D).
inline constexpr DecoderTraits kTime30Sweep20Tag8Traits = SweepRow(0x0D);
inline constexpr DecoderTraits kTime22Sweep20Tag16Traits = SweepRow(0x11);
inline constexpr DecoderTraits kTime16Sweep26Tag16Traits = SweepRow(0x15);
// 0x31/0x35 and 0x21/0x29: time, sweep counter and the S field (loops A, B, D); the two
// codes of a pair differ only in the split of S, which the decoders do not make.
inline constexpr DecoderTraits kTime16Sweep20S22Traits = SweepRow(0x31);
inline constexpr DecoderTraits kTime24Sweep10S24Traits = SweepRow(0x21);

// Every row against the format table: the fields of both codes of a pair, the period of the
// counter, the time word, the S value.
constexpr bool RowMatches(const DecoderTraits& r, uint16_t code)
{
    const WordFormat& f = *FindWordFormat(code);
    return r.timeField == f.TimeFieldMask() && r.sweeps.lo == f.sweeps.lo && r.sweeps.bits == f.sweeps.bits &&
           r.tags.lo == f.tags.lo && r.tags.bits == f.tags.bits && r.wide == (f.bytes == 8) &&
           r.sField.bits == f.s1.bits + f.s2.bits && (r.sField.bits == 0 || r.sField.lo == f.s1.lo) &&
           r.sField.lo + r.sField.bits <= f.DataLostBit() && r.time32 == (f.time.lo + f.time.bits <= 32);
}
static_assert(RowMatches(kTime16Sweep10Traits, 0x1C) && kTime16Sweep10Traits.timeField == 0x1FFFE0);
static_assert(RowMatches(kTime38Sweep20Traits, 0x09) && kTime38Sweep20Traits.timeField == 0x7FFFFFFFFE0);
static_assert(RowMatches(kTime30Sweep20Tag8Traits, 0x0D) && kTime30Sweep20Tag8Traits.timeField == 0x7FFFFFFE0);
static_assert(RowMatches(kTime22Sweep20Tag16Traits, 0x11) && kTime22Sweep20Tag16Traits.timeField == 0x7FFFFE0);
static_assert(RowMatches(kTime16Sweep26Tag16Traits, 0x15) && kTime16Sweep26Tag16Traits.timeField == 0x1FFFE0);
static_assert(RowMatches(kTime16Sweep20S22Traits, 0x31) && RowMatches(kTime16Sweep20S22Traits, 0x35));
static_assert(RowMatches(kTime24Sweep10S24Traits, 0x21) && RowMatches(kTime24Sweep10S24Traits, 0x29));
static_assert(kTime16Sweep20S22Traits.timeField == 0x1FFFE0 && kTime24Sweep10S24Traits.timeField == 0x1FFFFFE0);
// Periods: 1024, 0x100000 or 0x4000000 sweeps.
static_assert(kTime16Sweep10Traits.sweeps.bits == 10 && kTime24Sweep10S24Traits.sweeps.bits == 10);
static_assert(kTime38Sweep20Traits.sweeps.bits == 20 && kTime16Sweep20S22Traits.sweeps.bits == 20);
static_assert(kTime16Sweep26Tag16Traits.sweeps.bits == 26);
// The S value: bits 41..62 (22 bits) and 39..62 (24 bits).
static_assert(kTime16Sweep20S22Traits.sField.lo == 41 && kTime16Sweep20S22Traits.sField.bits == 22);
static_assert(kTime24Sweep10S24Traits.sField.lo == 39 && kTime24Sweep10S24Traits.sField.bits == 24);
// The 32-bit time words: every format but 0x9 and 0xd.
static_assert(!kTime38Sweep20Traits.time32 && !kTime30Sweep20Tag8Traits.time32 && kTime22Sweep20Tag16Traits.time32);

static_assert(kTime26Traits.timeField == 0x7FFFFFE0);
static_assert(kTime42Tag16Traits.timeField == 0x7FFFFFFFFFE0);
static_assert(kTime42Tag16Traits.tags.lo == 47 && kTime42Tag16Traits.tags.bits == 16);
static_assert(kTime36S22Traits.timeField == 0x1FFFFFFFFE0);
static_assert(kTime36S22Traits.timeField == TimeFieldOf(0x2D)); // both codes alike
static_assert(kSField.lo == 41 && kSField.bits == 22 && FindWordFormat(0x2D)->s1.lo == 41 &&
              FindWordFormat(0x2D)->s1.bits + FindWordFormat(0x2D)->s2.bits == 22);
static_assert(kTime53TagTraits.timeField == 0x3FFFFFFFFFFFFE0);
