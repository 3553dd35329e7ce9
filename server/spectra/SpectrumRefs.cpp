#include "SpectrumRefs.h"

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
