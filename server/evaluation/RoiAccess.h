// Reading a spectrum's ROIs from its sections. The pairs ("KORV_RG_%d") and names ("KORV_RN_%d")
// are written by the display program as well: a name is taken within its 21 bytes whether or
// not it ends there, and a ROI count is kept to the 128 slots wherever it indexes a list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "Settings.h"
#include "SpectrumMemory.h"

namespace roi {

inline constexpr int kIdsPerSpectrum = 100; // a shaped ROI's id is (spectrum + 1) x 100 + its number
inline constexpr int kFirstProiId = kIdsPerSpectrum;
inline constexpr int kMaxRectRoiRef = 99;   // higher ROI numbers are shaped-ROI ids
inline constexpr int kProiNameSlots = kRoiNameSlots - kProiNameBase;

inline bool SpectrumIndexOk(int64_t s) { return IsSpectrum(s); }

inline int RoiCount(int s) { return std::clamp(gSetting[s].roicount, 0, kMaxRois); }

inline int BaseCount() { return std::clamp(gDef.nbase, 0, kMaxSpectra); }

// A spectrum's kind or system: in use when not 0.
inline uint32_t KindOf(int s) { return gSetting[s].active & ActiveBits::KindMask; }

inline bool IsDerived(int s) { return s >= BaseCount(); }

// A derived spectrum of kind 3 or 11; the kind of an input spectrum is never taken.
inline bool IsTwoParameter(int s)
{
    return IsDerived(s) && (KindOf(s) == KindMap || KindOf(s) == KindMap2);
}

// The name slot of rectangular ROI n (1..128) or of the shaped ROI with id `id`; -1 when the
// ROI has none.
inline int RectNameSlot(int64_t n) { return n >= 1 && n <= kMaxRois ? static_cast<int>(n - 1) : -1; }
inline int ProiNameSlot(int64_t id)
{
    return id >= kFirstProiId && id % kIdsPerSpectrum < kProiNameSlots
               ? kProiNameBase + static_cast<int>(id % kIdsPerSpectrum)
               : -1;
}
// The spectrum of a shaped ROI's id, -1 outside 0..63.
inline int ProiSpectrum(int64_t id)
{
    const int64_t s = id / kIdsPerSpectrum - 1;
    return SpectrumIndexOk(s) && id >= kFirstProiId ? static_cast<int>(s) : -1;
}

// The name in a slot of spectrum s (empty without the section or the slot).
inline std::string NameIn(int s, int slot)
{
    if (!SpectrumIndexOk(s) || slot < 0 || slot >= kRoiNameSlots) return {};
    const RoiNames* names = gSections.roinameview[s];
    if (!names) return {};
    return std::string(names->name[slot], strnlen(names->name[slot], kRoiNameLen));
}

inline bool NameEquals(int s, int slot, const char* name)
{
    const RoiNames* names = SpectrumIndexOk(s) ? gSections.roinameview[s] : nullptr;
    if (!names || slot < 0 || slot >= kRoiNameSlots) return false;
    const size_t n = strnlen(names->name[slot], kRoiNameLen);
    return std::strlen(name) == n && std::memcmp(names->name[slot], name, n) == 0;
}

// Writes at most 20 characters of `name` into the slot, NUL-terminated.
inline void StoreName(int s, int slot, const char* name)
{
    RoiNames* names = SpectrumIndexOk(s) ? gSections.roinameview[s] : nullptr;
    if (!names || slot < 0 || slot >= kRoiNameSlots) return;
    char* to = names->name[slot];
    const size_t n = strnlen(name, kRoiNameLen - 1);
    std::memcpy(to, name, n);
    std::memset(to + n, 0, kRoiNameLen - n);
}

} // namespace roi
