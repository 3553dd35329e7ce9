// Finding ROIs by name. The names live in the sections "KORV_RN_%d", which the display program
// writes too: a name is compared within its 21 bytes, whether or not it ends there, and the
// ROI count of a spectrum is kept to the 128 slots.
#include <algorithm>
#include <cstring>

#include "Evaluation.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

bool SameName(const char (&slot)[kRoiNameLen], const char* name)
{
    const size_t n = strnlen(slot, kRoiNameLen);
    return std::strlen(name) == n && std::memcmp(slot, name, n) == 0;
}

} // namespace

int FindRoiByName(const char* name)
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        const RoiNames* names = gSections.roinameview[s];
        const int count = std::clamp(gSetting[s].roicount, 0, kMaxRois);
        if (!names || count == 0 || (gSetting[s].active & ActiveBits::KindMask) == 0) continue;
        for (int n = 0; n < count; ++n)
            if (SameName(names->name[n], name)) return s | ((n + 1) << 16);
    }
    return 0;
}
