// Decoders of time_patch 0x31 and 0x35: 64-bit words, 16-bit time in bits 5..20, a 20-bit sweep counter in
// bits 21..40 (unwrapped with hysteresis), the S field (S1 and S2, or S1) in bits 41..62 and
// data_lost in bit 63. Loops A, B and D of the frame; one decoder for both codes.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime16Sweep20S22(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime16Sweep20S22Traits, Numbering::Korv>(module, words, count);
}

void EvalTime16Sweep20S22A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime16Sweep20S22Traits, Numbering::Veror>(module, words, count);
}
