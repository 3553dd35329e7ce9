#include "SpectrumRefs.h"

#include <algorithm>

#include "Conditions.h"
#include "Settings.h"

int DecodeSpecRef(uint16_t reference)
{
    if (reference & 0x8000) return reference & 0xFF;
    if (reference & 0x0100) return reference;
    return (reference & 0xFF) + gDef.nbase;
}

int ModuleOfSpectrum(int s)
{
    if (ModuleCount() <= 1 || s <= 0) return 0;
    // A derived spectrum belongs to the module of its first source; the chain of first sources
    // is followed at most once around the 64 spectra, so a cycle or a reference that names no
    // spectrum ends at module 0.
    for (int hops = 0; hops < kMaxSpectra; ++hops) {
        if (!IsSpectrum(s)) return 0;
        if (s < gDef.nbase) return s % ModuleCount();
        s = DecodeSpecRef(static_cast<uint16_t>(gSetting[s].param & 0xFFFF));
    }
    return 0;
}

namespace {

// A walk over the definitions that a derived spectrum draws on: each spectrum and each condition
// is looked at once, so chains and cycles of any shape end.
class ModuleWalk {
public:
    ModuleWalk(const SettingData* table, const ConditionDef* conditions, int count)
        : table_(table), conditions_(conditions), count_(std::clamp(count, 0, kMaxConditions))
    {
    }

    uint32_t Definition(const SettingData& d)
    {
        const uint32_t kind = d.active & ActiveBits::KindMask;
        const auto source = [&](uint32_t reference) { return Spectrum(DecodeSpecRef(static_cast<uint16_t>(reference))); };
        uint32_t modules = 0;
        switch (kind) {
        case KindMap:
        case KindPos:
        case KindSum:
        case KindDif: modules = source(d.param & 0xFFFF) | source(d.param >> 16); break;
        case KindDll: modules = source(d.param & 0xFFFF) | source(d.param >> 16) | source(d.bitshift >> 16); break;
        case KindCop:
        case KindSweepHistory:
        case KindTof: modules = source(d.param & 0xFFFF); break;
        // The low half is the counter; the high half names a spectrum of the module.
        case KindSca: modules = source(d.param >> 16); break;
        default: return 0;
        }
        const uint32_t cond = d.active >> ActiveBits::CondShift;
        if (cond > 0 && kind != KindSweepHistory) modules |= Condition(cond - 1);
        return modules;
    }

private:
    uint32_t Spectrum(int s)
    {
        if (!IsSpectrum(s)) return 0;
        if (s < gDef.nbase) return 1u << (s % ModuleCount());
        if (spectraSeen_ & (uint64_t{1} << s)) return 0;
        spectraSeen_ |= uint64_t{1} << s;
        return Definition(table_[s]);
    }

    uint32_t Condition(uint32_t c)
    {
        if (c >= static_cast<uint32_t>(count_)) return 0;
        if (conditionsSeen_ & (uint64_t{1} << c)) return 0;
        conditionsSeen_ |= uint64_t{1} << c;
        const ConditionDef& cond = conditions_[c];
        if (cond.flags & (CondRect | CondProi)) return Spectrum(static_cast<int>(cond.ref & 0xFFFF));
        if (cond.flags & (CondAnd | CondOr)) return Condition(cond.ref & 0xFFFF) | Condition(cond.ref >> 16);
        return 0;
    }

    const SettingData* table_;
    const ConditionDef* conditions_;
    int count_;
    uint64_t spectraSeen_ = 0;
    uint64_t conditionsSeen_ = 0;
};
static_assert(kMaxSpectra <= 64 && kMaxConditions <= 64, "one bit per spectrum and per condition");

} // namespace

uint32_t DerivedSourceModules(const SettingData& d, const SettingData* table)
{
    return DerivedSourceModules(d, table, ConditionTable, ConditionCount);
}

uint32_t DerivedSourceModules(const SettingData& d, const SettingData* table, const ConditionDef* conditions,
                              int conditionCount)
{
    return table ? ModuleWalk(table, conditions, conditions ? conditionCount : 0).Definition(d) : 0;
}

std::string ModuleLetters(uint32_t modules)
{
    std::string letters;
    int named = 0;
    const int count = __builtin_popcount(modules);
    for (int m = 0; m < kMaxModules; ++m) {
        if (!(modules & (1u << m))) continue;
        if (named > 0) letters += named + 1 == count ? " and " : ", ";
        letters += static_cast<char>('A' + m);
        ++named;
    }
    return letters;
}
