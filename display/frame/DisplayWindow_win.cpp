// Display windows: opening a spectrum display and the "qevchild" window procedure.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Autoscale.h"
#include "ColorTable.h"
#include "DisplayInput.h"
#include "DisplayRules.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "PlotMath.h"
#include "Redraw.h"
#include "TextLines.h"
#include "ServerData.h"
#include "resource.h"

DisplayWindowState gDisplayWindows;

namespace {

constexpr int32_t kAllChannelsLimit = 99000; // spectrum displays: beyond it no "all channels" mode
constexpr int kTitleNameChars = 40;

DisplayRecord* RecordOf(HWND hwnd)
{
    // Unlike RecordOfWindow, this does not check that the record names the window back, so it also
    // works before d->window is set.
    return DisplayAt(static_cast<int>(GetWindowLongPtrA(hwnd, 0)));
}

// Runs inside the CreateMDIWindowA call of FinishOpen, before that call returns a handle. The
// record's index arrives through gDisplays.creatingIndex, and storing it in the window long is
// what lets later messages find the record.
void OnCreate(HWND hwnd)
{
    // Makes OnSize pass over the size message that comes with creation, since the layout is done
    // here.
    gDisplayWindows.skipFirstSize = 1;
    const int index = gDisplays.creatingIndex;
    DisplayRecord* d = DisplayAt(index);
    SetWindowLongPtrA(hwnd, 0, index);
    if (!d) return;
    d->window = hwnd;
    d->windowDC = GetDC(hwnd); // the class keeps its own DC for the window's life
    if (gColorState.PaletteScreen && gColorState.DisplayPalette) {
        SelectPalette(d->windowDC, gColorState.DisplayPalette, TRUE);
        RealizePalette(d->windowDC);
    }
    d->fullRedraw = 1;
    LayoutDisplay(*d);
    RedrawDisplay(*d, 0);
}

void PlaceScrollBars(const DisplayRecord& d)
{
    // OnSize can run before the bars exist, as they are made after the window. The moves do not
    // repaint, because OnSize invalidates the whole window right after.
    if (d.scaleScroll)
        MoveWindow(d.scaleScroll, d.full.xPixStart - d.axis.FrameyDepth - 12, d.full.yPixStart, 12, d.full.yPixels,
                   FALSE);
    if (d.xScroll) {
        const int w = d.full.xPixels / 3;
        MoveWindow(d.xScroll, (d.full.xPixStart + d.full.xPixEnd - w) / 2, d.full.yPixStart - 12, w, 12, FALSE);
    }
}

void OnSize(HWND hwnd, WPARAM type)
{
    if (gDisplayWindows.skipFirstSize) {
        gDisplayWindows.skipFirstSize = 0;
        return;
    }
    DisplayRecord* d = RecordOf(hwnd);
    // While the user drags the frame, sizes are ignored; WM_EXITSIZEMOVE then sends one WM_SIZE
    // with the final client size, so layout and redraw run once per drag.
    if (gDisplayWindows.inSizeMove || !d) return;
    if (type == SIZE_MINIMIZED) {
        d->minimized = 1;
        return;
    }
    const bool fromMinimized = d->minimized != 0;
    if (type == SIZE_MAXIMIZED) {
        d->maximized = 1;
        d->minimized = 0;
    } else if (type == SIZE_RESTORED) {
        d->maximized = d->minimized = 0;
        // Coming back from an icon to the normal size keeps the existing layout and bitmaps; only
        // the flags change.
        if (fromMinimized) return;
    }
    // The redraw uses the geometry that the layout has just computed, and the bars are placed by
    // it too.
    LayoutDisplay(*d);
    RedrawDisplay(*d, 2);
    PlaceScrollBars(*d);
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT EraseBackground(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The display-window colour of the colour table, lent as the class background.
    HBRUSH brush = CreateSolidBrush(gColors.Window);
    const LONG_PTR previous = SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
    const LRESULT r = DefMDIChildProcA(hwnd, msg, wParam, lParam);
    // The background belongs to the window class, which all display windows share, so the old
    // brush goes back before the temporary one is deleted.
    SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, previous);
    DeleteObject(brush);
    return r;
}

} // namespace

namespace {

constexpr int32_t kAllChannelsLimitDerived = 1000000; // other kinds

// "<name><suffix>" bounded into the title: the name (at most 40 characters) is cut further so
// that the suffix always fits.
void FormatTitle(char (&title)[kTitleBytes], const char* name, const char* suffix)
{
    const size_t suffixLength = std::min(std::strlen(suffix), sizeof title - 1);
    // Room is what the suffix and the terminator leave. The name then gets the smallest of its own
    // length, 40 and this room, so a long name loses its end and the suffix stays whole.
    const size_t room = sizeof title - 1 - suffixLength;
    const size_t nameLength = std::min({strnlen(name, kTitleBytes), static_cast<size_t>(kTitleNameChars), room});
    // Assembled in a local buffer, so name may point into title itself.
    char text[kTitleBytes];
    std::memcpy(text, name, nameLength);
    std::memcpy(text + nameLength, suffix, suffixLength);
    text[nameLength + suffixLength] = '\0';
    std::memcpy(title, text, sizeof text);
}

// Steps 1 to 5 of every opener: a free record at the end of the table, the base record copied
// into it, the title with its suffix (formatted with the new index). Null when none is free.
DisplayRecord* BeginOpen(const DisplayRecord& base, const char* suffixFormat, const char* suffixText, int32_t number)
{
    // Window records are packed behind the base records, so the first index past both counts is
    // the free one.
    const int idx = gDisplays.baseCount + gDisplays.windowCount;
    if (idx >= kMaxDisplays) {
        ResMessageBox(MB_ICONINFORMATION, IDS_NO_MORE_DISPLAYS);
        return nullptr;
    }
    const DisplayRecord copy = base; // the base may move while the table changes
    if (!AllocDisplayRecord(idx)) return nullptr;
    DisplayRecord& d = *gDisplays.records[idx];
    // The assignment also copies handles and pointers that belong to the base. Those cleared below
    // would otherwise be used by two records and freed twice when the windows close.
    d = copy;
    // FinishOpen also relies on this null: it tells whether OnCreate ever reached the record.
    d.window = nullptr;
    d.plotBitmap = nullptr;
    d.dataBitmap = nullptr;
    d.plotDC = d.dataDC = d.windowDC = nullptr;
    d.scaleScroll = d.xScroll = d.yScroll = nullptr;
    d.roiMask = nullptr;
    d.isoWork = nullptr;
    // The shape's blocks stay the source's: the copy starts without a shape.
    d.shape.maskblock = d.shape.pointsblock = d.shape.spareblock = d.shape.countsblock = nullptr;
    d.shape.points = d.shape.segments = 0;
    d.rubberFlags &= static_cast<uint8_t>(~1u);
    for (int i = 0; i < 3; ++i) {
        d.markerBitmaps[i] = nullptr;
        d.markerDCs[i] = nullptr;
    }
    char suffix[kTitleBytes];
    // Without a text, the format receives the new index and then the number: index 7 and number
    // 201 turn " (%d) XPROJ ROI=%04d" into " (7) XPROJ ROI=0201". A format with a single %d just
    // ignores the number.
    if (suffixText)
        std::snprintf(suffix, sizeof suffix, suffixFormat, suffixText);
    else
        std::snprintf(suffix, sizeof suffix, suffixFormat, idx, number);
    FormatTitle(d.title, copy.title, suffix);
    // Counted before the window exists; if opening fails later, FreeDisplayRecord takes it off
    // again.
    ++gDisplays.windowCount;
    gDisplays.totalCount = idx + 1;
    d.displayIndex = idx;
    return &d;
}

// Step 5's fields of every kind: the curve style, the pixel modes within their channel limit,
// the compare list and the region shape.
void CommonFields(DisplayRecord& d, int32_t allChannelsLimit, PixelModes reduced)
{
    d.curveStyle = static_cast<CurveStyle>(gOptions.sgraphtype);
    d.symbolSize = static_cast<uint32_t>(gOptions.sgraphsize);
    d.pixelModes = static_cast<PixelModes>(gOptions.sgraphmnmx + 2);
    // Only a mode that includes All is replaced; other modes stay at any channel count.
    if (d.channels > allChannelsLimit && (d.pixelModes & PixelMode::All)) d.pixelModes = reduced;
    d.compareOn = 0;
    // The list starts with the display's own index and ends at -1.
    d.compareList[0] = d.displayIndex;
    d.compareList[1] = -1;
    d.regShape = gOptions.regshape;
}

// Steps 6 to 8: drawing objects, autoscale, cursor marker, the window and its scroll bars.
// False when the window could not be made (its record is then freed with it, or here).
bool FinishOpen(DisplayRecord& d, bool axisDefaults)
{
    // Kept because window creation runs the window procedure, which may free the record; after
    // that only the index can be used, and d must not be.
    const int idx = d.displayIndex;
    CreateDisplayDCs(d);
    // Must be set before CreateMDIWindowA, as OnCreate reads it during that call.
    gDisplays.creatingIndex = idx;
    AutoscaleDisplays(idx, idx + 1);
    CreateCursorMarker(d);
    // Custom displays pass false because they have already set up their axis, which this would
    // overwrite.
    if (axisDefaults) InitDisplayAxis(d);
    const DWORD style = gServer.nextWindowStyle;
    // The requested style applies to one window only; the next one opens with 0 unless it is set
    // again.
    gServer.nextWindowStyle = 0;
    HWND window = CreateMDIWindowA(kDisplayClass, d.title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, gFrame.mdiClient, gFrame.instance, 0);
    // Looked up afresh, since a WM_DESTROY during a failed creation has already freed the record.
    DisplayRecord* opened = DisplayAt(idx);
    if (!window || !opened) {
        // A window still null in the record means OnCreate never attached to it, so no WM_DESTROY
        // will free it and it is released here.
        if (!window && opened && !opened->window) FreeDisplayRecord(idx);
        return false;
    }
    opened->window = window;
    // The bars are children of the window, so they can only be made once it exists.
    CreateScaleScrollBar(*opened);
    CreateXScrollBar(*opened);
    CreateYScrollBar(*opened);
    return true;
}

// The one-row region of a derived display of `count` channels (custom displays and slices).
void DerivedRegion(DisplayRecord& d, int32_t count)
{
    DisplayRegion& f = d.full;
    // The first channel is inherited from the base but kept inside the new length: with count 256,
    // a start of 300 becomes 255 and xCount is 1, while a start of 0 gives all 256 channels.
    f.xFirst = std::clamp(f.xFirst, 0, std::max(count - 1, 0));
    f.xLast = count - 1;
    f.xCount = count - f.xFirst;
    f.upper = 4.0;
    f.lower = 0;
    f.yFirst = f.yLast = 0;
    f.yCount = 1;
    f.span = 5.0;
    d.fullRedraw = 1;
    // The current and the previous view both start as the full region, so the display opens
    // without any zoom.
    d.view = d.back = d.full;
}

// The fields a slice and a projection share.
void SliceFields(DisplayRecord& d, int32_t count)
{
    d.viewKind = ViewSingle;
    // The ROI selection copied from the base is dropped; -1 stands for no selection.
    d.selectedShapeRoi = -1;
    d.nextRow = 65535;
    d.drawKind = 1;
    d.scale.autoscale = gOptions.autoscale;
    d.scale.scalegrow = 1;
    d.scale.colsctype = gOptions.colsctype;
    d.scale.scaletype = gOptions.scaletype;
    DerivedRegion(d, count);
}

// Rows of a spectrum: range / x dimension (the range when the dimension is 0).
int32_t RowsOf(int spectrum)
{
    const int32_t xdim = SettingXdim(spectrum);
    const int32_t range = SettingRange(spectrum);
    // A range of 65536 with an x dimension of 256 gives 256 rows.
    return xdim > 0 ? range / xdim : range;
}

// The base record a display window was made from.
const DisplayRecord* BaseOf(const DisplayRecord& window)
{
    // Null when the source is -1, as left behind by FreeDisplayRecord. For a distribution
    // projection the source is another window's record, not a base record.
    return DisplayAt(window.sourceDisplay);
}

} // namespace

// Opens a window on the base record with the given index. Nothing is reported to the caller;
// without a source, a free slot or a window it simply returns.
void OpenSpectrumDisplay(int base)
{
    const DisplayRecord* source = DisplayAt(base);
    if (!source) return;
    DisplayRecord* opened = BeginOpen(*source, " (%d)", nullptr, 0);
    if (!opened) return;
    DisplayRecord& d = *opened;
    // Scope displays have their own set of options, including fixed vertical limits that go into
    // the view at once; other displays start with an upper limit of 4.0.
    if (IsScopeDisplay(&d)) {
        d.scale.autoscale = gOptions.autoscalescope;
        d.full.upper = gOptions.maxvalscope;
        d.full.lower = gOptions.minvalscope;
        d.scale.autoscmin = gOptions.autoscminscope;
        d.scale.scaletype = gOptions.scaletypescope;
        d.view = d.full;
    } else {
        d.scale.autoscale = gOptions.autoscale;
        d.full.upper = 4.0;
        d.scale.scaletype = gOptions.scaletype;
    }
    d.scale.colsctype = gOptions.colsctype;
    CommonFields(d, kAllChannelsLimit, PixelMode::Max);
    const int idx = d.displayIndex;
    if (!FinishOpen(d, true)) return;
    // Looked up by index again, because d may be gone once FinishOpen has created the window.
    DisplayRecord* shown = DisplayAt(idx);
    // CreateScaleScrollBar makes the bar visible, so a plain map has to hide it afterwards.
    if (shown && shown->viewKind == ViewMap && shown->derivedKind == DerivedKind::Plain)
        ShowWindow(shown->scaleScroll, SW_HIDE);
}

// Opens a display of a computed spectrum, made from the base of the source window's record.
// Returns 1 when the window is open and 0 otherwise.
int OpenCustomDisplay(HWND sourceWindow, int transform, const uint8_t (&params)[20], const char* name)
{
    const DisplayRecord* source = RecordOfWindow(sourceWindow);
    const DisplayRecord* base = source ? BaseOf(*source) : nullptr;
    if (!base || transform < 0 || transform > 14) return 0;
    int32_t first = 0;
    std::memcpy(&first, params, sizeof first);
    // The first four parameter bytes hold the wanted channel count, which is limited to the
    // spectrum's range. Transform 5 yields half as many: 1024 wanted from a range of 4096 gives
    // 512 channels.
    int64_t n = std::min<int64_t>(first, SettingRange(source->spectrum));
    if (transform == 5) n /= 2;
    // Fewer than one channel would leave the geometry nothing to divide by.
    if (n < 1) return 0;
    char shown[kTitleBytes];
    CopyBounded(shown, sizeof shown, name ? name : "");
    const HWND from = sourceWindow;
    DisplayRecord* opened = BeginOpen(*base, " (%s)", shown, 0);
    if (!opened) return 0;
    DisplayRecord& d = *opened;
    // Looked up again, as the table has changed since the first lookup.
    const DisplayRecord* src = RecordOfWindow(from);
    std::memcpy(d.customParams, params, sizeof d.customParams);
    d.viewKind = ViewSingle;
    d.selectedShapeRoi = -1;
    d.nextRow = 65535;
    d.drawKind = 1;
    d.scale.autoscale = 1;
    d.scale.scalegrow = 1;
    d.scale.scaletype = 1;
    // The added 1 keeps transform 0 from leaving the formula bits at zero.
    d.derivedKind = static_cast<uint16_t>((transform + 1) << DerivedKind::FormulaShift);
    d.scale.colsctype = gOptions.colsctype;
    DerivedRegion(d, static_cast<int32_t>(n));
    if (src) d.rowLength = src->rowLength;
    // The axis is set here instead of by InitDisplayAxis, hence the false passed to FinishOpen
    // below.
    d.axis = gOptions.axisTemplate;
    if (gOptions.family == FamilyNubis && d.spectrum < gServer.compact.baseSpectra) {
        const int m = SpectrumModule(d.spectrum);
        if (m >= 0 && m < kModuleRecords && (gServer.tav[m].sweepmode & 0x10000) == 0) d.axis.xcaluse = 1;
    }
    CommonFields(d, kAllChannelsLimitDerived, PixelMode::Min | PixelMode::Max);
    return FinishOpen(d, false) ? 1 : 0;
}

// Opens the projection of the source's selected ROI. Returns 1 and sets request.opened on success;
// on a refusal or failure it returns 0 and leaves request.opened untouched.
int OpenProjectionDisplay(ProjectionRequest& request)
{
    const DisplayRecord* source = RecordOfWindow(request.source);
    if (!source || (request.kind != DerivedKind::XProjection && request.kind != DerivedKind::YProjection)) return 0;
    // The value tells the kind of selection: negative is none, 0x10000 and above is a shaped ROI's
    // handle, anything between means that selectedRoi holds a rectangular index.
    const int32_t roi = source->selectedShapeRoi;
    if (roi < 0) return 0;
    const int s = source->spectrum;
    if (!IsSpectrum(s)) return 0;
    int32_t param = roi;
    int32_t number = roi >> 16; // a shaped ROI shows its id
    if (roi < 0x10000) {
        if (gServer.settings[s].roicount <= 0) return 0;
        param = source->selectedRoi;
        if (param < 0 || param >= std::min<int32_t>(gServer.settings[s].roicount, kMaxRois)) return 0;
        // Rectangular ROIs are indexed from 0 but shown from 1, so index 0 appears as ROI=0001 in
        // the title.
        number = param + 1;
    }
    const DisplayRecord* base = BaseOf(*source);
    if (!base) return 0;
    const bool x = request.kind == DerivedKind::XProjection;
    // Everything needed of the source, before the table changes.
    const int32_t sourceIndex = source->displayIndex;
    const int32_t sourceRowLength = source->rowLength;
    // An x projection has one channel per column, a y projection one per row.
    int32_t count = x ? SettingXdim(s) : RowsOf(s);
    bool distribution = false;
    if (!x && sourceRowLength <= 1) {
        // A one-dimensional source: how often each count value occurs in the ROI.
        double width = source->axis.yHigh - source->axis.yLow;
        const double slot14 = ValueAt(s, 14);
        if (gOptions.family == FamilyNubis && slot14 > 0 && source->axis.ycaluse && source->axis.yOffset)
            width /= slot14;
        // Here the length comes from the source's visible count range, yHigh - yLow, not from the
        // spectrum's rows.
        count = ToInt(width);
        // A width below one channel still gives a display of one channel.
        if (gOptions.family == FamilyNubis) count = std::max(count, 1);
        distribution = true;
    }
    if (count < 1) return 0;
    DisplayRecord* opened = BeginOpen(*base, x ? " (%d) XPROJ ROI=%04d" : " (%d) YPROJ ROI=%04d", nullptr, number);
    if (!opened) return 0;
    DisplayRecord& d = *opened;
    d.scale.autoscale = gOptions.autoscale;
    // A distribution names the source window's record, not its base, as its source.
    // FreeDisplayRecord redirects this link when that window closes.
    if (distribution) d.sourceDisplay = sourceIndex;
    d.derivedParam = param;
    d.derivedKind = request.kind;
    SliceFields(d, count);
    // Comes after SliceFields, which has just set autoscale from the options; a distribution
    // autoscales whatever the option says.
    if (distribution) d.scale.autoscale = 1;
    d.rowLength = sourceRowLength;
    CommonFields(d, kAllChannelsLimitDerived, PixelMode::Min | PixelMode::Max);
    const int idx = d.displayIndex;
    if (!FinishOpen(d, true)) return 0;
    request.opened = DisplayAt(idx) ? DisplayAt(idx)->window : nullptr;
    return 1;
}

int OpenSliceDisplay(SliceRequest& request)
{
    const DisplayRecord* source = RecordOfWindow(request.source);
    if (!source || (request.kind != DerivedKind::XSlice && request.kind != DerivedKind::YSlice)) return 0;
    const DisplayRecord* base = BaseOf(*source);
    if (!base) return 0;
    const bool x = request.kind == DerivedKind::XSlice;
    // A slice at a fixed x runs over the rows, and one at a fixed y over the columns: with 256
    // columns and 64 rows, an x slice has 64 channels and a y slice 256.
    const int32_t count = x ? RowsOf(source->spectrum) : SettingXdim(source->spectrum);
    if (count < 1) return 0;
    DisplayRecord* opened = BeginOpen(*base, x ? " (%d) x=%d" : " (%d) y=%d", nullptr, request.position);
    if (!opened) return 0;
    DisplayRecord& d = *opened;
    d.derivedParam = request.position;
    d.derivedKind = request.kind;
    SliceFields(d, count);
    CommonFields(d, kAllChannelsLimitDerived, PixelMode::Min | PixelMode::Max);
    const int idx = d.displayIndex;
    if (!FinishOpen(d, true)) return 0;
    request.opened = DisplayAt(idx) ? DisplayAt(idx)->window : nullptr;
    return 1;
}

// Copies the record's stored positions to the bars that the flags select; it does not compute
// them. Bars not yet created are skipped, and so is the y bar of a single view.
void SetScrollBars(DisplayRecord& d, int x, int y, int scale)
{
    if (x && d.xScroll) SetScrollPos(d.xScroll, SB_CTL, d.xPos, TRUE);
    if (y && d.yScroll && d.viewKind != ViewSingle) SetScrollPos(d.yScroll, SB_CTL, d.yPos, TRUE);
    if (scale && d.scaleScroll) SetScrollPos(d.scaleScroll, SB_CTL, d.scalePos, TRUE);
}

// Cases that return have handled the message completely. Those that break still go to
// DefMDIChildProcA, which an MDI child needs for messages such as WM_SIZE, WM_SYSCOMMAND and
// WM_MDIACTIVATE.
LRESULT CALLBACK DisplayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate(hwnd);
        return 0;
    case WM_DESTROY:
        // Frees the record by the index in the window long, which may also move the last display's
        // record into this slot.
        FreeDisplayRecord(static_cast<int>(GetWindowLongPtrA(hwnd, 0)));
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE) InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        OnSize(hwnd, wParam);
        break;
    case WM_ENTERSIZEMOVE:
        gDisplayWindows.inSizeMove = 1;
        break;
    case WM_EXITSIZEMOVE: {
        // Cleared before the message is sent, or OnSize would ignore it.
        gDisplayWindows.inSizeMove = 0;
        RECT r{};
        GetClientRect(hwnd, &r);
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (DisplayRecord* d = RecordOf(hwnd)) {
            d->fullRedraw = 1;
            PaintDisplay(*d);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (DisplayRecord* d = RecordOf(hwnd)) PaintDisplayTo(*d, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (DisplayScroll(hwnd, msg, wParam, lParam)) return 0;
        break;
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
        // Windows expects TRUE for a handled X button message, unlike the other two, which answer
        // 0.
        if (DisplayMouseZoom(hwnd, msg, wParam, lParam)) return msg == WM_XBUTTONDOWN ? TRUE : 0;
        break;
    case WM_KEYDOWN:
        if (DisplayKey(hwnd, wParam, lParam)) return 0;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        // The click that activated the window does not act on it (see DisplayMouse).
        if (DisplayMouse(hwnd, msg, wParam, lParam)) return 0;
        break;
    case WM_MDIACTIVATE:
        // Both the window losing and the one gaining activation get this message; lParam names the
        // latter, and only that one acts.
        if (reinterpret_cast<HWND>(lParam) == hwnd) {
            gDisplayWindows.ignoreNextClick = 1;
            // Posted, not sent, so the slice dialog handles it after this activation has finished.
            if (gFrame.sliceDialog) PostMessageA(gFrame.sliceDialog, WM_COMMAND, IDOK, 0);
            UpdateViewButtons(RecordOf(hwnd));
            SetFocus(hwnd);
        }
        break;
    default:
        break;
    }
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}
