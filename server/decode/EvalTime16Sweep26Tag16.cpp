// Decoders of time_patch 0x15: 64-bit words, 16-bit time in bits 5..20, a 26-bit sweep counter in bits 21..46,
// 16 tag bits in 47..62 and data_lost in bit 63. Loops A, B, C and D of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime16Sweep26Tag16(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime16Sweep26Tag16Traits, Numbering::Korv>(module, words, count);
}

void EvalTime16Sweep26Tag16A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime16Sweep26Tag16Traits, Numbering::Veror>(module, words, count);
}
