// Decoders of time_patch 0x21 and 0x29: 64-bit words, 24-bit time in bits 5..28, a 10-bit sweep counter in
// bits 29..38 (unwrapped with hysteresis), the S field (S1 and S2, or S1) in bits 39..62 and
// data_lost in bit 63. Loops A, B and D of the frame; one decoder for both codes.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime24Sweep10S24(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime24Sweep10S24Traits, Numbering::Korv>(module, words, count);
}

void EvalTime24Sweep10S24A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime24Sweep10S24Traits, Numbering::Veror>(module, words, count);
}
