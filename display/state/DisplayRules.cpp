/*
 * Works out a display record's channel range, row length, single or map view, scale defaults and
 * title. FillBaseRecord writes the defaults for a spectrum, lets TwoParameterSetting choose
 * between single view and map, then applies the device family's rules, which can still turn the
 * record into a map. InitMapView derives its rows from rowLength and channels, so both are set
 * before it runs. Several steps also write xdim and the plan shifts back into the shared server
 * settings. The full region is built first; view and back are copies of it.
 */
#include "DisplayRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DisplaySeam.h"
#include "Options.h"
#include "PlotMath.h"
#include "ServerData.h"
#include "TextLines.h"

SpectrumRefContext RefContext()
{
    int32_t bound = 0; // the CDefData word at byte 16
    std::memcpy(&bound, gServer.cdef.def.unused, sizeof bound);
    return {gOptions.family, gServer.compact.baseSpectra, gServer.cdef.def.nbaseslots, bound};
}

namespace {

// Doublings of `size` needed to reach `target`.
int32_t Doublings(int64_t size, int64_t target)
{
    // An empty size needs no shift and would never reach the target. From 1024 to 8192 the result
    // is 3; a size already at or above the target gives 0.
    if (size <= 0) return 0;
    int32_t k = 0;
    while (k < 31 && (size << k) < target) ++k;
    return k;
}

int64_t SourceRange(uint16_t ref)
{
    // A reference that decodes to no spectrum gives range 0, which Doublings turns into a shift of
    // 0.
    const int source = DecodeSpectrumRef(ref, RefContext());
    return IsSpectrum(source) ? gServer.settings[source].range : 0;
}

void SetXShift(SettingData& set, uint32_t active)
{
    // With the keep bit set the shift comes from bits 8-11 of active; otherwise it is the number
    // of doublings that bring xdim up to the range of the source named in the low half of param.
    set.PlanXShift = (active & ActiveBits::MapKeepX) ? (active >> 8) & 0xF
                                                     : Doublings(set.xdim, SourceRange(set.param & 0xFFFF));
}

void SetYShift(SettingData& set, uint32_t active)
{
    // Rows are the range divided by xdim, at least 1. A range of 65536 with xdim 256 has 256 rows,
    // and a source range of 8192 then gives a y shift of 5.
    const int64_t rows = std::max<int64_t>(set.xdim > 0 ? set.range / set.xdim : 0, 1);
    set.PlanYShift = (active & ActiveBits::MapKeepY) ? (active >> 12) & 0xF : Doublings(rows, SourceRange(set.param >> 16));
}

// The two-parameter definitions of the setting copy; true when the spectrum is a map.
bool TwoParameterSetting(int s)
{
    SettingData& set = gServer.settings[s];
    const uint32_t kind = set.active & ActiveBits::KindMask;
    const int32_t range = SettingRange(s);
    // A KindMap setting below baseSpectra fails this test and the next one, so it is reported as
    // no map and its shifts stay as they are.
    if (kind == KindMap && s >= gServer.compact.baseSpectra) {
        if (set.xdim == 0) set.xdim = range;
        SetXShift(set, set.active);
        SetYShift(set, set.active);
        return true;
    }
    if (kind != KindMap2 && kind != KindSca) return false;
    if (set.xdim == 0) set.xdim = range;
    if (set.xdim == 0) set.xdim = 1;
    // A map needs more than one row, so xdim must be smaller than the range.
    const bool map = set.xdim < range;
    // Bit 0x100 of the decoded reference decides which axis gets the shift; the other shift is
    // left alone.
    if ((DecodeSpectrumRef(set.param & 0xFFFF, RefContext()) & 0x100) == 0)
        SetXShift(set, set.active);
    else
        SetYShift(set, set.active);
    return map;
}

uint32_t TavWord(int module, int word)
{
    uint32_t words[sizeof(TAVSetting) / 4];
    // Copies the module's setting into words so it can be read by index; word must lie below
    // sizeof(TAVSetting) / 4.
    std::memcpy(words, &gServer.tav[std::clamp(module, 0, kModuleRecords - 1)], sizeof words);
    return words[word];
}

void MapByCycles(DisplayRecord& d, SettingData& set, int32_t range, int32_t cycles)
{
    // One row per cycle: range 8192 with 8 cycles gives rows of 1024. Callers make sure cycles is
    // above 1.
    d.rowLength = range / cycles;
    d.channels = range;
    set.xdim = d.rowLength;
    InitMapView(d);
}

// Families PELN, RIZEV, LUM4 and KORV: base spectra by module 0's sweep mode.
uint32_t SweepModeRules(DisplayRecord& d, int s, int32_t range)
{
    SettingData& set = gServer.settings[s];
    const uint32_t sweep = gServer.tav[0].sweepmode;
    const int32_t cycles = gServer.tav[0].cycles;
    if ((sweep & 0x6) == 0x6) {
        // Size of a triangular matrix with its diagonal: range 4 gives 10 cells. The product is
        // taken in 64 bits because it outgrows 32 bits for large ranges, and the result is cut to
        // the mapped channels.
        const int64_t triangle = static_cast<int64_t>(range) * (range + 1) / 2;
        d.channels = static_cast<int32_t>(std::min<int64_t>(triangle, MappedChannels(s)));
        d.rowLength = range;
        set.xdim = range;
        InitMapView(d);
    } else if ((sweep & 0x6) == 0x4 || (set.active & ((1u << 8) | (1u << 11)))) {
        if (cycles > 1) MapByCycles(d, set, range, cycles);
    } else if ((set.active & 1u) && (set.active & 0xF2u)) {
        // The data are treated as two halves: channels stays at the full range, while rowLength
        // and the returned count are half of it, 4096 for a range of 8192.
        d.rowLength = range >> 1;
        set.xdim = range >> 1;
        d.channels = range;
        return static_cast<uint32_t>(range >> 1);
    }
    return static_cast<uint32_t>(range);
}

// Family NUBIS.
void NubisRules(DisplayRecord& d, int s, int32_t range)
{
    SettingData& set = gServer.settings[s];
    const int m = std::clamp(SpectrumModule(s), 0, kModuleRecords - 1);
    const int j = SpectrumInModule(s);
    const uint32_t sweep = gServer.tav[m].sweepmode;
    const bool base = s < gServer.compact.baseSpectra;
    if (base && (set.active & (1u << 8))) {
        d.rowLength = set.xdim;
        d.channels = range;
        if (range > set.xdim) InitMapView(d);
    }
    // Inputs above 3 keep t at 0. For the others t is the high half of a setting word, mirrored as
    // 65535 - t when the input's bit in word 16 is set.
    if (j >= 0 && !(set.active & (1u << 8)) && !(sweep & 0xF000)) {
        int64_t t = 0;
        if (j <= 3) {
            t = TavWord(m, 8 + j) >> 16;
            if (TavWord(m, 16) & (1u << (16 + j))) t = 65535 - t;
        }
        if (t < 20000) {
            // Scales the remaining span from 65536 steps down to the display's range. With range
            // 8192 and t 8192, 57343 >> 3 makes 7167 the last channel; t 0 gives 8191 and changes
            // nothing.
            const int64_t limit = (65535 - t) >> Doublings(range, 65536);
            if (limit < d.full.xLast) {
                d.full.xLast = static_cast<int32_t>(limit);
                d.full.xCount = d.full.xLast - d.full.xFirst + 1;
            }
        }
    }
    // Runs after the trimming above, so for a cycle map InitMapView replaces the trimmed x range
    // with the row length.
    if (base && ((sweep & (1u << 10)) || (sweep & 0x50000) == 0x50000) && gServer.tav[m].cycles > 1)
        MapByCycles(d, set, range, gServer.tav[m].cycles);
}

} // namespace

int32_t SpectrumChannels(int spectrum)
{
    return static_cast<int32_t>(std::min<int64_t>(SettingRange(spectrum), MappedChannels(spectrum)));
}

int IsScopeDisplay(const DisplayRecord* d)
{
    // The spectrum field must be set before this is asked, since both the base test and the module
    // lookup use it.
    if (!d || gOptions.family != FamilyNubis) return 0;
    if (d->spectrum >= gServer.cdef.def.nbaseslots) return 0;
    const int m = std::clamp(SpectrumModule(d->spectrum), 0, kModuleRecords - 1);
    return (gServer.tav[m].sweepmode & 0x10000) == 0;
}

void DefaultDisplayTitle(char* out, int size, int s, int index)
{
    const int base = gServer.cdef.def.nbaseslots;
    switch (gOptions.family) {
    case FamilyPeln:
    case FamilyRizev:
        // Six inputs to a letter: spectrum 7 becomes ZM_B2. KORV has eight to a letter, so there
        // it is ZM_A8.
        std::snprintf(out, size, "ZM_%c%d", 'A' + s / 6, s % 6 + 1);
        break;
    case FamilyKorv:
        std::snprintf(out, size, "ZM_%c%d", 'A' + s / 8, s % 8 + 1);
        break;
    case FamilyLum4:
        if (s < base)
            std::snprintf(out, size, "ZM_%c%d", 'A' + s / 6, s % 6 + 1);
        else
            std::snprintf(out, size, "ADC%d", s - base + 1);
        break;
    default:
        // The number comes from the display index here, not from the spectrum.
        std::snprintf(out, size, "ADC%d", index + 1);
        break;
    }
}

void InitSingleView(DisplayRecord& d)
{
    int32_t n = SpectrumChannels(d.spectrum);
    if (d.derivedKind & (DerivedKind::FirstHalf | DerivedKind::SecondHalf)) {
        // Keeps the half flags and drops slice, projection and formula bits; a half display has
        // half the channels.
        d.derivedKind &= DerivedKind::FirstHalf | DerivedKind::SecondHalf;
        n >>= 1;
    } else {
        d.derivedKind = DerivedKind::Plain;
    }
    d.viewKind = ViewSingle;
    d.full.xCount = n;
    d.full.xLast = n - 1;
    d.selectedShapeRoi = -1;
    d.nextRow = 65535;
    d.updatePending = 0;
    d.drawKind = 1;
    d.scale.autoscale = IsScopeDisplay(&d) ? gOptions.autoscalescope : gOptions.autoscale;
    if (IsScopeDisplay(&d)) d.scale.autoscmin = gOptions.autoscminscope;
    d.scale.scalegrow = 1;
    d.scale.scaletype = kScaleLinear;
    d.scale.colsctype = 2;
    d.full.upper = 4.0;
    d.full.lower = 0;
    d.full.yFirst = d.full.yLast = 0;
    d.full.xFirst = gOptions.firstChannel;
    d.full.yCount = 1;
    // Replaces the count set above, now leaving out the leading channels: n 4096 with first
    // channel 2 gives 4094.
    d.full.xCount = (n - 1) - d.full.xFirst + 1;
    d.full.span = 5.0;
    d.fullRedraw = 1;
    d.view = d.full;
    d.back = d.full;
}

void InitMapView(DisplayRecord& d)
{
    d.drawKind = 2;
    d.viewKind = ViewMap;
    d.derivedKind = DerivedKind::Plain;
    // The template overwrites the whole block, so width and height have to be set after this.
    d.mapView = gOptions.mapTemplate;
    // Guards the division that gives the row count.
    if (d.rowLength <= 0) d.rowLength = 1;
    d.full.xCount = d.rowLength;
    d.full.lower = 0;
    d.full.span = d.full.upper + 1;
    d.full.yFirst = 0;
    d.full.xFirst = 0;
    d.full.xLast = d.rowLength - 1;
    d.mapView.width = d.rowLength;
    // An incomplete last row is dropped: 10 channels in rows of 4 give 2 rows.
    const int32_t rows = std::max(d.channels / d.rowLength, 1);
    d.full.yCount = rows;
    d.mapView.height = rows;
    d.full.yLast = rows - 1;
    if (IsSpectrum(d.spectrum))
        gServer.settings[d.spectrum].proicount = static_cast<uint32_t>(SeamShapedRoiCount(d.spectrum));
    d.view = d.full;
    d.back = d.full;
    d.drawKind = (d.mapView.graphType & 1) ? 1 : 2;
    // Other graph types use a bitmap of the plot's pixel size instead of one cell per channel.
    if (d.mapView.graphType != MapBitmapDot) {
        d.mapView.width = d.full.xPixels;
        d.mapView.height = d.full.yPixels;
    }
    SeamHideWindow(d.scaleScroll);
    // The data bitmap's side limit and cell limit.
    int32_t& w = d.mapView.width;
    int32_t& h = d.mapView.height;
    while (w > 32768) w /= 2;
    while (h > 32768) h /= 2;
    // Halves the longer side until the area fits: 8192 x 8192 becomes 8192 x 4096, then 4096 x
    // 4096. The channel counts in full are not touched.
    while (static_cast<int64_t>(w) * h > 16777216) {
        if (h >= w)
            h /= 2;
        else
            w /= 2;
    }
}

void DeriveMapShifts(int spectrum)
{
    // Called for its writes to the setting; the map answer is not needed.
    if (IsSpectrum(spectrum)) TwoParameterSetting(spectrum);
}

uint32_t FillBaseRecord(DisplayRecord& d, int index, int s)
{
    SettingData& set = gServer.settings[s];
    const int32_t range = SpectrumChannels(s);
    d.sourceDisplay = d.displayIndex = index;
    d.spectrum = s;
    d.maximized = d.minimized = 0;
    d.channels = range;
    const char* texts = static_cast<const char*>(gServer.views[s].textview);
    const size_t nameAt = offsetof(SpectrumTexts, cmline) + kCmlineName * sizeof(SpectrumTexts{}.cmline[0]);
    // The text block must reach past the name's offset before that byte is read, and the copy is
    // cut to what remains of the block.
    if (texts && gServer.bytes[s].text > nameAt && texts[nameAt] != '\0')
        CopyBounded(d.title, sizeof d.title, texts + nameAt,
                    std::min<size_t>(sizeof(SpectrumTexts{}.cmline[0]), gServer.bytes[s].text - nameAt));
    else
        DefaultDisplayTitle(d.title, sizeof d.title, s, index);
    d.axis = gOptions.axisTemplate;
    d.iso = gOptions.isoTemplate;
    d.selectedShapeRoi = -1;
    d.nextRow = 65535;
    d.updatePending = 0;
    d.drawKind = 1;
    if (IsScopeDisplay(&d)) {
        d.scale.autoscale = gOptions.autoscalescope;
        d.scale.autoscmin = gOptions.autoscminscope;
        d.full.upper = gOptions.maxvalscope;
        d.full.lower = gOptions.minvalscope;
    } else {
        d.scale.autoscale = gOptions.autoscale;
        d.full.upper = 4.0;
        d.full.lower = 0;
    }
    d.scale.scalegrow = 1;
    d.scale.colsctype = 0;
    d.scale.scaletype = kScaleLinear;
    d.full.span = d.full.upper - d.full.lower + 1;
    d.full.xLast = range - 1;
    d.full.xFirst = gOptions.firstChannel;
    d.full.xCount = d.full.xLast - d.full.xFirst + 1;
    d.full.yFirst = d.full.yLast = 0;
    d.full.yCount = 1;
    // May fill in a missing xdim, so it runs before rowLength is taken from the setting.
    const bool map = TwoParameterSetting(s);
    if (set.xdim != 0) d.rowLength = set.xdim;
    d.viewKind = map ? ViewMap : ViewSingle;
    d.derivedKind = DerivedKind::Plain;
    if (map) {
        d.full.xCount = d.rowLength;
        InitMapView(d);
    }
    uint32_t publish = static_cast<uint32_t>(range);
    const int family = gOptions.family;
    const bool base = s < gServer.compact.baseSpectra;
    // These families may publish fewer channels than the range; for the rest the full range is
    // returned.
    if (base && (family == FamilyPeln || family == FamilyRizev || family == FamilyLum4 || family == FamilyKorv))
        publish = SweepModeRules(d, s, range);
    if (family == FamilyNubis) NubisRules(d, s, range);
    d.scaleScroll = d.xScroll = d.yScroll = nullptr;
    d.scalePos = 0;
    // A sixteenth of the scale, at least 1: an upper value of 4095 gives 256.
    d.scopeStep = std::max(DivToInt(d.full.upper + 1, 16), 1);
    // Copied again because the family rules can change full after InitMapView made its copies.
    d.view = d.full;
    d.back = d.full;
    d.cursorHotspot[0] = kCursorHotspot[0];
    d.cursorHotspot[1] = kCursorHotspot[1];
    d.cursorFlags = 0;
    d.segCount = 0;
    return publish;
}
