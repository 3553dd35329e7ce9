// Decoders of time_patch 0x11: 64-bit words, 22-bit time in bits 5..26, a 20-bit sweep counter in bits 27..46,
// 16 tag bits in 47..62 and data_lost in bit 63. Loops A, B, C and D of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime22Sweep20Tag16(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime22Sweep20Tag16Traits, Numbering::Korv>(module, words, count);
}

void EvalTime22Sweep20Tag16A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime22Sweep20Tag16Traits, Numbering::Veror>(module, words, count);
}
