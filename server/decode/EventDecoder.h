// The event decoders: each takes one block of a module's list-mode event words and turns it
// into counts in the module's spectra, its status sums and, when a preset is reached, the
// stop of the module. The data-block handler calls exactly one decoder per block, chosen by
// the module's event width, its model and its time_patch (ChooseDecoder).
#pragma once

#include <cstdint>

// The contract of every decoder: module 0..3, the block's words as read from the module
// (u32 words for an event width of 4, u64 words for 8, least significant byte first, any
// alignment) and the number of whole words. No result; nothing is reported.
using EventDecoder = void (*)(int module, const void* words, uint32_t count);

// Formats without sweep counter. The plain names serve models 4 (KORV) and 5 (DUZIR1), the
// names ending in A model 6 (VEROR); the two differ in the numbering of the input codes.
void EvalTime26(int module, const void* words, uint32_t count);       // 0x18, 32-bit words
void EvalTime26A(int module, const void* words, uint32_t count);
void EvalTime42Tag16(int module, const void* words, uint32_t count);  // 0x5
void EvalTime42Tag16A(int module, const void* words, uint32_t count);
void EvalTime36S22(int module, const void* words, uint32_t count);    // 0x25 and 0x2d
void EvalTime36S22A(int module, const void* words, uint32_t count);
void EvalTime53Tag(int module, const void* words, uint32_t count);    // 0x1
void EvalTime53TagA(int module, const void* words, uint32_t count);
// 0x1 with time differences in Endless mode (sweepmode bits 0 and 6)
void EvalTime53DiffEndless(int module, const void* words, uint32_t count);
void EvalTime53DiffEndlessA(int module, const void* words, uint32_t count);

// Formats with sweep counter, in the same two numberings.
void EvalTime16Sweep10(int module, const void* words, uint32_t count);      // 0x1c, 32-bit words
void EvalTime16Sweep10A(int module, const void* words, uint32_t count);
void EvalTime38Sweep20(int module, const void* words, uint32_t count);      // 0x9
void EvalTime38Sweep20A(int module, const void* words, uint32_t count);
void EvalTime30Sweep20Tag8(int module, const void* words, uint32_t count);  // 0xd
void EvalTime30Sweep20Tag8A(int module, const void* words, uint32_t count);
void EvalTime22Sweep20Tag16(int module, const void* words, uint32_t count); // 0x11
void EvalTime22Sweep20Tag16A(int module, const void* words, uint32_t count);
void EvalTime16Sweep26Tag16(int module, const void* words, uint32_t count); // 0x15
void EvalTime16Sweep26Tag16A(int module, const void* words, uint32_t count);
void EvalTime16Sweep20S22(int module, const void* words, uint32_t count);   // 0x31 and 0x35
void EvalTime16Sweep20S22A(int module, const void* words, uint32_t count);
void EvalTime24Sweep10S24(int module, const void* words, uint32_t count);   // 0x21 and 0x29
void EvalTime24Sweep10S24A(int module, const void* words, uint32_t count);

// The decoder of a word format: its name and function; `decode` is null (and `name` empty)
// where the format has none, and the block is then not decoded.
struct DecoderChoice {
    const char* name;
    EventDecoder decode;
};

// The decoder for a module of `eventWidth` bytes per word, `modelType` (6 picks the VEROR
// decoder, any other model the KORV/DUZIR1 one) and `timePatch`; `sweepmode` decides
// between the two decoders of code 0x1 (time differences in endless mode, bits 0 and 6).
DecoderChoice ChooseDecoder(uint32_t eventWidth, uint32_t modelType, uint32_t timePatch, uint32_t sweepmode);

// What the data-block handler does with a block of `bytes` bytes of module m once it is
// written to the list file:
// - with histogramming switched off, the number of words is added to the total of the
//   module's first spectrum (and its value word 1); nothing is decoded;
void CountBlockWithoutHistogram(int module, uint32_t bytes);
// - otherwise (after the test evaluation and the evaluation library) the module's decoder
//   gets the block's whole words; a remainder of the last word is ignored.
void DecodeEventBlock(int module, const void* buffer, uint32_t bytes);
