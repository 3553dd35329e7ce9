// Decoders of time_patch 0x25 and 0x2d: 64-bit words with a 36-bit time in bits 5..40, the S
// field (counter stamps S1, or S1 and S2) in bits 41..62 and data_lost in bit 63, no sweep
// counter. Loops A, B, C and BC of the frame; the whole S field is the tag field of loops C
// and BC, so both codes decode alike.
#include "DecoderFrame.h"
#include "EventDecoder.h"

void EvalTime36S22(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime36S22Traits, Numbering::Korv>(module, words, count);
}

void EvalTime36S22A(int module, const void* words, uint32_t count)
{
    frame::DecodeBlock<kTime36S22Traits, Numbering::Veror>(module, words, count);
}
