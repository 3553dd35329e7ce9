// Decoders of time_patch 0x18: 32-bit words with a 26-bit time in bits 5..30, data_lost in
// bit 31, no sweep counter and no tags. One plain loop; no time-difference or tag mode.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime26(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime26Traits, Numbering::Korv>(module, words, count);
}

void EvalTime26A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime26Traits, Numbering::Veror>(module, words, count);
}
