// Decoders of time_patch 0x5: 64-bit words with a 42-bit time in bits 5..46, 16 tag bits in
// bits 47..62 and data_lost in bit 63, no sweep counter. Loops A, B, C and BC of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime42Tag16(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime42Tag16Traits, Numbering::Korv>(module, words, count);
}

void EvalTime42Tag16A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime42Tag16Traits, Numbering::Veror>(module, words, count);
}
