// The frame's ROI commands: creating a ROI from a display's band or shape, deleting one or all,
// and the server's delete and select by value. The lists change in the server's sections
// (RoiList.h) and every change is published for the server and the other clients.
#include <algorithm>

#include "DisplaySeam.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Redraw.h"
#include "RoiCommands.h"
#include "RoiList.h"
#include "RoiSums.h"
#include "ServerData.h"
#include "UpdateTimer.h"

namespace {

enum RoiCommandId : UINT {
    CmdRoiCreate = 1007,
    CmdRoiDelete = 1008,
    CmdRoiDeleteAll = 177,
    CmdDeleteNamedRoi = 1301,
    CmdSelectNamedRoi = 1302,
};

// IsSpectrum runs first, so a number outside the table never indexes gServer.settings. The
// server's rectangular delete and select go through this stricter test, while the menu commands
// ask for IsSpectrum alone.
bool ActiveSpectrum(int s)
{
    return IsSpectrum(s) && gServer.settings[s].active != 0;
}

// The setting of spectrum s with its shaped-ROI count, published; the data notice follows a
// change of the rectangular list.
void PublishRois(int s, bool rectangular)
{
    if (!IsSpectrum(s)) return;
    // The library's count is raised to 0 before the cast, because a negative answer would become a
    // huge unsigned count in the published setting.
    if (ProiLoaded()) gServer.settings[s].proicount = static_cast<uint32_t>(std::max(gFrame.proi.GetRoiCnt(s), 0));
    SeamPublishSetting(s);
    if (rectangular) KORV_ROVUD0(NewData);
}

// fullRedraw has to be set before RedrawDisplay runs, and the painting comes last so that it shows
// the redrawn contents.
void Redraw(DisplayRecord& d)
{
    d.fullRedraw = 1;
    RedrawDisplay(d, 3);
    PaintDisplay(d);
}

// The entry of a shaped ROI handle whose slot still holds that ROI; null otherwise.
ProiEntry* ShapedEntry(int32_t handle)
{
    // A shaped handle has the ROI's id in the high word and its table slot in the low word. Values
    // below 0x10000 have no id and are rectangular indexes or "none"; negative values fail here
    // too. Example: 0x012C0005 is id 300 in slot 5, and 300 / 100 - 1 gives spectrum 2.
    if (!ProiLoaded() || handle < 0x10000) return nullptr;
    ProiEntry* entry = nullptr;
    // The id comparison catches a handle kept after its ROI was deleted and the slot given to
    // another one: the slot still answers, but with a different id.
    if (!gFrame.proi.GetRoi(handle & 0xFFFF, &entry) || !entry || entry->desc.id != (handle >> 16)) return nullptr;
    return entry;
}

// Rectangular indexes repeat from spectrum to spectrum, so the spectrum must match as well as the
// index.
void CloseRectProjections(int s, int32_t k)
{
    CloseProjections([&](const DisplayRecord& d) { return d.spectrum == s && d.derivedParam == k; });
}

// The handle's id already encodes the spectrum, so the handle alone identifies the projections.
void CloseShapedProjections(int32_t handle)
{
    CloseProjections([&](const DisplayRecord& d) { return d.derivedParam == handle; });
}

// Turns the display's band into a list entry. The band range includes its last channel and the
// list stores an exclusive end, hence last + 1; channels 10 to 19 are stored as 10 and 20. The
// result is 0 for a missing or unusable band and for a duplicate, and 1 for a full or absent list
// as well as for success, so 1 does not prove that a ROI was added.
int CreateRectRoi(DisplayRecord& d)
{
    const int s = d.spectrum;
    if (!IsSpectrum(s) || !(d.rubberFlags & 2)) return 0;
    int64_t first = 0, last = 0;
    BandToRoiRange(d, &first, &last);
    // last must stay below UINT32_MAX, or last + 1 would wrap to 0 in the 32-bit end.
    if (first < 0 || last < first || last >= UINT32_MAX) return 0;
    int32_t index = -1;
    switch (AddRectRoi(s, static_cast<uint32_t>(first), static_cast<uint32_t>(last + 1), &index)) {
    case AddRoiResult::Duplicate: return 0;
    case AddRoiResult::Full:
    case AddRoiResult::NoList: return 1;
    case AddRoiResult::Added: break;
    }
    d.selectedRoi = d.selectedShapeRoi = index;
    PublishRois(s, true);
    ShowSelectedRoi(d);
    DeleteRoiMask(d);
    return 1;
}

int DeleteRectRoi(DisplayRecord& d)
{
    const int s = d.spectrum;
    const int32_t k = d.selectedRoi;
    if (k < 0 || k >= RectRoiCount(s)) return 0;
    // Projections are found by the index k, so they are closed while k still names the ROI being
    // deleted.
    CloseRectProjections(s, k);
    if (!RemoveRectRoi(s, k)) return 0;
    const int32_t n = RectRoiCount(s);
    // The selection stays on k, which now names the following ROI, unless the last entry went.
    // Deleting index 2 of three leaves n = 2, so the selection moves to 1.
    if (k >= n) d.selectedRoi = k - 1;
    if (n == 0) d.selectedRoi = d.selectedShapeRoi = -1;
    PublishRois(s, true);
    ShowSelectedRoi(d);
    DeleteRoiMask(d);
    return 1;
}

// A spectrum of 0 or more takes precedence over the display, and with neither the function answers
// 0. It does not publish; DeleteAllRoisCmd does that once, after the shaped ROIs are gone too.
int DeleteAllRectRois(DisplayRecord* d, int spectrum)
{
    const int s = spectrum >= 0 ? spectrum : d ? d->spectrum : -1;
    if (!IsSpectrum(s)) return 0;
    // The count is taken before the clearing, since it bounds the loop that closes the
    // projections.
    const int32_t n = RectRoiCount(s);
    for (int32_t k = 0; k < n; ++k) CloseRectProjections(s, k);
    const bool cleared = ClearRectRois(s);
    // Every display of the spectrum loses its rectangular selection, not only the active one.
    ForEachWindowRecord([&](DisplayRecord& w) {
        if (w.spectrum != s) return;
        w.selectedRoi = -1;
        // Values from 0x10000 up are shaped handles, and a shaped selection survives the clearing
        // of the rectangular list.
        if (w.selectedShapeRoi < 0x10000) w.selectedShapeRoi = -1;
        ShowSelectedRoi(w);
        DeleteRoiMask(w);
    });
    return cleared ? 1 : 0;
}

// Deletes every shaped ROI of spectrum s through the library; needs no display.
void DeleteShapedRois(int s)
{
    if (!ProiLoaded() || !IsSpectrum(s)) return;
    // At most one pass per slot of the library's table: a library that kept answering a ROI
    // would otherwise hold the frame here.
    for (int guard = 0; guard < 200 && gFrame.proi.GetRoiCnt(s) > 0; ++guard) {
        int direction = 1;
        ProiEntry* entry = nullptr;
        // Each pass searches again from the spectrum's lowest id, so it does not depend on a
        // handle that was just deleted. For spectrum 2 the search starts at id 300, and ids 300 to
        // 399 belong to it.
        const int handle = gFrame.proi.FindNextRoi(((s + 1) * 100) << 16, &entry, &direction);
        // The search can run on into another spectrum's ROIs; the loop has to stop there, or it
        // would delete them.
        if (handle < 0x10000 || (handle >> 16) / 100 - 1 != s) break;
        CloseShapedProjections(handle);
        gFrame.proi.DeleteRoi(handle);
    }
    gServer.settings[s].proicount = static_cast<uint32_t>(std::max(gFrame.proi.GetRoiCnt(s), 0));
    ForEachWindowRecord([&](DisplayRecord& w) {
        if (w.spectrum != s) return;
        w.selectedShapeRoi = -1;
        w.rubberFlags &= static_cast<uint8_t>(~2u);
        DeleteRoiMask(w);
    });
}

} // namespace

// Shapes 0 to 2 become a rectangular entry from the band; other values go to the library as a
// polygon of d.shape. The answer is 1 when the library is absent, the shape has no points or the
// library refuses, so it does not tell whether a ROI exists.
int CreateRoiCmd(DisplayRecord& d)
{
    if (d.regShape >= 0 && d.regShape <= 2) return CreateRectRoi(d);
    if (!ProiLoaded() || !IsSpectrum(d.spectrum) || d.shape.points <= 0) return 1;
    const int handle = gFrame.proi.CreateRoiFromReg(d.spectrum, &d.shape);
    if (handle < 0x10000) return 1;
    ProiEntry* entry = nullptr;
    // The band channels are taken from the bounds the library stored for the new ROI; if the slot
    // gives no entry, the old band stays.
    if (gFrame.proi.GetRoi(handle & 0xFFFF, &entry) && entry) {
        d.rubberChannels[0] = entry->desc.bounds.left;
        d.rubberChannels[2] = entry->desc.bounds.right - 1;
        d.rubberChannels[1] = entry->desc.bounds.bottom;
        d.rubberChannels[3] = entry->desc.bounds.top - 2;
    }
    d.selectedShapeRoi = handle;
    PublishRois(d.spectrum, false);
    DeleteRoiMask(d);
    return 1;
}

// selectedShapeRoi decides which list is meant: a shaped handle goes to the library, a smaller
// value to DeleteRectRoi, which uses selectedRoi.
int DeleteRoiCmd(DisplayRecord* d)
{
    if (!d) return 0;
    if (d->selectedShapeRoi < 0x10000) return DeleteRectRoi(*d);
    if (!ProiLoaded()) return 0;
    const int32_t handle = d->selectedShapeRoi;
    if (!ShapedEntry(handle)) return 0;
    CloseShapedProjections(handle);
    DeleteRoiMask(*d);
    // DeleteRoi's answer becomes the new selection. If it is the handle just passed in, the
    // selection is dropped so that it does not keep naming the deleted ROI.
    d->selectedShapeRoi = gFrame.proi.DeleteRoi(handle);
    if (d->selectedShapeRoi == handle) d->selectedShapeRoi = -1;
    ClearShapedRoiName(d->spectrum, (handle >> 16) % 100);
    PublishRois(d->spectrum, false);
    SelectNextRoi(*d, 0);
    return 1;
}

int DeleteAllRoisCmd(DisplayRecord* d, int spectrum)
{
    // Every step runs on one spectrum: the one named, else the display's.
    const int s = spectrum >= 0 ? spectrum : d ? d->spectrum : -1;
    if (!IsSpectrum(s)) return 0;
    // Both lists are emptied before the redraw, so that each display of the spectrum is drawn once
    // with neither kind left.
    DeleteAllRectRois(d, s);
    DeleteShapedRois(s);
    ForEachWindowRecord([&](DisplayRecord& w) {
        if (w.spectrum == s) Redraw(w);
    });
    PublishRois(s, true);
    return 1;
}

// A high word from 100 up marks a shaped handle. Below that, the low word is the spectrum and the
// high word the ROI's number counted from 1, so (3 << 16) | 5 deletes index 2 of spectrum 5. The
// answer is the ROI to go on with, in the same form, or 0 if none is left.
int32_t DeleteRoiById(int32_t value)
{
    // The shift is done unsigned so that the high word comes out as 0 to 65535 and is not
    // sign-extended.
    const int32_t high = static_cast<int32_t>(static_cast<uint32_t>(value) >> 16);
    const int32_t low = value & 0xFFFF;
    if (high >= 100) {
        if (!ShapedEntry(value)) return 0;
        const int s = high / 100 - 1;
        CloseShapedProjections(value);
        const int32_t next = gFrame.proi.DeleteRoi(value);
        ClearShapedRoiName(s, high % 100);
        PublishRois(s, false);
        ForEachWindowRecord([&](DisplayRecord& w) {
            if (w.spectrum != s) return;
            if (w.selectedShapeRoi == value) {
                DeleteRoiMask(w);
                w.selectedShapeRoi = next >= 0x10000 && next != value ? next : -1;
            }
            SelectNextRoi(w, 0);
        });
        return next == value || next < 0x10000 ? 0 : next;
    }
    const int s = low;
    if (!ActiveSpectrum(s)) return 0;
    const int32_t k = high - 1;
    if (k < 0 || k >= RectRoiCount(s)) return 0;
    CloseRectProjections(s, k);
    if (!RemoveRectRoi(s, k)) return 0;
    const int32_t n = RectRoiCount(s);
    // t is counted from 1 like the request, so it names the ROI before the deleted one, or the new
    // first one when the first was deleted. With index 2 deleted and four left, t = 2, which is
    // index 1.
    const int32_t t = std::min(k > 0 ? k : 1, n);
    ForEachWindowRecord([&](DisplayRecord& w) {
        if (w.spectrum != s) return;
        if (w.selectedRoi > t) --w.selectedRoi;
        if (w.selectedRoi >= n) w.selectedRoi = n - 1;
        if (n == 0) {
            w.selectedRoi = -1;
            if (w.selectedShapeRoi < 0x10000) w.selectedShapeRoi = -1;
        }
        DeleteRoiMask(w);
        SelectNextRoi(w, 0);
    });
    PublishRois(s, true);
    return n == 0 ? 0 : (t << 16) | s;
}

int32_t SelectRoiById(int32_t value)
{
    const int32_t high = static_cast<int32_t>(static_cast<uint32_t>(value) >> 16);
    const int32_t low = value & 0xFFFF;
    if (high > 99) {
        if (!ShapedEntry(value)) return 0;
        const int s = high / 100 - 1;
        ForEachWindowRecord([&](DisplayRecord& w) {
            if (w.spectrum != s) return;
            w.selectedShapeRoi = value;
            SelectNextRoi(w, 0);
        });
        return 0;
    }
    const int s = low;
    if (!ActiveSpectrum(s)) return 0;
    const int32_t k = high - 1;
    if (k < 0 || k >= RectRoiCount(s)) return 0;
    ForEachWindowRecord([&](DisplayRecord& w) {
        if (w.spectrum != s) return;
        // A value below 0x10000 makes DeleteRoiCmd act on selectedRoi; a shaped handle left here
        // would still take precedence over the new selection.
        w.selectedShapeRoi = 0;
        w.selectedRoi = k;
        SelectNextRoi(w, 0);
    });
    return (k << 16) | s;
}

// Create, Delete and Delete All count as handled even without an active display, and leave the
// answer at 0.
bool RoiCommand(HWND, UINT id, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (id) {
    case CmdRoiCreate:
        if (DisplayRecord* d = GetActiveDisplay()) {
            CreateRoiCmd(*d);
            Redraw(*d);
        }
        return true;
    case CmdRoiDelete:
        if (DisplayRecord* d = GetActiveDisplay()) {
            DeleteRoiCmd(d);
            Redraw(*d);
        }
        RefreshStatus();
        return true;
    case CmdRoiDeleteAll: {
        DisplayRecord* d = GetActiveDisplay();
        // Values from 100 up name a spectrum, so 103 is spectrum 3, and work without a display.
        // Smaller values mean the active display's spectrum.
        if (lParam >= 100) {
            const int s = static_cast<int>(lParam - 100);
            if (IsSpectrum(s)) DeleteAllRoisCmd(d && d->spectrum == s ? d : nullptr, s);
        } else if (d) {
            DeleteAllRoisCmd(d, -1);
        }
        return true;
    }
    case CmdDeleteNamedRoi:
        *result = DeleteRoiById(static_cast<int32_t>(lParam));
        return true;
    case CmdSelectNamedRoi:
        *result = SelectRoiById(static_cast<int32_t>(lParam));
        return true;
    default:
        return false;
    }
}
