// What sets one event decoder apart from another, as one row of constants per word format.
// The loops of the decoder frame (DecoderFrame.h) are written once and read these constants
// with `if constexpr`; a named decoder is the frame instantiated with its row and its input
// numbering.
#pragma once

#include <cstdint>

#include "WordFormats.h"

// The two numberings of the input codes: models 4 and 5 (KORV, DUZIR1) and model 6 (VEROR).
enum class Numbering : uint8_t { Korv, Veror };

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

    // --- Formats of Parts beyond the first two decoders ---------------------------------------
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

static_assert(kTime26Traits.timeField == 0x7FFFFFE0);
static_assert(kTime42Tag16Traits.timeField == 0x7FFFFFFFFFE0);
static_assert(kTime42Tag16Traits.tags.lo == 47 && kTime42Tag16Traits.tags.bits == 16);
static_assert(kTime36S22Traits.timeField == 0x1FFFFFFFFE0);
static_assert(kTime36S22Traits.timeField == TimeFieldOf(0x2D)); // both codes alike
static_assert(kSField.lo == 41 && kSField.bits == 22 && FindWordFormat(0x2D)->s1.lo == 41 &&
              FindWordFormat(0x2D)->s1.bits + FindWordFormat(0x2D)->s2.bits == 22);
static_assert(kTime53TagTraits.timeField == 0x3FFFFFFFFFFFFE0);
