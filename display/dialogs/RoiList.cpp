/*
 * Rectangular ROIs live in parallel arrays of pairs, peak values and names, where one index means
 * the same ROI in each, and the setting's roicount says how many are in use. Adding and removing
 * need the pair view, while peaks and names are skipped when their view is null. A rubber band
 * becomes a linear channel range separately, without touching the lists.
 */
#include "RoiList.h"

#include <algorithm>
#include <cstring>

#include "Geometry.h"
#include "RoiSums.h"
#include "ServerData.h"

double* PeakValuesOf(int spectrum)
{
    double* v = ValuesOf(spectrum);
    // Offsetting a null view would give a non-null pointer that the callers' null tests miss.
    return v ? v + kPeakValueWord : nullptr;
}

int32_t RectRoiCount(int spectrum)
{
    if (!IsSpectrum(spectrum)) return 0;
    // The clamp bounds the loops below, whatever count the setting holds.
    return std::clamp(gServer.settings[spectrum].roicount, 0, kMaxRois);
}

bool RoiListMapped(int spectrum)
{
    return RoisOf(spectrum) != nullptr;
}

// Duplicates are looked for before the limit, so a full list still answers Duplicate. `index` is
// written only on Added, and the new slot's peak and name are left as they are.
AddRoiResult AddRectRoi(int spectrum, uint32_t first, uint32_t end, int32_t* index)
{
    RoiPairs* pairs = RoisOf(spectrum);
    if (!pairs) return AddRoiResult::NoList;
    const int32_t n = RectRoiCount(spectrum);
    for (int32_t i = 0; i < n; ++i)
        if (pairs->pair[i].first == first && pairs->pair[i].end == end) return AddRoiResult::Duplicate;
    if (n >= kMaxRois) return AddRoiResult::Full;
    pairs->pair[n] = {first, end};
    gServer.settings[spectrum].roicount = n + 1;
    *index = n;
    return AddRoiResult::Added;
}

bool RemoveRectRoi(int spectrum, int32_t k)
{
    RoiPairs* pairs = RoisOf(spectrum);
    const int32_t n = RectRoiCount(spectrum);
    if (!pairs || k < 0 || k >= n) return false;
    double* peaks = PeakValuesOf(spectrum);
    RoiNames* names = RoiNamesOf(spectrum);
    // Ascending order reads each slot before it is overwritten: with n = 4 and k = 1, slots 2 and
    // 3 move to 1 and 2, then slot 3 is cleared.
    for (int32_t i = k; i + 1 < n; ++i) {
        pairs->pair[i] = pairs->pair[i + 1];
        if (peaks) peaks[i] = peaks[i + 1];
        if (names) std::memcpy(names->name[i], names->name[i + 1], kRoiNameLen);
    }
    pairs->pair[n - 1] = {0, 0};
    if (peaks) peaks[n - 1] = 0;
    if (names) std::memset(names->name[n - 1], 0, kRoiNameLen);
    gServer.settings[spectrum].roicount = n - 1;
    return true;
}

bool ClearRectRois(int spectrum)
{
    RoiPairs* pairs = RoisOf(spectrum);
    const int32_t n = RectRoiCount(spectrum);
    if (n == 0) {
        // Also resets a negative stored count, which RectRoiCount reports as 0.
        if (IsSpectrum(spectrum)) gServer.settings[spectrum].roicount = 0;
        return false;
    }
    double* peaks = PeakValuesOf(spectrum);
    RoiNames* names = RoiNamesOf(spectrum);
    for (int32_t i = 0; i < n; ++i) {
        if (pairs) pairs->pair[i] = {0, 0};
        if (peaks) peaks[i] = 0;
        if (names) names->name[i][0] = '\0';
    }
    gServer.settings[spectrum].roicount = 0;
    return true;
}

void ClearShapedRoiName(int spectrum, int32_t number)
{
    if (!IsSpectrum(spectrum) || number < 0 || number > kRoiNameSlots - kMaxRois - 1) return;
    if (RoiNames* names = RoiNamesOf(spectrum)) std::memset(names->name[kMaxRois + number], 0, kRoiNameLen);
}

void BandToRoiRange(DisplayRecord& d, int64_t* first, int64_t* last)
{
    const BandChannels band = RubberBandChannels(d);
    const int32_t xLow = band.xLow, xHigh = band.xHigh, rowBottom = band.yBottom, rowTop = band.yTop;
    *first = xLow;
    *last = xHigh;
    if (d.viewKind == ViewMap) {
        *first += RowOffset(d, rowBottom);
        *last += RowOffset(d, rowTop);
    }
    const int64_t xdim = SettingXdim(d.spectrum);
    const int64_t range = SettingRange(d.spectrum);
    switch (d.derivedKind) {
    case DerivedKind::XSlice:
    case DerivedKind::YProjection:
        *first = RowOffset(d, *first);
        *last = RowOffset(d, *last);
        break;
    case DerivedKind::YSlice:
    case DerivedKind::XProjection: {
        // With range 4096 and xdim 64 there are 64 rows, so the end moves by the offset of row 63
        // while the start stays. The test avoids dividing by a zero xdim.
        const int64_t rows = xdim > 0 ? range / xdim : range;
        *last += RowOffset(d, rows - 1);
        break;
    }
    default:
        break;
    }
}
