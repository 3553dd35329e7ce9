// Decoders of time_patch 0x9: 64-bit words, 38-bit time in bits 5..42, a 20-bit sweep counter in bits 43..62
// and data_lost in bit 63. Loops A, B and D of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime38Sweep20(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime38Sweep20Traits, Numbering::Korv>(module, words, count);
}

void EvalTime38Sweep20A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime38Sweep20Traits, Numbering::Veror>(module, words, count);
}
