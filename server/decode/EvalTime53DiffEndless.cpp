// Decoders of time_patch 0x1 in time-difference mode with Endless set (sweepmode bits 0 and
// 6): loops B and BC of the frame with their departures, and the interleaved pair sums in
// loop B.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime53DiffEndless(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime53DiffEndlessTraits, Numbering::Korv>(module, words, count);
}

void EvalTime53DiffEndlessA(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime53DiffEndlessTraits, Numbering::Veror>(module, words, count);
}
