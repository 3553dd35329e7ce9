// Decoders of time_patch 0x1c: 32-bit words, 16-bit time in bits 5..20, a 10-bit sweep counter in bits 21..30
// (unwrapped with hysteresis) and data_lost in bit 31. Loops A, B and D of the frame.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime16Sweep10(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime16Sweep10Traits, Numbering::Korv>(module, words, count);
}

void EvalTime16Sweep10A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime16Sweep10Traits, Numbering::Veror>(module, words, count);
}
