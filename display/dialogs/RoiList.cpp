#include "RoiList.h"

#include <algorithm>
#include <cstring>

#include "Geometry.h"
#include "RoiSums.h"
#include "ServerData.h"

namespace {

RoiPairs* Pairs(int s)
{
    if (s < 0 || s >= kMaxSpectra || gServer.bytes[s].roi < sizeof(RoiPairs)) return nullptr;
    return static_cast<RoiPairs*>(gServer.views[s].roiview);
}

double* PeakValues(int s)
{
    double* v = ValuesOf(s);
    return v ? v + kPeakValueWord : nullptr;
}

RoiNames* Names(int s)
{
    if (!gServer.namedRoisPresent || gServer.roiNameBytes[s] < sizeof(RoiNames)) return nullptr;
    return static_cast<RoiNames*>(gServer.roiNameViews[s]);
}

} // namespace

int32_t RectRoiCount(int spectrum)
{
    if (spectrum < 0 || spectrum >= kMaxSpectra) return 0;
    return std::clamp(gServer.settings[spectrum].roicount, 0, kMaxRois);
}

bool RoiListMapped(int spectrum)
{
    return Pairs(spectrum) != nullptr;
}

AddRoiResult AddRectRoi(int spectrum, uint32_t first, uint32_t end, int32_t* index)
{
    RoiPairs* pairs = Pairs(spectrum);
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
    RoiPairs* pairs = Pairs(spectrum);
    const int32_t n = RectRoiCount(spectrum);
    if (!pairs || k < 0 || k >= n) return false;
    double* peaks = PeakValues(spectrum);
    RoiNames* names = Names(spectrum);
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
    RoiPairs* pairs = Pairs(spectrum);
    const int32_t n = RectRoiCount(spectrum);
    if (n == 0) {
        if (spectrum >= 0 && spectrum < kMaxSpectra) gServer.settings[spectrum].roicount = 0;
        return false;
    }
    double* peaks = PeakValues(spectrum);
    RoiNames* names = Names(spectrum);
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
    if (spectrum < 0 || spectrum >= kMaxSpectra || number < 0 || number > kRoiNameSlots - kMaxRois - 1) return;
    if (RoiNames* names = Names(spectrum)) std::memset(names->name[kMaxRois + number], 0, kRoiNameLen);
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
        const int64_t rows = xdim > 0 ? range / xdim : range;
        *last += RowOffset(d, rows - 1);
        break;
    }
    default:
        break;
    }
}
