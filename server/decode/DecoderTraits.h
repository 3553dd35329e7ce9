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

// 0x5: 64-bit words, 42-bit time, 16 tag bits; loops A, B, C and BC.
inline constexpr DecoderTraits kTime42Tag16Traits = {
    .code = 0x05,
    .wide = true,
    .zero = ZeroWord::LowByte,
    .timeField = TimeFieldOf(0x05),
    .saturateRaw = false,
    .counterHigh = false,
    .tags = TagsOf(0x05),
    .timeDiff = true,
    .time32 = false,
    .startsPresetEnds = false,
    .roiPresetRestarts = false,
    .plainSplits = false,
    .ngesAtDispatch = false,
};

static_assert(kTime26Traits.timeField == 0x7FFFFFE0);
static_assert(kTime42Tag16Traits.timeField == 0x7FFFFFFFFFE0);
static_assert(kTime42Tag16Traits.tags.lo == 47 && kTime42Tag16Traits.tags.bits == 16);
