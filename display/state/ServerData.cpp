/*
 * Bounds every read of gServer, the one global that holds the mapped section views, their byte
 * sizes and the copies of the server's records. The view accessors check the spectrum index first,
 * since it subscripts the arrays, then presence and size, and answer zero or null on failure. The
 * module lookups use only the definition copy in gServer.cdef, so their answers follow whatever it
 * holds at the time.
 */
#include "ServerData.h"

#include <algorithm>
#include <cstring>

ServerConnection gServer;

void CopyDefDataCompact(DefDataCompact* compact, const DefData* full)
{
    uint32_t words[sizeof(DefData) / 4];
    std::memcpy(words, full, sizeof words);
    // The three copies fill all 5 + 16 + 16 = 37 words, so no uninitialised word reaches the
    // caller. Source words 21 to 60 are skipped.
    uint32_t out[sizeof(DefDataCompact) / 4];
    std::memcpy(out, words, 5 * 4);
    std::memcpy(out + 5, words + 5, 16 * 4);
    std::memcpy(out + 21, words + 61, 16 * 4);
    std::memcpy(compact, out, sizeof out);
}

int64_t MappedChannels(int spectrum)
{
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].countsview) return 0;
    // Whole channels only: a 10-byte section gives 2.
    return static_cast<int64_t>(gServer.bytes[spectrum].counts / sizeof(uint32_t));
}

uint32_t CountAt(int spectrum, int64_t channel)
{
    if (channel < 0 || channel >= MappedChannels(spectrum)) return 0;
    return gServer.views[spectrum].countsview[channel];
}

SpectrumTexts* TextsOf(int spectrum)
{
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].textview || gServer.bytes[spectrum].text < sizeof(SpectrumTexts)) return nullptr;
    return static_cast<SpectrumTexts*>(gServer.views[spectrum].textview);
}

double* ValuesOf(int spectrum)
{
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].valueview || gServer.bytes[spectrum].values < kValueSectionBytes) return nullptr;
    return gServer.views[spectrum].valueview;
}

RoiNames* RoiNamesOf(int spectrum)
{
    if (!IsSpectrum(spectrum) || !gServer.namedRoisPresent || gServer.roiNameBytes[spectrum] < sizeof(RoiNames))
        return nullptr;
    return static_cast<RoiNames*>(gServer.roiNameViews[spectrum]);
}

double ValueAt(int spectrum, int slot)
{
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].valueview) return 0.0;
    // Widening before the addition keeps the largest slot from overflowing. Slot 2 needs 24 mapped
    // bytes.
    if (slot < 0 || (static_cast<uint64_t>(slot) + 1) * sizeof(double) > gServer.bytes[spectrum].values) return 0.0;
    return gServer.views[spectrum].valueview[slot];
}

RoiPairs* RoisOf(int spectrum)
{
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].roiview || gServer.bytes[spectrum].roi < sizeof(RoiPairs)) return nullptr;
    return static_cast<RoiPairs*>(gServer.views[spectrum].roiview);
}

int32_t SettingXdim(int spectrum)
{
    return IsSpectrum(spectrum) ? gServer.settings[spectrum].xdim : 0;
}

int32_t SettingRange(int spectrum)
{
    if (!IsSpectrum(spectrum)) return 0;
    // The limit is applied while still unsigned, so a range of 0x80000000 becomes INT32_MAX and
    // not a negative count.
    return static_cast<int32_t>(std::min<uint32_t>(gServer.settings[spectrum].range, INT32_MAX));
}

int32_t ClampedBaseSpectra()
{
    return std::clamp(gServer.compact.baseSpectra, 0, kMaxSpectra);
}

int32_t ClampedModules()
{
    return std::clamp(gServer.cdef.def.nmodules, 0, kModuleRecords);
}

int SpectrumModule(int spectrum)
{
    // At least one module, or the remainder below would divide by zero.
    const int modules = std::max(1, ClampedModules());
    const int slots = std::clamp(gServer.cdef.def.nbaseslots, 0, kMaxSpectra);
    if (spectrum < slots) return spectrum % modules;
    int s = spectrum - slots;
    for (int m = 0; m < modules; ++m) {
        // With 8 base slots and further counts 3 and 2, spectrum 12 starts at 4, passes module 0's
        // three and lands in module 1 at index 1. A negative count is taken as an empty block.
        const int further = std::max(0, gServer.cdef.furtherspectra[m]);
        if (s < further) return m;
        s -= further;
    }
    // Spectra beyond all blocks fall to the last module.
    return modules - 1;
}

int SpectrumInModule(int spectrum)
{
    // The limits and the walk must match SpectrumModule, or module and index would describe
    // different spectra.
    const int modules = std::max(1, ClampedModules());
    const int slots = std::clamp(gServer.cdef.def.nbaseslots, 0, kMaxSpectra);
    if (spectrum < slots) return -1;
    int s = spectrum - slots;
    for (int m = 0; m < modules; ++m) {
        const int further = std::max(0, gServer.cdef.furtherspectra[m]);
        if (s < further) return s;
        s -= further;
    }
    return s;
}
