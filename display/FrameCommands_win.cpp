/*
 * Carries out the frame's menu and tool-bar commands. FrameCommand first offers an id to the
 * handlers of other modules and stops at the first that accepts it; an id left over is looked up
 * in kFrameCommands, whose row names the handler and the conditions for running it. The handlers
 * share one signature and reach the program through the globals gFrame, gOptions, gUpdate and
 * gServer. Region commands change a display's view, rescale it, then go through AfterRegionChange
 * and Refresh to reach the screen. Acquisition and hardware commands go out through KORV_ROVUD.
 */
#include "FrameCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AnalysisDialogs.h"
#include "Autoscale.h"
#include "ColorCommands.h"
#include "ColorDialogs.h"
#include "ColorTable.h"
#include "CompareDialog.h"
#include "DeviceFamily.h"
#include "DisplayInput.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Geometry.h"
#include "Layout.h"
#include "ModalUi.h"
#include "Printing.h"
#include "Redraw.h"
#include "RoiCommands.h"
#include "RoiSums.h"
#include "RoiShapes.h"
#include "Regions.h"
#include "ServerData.h"
#include "StatusPanel_win.h"
#include "TextDialogs.h"
#include "ToolbarDialog.h"
#include "TextLines.h"
#include "UpdateState.h"
#include "UpdateTimer.h"
#include "ViewDialogs.h"
#include "resource.h"

namespace {

using Handler = void (*)(UINT id, LPARAM lParam, DisplayRecord* active);

// A handler gets the active display as a pointer that can be null unless needsDisplay is set, so a
// row without that flag needs a handler that checks the pointer or ignores it.
struct FrameCommandRow {
    UINT first;        // ids first .. last
    UINT last;
    Handler handler;
    bool needsDisplay; // does nothing without an active display
    bool suspended;    // runs with the display updates paused
};

int DisplayIndexOf(const DisplayRecord& d)
{
    return d.displayIndex;
}

// The flag must be up before RedrawDisplay runs, and PaintDisplay comes last so that the window
// shows the plot just redrawn.
void Refresh(DisplayRecord& d, int mode)
{
    d.fullRedraw = 1;
    RedrawDisplay(d, mode);
    PaintDisplay(d);
}

// Acquisition commands: system index 0..3, action 0 start, 1 halt, 2 continue, 3 erase.
void Acquisition(UINT id, LPARAM, DisplayRecord*)
{
    // The ids come in groups of four, one at CmdStart1 and three from CmdStart2 on. Id 1033 lies 6
    // past CmdStart2, so system is 6 / 4 + 1 = 2 and action is 1033 - (1027 + 4) = 2, a continue.
    // Ids 1025 and 1026 between the groups belong to other table rows and do not arrive here.
    const int system = id < CmdStart2 ? 0 : static_cast<int>(id - CmdStart2) / 4 + 1;
    const int action = static_cast<int>(id - (system == 0 ? CmdStart1 : CmdStart2 + 4 * (system - 1)));
    const bool peln = gOptions.family == FamilyPeln;
    const bool confirm = gOptions.confirmstart != 0;
    switch (action) {
    case 0:
        if (confirm) {
            // Index 0 is asked about all spectra; the other systems are named by a number counted
            // from 1, so index 2 reads as 3.
            const int answer = system == 0
                ? ShowFrameMessage("Erase all spectra and start a new measurement?", MB_OKCANCEL)
                : ResMessageBoxInt(MB_OKCANCEL | MB_ICONQUESTION, IDS_START_SYSTEM, system + 1);
            // Any answer but OK leaves before the status text changes or a command goes out.
            if (answer != IDOK) return;
        }
        SendMessageA(gFrame.statusBar, WM_COMMAND, CmdStatusText, IDS_ERASING);
        KORV_ROVUD(Start, system);
        // Start and Continue raise both flags here; Halt leaves them alone and refreshes the
        // status instead.
        gUpdate.liveUpdate = gUpdate.runningAtTick = 1;
        return;
    case 1:
        KORV_ROVUD(Halt, system);
        RefreshStatus();
        return;
    case 2:
        // The question comes up only for index 0; the other systems, and the Peln family as a
        // whole, continue without one.
        if (system == 0 && !peln && confirm &&
            ResMessageBox(MB_OKCANCEL | MB_ICONQUESTION, IDS_CONTINUE) != IDOK)
            return;
        KORV_ROVUD(Continue, system);
        gUpdate.liveUpdate = gUpdate.runningAtTick = 1;
        if (gOptions.statusbar) InvalidateRect(gFrame.statusBar, nullptr, TRUE);
        return;
    default:
        // Action 3 ends up here. The Peln family erases without a question even if confirmstart is
        // set, though a start still asks.
        if (!peln && confirm) {
            const int answer = system == 0 ? ResMessageBox(MB_OKCANCEL | MB_ICONQUESTION, IDS_ERASE_ALL)
                                           : ResMessageBoxInt(MB_OKCANCEL | MB_ICONQUESTION, IDS_ERASE_SYSTEM,
                                                              system + 1);
            if (answer != IDOK) return;
        }
        SendMessageA(gFrame.statusBar, WM_COMMAND, CmdStatusText, IDS_ERASING);
        KORV_ROVUD(Erase, system);
        return;
    }
}

// A display may lack a bar, hence the null test. SW_SHOWNA shows the bar without activating it.
void ShowScrollBar(HWND bar, bool show)
{
    if (bar) ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
}

// The steps after a zoom that every region command shares.
void AfterRegionChange(DisplayRecord& d, bool clearLabel)
{
    // The caller has already set d.view and rescaled; the drawing comes last so that it shows the
    // results of the steps before it.
    UpdateDisplayRegion(d, false, false);
    if (clearLabel) ClearDisplayLabel(d);
    SumVisibleRange(DisplayIndexOf(d));
    SelectNextRoi(d, 0);
    HideBandAfterViewChange(d);
    Refresh(d, 3);
}

void Zoom(DisplayRecord& d)
{
    if (d.viewKind == ViewIso) return;
    // The old region is saved before RegionToChannels is handed d.view, otherwise Back would have
    // nothing to return to.
    d.back = d.view;
    RegionToChannels(d, d.view);
    ShowScrollBar(d.xScroll, true);
    // A single spectrum gets no y bar here, and Back leaves it hidden for that view kind too.
    if (d.viewKind != ViewSingle) ShowScrollBar(d.yScroll, true);
    AutoscaleView(d);
    AfterRegionChange(d, true);
}

void Back(DisplayRecord& d)
{
    // Swapping keeps the region being left, so a second Back returns to it. The bars are then
    // shown only for an axis whose view differs in size from the full range: 256 of 1024 channels
    // shows the bar, 1024 of 1024 hides it.
    std::swap(d.view, d.back);
    ShowScrollBar(d.yScroll, d.viewKind != ViewSingle && d.view.yCount != d.full.yCount);
    ShowScrollBar(d.xScroll, d.view.xCount != d.full.xCount);
    AutoscaleView(d);
    AfterRegionChange(d, true);
}

void Home(DisplayRecord& d)
{
    // Saved first, because the next line overwrites the view and the band corners below are taken
    // from this copy.
    d.back = d.view;
    d.view = d.full;
    ShowScrollBar(d.xScroll, false);
    ShowScrollBar(d.yScroll, false);
    AutoscaleView(d);
    AfterRegionChange(d, false);
    // The band's x corners at the region shown before.
    d.rubberChannels[0] = d.back.xFirst - 1;
    // Region channels are lowered by one for the band: a region from 101 to 200 gives corners 100
    // and 199. The pixel corners are then computed in the new full view, so the band marks where
    // the old region lies.
    d.rubberChannels[2] = d.back.xLast - 1;
    int32_t y = 0;
    ChannelToPixel(d, d.rubberChannels[0], 0, &d.rubberRect[0], &y, 0.0, 0);
    ChannelToPixel(d, d.rubberChannels[2], 0, &d.rubberRect[2], &y, 0.0, 0);
}

void Rotate(DisplayRecord& d, double degrees)
{
    if (d.viewKind != ViewIso) return;
    double p = d.iso.precession + degrees;
    // The angle wraps within 0 to 270: from 270 a step of +90 gives 360, which becomes 0, and from
    // 0 a step of -90 gives -90, which becomes 270.
    if (p < 0) p = 270;
    if (p > 270) p = 0;
    d.iso.precession = p;
    d.iso.restart = 1;
    Refresh(d, 3);
    InvalidateRect(d.window, nullptr, TRUE);
    UpdateWindow(gFrame.frame);
}

// The table row sets needsDisplay, so d is not null here.
void RegionCommand(UINT id, LPARAM, DisplayRecord* d)
{
    // The live-update state stays what the acquisition makes it: the live rule would scale an
    // idle display to twice its maximum.
    d->fullRedraw = 1;
    switch (id) {
    case CmdZoom: Zoom(*d); break;
    case CmdBack: Back(*d); break;
    case CmdZoomOut:
        // ZoomOutDisplay is handed the live view, so the copy for Back has to be taken before the
        // call.
        d->back = d->view;
        ZoomOutDisplay(*d, d->view, d->full);
        AutoscaleView(*d);
        AfterRegionChange(*d, false);
        break;
    case CmdHome: Home(*d); break;
    default: break;
    }
}

void RotateCommand(UINT id, LPARAM, DisplayRecord* d)
{
    Rotate(*d, id == CmdRotateLeft ? 90.0 : -90.0);
}

void ShapeCommand(UINT id, LPARAM, DisplayRecord*)
{
    // The position in this array is the shape number passed to SetRegShape, so the order matters
    // and has nothing to do with the order of the ids.
    static constexpr UINT kIds[7] = {CmdShapeRectangle, CmdShapeXSlice, CmdShapeYSlice, CmdShapePolygon,
                                     CmdShapeCircle, CmdShapeAnnulus, CmdShapePie};
    for (int shape = 0; shape < 7; ++shape)
        if (kIds[shape] == id) SetRegShape(gFrame.frame, shape);
}

void HardwareCommand(UINT id, LPARAM, DisplayRecord*)
{
    // Replay is the one remaining id routed here and gets 4. A new id sent to this handler would
    // also become 4 unless it is added to the chain.
    const int which = id == CmdHardware ? 0 : id == CmdData ? 1 : id == CmdSystem ? 2 : id == CmdSpectra ? 3 : 4;
    if (gFrame.server && IsWindow(gFrame.server)) SetForegroundWindow(gFrame.server);
    KORV_ROVUD(HardwareDlg, which);
}

void SaveDataCommand(UINT, LPARAM, DisplayRecord* d)
{
    // Without an active display the call names spectrum 0.
    KORV_ROVUD(SaveData, d ? d->spectrum : 0, 0);
}

void ExitCommand(UINT, LPARAM, DisplayRecord*)
{
    // Posted rather than sent, so the command returns before the frame starts to tear itself down
    // in FrameClose.
    PostMessageA(gFrame.frame, WM_CLOSE, 0, 0);
}

void HelpCommand(UINT, LPARAM, DisplayRecord*)
{
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    // The help file is named without a path, so the start directory is made current for the call
    // and the user's directory is put back afterwards.
    if (gOptions.startDir[0]) SetCurrentDirectoryA(gOptions.startDir);
    UiWinHelp(gFrame.frame, "VORLIX.HLP", HELP_INDEX, 0);
    SetCurrentDirectoryA(current);
}

void TileCommand(UINT, LPARAM, DisplayRecord*)
{
    // Activating each window in table order changes the stacking order, which the tiling then
    // follows.
    ForEachWindowRecord([](DisplayRecord& d) {
        SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d.window), 0);
        SetFocus(d.window);
    });
    SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}

void CascadeCommand(UINT, LPARAM, DisplayRecord*)
{
    SendMessageA(gFrame.mdiClient, WM_MDICASCADE, 0, 0);
}

void ArrangeCommand(UINT, LPARAM, DisplayRecord*)
{
    SendMessageA(gFrame.mdiClient, WM_MDIICONARRANGE, 0, 0);
}

void CloseAllCommand(UINT, LPARAM, DisplayRecord*)
{
    // A refusal keeps all displays open; the question is settled before the first window is
    // closed.
    if (!QueryCloseDisplays()) return;
    CloseAllChildren();
    ShowWindow(gFrame.mdiClient, SW_SHOW);
}

void ServerToFrontCommand(UINT, LPARAM, DisplayRecord*)
{
    if (gFrame.server && IsWindow(gFrame.server)) SetForegroundWindow(gFrame.server);
}

void AboutCommand(UINT, LPARAM, DisplayRecord*)
{
    DialogBoxParamA(gFrame.instance, MAKEINTRESOURCEA(IDD_ABOUT), gFrame.frame, AboutDlgProc, 0);
}

void StatusBarCommand(UINT, LPARAM, DisplayRecord*)
{
    gOptions.statusbar = !gOptions.statusbar;
    HMENU menu = GetMenu(gFrame.frame);
    CheckMenuItem(menu, kCmdStatusBar, MF_BYCOMMAND | (gOptions.statusbar ? MF_CHECKED : MF_UNCHECKED));
    ShowWindow(gFrame.statusBar, gOptions.statusbar ? SW_SHOW : SW_HIDE);
    RECT r{};
    GetClientRect(gFrame.frame, &r);
    // The frame itself has not changed size, so Windows sends no WM_SIZE. Sending one with the
    // current client size makes FrameSize lay out the children again with or without the bar.
    SendMessageA(gFrame.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    DrawMenuBar(gFrame.frame);
}

void StoreShapedRoiCount(int spectrum)
{
    if (!IsSpectrum(spectrum) || !ProiLoaded()) return;
    // The count is stored unsigned, so a negative result is raised to 0 first; otherwise -1 would
    // turn into 4294967295.
    gServer.settings[spectrum].proicount = static_cast<uint32_t>(std::max(gFrame.proi.GetRoiCnt(spectrum), 0));
    KORV_ROVUD(StoreExtSettingData, &gServer.settings[spectrum], spectrum);
}

void RoiNotification(UINT id, LPARAM lParam, DisplayRecord*)
{
    if (!ProiLoaded()) return;
    const int slot = static_cast<int>(lParam & 0xFFFF);
    switch (id) {
    case CmdRoiCreated: {
        const int roiId = gFrame.proi.OpenNewProi(static_cast<int>(lParam));
        if (roiId < 0) return;
        // The new id holds the spectrum in its hundreds, counted from 1: id 305 gives 305 / 100 -
        // 1 = 2.
        StoreShapedRoiCount(roiId / 100 - 1);
        return;
    }
    case CmdRoiDeleted: {
        ProiEntry* entry = nullptr;
        // The entry must be read before CloseProi, since its id is needed to find the projections
        // made from it. They carry id and slot in one number: id 2 in slot 5 gives 0x20005.
        if (gFrame.proi.GetRoi(slot, &entry) && entry) {
            const int32_t handle = (entry->desc.id << 16) | slot;
            CloseProjections([&](const DisplayRecord& d) { return d.derivedParam == handle; });
        }
        gFrame.proi.CloseProi(slot);
        return;
    }
    case CmdAllRoisDeleted:
        // A handle made from a ROI id of 1 or more is at least 0x10000, so this closes the
        // projections of shaped ROIs and spares those with smaller parameters.
        CloseProjections([](const DisplayRecord& d) { return d.derivedParam >= 0x10000; });
        gFrame.proi.CloseAllProis();
        ForEachWindowRecord([](DisplayRecord& d) {
            DeleteRoiMask(d);
            d.selectedShapeRoi = -1;
        });
        return;
    default: {
        // Here lParam is the spectrum number itself, not a ROI slot.
        const int spectrum = static_cast<int>(lParam);
        ForEachWindowRecord([&](DisplayRecord& d) {
            if (d.spectrum == spectrum) d.selectedShapeRoi = -1;
        });
        if (IsSpectrum(spectrum))
            gServer.settings[spectrum].proicount = static_cast<uint32_t>(std::max(gFrame.proi.GetRoiCnt(spectrum), 0));
        return;
    }
    }
}

void CompareCommand(UINT, LPARAM, DisplayRecord* d)
{
    // The window handle is kept instead of the record, because updates run on while the dialog is
    // open and the display may be gone afterwards; it is looked up again below.
    const HWND window = d->window;
    if (DialogBoxParamA(gFrame.instance, "COMPAREDISPLAY", gFrame.frame, CompareDlgProc,
                        reinterpret_cast<LPARAM>(window)) != 1)
        return;
    // The table row does not pause the updates, so that they stop only for the redraw and not for
    // the whole dialog.
    SuspendUpdates pause;
    if (DisplayRecord* D = RecordOfWindow(window)) {
        // The chosen curves are drawn on the display's scale: it is set again to cover them.
        AutoscaleDisplays(D->displayIndex, D->displayIndex + 1);
        Refresh(*D, 0);
    }
}

// The spectrum that a command's lParam names (100 + s, s among the spectra in use), or -1 for
// "the active display".
int SpectrumOfParam(LPARAM lParam)
{
    // With four or more spectra in use, 103 gives 3; a plain 0 gives -100 and so falls back to -1.
    const int64_t s = static_cast<int64_t>(lParam) - 100;
    const int64_t inUse = std::clamp<int64_t>(gServer.compact.spectraInUse, 0, kMaxSpectra);
    return s >= 0 && s < inUse ? static_cast<int>(s) : -1;
}

void ProjectionCommand(UINT id, LPARAM lParam, DisplayRecord* active)
{
    DisplayRecord* source = active;
    // Only the y projection can name a spectrum; the x projection works on the active display
    // whatever lParam holds.
    const int spectrum = id == CmdYProjection ? SpectrumOfParam(lParam) : -1;
    if (spectrum >= 0) {
        // The last display of that spectrum in table order.
        source = nullptr;
        ForEachWindowRecord([&](DisplayRecord& d) {
            if (d.spectrum == spectrum) source = &d;
        });
    }
    if (!source) return;
    ProjectionRequest request{source->window, static_cast<uint16_t>(id == CmdXProjection ? DerivedKind::XProjection
                                                                                        : DerivedKind::YProjection),
                              nullptr};
    if (!OpenProjectionDisplay(request)) return;
    // The source is looked up again by its window after the new display has been opened, and
    // skipped if it no longer has a record.
    if (DisplayRecord* d = RecordOfWindow(request.source)) Refresh(*d, 3);
    // Windows are tiled only if the command named its spectrum; a projection of the active display
    // leaves the layout as it is.
    if (spectrum >= 0) TileCommand(CmdTile, 0, nullptr);
}

// The fit log in the editor: an editor window that shows it already is closed first, then the
// editor is started with the (quoted) log file name.
void ShowFitLog()
{
    const char* log = gOptions.logfile;
    char name[101];
    CopyBounded(name, sizeof name, log, sizeof gOptions.logfile);
    char title[160];
    HWND editor = nullptr;
    const auto find = [&](const char* file) {
        for (const char* format : {"%s - Notepad", "%s - Editor"}) {
            std::snprintf(title, sizeof title, format, file);
            if (HWND w = FindWindowA(nullptr, title)) return w;
        }
        return static_cast<HWND>(nullptr);
    };
    editor = find(log);
    if (!editor) {
        // The title may show the name without its extension, so that form is tried second. The dot
        // counts only if no path separator follows it: in C:\a.b\log the last dot belongs to a
        // directory and the name stays whole.
        if (char* dot = std::strrchr(name, '.'); dot && !std::strpbrk(dot, "\\/")) {
            *dot = '\0';
            editor = find(name);
        }
    }
    // SendMessage waits until the old editor has handled the close, so the new one is started
    // after that.
    if (editor) SendMessageA(editor, WM_CLOSE, 0, 0);
    // The fixed text takes 14 characters and the terminator one more, so 20 extra bytes leave room
    // around a full-length log name.
    char command[kLogFileBytes + 20];
    std::snprintf(command, sizeof command, "NOTEPAD.EXE \"%s\"", log);
    UiRunProgram(command, SW_SHOWNORMAL);
}

void FitRoisCommand(UINT, LPARAM lParam, DisplayRecord* active)
{
    // A spectrum named by lParam wins over the active display's; with neither there is nothing to
    // fit.
    const int spectrum = SpectrumOfParam(lParam) >= 0 ? SpectrumOfParam(lParam) : active ? active->spectrum : -1;
    if (spectrum < 0) return;
    // The fits of the spectrum's ROIs into the log; a log that could not be written is not shown.
    if (!FitRoisToLog(active, SpectrumOfParam(lParam))) return;
    ShowFitLog();
}

void SaveOptionsCommand(UINT, LPARAM, DisplayRecord*)
{
    SaveOptionFile("VORLIX.CFG");
    WriteColorFile("VORLIX.COL", gColors);
}

// Options > Colors: the COLORS dialog, then the live colours drawable again and every display
// redrawn in them.
void ColorsCommand(UINT, LPARAM, DisplayRecord*)
{
    RunColorsDialog(gFrame.frame);
    RebuildLiveColors();
}

// The analysis commands (peak dialogs, calibration, Fit ROIs, the log options, the custom
// transforms) pause the updates themselves where they need to.
void AnalysisRow(UINT id, LPARAM lParam, DisplayRecord* active)
{
    AnalysisCommand(gFrame.frame, id, SpectrumOfParam(lParam), active);
}

void SetupPrinterCommand(UINT, LPARAM, DisplayRecord*)
{
    SetupPrinter(gFrame.frame);
}

// 1055 runs with the updates paused and refreshes the status afterwards; 149 does neither.
void PrintCommand(UINT id, LPARAM, DisplayRecord*)
{
    PrintDisplays(gFrame.frame);
    if (id == CmdPrint) RefreshStatus();
}

// FindCommand returns the first row whose range holds the id, so ranges should not overlap. Rows
// that clear the last flag either need no pause or, like CompareCommand, make their own. Setting
// needsDisplay is what allows RegionCommand, RotateCommand and CompareCommand to use the display
// without a null test.
constexpr FrameCommandRow kFrameCommands[] = {
    {CmdSetupPrinter, CmdSetupPrinter, SetupPrinterCommand, false, false},
    {CmdPrintQueue, CmdPrintQueue, PrintCommand, true, false},
    {CmdPrint, CmdPrint, PrintCommand, true, true},
    {CmdSaveOptions, CmdSaveOptions, SaveOptionsCommand, false, false},
    {CmdEditRois, CmdEditRois, EditRoisCommand, true, true},
    {CmdSaveData, CmdSaveData, SaveDataCommand, false, false},
    {CmdExit, CmdExit, ExitCommand, false, false},
    {CmdFitRois, CmdFitRois, FitRoisCommand, false, true},
    {CmdHelpIndex, CmdHelpIndex, HelpCommand, false, false},
    {CmdRoiCreated, CmdSpectrumRoisDeleted, RoiNotification, false, false},
    {CmdTile, CmdTile, TileCommand, false, false},
    {CmdCascade, CmdCascade, CascadeCommand, false, false},
    {CmdZoom, CmdHome, RegionCommand, true, false},
    {CmdShapeXSlice, CmdShapeRectangle, ShapeCommand, false, false},
    {CmdColors, CmdColors, ColorsCommand, false, true},
    {CmdHardware, CmdHardware, HardwareCommand, false, false},
    {CmdStart1, CmdStart1 + 3, Acquisition, false, false},
    {CmdData, CmdSystem, HardwareCommand, false, false},
    {CmdStart2, CmdStart2 + 11, Acquisition, false, false},
    {CmdSpectra, CmdSpectra, HardwareCommand, false, false},
    {CmdRotateLeft, CmdRotateRight, RotateCommand, true, true},
    {kCmdStatusBar, kCmdStatusBar, StatusBarCommand, false, false},
    {CmdXProjection, CmdYProjection, ProjectionCommand, false, false},
    {CmdReplay, CmdReplay, HardwareCommand, false, false},
    {CmdShapePolygon, CmdShapePie, ShapeCommand, false, false},
    {CmdServerToFront, CmdServerToFront, ServerToFrontCommand, false, false},
    {CmdCompare, CmdCompare, CompareCommand, true, false},
    {CmdArrangeIcons, CmdArrangeIcons, ArrangeCommand, false, false},
    {CmdCloseAll, CmdCloseAll, CloseAllCommand, false, false},
    {CmdAbout, CmdAbout, AboutCommand, false, false},
    {CmdAutoCalib, CmdAutoCalib, AnalysisRow, false, false},
    {CmdAutoCustTrans, CmdAutoCustTrans, AnalysisRow, false, false},
    {CmdLogfileOptions, CmdLogfileOptions, AnalysisRow, false, false},
    {CmdCustomFormula, CmdCustomFormula, AnalysisRow, false, false},
    {CmdCalibration, CmdCalibration, AnalysisRow, false, false},
    {CmdGaussFit, CmdGaussFit, AnalysisRow, false, false},
    {CmdPeakEval, CmdPeakEval, AnalysisRow, false, false},
};

const FrameCommandRow* FindCommand(UINT id)
{
    for (const FrameCommandRow& row : kFrameCommands)
        if (id >= row.first && id <= row.last) return &row;
    return nullptr;
}

} // namespace

// The order of the stages matters: tool-bar notifications, the end of a shape being drawn, the
// other modules, then the table. An id taken by one stage does not reach the next.
LRESULT FrameCommand(HWND frame, WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A tool-bar notification packs its code in the high word of lParam and the button's command
    // in the low word. Hovering shows that command's help text, leaving repaints the bar, and
    // other codes are swallowed.
    if (gFrame.toolbar && id == kToolbarId && lParam) {
        const UINT notify = HIWORD(static_cast<DWORD>(lParam));
        if (notify == kToolbarHover)
            SendMessageA(gFrame.statusBar, WM_COMMAND, CmdStatusHelp, LOWORD(static_cast<DWORD>(lParam)));
        else if (notify == kToolbarLeave)
            InvalidateRect(gFrame.statusBar, nullptr, TRUE);
        return 0;
    }
    EndShapeForCommand(frame, id);
    // ROI commands can return a value of their own, which is passed on instead of 0.
    if (LRESULT result = 0; RoiCommand(frame, id, lParam, &result)) return result;
    if (FileCommand(frame, id, lParam) || StatusPanelCommand(id) || TextDialogCommand(frame, id) ||
        ToolbarDialogCommand(frame, id) || ColorCommand(frame, id) || ViewCommand(frame, id, lParam))
        return 0;
    const FrameCommandRow* row = FindCommand(id);
    // Unknown ids must reach DefFrameProc with the original parameters: it handles the child
    // windows listed in the window menu, whose ids start at kFirstChildId.
    if (!row) return DefFrameProcA(frame, gFrame.mdiClient, WM_COMMAND, wParam, lParam);
    // Fetched after the stages above, as a command handled there could have changed which display
    // is active.
    DisplayRecord* active = GetActiveDisplay();
    if (row->needsDisplay && !active) return 0;
    if (row->suspended) {
        // The pause lasts as long as this object, so it ends when the handler returns.
        SuspendUpdates pause;
        row->handler(id, lParam, active);
    } else {
        row->handler(id, lParam, active);
    }
    return 0;
}
