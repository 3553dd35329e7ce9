// The frame's view and scale commands: opening and closing displays, the server's scale commands,
// the view, axis and scale dialogs, lin/log and MAP/isometric.
#include "ViewDialogs.h"

#include "Autoscale.h"
#include "DisplayRules.h"
#include "Frame.h"
#include "ReadoutLines.h"
#include "Regions.h"
#include "ServerData.h"
#include "UpdateState.h"
#include "UpdateTimer.h"
#include "ViewDialogCommon_win.h"
#include "ViewRules.h"

namespace {

enum : UINT {
    CmdOpenAll = 121,
    CmdCloseSpectrum = 153,
    CmdAutoscaleOn = 154,
    CmdAutoscaleOff = 155,
    CmdScaleMin = 156,
    CmdScaleMax = 157,
    CmdDisplayOptions = 1013,
    CmdAxis = 1014,
    CmdScaleDialog = 1015,
    CmdLinLog = 1017,
    CmdMapIso = 1052,
};

// The display whose scale the server's commands set, kept as its window.
HWND gScaleTarget = nullptr;

// Autoscale on or off for spectrum lParam - 100; its display becomes the scale target.
void AutoscaleCommand(HWND, UINT id, LPARAM lParam, DisplayRecord*)
{
    const int64_t s = static_cast<int64_t>(lParam) - 100;
    if (s < 0 || s >= gServer.compact.spectraInUse) return;
    const int target = FindScaleTarget(static_cast<int>(s));
    if (target < 0) return;
    DisplayRecord* d = DisplayAt(target);
    SetAutoscale(d, id == CmdAutoscaleOn ? 1 : 0);
    gScaleTarget = d->window;
}

void ScaleLimitCommand(HWND, UINT id, LPARAM lParam, DisplayRecord*)
{
    // The target is looked up again by its window: it may have closed since.
    DisplayRecord* d = RecordOfWindow(gScaleTarget);
    if (!d) return;
    const int32_t v = static_cast<int32_t>(lParam);
    if (id == CmdScaleMin) {
        SetScaleMinOf(d, v);
    } else {
        SetScaleMaxOf(d, v);
        SelectNextRoi(*d, 0);
    }
}

// The view dialog of the active display's kind (SINGLVIEW without one); a placed cursor's marker
// is drawn again afterwards.
void DisplayOptionsCommand(HWND frame, UINT, LPARAM, DisplayRecord* active)
{
    SuspendUpdates pause;
    const bool marker = active && (active->cursorFlags & 2);
    if (!active || active->viewKind == ViewSingle)
        DialogBoxParamA(gFrame.instance, "SINGLVIEW", frame, SingleViewDlgProc, reinterpret_cast<LPARAM>(active));
    else if (active->viewKind == ViewMap)
        DialogBoxParamA(gFrame.instance, "MAPVIEW", frame, MapViewDlgProc, reinterpret_cast<LPARAM>(active));
    else
        DialogBoxParamA(gFrame.instance, "ISOVIEW", frame, IsoViewDlgProc, reinterpret_cast<LPARAM>(active));
    RefreshStatus();
    if (marker) {
        if (DisplayRecord* d = GetActiveDisplay(); d && (d->cursorFlags & 1)) DrawCursorMarker(*d, 1);
    }
}

// The AXIS dialog for the active display unless it is minimised; after OK the display, if still
// open, is redrawn whole with live updates held.
void AxisCommand(HWND frame, UINT, LPARAM, DisplayRecord* active)
{
    DisplayRecord* d = active && !active->minimized ? active : nullptr;
    const HWND window = d ? d->window : nullptr;
    const INT_PTR r = DialogBoxParamA(gFrame.instance, "AXIS", frame, AxisDlgProc, reinterpret_cast<LPARAM>(d));
    if (r != 1) return;
    if (DisplayRecord* shown = RecordOfWindow(window)) {
        const int32_t live = gUpdate.liveUpdate;
        gUpdate.liveUpdate = 0;
        Refresh(*shown, 0);
        gUpdate.liveUpdate = live;
    }
}

void ScaleDialogCommand(HWND frame, UINT, LPARAM, DisplayRecord* active)
{
    SuspendUpdates pause;
    const HWND window = active ? active->window : nullptr;
    const INT_PTR r = DialogBoxParamA(gFrame.instance, "SCALE", frame, ScaleDlgProc, reinterpret_cast<LPARAM>(active));
    if (r == 1)
        if (DisplayRecord* d = RecordOfWindow(window)) Refresh(*d, 3);
    RefreshStatus();
}

void LinLogCommand(HWND, UINT, LPARAM, DisplayRecord* active)
{
    SuspendUpdates pause;
    ToggleLinLogRecord(active);
    if (!active) return;
    AutoscaleDisplays(active->displayIndex, active->displayIndex + 1);
    CalcScrollPos(*active, true, true, true);
    SetScrollBars(*active, 1, active->viewKind != ViewSingle, 1);
    SelectNextRoi(*active, 0);
    Refresh(*active, 3);
}

// MAP to isometric and back, keeping a placed cursor.
void MapIsoCommand(HWND, UINT, LPARAM, DisplayRecord* active)
{
    if (!active) return;
    SuspendUpdates pause;
    const bool placed = (active->cursorFlags & 2) != 0;
    const uint8_t flags = active->cursorFlags;
    if (active->viewKind == ViewMap)
        SwitchMapToIso(*active);
    else if (active->viewKind == ViewIso)
        SwitchIsoToMap(*active);
    else
        return;
    if (placed) {
        active->cursorFlags = flags;
        UpdateCursorPos(*active);
    }
    RefreshStatus();
}

void OpenAllCommand(HWND, UINT, LPARAM, DisplayRecord*)
{
    OpenAllDisplays();
}

void CloseSpectrumCommand(HWND, UINT, LPARAM lParam, DisplayRecord*)
{
    CloseSpectrumDisplays(lParam);
}

// The view commands and what each does with the frame, its id, its lParam and the active display.
constexpr struct {
    UINT id;
    void (*run)(HWND frame, UINT id, LPARAM lParam, DisplayRecord* active);
} kViewCommands[] = {
    {CmdOpenAll, OpenAllCommand},
    {CmdCloseSpectrum, CloseSpectrumCommand},
    {CmdAutoscaleOn, AutoscaleCommand},
    {CmdAutoscaleOff, AutoscaleCommand},
    {CmdScaleMin, ScaleLimitCommand},
    {CmdScaleMax, ScaleLimitCommand},
    {CmdDisplayOptions, DisplayOptionsCommand},
    {CmdAxis, AxisCommand},
    {CmdScaleDialog, ScaleDialogCommand},
    {CmdLinLog, LinLogCommand},
    {CmdMapIso, MapIsoCommand},
};

} // namespace

HWND ScaleTargetWindow()
{
    return gScaleTarget;
}

bool ViewCommand(HWND frame, UINT id, LPARAM lParam)
{
    for (const auto& c : kViewCommands)
        if (c.id == id) {
            c.run(frame, id, lParam, GetActiveDisplay());
            return true;
        }
    return false;
}
