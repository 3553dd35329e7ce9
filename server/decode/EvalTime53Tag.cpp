// Decoders of time_patch 0x1 without the Endless time-difference mode: 64-bit words whose bits
// 5..62 are split between time and tags by the module's speed code, data_lost in bit 63, no
// sweep counter. Loops A and C (with the Endless channel when sweepmode bit 6 is set), B and
// BC of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime53Tag(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime53TagTraits, Numbering::Korv>(module, words, count);
}

void EvalTime53TagA(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime53TagTraits, Numbering::Veror>(module, words, count);
}
