// The display records' allocation, release and per-window resources.
#include <algorithm>
#include <cstring>

#include "ColorTable.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "ModalUi.h"
#include "Options.h"
#include "RecordStore.h"
#include "Redraw.h"
#include "RoiShapes.h"
#include "ServerData.h"
#include "resource.h"

namespace {

void MemoryError()
{
    // Both buffers start zeroed, so a string that fails to load shows as empty text.
    char caption[80] = {};
    char text[160] = {};
    LoadStringA(gFrame.instance, IDS_CAPTION, caption, sizeof caption);
    LoadStringA(gFrame.instance, IDS_MEMORY_ERROR, text, sizeof text);
    UiMessageBox(nullptr, text, caption, MB_SYSTEMMODAL | MB_ICONSTOP);
}

// The parent is d.window, so the window must exist first. A bar starts hidden unless the style has
// WS_VISIBLE, and its positions run from 0 to 1000 whatever the display's channel count.
HWND ScrollBar(const DisplayRecord& d, DWORD style, int x, int y, int w, int h)
{
    HWND bar = CreateWindowA("SCROLLBAR", "", WS_CHILD | style, x, y, w, h, d.window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(d.displayIndex)), gFrame.instance, nullptr);
    if (bar) {
        SetScrollRange(bar, SB_CTL, 0, 1000, FALSE);
        SetScrollPos(bar, SB_CTL, 0, FALSE);
    }
    return bar;
}

template <typename H>
void DeleteGdi(H& handle)
{
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

void DeleteDc(HDC& dc)
{
    if (dc) DeleteDC(dc);
    dc = nullptr;
}

} // namespace

// Fills the slot without looking at what it held and leaves the counts alone: the caller passes a
// free index and adjusts baseCount or windowCount itself.
int AllocDisplayRecord(int index)
{
    if (index < 0 || index >= kMaxDisplays) return 0;
    DisplayRecord* d = NewDisplayRecord();
    if (!d) {
        MemoryError();
        return 0;
    }
    gDisplays.records[index] = d;
    return 1;
}

int AllocDisplayRecords()
{
    // Stops at the first failure; the records made before it stay in the table.
    for (int i = 0; i < gDisplays.baseCount; ++i)
        if (!AllocDisplayRecord(i)) return 0;
    return 1;
}

// Keeps the window records packed behind the base records by moving the last one into the gap.
// With 4 base and 3 window records, freeing index 4 moves record 6 to slot 4, empties slot 6 and
// leaves windowCount at 2. Pointers and indices kept across this call may therefore name another
// record.
void FreeDisplayRecord(int index)
{
    DisplayTable& t = gDisplays;
    DisplayRecord* d = DisplayAt(index);
    if (!d) {
        t.totalCount = t.baseCount + t.windowCount;
        return;
    }
    DeleteRoiMask(*d);
    ResetShape(*d);
    // Only window records own drawing contexts, bitmaps, markers and iso memory; base records skip
    // this.
    if (index >= t.baseCount) {
        if (d->isoWork) GlobalFree(d->isoWork);
        d->isoWork = nullptr;
        DeleteCursorMarker(*d);
        DeleteGdi(d->dataBitmap);
        DeleteGdi(d->plotBitmap);
        DeleteDc(d->dataDC);
        DeleteDc(d->plotDC);
    }
    // Displays derived from this one fall back to the base record it was made from.
    const int32_t fallback = index >= t.baseCount && d->sourceDisplay != index ? d->sourceDisplay : -1;
    ReleaseDisplayRecord(d);
    t.records[index] = nullptr;
    // Taken from the counts before they drop, so it is still the last occupied slot.
    const int last = t.baseCount - 1 + t.windowCount;
    for (int i = t.baseCount; i <= last && i < kMaxDisplays; ++i)
        if (DisplayRecord* r = t.records[i]; r && i != index) {
            // Displays made from the last record are pointed at index already, because that record
            // is about to move there.
            if (r->sourceDisplay == index) r->sourceDisplay = fallback;
            else if (r->sourceDisplay == last) r->sourceDisplay = index;
        }
    if (index != last && last >= 0 && last < kMaxDisplays && t.records[last]) {
        // The last record closes the gap; everything that names it by index follows.
        DisplayRecord* moved = t.records[last];
        t.records[index] = moved;
        moved->displayIndex = index;
        // The window procedure finds its record through this window long, and WM_DESTROY frees by
        // it, so it has to change with the slot.
        if (moved->window) SetWindowLongPtrA(moved->window, 0, index);
        moved->compareOn = 0;
        moved->compareList[0] = index;
        moved->compareList[1] = -1;
    }
    for (int i = t.baseCount; i < last; ++i)
        if (DisplayRecord* r = t.records[i]) {
            // Compare lists hold display indices, which may now name other records, so comparing
            // is switched off and each list is cut after its first entry.
            r->compareOn = 0;
            r->compareList[1] = -1;
        }
    if (last >= 0 && last < kMaxDisplays && index != last) t.records[last] = nullptr;
    if (index < t.baseCount)
        --t.baseCount;
    else
        --t.windowCount;
    t.totalCount = t.baseCount + t.windowCount;
}

void CreateScaleScrollBar(DisplayRecord& d)
{
    // The 12 pixel bar sits directly left of the axis frame. PlaceScrollBars repeats this geometry
    // after a resize, so the two must change together.
    d.scaleScroll = ScrollBar(d, WS_VISIBLE | SBS_VERT, d.full.xPixStart - d.axis.FrameyDepth - 12, d.full.yPixStart, 12,
                              d.full.yPixels);
    d.scalePos = 0;
}

void CreateXScrollBar(DisplayRecord& d)
{
    // A third of the plot width, centred above the plot: for a plot 300 wide from 60 to 359, w is
    // 100 and the left edge is (60 + 359 - 100) / 2 = 159. PlaceScrollBars uses the same formula.
    const int w = d.full.xPixels / 3;
    d.xScroll = ScrollBar(d, SBS_HORZ, (d.full.xPixStart + d.full.xPixEnd - w) / 2, d.full.yPixStart - 12, w, 12);
}

void CreateYScrollBar(DisplayRecord& d)
{
    d.yScroll = ScrollBar(d, SBS_VERT, d.full.xPixStart + d.full.xPixels + d.axis.FrameyDepth, d.full.yPixStart - 1,
                          15, d.full.yPixels + 2);
}

void CreateCursorMarker(DisplayRecord& d)
{
    // The only marker images are those of cursor id 4; every "/cursorid=" acts as 4.
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    for (int i = 0; i < 3; ++i) {
        d.markerDCs[i] = CreateCompatibleDC(screen);
        // Made compatible with the screen, not with the new memory context, which would give a
        // monochrome bitmap.
        d.markerBitmaps[i] = CreateCompatibleBitmap(screen, 16, 32);
        if (!d.markerDCs[i] || !d.markerBitmaps[i]) continue;
        SelectObject(d.markerDCs[i], d.markerBitmaps[i]);
        // Markers 0 and 1 share the first image; marker 2 takes the second.
        HBITMAP image = gFrame.markerImages[i < 2 ? 0 : 1];
        if (!image) continue;
        HGDIOBJ old = SelectObject(source, image);
        BitBlt(d.markerDCs[i], 0, 0, 16, 32, source, 0, 0, SRCCOPY);
        // A bitmap can be selected into only one context at a time, so the shared image is taken
        // out again before its next use.
        SelectObject(source, old);
    }
    DeleteDC(source);
    ReleaseDC(nullptr, screen);
    d.cursorHotspot[0] = kCursorHotspot[0];
    d.cursorHotspot[1] = kCursorHotspot[1];
    d.cursorFlags = 0;
}

void DeleteCursorMarker(DisplayRecord& d)
{
    for (int i = 0; i < 3; ++i) {
        DeleteDc(d.markerDCs[i]); // the context first: its bitmap is selected in it
        DeleteGdi(d.markerBitmaps[i]);
    }
}

void CreateDisplayDCs(DisplayRecord& d)
{
    d.dataDC = CreateCompatibleDC(nullptr);
    d.plotDC = CreateCompatibleDC(nullptr);
    // On palette screens both contexts need the display palette, as the window's own context gets
    // it in OnCreate.
    if (gColorState.PaletteScreen && gColorState.DisplayPalette)
        for (HDC dc : {d.dataDC, d.plotDC}) {
            SelectPalette(dc, gColorState.DisplayPalette, TRUE);
            RealizePalette(dc);
        }
}

void InitDisplayAxis(DisplayRecord& d)
{
    // Replaces the whole axis, including what was copied from the base record; the family-specific
    // changes below build on the template.
    d.axis = gOptions.axisTemplate;
    if (gOptions.family != FamilyNubis || d.spectrum >= gServer.compact.baseSpectra) return;
    const int m = SpectrumModule(d.spectrum);
    if (m < 0 || m >= kModuleRecords) return;
    const bool yProjectionAsSingle = d.derivedKind == DerivedKind::YProjection && d.viewKind == ViewSingle;
    if ((gServer.tav[m].sweepmode & 0x10000) == 0 && !yProjectionAsSingle) {
        const int modules = std::max(ClampedModules(), 1);
        // Spectra are numbered across the modules first, then by input: with 4 modules, spectrum 9
        // is input 2.
        const int input = d.spectrum / modules;
        uint32_t enable = 0; // the input-enable word at byte 76 of QD4Setting
        std::memcpy(&enable, gServer.qd4[m] + 76, sizeof enable);
        // The bound keeps the shift within the 32 bits of the word; higher inputs count as not
        // enabled.
        if (input < 32 && (enable & (1u << input))) {
            d.axis.xcaluse = 1;
            d.axis.ycaluse = 0;
            d.axis.yOffset = 0;
            d.scale.autoscmin = 0;
        } else {
            d.axis.ybGrid = 1;
            d.axis.xcaluse = 1;
        }
    } else {
        d.axis.xcaluse = d.axis.ycaluse = 0;
        d.scale.autoscmin = 0;
    }
}
