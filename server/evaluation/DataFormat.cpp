// The masks and word width of a module's list-mode format, derived from its time_patch code.
#include <algorithm>

#include "DataLib.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "WordFormats.h"

namespace {

constexpr uint32_t kWordWidthBits = 0x30;      // memmode bits 4-5
constexpr uint32_t kWords32 = 0x10;            // 1: 32-bit words
constexpr uint32_t kWords64 = 0x30;            // 3: 64-bit words
constexpr uint16_t kPlain32 = 0x18;            // the mask of an even code the table lacks
constexpr int kMaxTagBits = 16;

} // namespace

int SetDataFormat(int module, uint16_t timePatch, TAVSetting* setting)
{
    if (module < 0 || module >= kMaxModules) return 0;
    const bool wide = (timePatch & 1) != 0;
    // 1. The word mask of the format table; an unknown even code masks as 0x18, an unknown odd
    // code leaves the mask as it was.
    const uint64_t mask = WordMaskOf(timePatch, gModule[module].speed);
    if (mask) gEval.TimeMask64[module] = mask;
    else if (!wide) gEval.TimeMask64[module] = WordMaskOf(kPlain32, 0);
    // 2. The tag mask of the tag bits in use.
    uint16_t tagMask = 0;
    if (setting && setting->tagbits > 0 && (setting->sweepmode & SweepMode::TagBits))
        tagMask = static_cast<uint16_t>((1u << std::min(setting->tagbits, kMaxTagBits)) - 1);
    gModuleRecord[module].TagMask = tagMask;
    // 3., 4.
    gEval.EventWidth[module] = EventWidthOf(timePatch);
    TAVSetting& own = gTav[module];
    own.memmode = (own.memmode & ~kWordWidthBits) | (wide ? kWords64 : kWords32);
    // 5. The setting published.
    return gRovud.StoreTAVSetting ? gRovud.StoreTAVSetting(&own, module) : 0;
}
