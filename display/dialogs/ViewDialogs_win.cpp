// The view dialogs, the view switches and the frame's view and scale commands.
#include "ViewDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Autoscale.h"
#include "Axes.h"
#include "DisplayRules.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Options.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "Regions.h"
#include "ServerData.h"
#include "UpdateState.h"
#include "UpdateTimer.h"
#include "ViewRules.h"
#include "resource.h"

namespace {

// Runs the frame's view commands, the modal view dialogs and the changes between single, map and
// isometric view. ViewCommand passes the active display's record to a dialog in lParam; the dialog
// procedure keeps it as a DisplayTarget in file-level state, so one instance of each dialog can be
// open at a time. On OK the values go to gOptions as defaults and, when there is a display, to its
// record. A display can close while a dialog runs, so it is looked up again by target or window
// before it is used.
enum : UINT {
    CmdOpenAll = 121,
    CmdCloseSpectrum = 153,
    CmdAutoscaleOn = 154,
    CmdAutoscaleOff = 155,
    CmdScaleMin = 156,
    CmdScaleMax = 157,
    CmdCustomFormulaDialog = 184,
    CmdDisplayOptions = 1013,
    CmdAxis = 1014,
    CmdScaleDialog = 1015,
    CmdLinLog = 1017,
    CmdMapIso = 1052,
};
constexpr UINT kIdsMaxScale = 37; // "Maximal scale value must be greater than minimal"

// The display whose scale the server's commands set, kept as its window.
HWND gScaleTarget = nullptr;

// The size given to GetDlgItemTextA counts the terminator, so at most size - 1 characters come
// back: a size of 3 reads two digits. The zeroed buffer makes the result an empty string when
// nothing is read.
std::string ItemText(HWND dialog, int id, int size = 64)
{
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), size);
    return text.data();
}

void SetItemF(HWND dialog, int id, const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    SetDlgItemTextA(dialog, id, text);
}

void SetItemInt(HWND dialog, int id, long v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", v);
    SetDlgItemTextA(dialog, id, text);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The box is emptied first, so filling it twice does not double the lines. A selection of -1 also
// clears the edit field of an editable box, so text of its own has to be set after this call.
void FillCombo(HWND dialog, int id, std::initializer_list<const char*> items, int selection)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const char* item : items) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// CB_GETCURSEL gives -1 when no line is selected; raising it to 0 means callers can use the result
// as an index or a bit field without a check.
int Selection(HWND dialog, int id)
{
    return std::max(static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)), 0);
}

// The end of every view switch: the display laid out, its window cleared, the cursor placed
// again, its bitmaps rebuilt.
void FinishSwitch(DisplayRecord& d)
{
    LayoutDisplay(d);
    if (d.window) InvalidateRect(d.window, nullptr, TRUE);
    UpdateCursorPos(d);
    d.fullRedraw = 1;
    RedrawDisplay(d, 3);
}

// The view word and row length of the display stored in its spectrum's setting and published.
void PublishView(DisplayRecord& d)
{
    const int s = d.spectrum;
    // The number indexes the settings table and is passed on to the server library, so a record
    // whose spectrum lies outside the table publishes nothing.
    if (s < 0 || s >= kMaxSpectra) return;
    // The view kind takes the low 16 bits and the derived kind the high 16: a view kind of 2 with
    // a derived kind of 1 would give 0x10002.
    gServer.settings[s].viewword = static_cast<uint32_t>(d.viewKind) | static_cast<uint32_t>(d.derivedKind) << 16;
    gServer.settings[s].xdim = d.rowLength;
    KORV_ROVUD(StoreExtSettingData, &gServer.settings[s], s);
}

// The drawing kind and map bitmap size of a MAP view by its graph type: odd types draw at plot
// size, even ones at cell size and are stretched; every type but "bitmap dot" is plot-sized.
void MapDrawingByType(DisplayRecord& d)
{
    // Kind and size are chosen separately. In the order of the MAPVIEW list, types 1 and 3
    // (vector) get kind 1 and types 0 and 2 (bitmap) kind 2, yet type 2, bitmap contour, is still
    // plot-sized.
    d.drawKind = (d.mapView.graphType & 1) ? 1 : 2;
    const bool plotSized = d.mapView.graphType != MapBitmapDot;
    d.mapView.width = plotSized ? d.full.xPixels : d.full.xCount;
    d.mapView.height = plotSized ? d.full.yPixels : d.full.yCount;
}

// Bit 2 marks a placed cursor, and when it is set all the flags go, not just that bit. The
// cursor's channels stay, which lets the MAP/isometric command put the flags back and place the
// cursor again.
void ClearPlacedCursor(DisplayRecord& d)
{
    if (d.cursorFlags & 2) d.cursorFlags = 0;
}

// A record without this bar is passed over. SW_SHOWNA shows the bar without activating it, so the
// active window does not change.
void ShowBar(HWND bar, bool show)
{
    if (bar) ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
}

// The redraw after a dialog or command changed a display.
void Refresh(DisplayRecord& d, int mode)
{
    d.fullRedraw = 1;
    RedrawDisplay(d, mode);
    if (d.window) {
        InvalidateRect(d.window, nullptr, TRUE);
        // Paints at once instead of waiting for the message queue, so the new view is on the
        // screen when this returns.
        UpdateWindow(d.window);
    }
}

// The command that a view dialog carries out: once the display it was opened for has closed,
// every command ends the dialog as Cancel does and nothing is applied.
int DialogCommand(const DisplayTarget& target, WPARAM wParam)
{
    // Only the control's id is kept. The notification code in the high word is dropped, so any
    // notification from a control reaches the dialog as that control's id.
    return target.Gone() ? IDCANCEL : LOWORD(wParam);
}

} // namespace

// The handle is not cleared when its display closes, so it has to go through RecordOfWindow before
// use, as ViewCommand does.
HWND ScaleTargetWindow()
{
    return gScaleTarget;
}

// Sets the visible value range and brings the scroll bars in line with it. The caller must have
// stored the new scale settings in the record first, because autoscmin is read from there and
// decides whether the given limits count at all.
void ApplyScale(DisplayRecord& d, int32_t lower, double upper)
{
    if (d.scale.autoscmin) {
        // The range ends before its second index, so this autoscales the one display.
        AutoscaleDisplays(d.displayIndex, d.displayIndex + 1);
    } else {
        d.view.lower = lower;
        d.view.upper = upper;
        // Both ends count: limits 0 and 1023 give a span of 1024. The sum is done in double, so an
        // upper limit beyond the int32 range does not overflow.
        d.view.span = upper - lower + 1;
    }
    CalcScrollPos(d, true, true, true);
    SetScrollBars(d, 1, d.viewKind != ViewSingle, 1);
}

// Turns the single view's running channel into a column and a row before the map is set up. The
// caller sets rowLength beforehand, since the division, the map and the published setting all
// depend on it.
void SwitchSingleToMap(DisplayRecord& d)
{
    if (d.cursorFlags & 2) {
        // Taken before the next line overwrites the channel with its remainder. With a row length
        // of 256, channel 1000 becomes row 3, column 232; a row length of 0 or less gives row 0
        // and leaves the channel alone.
        const int32_t row = d.rowLength > 0 ? d.cursorChannel[0] / d.rowLength : 0;
        d.cursorChannel[0] = d.rowLength > 0 ? d.cursorChannel[0] % d.rowLength : d.cursorChannel[0];
        d.cursorChannel[1] = row;
        d.cursorFlags = 0;
    }
    InitMapView(d);
    PublishView(d);
    ShowBar(d.xScroll, false);
    SetRegShape(gFrame.frame, 0);
    // Clears the bit of value 2 and keeps the other rubber flags.
    d.rubberFlags &= static_cast<uint8_t>(~2u);
    FinishSwitch(d);
}

namespace {

// The common way into the single view. The derived kind passed in counts only when the display is
// not already a plain single view.
void ToSingle(DisplayRecord& d, uint16_t derivedIfNotPlain)
{
    d.cursorChannel[1] = 0;
    if (d.cursorFlags & 2) {
        // The reverse of the split in SwitchSingleToMap: column 232 with a row base of 768 becomes
        // channel 1000 again. This needs the cursor flags as they were, so they are cleared
        // afterwards.
        d.cursorChannel[0] += d.cursorRowBase;
        d.cursorFlags = 0;
    }
    // A plain single view needs no new setup and no publishing; it is only laid out and redrawn
    // below.
    if (!(d.viewKind == ViewSingle && d.derivedKind == DerivedKind::Plain)) {
        // Set before PublishView, which packs it into the published view word.
        d.derivedKind = derivedIfNotPlain;
        InitSingleView(d);
        PublishView(d);
    }
    SetRegShape(gFrame.frame, 1);
    ShowBar(d.scaleScroll, true);
    ShowBar(d.xScroll, false);
    ShowBar(d.yScroll, false);
    FinishSwitch(d);
}

} // namespace

void SwitchToSingle(DisplayRecord& d)
{
    ToSingle(d, DerivedKind::Plain);
}

// Starts with the first half; a display that is already a plain single view stays plain.
void SwitchToOverlapped(DisplayRecord& d)
{
    ToSingle(d, DerivedKind::FirstHalf);
}

void SwitchMapToIso(DisplayRecord& d)
{
    ClearPlacedCursor(d);
    if (d.dataBitmap) DeleteObject(d.dataBitmap);
    // Nulled at once, so that nothing that follows can use or delete the old handle.
    d.dataBitmap = nullptr;
    d.rubberFlags &= static_cast<uint8_t>(~2u);
    d.viewKind = ViewIso;
    d.drawKind = 1;
    // Set before FinishSwitch, whose redraw is the first one in the new view.
    d.iso.restart = 1;
    ShowBar(d.scaleScroll, true);
    FinishSwitch(d);
}

// The map block is not set up anew, so the map returns with the graph type it had. The derived
// kind becomes Plain, which is what MAPVIEW checks before it takes over the display's own map
// settings.
void SwitchIsoToMap(DisplayRecord& d)
{
    ClearPlacedCursor(d);
    d.viewKind = ViewMap;
    d.derivedKind = DerivedKind::Plain;
    MapDrawingByType(d);
    ShowBar(d.scaleScroll, false);
    FinishSwitch(d);
}

// Opens a window for each base display that has none. When all of them are shown already, nothing
// is opened and the user's window arrangement is left as it is.
void OpenAllDisplays()
{
    bool opened = false;
    for (int b = 0; b < gDisplays.baseCount; ++b) {
        bool shown = false;
        ForEachWindowRecord([&](DisplayRecord& w) { shown = shown || w.sourceDisplay == b; });
        if (shown) continue;
        OpenSpectrumDisplay(b);
        opened = true;
    }
    if (opened) SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}

void CloseSpectrumDisplays(LPARAM lParam)
{
    // lParam carries the spectrum number plus 100, so 103 means spectrum 3. The subtraction is
    // done in 64 bits, so a large lParam is not cut down to a valid number before the range check.
    const int64_t s = static_cast<int64_t>(lParam) - 100;
    if (s < 0 || s >= gServer.compact.spectraInUse || s >= kMaxSpectra) return;
    // The windows are gathered first, so that none is destroyed while ForEachWindowRecord is still
    // walking the records.
    std::vector<HWND> doomed;
    ForEachWindowRecord([&](DisplayRecord& d) {
        if (d.spectrum == s) doomed.push_back(d.window);
    });
    // The last window found is closed first, and each handle is tested again because it may have
    // gone with an earlier one.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (IsWindow(*it)) SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(*it), 0);
    // Tiled once at the end, and only if a window was found, rather than after each close.
    if (!doomed.empty()) SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}

// ---- AXIS ----

namespace {

// What the AXIS dialog works with between messages. copy holds the settings last applied, and
// those of the opening until then; fontAtStart follows each font change that is applied.
struct AxisDialogState {
    DisplayTarget display;
    AxisParams copy;
    int32_t fontAtStart;
};
AxisDialogState gAxisDialog{};

// Ties each number field to its member of AxisParams and its limit. Showing and reading both loop
// over this table, so a new number needs only one more row.
constexpr struct {
    int id;
    int32_t AxisParams::*field;
    int32_t limit;
} kAxisNumbers[] = {
    {306, &AxisParams::xGridDepth, 20}, {312, &AxisParams::yGridDepth, 20}, {318, &AxisParams::xTickDepth, 20},
    {323, &AxisParams::yTickDepth, 20}, {315, &AxisParams::xTickSize, 100}, {321, &AxisParams::yTickSize, 100},
    {330, &AxisParams::FramexDepth, 20}, {333, &AxisParams::FrameyDepth, 20},
};
const char* const kGridStyles[] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};

// The position in the list is the stored style value, so the order of kGridStyles must not change.
// A stored value outside the list is shown as the nearest end.
void FillStyles(HWND dialog, int id, int32_t style)
{
    FillCombo(dialog, id, {kGridStyles[0], kGridStyles[1], kGridStyles[2], kGridStyles[3], kGridStyles[4]},
              std::clamp(style, 0, 4));
}

// Steps 1 to 5 of OK and Save Config; false when a number blocks them.
bool ApplyAxisDialog(HWND dialog)
{
    // Edited as a local copy, so a refused number returns before the dialog's state, the options
    // or the display have changed.
    AxisParams a = gAxisDialog.copy;
    for (const auto& n : kAxisNumbers)
        if (!ReadAxisField(ItemText(dialog, n.id).c_str(), n.limit, &(a.*n.field))) return false;
    a.xbGrid = Checked(dialog, 301);
    a.ybGrid = Checked(dialog, 302);
    a.xbTickTop = Checked(dialog, 325);
    a.xbTickBottom = Checked(dialog, 336);
    a.xcaluse = Checked(dialog, 927);
    a.ybTickLeft = Checked(dialog, 334);
    a.ybTickRight = Checked(dialog, 326);
    a.ycaluse = Checked(dialog, 928);
    a.FrameStyle = Selection(dialog, 328);
    a.xGridStyle = Selection(dialog, 304);
    a.yGridStyle = Selection(dialog, 309);
    gOptions.maximized = Checked(dialog, 305);
    gAxisDialog.copy = a;
    // The template keeps only the settings; the computed layout stays the display's.
    gOptions.axisTemplate = a;
    gOptions.fontsize = Selection(dialog, 329) * 12 + 8;
    // Fonts are made anew only on a real change, and before the labels are worked out below.
    // Keeping the new size stops a second Save Config from doing it again.
    if (gOptions.fontsize != gAxisDialog.fontAtStart) {
        RecreateTextFonts();
        gAxisDialog.fontAtStart = gOptions.fontsize;
    }
    if (DisplayRecord* d = gAxisDialog.display.Record()) {
        // Stored first, because the label calculation, the layout and the redraw get the new
        // settings through the record.
        d->axis = a;
        CalcAxisLabels(d->windowDC, *d, true, true, false);
        LayoutDisplay(*d);
        RedrawDisplay(*d, 2);
    }
    return true;
}

} // namespace

INT_PTR CALLBACK AxisDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        DisplayRecord* d = reinterpret_cast<DisplayRecord*>(lParam);
        // Without a display the dialog edits the template alone. The record is kept as a
        // DisplayTarget and not as a bare pointer, since the display can close while the dialog is
        // open.
        gAxisDialog = {DisplayTarget(d), d ? d->axis : gOptions.axisTemplate, gOptions.fontsize};
        const AxisParams& a = gAxisDialog.copy;
        for (const auto& n : kAxisNumbers) SetItemInt(dialog, n.id, a.*n.field);
        Check(dialog, 301, a.xbGrid);
        Check(dialog, 302, a.ybGrid);
        Check(dialog, 325, a.xbTickTop);
        Check(dialog, 336, a.xbTickBottom);
        Check(dialog, 927, a.xcaluse);
        Check(dialog, 334, a.ybTickLeft);
        Check(dialog, 326, a.ybTickRight);
        Check(dialog, 928, a.ycaluse);
        Check(dialog, 305, gOptions.maximized);
        FillCombo(dialog, 328, {"none", "Rectangular", "L-shape"}, std::clamp(a.FrameStyle, 0, 2));
        FillStyles(dialog, 304, a.xGridStyle);
        FillStyles(dialog, 309, a.yGridStyle);
        FillCombo(dialog, 329, {"Small", "Large"}, gOptions.fontsize >= 20 ? 1 : 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (DialogCommand(gAxisDialog.display, wParam)) {
        case IDOK:
            // A refused number leaves the dialog open with what was typed.
            if (!ApplyAxisDialog(dialog)) return TRUE;
            SendDlgItemMessageA(dialog, 304, CB_RESETCONTENT, 0, 0);
            SendDlgItemMessageA(dialog, 309, CB_RESETCONTENT, 0, 0);
            // The result 1 makes ViewCommand redraw the display whole.
            EndDialog(dialog, 1);
            return TRUE;
        case 3:
            // Save Config applies the values just as OK does but keeps the dialog open, so a later
            // Cancel does not take them back.
            if (ApplyAxisDialog(dialog)) SaveConfigAsCmd();
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- SCALE ----

namespace {

// The SCALE dialog's working copy. Clicks change it at once; the display and the options get it on
// OK.
struct ScaleDialogState {
    DisplayTarget display;
    ScaleParams scale;
};
ScaleDialogState gScaleDialog{};

} // namespace

INT_PTR CALLBACK ScaleDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ScaleParams& s = gScaleDialog.scale;
    switch (msg) {
    case WM_INITDIALOG: {
        DisplayRecord* d = reinterpret_cast<DisplayRecord*>(lParam);
        gScaleDialog.display = DisplayTarget(d);
        // Double, as in the view itself, because the upper limit can be larger than an int32
        // holds.
        double upper = gOptions.maxval;
        int32_t lower = gOptions.minval;
        if (d) {
            s = d->scale;
            upper = d->view.upper;
            lower = d->view.lower;
        } else {
            // Filled by position, so this line has to follow the order of the members of
            // ScaleParams.
            s = {gOptions.autoscale, gOptions.autoscmin, 1, gOptions.colsctype, gOptions.scaletype};
        }
        // Ten characters hold the largest 32-bit unsigned limit, 4294967295.
        SendDlgItemMessageA(dialog, 504, EM_LIMITTEXT, 10, 0);
        SendDlgItemMessageA(dialog, 505, EM_LIMITTEXT, 10, 0);
        SetItemF(dialog, 504, "%.0lf", upper);
        SetItemInt(dialog, 505, lower);
        Check(dialog, 506, s.scaletype == kScaleLinear);
        Check(dialog, 507, s.scaletype != kScaleLinear);
        Check(dialog, 509, s.autoscale);
        Check(dialog, 508, s.autoscmin);
        // Bit 0 chooses between the buttons 1257 and 1258, and bit 1 is the separate box 1256: a
        // value of 3 checks 1257 and 1256. OK puts the bits together in the same way.
        Check(dialog, 1257, s.colsctype & 1);
        Check(dialog, 1258, !(s.colsctype & 1));
        Check(dialog, 1256, s.colsctype & 2);
        return TRUE;
    }
    case WM_COMMAND:
        switch (DialogCommand(gScaleDialog.display, wParam)) {
        case 508:
            s.autoscmin = Checked(dialog, 508);
            // An automatic minimum and a log scale exclude each other: choosing one switches the
            // other off, here and under 507.
            if (s.autoscmin) {
                s.scaletype = kScaleLinear;
                Check(dialog, 506, true);
                Check(dialog, 507, false);
            }
            return TRUE;
        case 506:
            s.scaletype = kScaleLinear;
            return TRUE;
        case 507:
            s.scaletype = kScaleLog;
            s.autoscmin = 0;
            Check(dialog, 508, false);
            return TRUE;
        case 509:
            // scalegrow follows the box only when it is clicked. OK reads autoscale again but
            // leaves scalegrow alone, so without a click it keeps the value from the opening.
            s.autoscale = s.scalegrow = Checked(dialog, 509);
            return TRUE;
        case IDOK: {
            uint32_t upper = 0;
            int32_t lower = 0;
            // Checked before anything is stored, so refused limits leave the display and the
            // options as they were and the dialog open.
            if (!ReadScaleLimits(ItemText(dialog, 504).c_str(), ItemText(dialog, 505).c_str(), &upper, &lower)) {
                ResMessageBox(MB_ICONSTOP, kIdsMaxScale);
                return TRUE;
            }
            s.autoscale = Checked(dialog, 509);
            s.autoscmin = Checked(dialog, 508);
            s.scaletype = Checked(dialog, 507) ? kScaleLog : kScaleLinear;
            s.colsctype = (Checked(dialog, 1257) ? 1 : 0) | (Checked(dialog, 1256) ? 2 : 0);
            // Null here means the dialog was opened without a display, since one that has closed
            // arrives as Cancel. The scale then goes to every base display.
            DisplayRecord* const d = gScaleDialog.display.Record();
            if (d) {
                d->scale = s;
                ApplyScale(*d, lower, upper);
            } else {
                for (int b = 0; b < gDisplays.baseCount; ++b)
                    if (DisplayRecord* base = DisplayAt(b)) {
                        base->scale = s;
                        ApplyScale(*base, lower, upper);
                    }
            }
            // Scope displays have defaults of their own, so setting the scale of one does not
            // change the defaults of the others. Only the scope branch keeps the limits as well;
            // the colour scale type below is common to both.
            if (IsScopeDisplay(d)) {
                gOptions.autoscalescope = s.autoscale;
                gOptions.autoscminscope = s.autoscmin;
                gOptions.scaletypescope = s.scaletype;
                gOptions.minvalscope = lower;
                // The option is an int32, so a larger limit is held at its maximum: 3000000000 is
                // stored as 2147483647.
                gOptions.maxvalscope = static_cast<int32_t>(std::min<uint32_t>(upper, INT32_MAX));
            } else {
                gOptions.autoscale = s.autoscale;
                gOptions.autoscmin = s.autoscmin;
                gOptions.scaletype = s.scaletype;
            }
            gOptions.colsctype = s.colsctype;
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- SINGLVIEW ----

namespace {

struct SingleDialogState {
    DisplayTarget display;
    // Changed by each click on a pixel box; the display gets the result on OK.
    uint32_t modes;
    uint16_t derived;
    int32_t rowLength;
    int32_t sgraphtype, sgraphsize; // at the opening, for Cancel and the buttons
};
SingleDialogState gSingleDialog{};

constexpr int kPixelBoxes[4] = {544, 1120, 1118, 789}; // bits 0..3

// Writes all four boxes, because a click on one can change the modes of the others through
// PixelModesAfterClick.
void ShowPixelModes(HWND dialog, uint32_t modes)
{
    for (int i = 0; i < 4; ++i) Check(dialog, kPixelBoxes[i], modes & (1u << i));
}

// The half buttons' labels by the polarity bit of the spectrum's input threshold word.
void LabelHalves(HWND dialog, const DisplayRecord& d)
{
    // The labels of the dialog template stay for earlier families, and when bit 0x800 of the first
    // sweep mode is clear.
    if (gOptions.family < FamilyPeln || !(gServer.tav[0].sweepmode & 0x800)) return;
    const int base = gServer.cdef.def.nbaseslots;
    const int lum4 = gOptions.family == FamilyLum4 ? 2 : 1;
    // The number of modules follows from the base slots, and the first two limits double for
    // FamilyLum4: 10 slots mean one module there (below 14) but two elsewhere (below 13).
    const int modules = base < 7 * lum4 ? 1 : base < 13 * lum4 ? 2 : base < 17 ? 3 : 0;
    if (modules == 0) return; // four modules: the rule names no input word
    // The spectra run across the modules in turn: with three modules, spectrum 7 is input 2 of
    // module 1.
    const int input = d.spectrum / modules, module = d.spectrum % modules;
    if (input > 5 || module >= kModuleRecords) return;
    // Inputs 0 to 4 use words 1 to 5, and input 5 uses word 0.
    const uint32_t word = gServer.tav[module].vdac[input < 5 ? input + 1 : 0];
    const HalfLabels l = HalfButtonLabels((word & 0x20000) != 0);
    SetDlgItemTextA(dialog, 957, l.low);
    SetDlgItemTextA(dialog, 958, l.high);
}

// For the ways out other than OK. Threshold and pixel mode options need no such step, as only OK
// writes them.
void RestoreGraphOptions()
{
    gOptions.sgraphtype = gSingleDialog.sgraphtype;
    gOptions.sgraphsize = gSingleDialog.sgraphsize;
}

} // namespace

INT_PTR CALLBACK SingleViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SingleDialogState& st = gSingleDialog;
    switch (msg) {
    case WM_INITDIALOG: {
        DisplayRecord* d = reinterpret_cast<DisplayRecord*>(lParam);
        // The option is kept two below the mode bits, hence the + 2; OK does the reverse.
        st = {DisplayTarget(d), static_cast<uint32_t>(gOptions.sgraphmnmx + 2), 0, 0, gOptions.sgraphtype,
              gOptions.sgraphsize};
        if (d) {
            st.modes = d->pixelModes;
            st.derived = d->derivedKind;
            st.rowLength = d->rowLength;
        }
        // The curve style and symbol size shown come from the options even when there is a
        // display; the pixel modes and the row length come from its record.
        const uint32_t style = static_cast<uint32_t>(gOptions.sgraphtype);
        FillCombo(dialog, 929, {"Dot", "Histogram", "Spline I", "Lines"}, static_cast<int>(style & kCurveTypeMask));
        // The three-bit field can hold 7, but the list ends at 6.
        FillCombo(dialog, 930, {"None", "Circle", "Triangle down", "Triangle up", "Cross", "Snow-flake", "Diamond"},
                  std::min(static_cast<int>((style >> kCurveSymbolShift) & 0x7), 6));
        FillCombo(dialog, 503, {"1", "2", "3", "4", "5", "6", "8", "10"}, -1);
        SendDlgItemMessageA(dialog, 503, CB_LIMITTEXT, 2, 0);
        // Written after the fill, which would clear it. Setting the text rather than a selection
        // also shows sizes that are not in the list, such as 7.
        SetItemInt(dialog, 503, gOptions.sgraphsize);
        Check(dialog, 932, style & kCurveFill);
        Check(dialog, 931, style & kCurveErrorBars);
        ShowPixelModes(dialog, st.modes);
        SetItemInt(dialog, 1122, gOptions.threshold);
        SetItemInt(dialog, 1245, st.rowLength);
        // The half buttons need a display that shows a half already and whose row length is
        // exactly half its channels, such as 4096 of 8192.
        const bool halves = d && d->channels > 0 && d->rowLength * 2 == d->channels &&
                            (d->derivedKind & (DerivedKind::FirstHalf | DerivedKind::SecondHalf));
        for (int id : {956, 957, 958}) ShowWindow(GetDlgItem(dialog, id), halves ? SW_SHOW : SW_HIDE);
        if (halves) {
            Check(dialog, 957, d->derivedKind == DerivedKind::FirstHalf);
            Check(dialog, 958, d->derivedKind == DerivedKind::SecondHalf);
            LabelHalves(dialog, *d);
        }
        // Without the formula library there is no custom formula to offer.
        ShowWindow(GetDlgItem(dialog, 184), gFrame.formulaLibrary ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = DialogCommand(st.display, wParam);
        // Handled ahead of the switch because the ids come from a table, where the position of the
        // box gives its bit.
        for (int i = 0; i < 4; ++i)
            if (id == kPixelBoxes[i]) {
                st.modes = PixelModesAfterClick(st.modes, 1u << i, Checked(dialog, id));
                ShowPixelModes(dialog, st.modes);
                return TRUE;
            }
        switch (id) {
        case 957:
        case 958:
            // The two boxes act as a pair in which at most one is checked, though both may be off.
            // The map button, 3, can be used only while both are off.
            if (Checked(dialog, id)) Check(dialog, id == 957 ? 958 : 957, false);
            EnableWindow(GetDlgItem(dialog, 3), !Checked(dialog, 957) && !Checked(dialog, 958));
            return TRUE;
        case IDOK: {
            DisplayRecord* d = st.display.Record();
            // A size of 3 reads two digits, matching the text limit set at the opening; the
            // present size is handed over as the fallback.
            const uint32_t size = ReadSymbolSize(ItemText(dialog, 503, 3).c_str(), static_cast<uint32_t>(gOptions.sgraphsize));
            int threshold = 0;
            // Text that does not start with a number leaves the threshold as it was.
            if (std::sscanf(ItemText(dialog, 1122).c_str(), "%d", &threshold) == 1) gOptions.threshold = threshold;
            const uint32_t style =
                CurveStyleOf(Selection(dialog, 929), Selection(dialog, 930), Checked(dialog, 931), Checked(dialog, 932));
            gOptions.sgraphtype = static_cast<int32_t>(style);
            gOptions.sgraphsize = static_cast<int32_t>(size);
            // Modes 5 are stored as 3. No mode at all is stored as 0, which reads back as 2, so
            // the display below always ends up with at least one mode set.
            gOptions.sgraphmnmx = st.modes == 0 ? 0 : static_cast<int32_t>(st.modes) - 2;
            if (d) {
                d->curveStyle = style;
                d->symbolSize = size;
                d->pixelModes = static_cast<PixelModes>(gOptions.sgraphmnmx + 2);
                d->fullRedraw = 1;
                const uint16_t half = Checked(dialog, 957) ? DerivedKind::FirstHalf
                                      : Checked(dialog, 958) ? DerivedKind::SecondHalf
                                                             : d->derivedKind;
                if (IsWindowVisible(GetDlgItem(dialog, 957)) && half != d->derivedKind) {
                    const DisplayRegion view = d->view;
                    const bool bothHalves = (d->derivedKind & (DerivedKind::FirstHalf | DerivedKind::SecondHalf)) != 0;
                    d->derivedKind = half;
                    InitSingleView(*d);
                    if (bothHalves) d->view = view;
                    SwitchToSingle(*d);
                } else {
                    Refresh(*d, 3);
                }
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case 3: {
            RestoreGraphOptions();
            DisplayRecord* d = st.display.Record();
            // EndDialog only marks the dialog to close. Its controls exist until this procedure
            // returns, so the row length can still be read below.
            EndDialog(dialog, 3);
            if (d) {
                int row = 0;
                // Only a positive number replaces the row length, and it must be in place before
                // the switch, which divides by it.
                if (std::sscanf(ItemText(dialog, 1245).c_str(), "%d", &row) == 1 && row > 0) d->rowLength = row;
                SwitchSingleToMap(*d);
            }
            return TRUE;
        }
        case 184:
            RestoreGraphOptions();
            EndDialog(dialog, 184);
            // Posted rather than sent, so the frame handles it only after this modal dialog has
            // closed.
            PostMessageA(gFrame.frame, WM_COMMAND, CmdCustomFormulaDialog, 0);
            return TRUE;
        case IDCANCEL:
            RestoreGraphOptions();
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// ---- MAPVIEW ----

namespace {

// No values are saved beside the target, because MAPVIEW changes neither the options nor the
// display before OK.
DisplayTarget gMapDisplay;

} // namespace

INT_PTR CALLBACK MapViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        DisplayRecord* d = reinterpret_cast<DisplayRecord*>(lParam);
        gMapDisplay = DisplayTarget(d);
        MapViewBlock block = gOptions.mapTemplate;
        // Only a plain map shows its own settings; a display in any other state starts from the
        // template.
        if (d && d->viewKind == ViewMap && d->derivedKind == DerivedKind::Plain) block = d->mapView;
        FillCombo(dialog, 1244, {"bitmap dot", "vector dot", "bitmap contour", "vector contour"},
                  std::clamp(block.graphType, 0, 3));
        SetItemInt(dialog, 1245, d ? d->rowLength : 0);
        Check(dialog, 1269, block.invroipix);
        // Button 11 leads to the overlapped view, so it is offered only when a row is exactly half
        // the channels.
        ShowWindow(GetDlgItem(dialog, 11), d && d->rowLength * 2 == d->channels ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    case WM_COMMAND: {
        DisplayRecord* d = gMapDisplay.Record();
        switch (DialogCommand(gMapDisplay, wParam)) {
        case IDOK: {
            const int type = Selection(dialog, 1244);
            const int invert = Checked(dialog, 1269);
            gOptions.mapTemplate.graphType = type;
            gOptions.mapTemplate.invroipix = invert;
            // With no display, the new defaults stored above are all there is to do.
            if (!d) {
                EndDialog(dialog, 2);
                return TRUE;
            }
            // Starts as the present length, so text that is not a number changes nothing.
            int row = d->rowLength;
            std::sscanf(ItemText(dialog, 1245).c_str(), "%d", &row);
            const bool plainMap = d->viewKind == ViewMap && d->derivedKind == DerivedKind::Plain;
            const int oldType = d->mapView.graphType;
            d->mapView.invroipix = invert;
            // There are three cases. A display that is not a plain map, or one with a new positive
            // row length, is set up and published again. An unchanged type ends the dialog with
            // just the invert flag stored. A new type changes only how the map is drawn and its
            // bitmap size.
            if (!plainMap || (row != d->rowLength && row > 0)) {
                if (row > 0) d->rowLength = row;
                InitMapView(*d);
                // Set after InitMapView, so that the dialog's choices hold whatever that call puts
                // into the map block.
                d->mapView.graphType = type;
                d->mapView.invroipix = invert;
                PublishView(*d);
                LayoutDisplay(*d);
                if (d->window) InvalidateRect(d->window, nullptr, TRUE);
            } else if (type == oldType) {
                EndDialog(dialog, 1);
                return TRUE;
            } else {
                d->mapView.graphType = type;
                MapDrawingByType(*d);
                LayoutDisplay(*d);
                if (d->window) InvalidateRect(d->window, nullptr, TRUE);
                d->fullRedraw = 1;
            }
            Refresh(*d, 3);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case 10:
        case 11:
        case 3:
            // These buttons leave without storing the fields, so a graph type or row length that
            // was typed but not confirmed is dropped. The switch itself runs before the dialog
            // disappears.
            EndDialog(dialog, LOWORD(wParam));
            if (d) {
                if (LOWORD(wParam) == 10) SwitchToSingle(*d);
                else if (LOWORD(wParam) == 11) SwitchToOverlapped(*d);
                else SwitchMapToIso(*d);
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// ---- ISOVIEW ----

namespace {

// The dialog edits the isometric template in place, so saved keeps the values that Cancel and the
// map button put back.
struct IsoDialogState {
    DisplayTarget display;
    IsoParams saved;
};
IsoDialogState gIsoDialog{};

} // namespace

INT_PTR CALLBACK IsoViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    IsoParams& iso = gOptions.isoTemplate;
    switch (msg) {
    case WM_INITDIALOG: {
        DisplayRecord* d = reinterpret_cast<DisplayRecord*>(lParam);
        // The template has to be saved before the next line may overwrite it with the display's
        // own values.
        gIsoDialog = {DisplayTarget(d), iso};
        if (d && d->viewKind == ViewIso) iso = d->iso;
        FillCombo(dialog, 1253, {"spline", "histogram"}, static_cast<int>(iso.style & 1));
        Check(dialog, 1246, iso.style & 0x80);
        Check(dialog, 1247, iso.style & 0x40);
        for (int id : {1248, 1249, 1250}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 7, 0);
        SetItemF(dialog, 1248, "%6.2f", iso.precession);
        SetItemF(dialog, 1249, "%6.2f", iso.tilt);
        // Stored as a fraction but shown in percent: 0.5 appears as 50.00.
        SetItemF(dialog, 1250, "%6.2f", iso.heightFraction * 100);
        return TRUE;
    }
    case WM_COMMAND: {
        DisplayRecord* d = gIsoDialog.display.Record();
        switch (DialogCommand(gIsoDialog.display, wParam)) {
        case 1246:
            // The bit is flipped, not read from the box. The two stay in step because the opening
            // sets the box from the same bit.
            iso.style ^= 0x80;
            return TRUE;
        case 1247:
            iso.style ^= 0x40;
            return TRUE;
        case IDOK:
            ReadIsoValues(ItemText(dialog, 1248).c_str(), ItemText(dialog, 1249).c_str(), ItemText(dialog, 1250).c_str(),
                          &iso);
            // The mask clears the two low bits for the list's choice and keeps the two box bits:
            // histogram with 0x80 on gives 0x81.
            iso.style = (iso.style & 0xFC) | static_cast<uint32_t>(Selection(dialog, 1253) & 3);
            if (d) {
                // The size belongs to the display and not to the template, so it is carried across
                // the assignment of the whole block.
                const int32_t width = d->iso.width, height = d->iso.height;
                d->iso = iso;
                d->iso.width = width;
                d->iso.height = height;
                d->viewKind = ViewIso;
                d->drawKind = 1;
                if (d->dataBitmap) DeleteObject(d->dataBitmap);
                d->dataBitmap = nullptr;
                LayoutDisplay(*d);
                if (d->window) InvalidateRect(d->window, nullptr, TRUE);
                // Set after that assignment, which would otherwise replace it with the template's
                // value.
                d->iso.restart = 1;
                Refresh(*d, 3);
            }
            EndDialog(dialog, 1);
            return TRUE;
        case 3:
            // Edits not confirmed by OK must not remain in the template, so it is put back before
            // the display becomes a map.
            iso = gIsoDialog.saved;
            EndDialog(dialog, 3);
            if (d) SwitchIsoToMap(*d);
            return TRUE;
        case IDCANCEL:
            // Also reached by any command once the display has closed, so the template is put back
            // then too.
            iso = gIsoDialog.saved;
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// ---- the frame's commands ----

bool ViewCommand(HWND frame, UINT id, LPARAM lParam)
{
    // May be null, and can become stale while a modal dialog runs; the commands that use a display
    // after their dialog look it up again.
    DisplayRecord* active = GetActiveDisplay();
    switch (id) {
    case CmdOpenAll:
        OpenAllDisplays();
        return true;
    case CmdCloseSpectrum:
        CloseSpectrumDisplays(lParam);
        return true;
    case CmdAutoscaleOn:
    case CmdAutoscaleOff: {
        const int64_t s = static_cast<int64_t>(lParam) - 100;
        // A number out of range changes nothing but still counts as handled.
        if (s < 0 || s >= gServer.compact.spectraInUse) return true;
        const int target = FindScaleTarget(static_cast<int>(s));
        if (target < 0) return true;
        DisplayRecord* d = DisplayAt(target);
        SetAutoscale(d, id == CmdAutoscaleOn ? 1 : 0);
        // The commands for the scale limits carry only a value, so one of these two must come
        // first to choose their display.
        gScaleTarget = d->window;
        return true;
    }
    case CmdScaleMin:
    case CmdScaleMax: {
        // The target is looked up again by its window: it may have closed since.
        DisplayRecord* d = RecordOfWindow(gScaleTarget);
        if (!d) return true;
        const int32_t v = static_cast<int32_t>(lParam);
        if (id == CmdScaleMin) {
            SetScaleMinOf(d, v);
        } else {
            SetScaleMaxOf(d, v);
            SelectNextRoi(*d, 0);
        }
        return true;
    }
    case CmdDisplayOptions: {
        SuspendUpdates pause;
        // Noted before the dialog opens, because a view switch made from it clears the cursor
        // flags.
        const bool marker = active && (active->cursorFlags & 2);
        if (!active || active->viewKind == ViewSingle)
            DialogBoxParamA(gFrame.instance, "SINGLVIEW", frame, SingleViewDlgProc, reinterpret_cast<LPARAM>(active));
        else if (active->viewKind == ViewMap)
            DialogBoxParamA(gFrame.instance, "MAPVIEW", frame, MapViewDlgProc, reinterpret_cast<LPARAM>(active));
        else
            DialogBoxParamA(gFrame.instance, "ISOVIEW", frame, IsoViewDlgProc, reinterpret_cast<LPARAM>(active));
        RefreshStatus();
        if (marker) {
            // The active display is asked for again, since the one from before may have closed or
            // given way to another.
            if (DisplayRecord* d = GetActiveDisplay(); d && (d->cursorFlags & 1)) DrawCursorMarker(*d, 1);
        }
        return true;
    }
    case CmdAxis: {
        // A minimised display counts as none, so the dialog then edits only the template.
        DisplayRecord* d = active && !active->minimized ? active : nullptr;
        const HWND window = d ? d->window : nullptr;
        const INT_PTR r = DialogBoxParamA(gFrame.instance, "AXIS", frame, AxisDlgProc, reinterpret_cast<LPARAM>(d));
        if (r == 1) {
            if (DisplayRecord* shown = RecordOfWindow(window)) {
                // Zero only for the redraw, then back to the earlier value, so updates that were
                // off before stay off.
                const int32_t live = gUpdate.liveUpdate;
                gUpdate.liveUpdate = 0;
                Refresh(*shown, 0);
                gUpdate.liveUpdate = live;
            }
        }
        return true;
    }
    case CmdScaleDialog: {
        SuspendUpdates pause;
        // Kept because the record may be gone when the dialog returns, while the window can still
        // be looked up.
        const HWND window = active ? active->window : nullptr;
        const INT_PTR r = DialogBoxParamA(gFrame.instance, "SCALE", frame, ScaleDlgProc, reinterpret_cast<LPARAM>(active));
        if (r == 1)
            if (DisplayRecord* d = RecordOfWindow(window)) Refresh(*d, 3);
        RefreshStatus();
        return true;
    }
    case CmdLinLog: {
        SuspendUpdates pause;
        // Called even without an active display; the steps after the check need a record.
        ToggleLinLogRecord(active);
        if (!active) return true;
        // Comes before the scroll bars, whose positions depend on the new limits.
        AutoscaleDisplays(active->displayIndex, active->displayIndex + 1);
        CalcScrollPos(*active, true, true, true);
        SetScrollBars(*active, 1, active->viewKind != ViewSingle, 1);
        SelectNextRoi(*active, 0);
        Refresh(*active, 3);
        return true;
    }
    case CmdMapIso: {
        if (!active) return true;
        SuspendUpdates pause;
        const bool placed = (active->cursorFlags & 2) != 0;
        // Saved before the switch, which clears the flags of a placed cursor. They are put back
        // afterwards and the position is worked out again for the new view.
        const uint8_t flags = active->cursorFlags;
        if (active->viewKind == ViewMap)
            SwitchMapToIso(*active);
        else if (active->viewKind == ViewIso)
            SwitchIsoToMap(*active);
        else
            return true;
        if (placed) {
            active->cursorFlags = flags;
            UpdateCursorPos(*active);
        }
        RefreshStatus();
        return true;
    }
    default:
        return false;
    }
}
