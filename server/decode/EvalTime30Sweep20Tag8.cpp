// Decoders of time_patch 0xd: 64-bit words, 30-bit time in bits 5..34, a 20-bit sweep counter in bits 35..54,
// 8 tag bits in 55..62 and data_lost in bit 63. Loops A, B, C and D of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime30Sweep20Tag8(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime30Sweep20Tag8Traits, Numbering::Korv>(module, words, count);
}

void EvalTime30Sweep20Tag8A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime30Sweep20Tag8Traits, Numbering::Veror>(module, words, count);
}
