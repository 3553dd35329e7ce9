// The status dialog inside the main window: a modeless child dialog whose template follows the
// modules' configuration (StatusRules.h). Only the user-interface thread writes into it; the
// values come from the spectra's value sections, which the readout threads update meanwhile.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "Evaluation.h"
#include "MainCommands_win.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusDialog.h"
#include "StatusDlgIds.h"
#include "StatusRecords.h"
#include "StatusRules.h"

// Runs the status dialog's life in the main window: it picks a template from the module settings,
// creates the dialog, fills it and rebuilds it on request. CreateStatusDialog stores the
// module-select flag in gShell before it creates the window, because WM_INITDIALOG runs during
// creation and reads it. Values take one path: ShowStatusValues loads a spectrum's numbers,
// formats them and writes them into whichever controls the template has. With the four-module
// templates the combo box sets StatusSelectedModule, which decides whose spectra fill the rows.
INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void SetChannelCaptions(HWND dialog, int module);

namespace {

constexpr uint32_t kStartEvents = 1u << 7; // sweepmode: start events are counted

// At least 1, so that s % Modules() never divides by zero, and at most kMaxModules, which bounds
// the per-module arrays.
int Modules() { return std::clamp(gIni.devices, 1, kMaxModules); }
int Base() { return std::clamp(gDef.nbase, 0, kMaxSpectra); }

uint32_t StateOf(int s)
{
    return std::atomic_ref<uint32_t>(gStatus[s].state).load(std::memory_order_relaxed);
}

// The atomic load keeps a value written meanwhile from being read half old, half new; relaxed
// order means that two values may come from different moments.
double ValueOf(int s, int index)
{
    double* v = SpecValues(s);
    return v ? std::atomic_ref<double>(v[index]).load(std::memory_order_relaxed) : 0.0;
}

// A control the template lacks is simply not written.
void PutValue(HWND dialog, int id, double value, int decimals)
{
    char text[64];
    // Any nonzero decimals prints two places: 12.5 becomes "12.50" with 2, and 1234.6 becomes
    // "1235" with 0.
    FormatStatusValue(text, sizeof text, value, decimals);
    if (HWND control = GetDlgItem(dialog, id)) SetWindowTextA(control, text);
}

void EnableStarts(HWND dialog, int m)
{
    const BOOL on = (gTav[m].sweepmode & kStartEvents) != 0;
    for (int id : {kStatusStartsIds[m], kStatusStartsLabelIds[m]})
        if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on);
}

// Spectra are dealt out to the modules in turn: of four modules, module 2 has 2, 6, 10 and so on.
// Those below kMaxModules also pass, since they refresh the state and time lines of the other
// modules.
void ShowModuleSpectra(HWND dialog, int module)
{
    for (int s = 0; s < Base(); ++s)
        if (s % Modules() == module || s < kMaxModules) ShowStatusValues(dialog, s);
}

} // namespace

void CreateStatusDialog()
{
    // 1. The layout of the dialog for the modules and inputs in use.
    gShell.StatusModuleSelect = 0;
    StatusLayoutInput in{};
    in.modules = Modules();
    in.inputs = gModule[0].tofnum;
    in.sweepmode = gTav[0].sweepmode;
    in.modelType = gModuleRecord[0].ModelType;
    // Three formats are enough: the four-module templates are chosen without looking at them.
    for (int m = 0; m < 3; ++m) in.timePatch[m] = gModuleRecord[m].time_patch;
    in.baseSpectra = Base();
    // Example: one module with tofnum 6, bit 15 clear and a model type other than 6 gets 5 rows,
    // STATUS5DLG or STATUS5DLG1 depending on its word format.
    const StatusLayout layout = ChooseStatusTemplate(in);
    gShell.StatusModuleSelect = layout.moduleSelect;
    HWND main = static_cast<HWND>(gShell.MainWindow);
    HWND dialog = CreateDialogParamA(static_cast<HINSTANCE>(gShell.ServerInstance), layout.name, main, StatusDlgProc, 0);
    gShell.hStatusDlg = dialog;
    if (!dialog || !main) return;
    // 2. 3.
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    FitMainWindowAroundStatus(main, dialog);
}

void DestroyStatusDialog()
{
    if (HWND dialog = static_cast<HWND>(gShell.hStatusDlg)) DestroyWindow(dialog);
    gShell.hStatusDlg = nullptr;
}

// A template is fixed at creation, so a changed configuration needs a new window. The selected
// module outlives the old one in gShell.
void RebuildStatusDialog()
{
    if (!gShell.hStatusDlg) return;
    DestroyStatusDialog();
    CreateStatusDialog();
    for (int s = 0; s < Base(); ++s) UpdateSpectrumStatus(s);
    for (int m = 0; m < Modules(); ++m) EnableStatusControls(gShell.hStatusDlg, m);
}

void ShowStatusValues(void* statusDialog, int s)
{
    HWND dialog = static_cast<HWND>(statusDialog);
    if (!dialog || !IsSpectrum(s)) return;
    const int modules = Modules();
    // The module's lines come from spectrum m, the row from s itself: with four modules, s = 6
    // shows the state of spectrum 2 and fills row 6 / 4 = 1 if module 2 is selected.
    const int m = s % modules;
    // 1. 2.
    if (HWND control = GetDlgItem(dialog, kStatusStateIds[m])) SetWindowTextA(control, StatusStateText(StateOf(m)));
    PutValue(dialog, kStatusTimeIds[m], ValueOf(m, SpectrumValue::realtime), 2);
    PutValue(dialog, kStatusSweepsIds[m], ValueOf(m, SpectrumValue::sweeps), 2);
    PutValue(dialog, kStatusStartsIds[m], ValueOf(m, SpectrumValue::starts), 2);
    // 3. The row of the spectrum, if the dialog shows it.
    const int row = StatusRow(s, modules, gShell.StatusModuleSelect != 0, gShell.StatusSelectedModule);
    // Without module selection the row is s itself, which can lie beyond the id table.
    if (row < 0 || row >= kStatusRows) return;
    // 4. The row's values.
    const uint16_t* ids = kStatusRowIds[row];
    PutValue(dialog, ids[0], ValueOf(s, SpectrumValue::fifofull), 0);
    PutValue(dialog, ids[1], ValueOf(s, SpectrumValue::totalsum), 0);
    PutValue(dialog, ids[2], ValueOf(s, SpectrumValue::roisum), 0);
    PutValue(dialog, ids[3], ValueOf(s, SpectrumValue::roirate), 0);
}

// Here s counts as a module number, although callers may pass spectrum numbers; those past the
// modules change nothing.
void EnableStatusControls(void* statusDialog, int s)
{
    HWND dialog = static_cast<HWND>(statusDialog);
    if (!dialog || s < 0 || s >= kMaxModules) return;
    if (s == 0) {
        char name[kStatusDataNameChars];
        StatusDataName(name, gDat.lumname, StateOf(0));
        SetDlgItemTextA(dialog, kStatusDataNameIds[0], name);
        EnableStarts(dialog, 0);
    } else if (s < Modules()) {
        EnableStarts(dialog, s);
    }
}

void SetChannelCaptions(HWND dialog, int module)
{
    for (int k = 0; k < 8; ++k) {
        char caption[8];
        std::snprintf(caption, sizeof caption, "%c%d", 'A' + module, k + 1);
        SetDlgItemTextA(dialog, kStatusChannelGroup0 + k, caption);
    }
}

INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        if (gShell.StatusModuleSelect) {
            HWND combo = GetDlgItem(dialog, kStatusModuleCombo);
            for (int m = 0; m < Modules(); ++m) {
                char letter[4];
                std::snprintf(letter, sizeof letter, "%c", 'A' + m);
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
            }
            if (gShell.StatusSelectedModule < 0 || gShell.StatusSelectedModule >= Modules()) gShell.StatusSelectedModule = 0;
            // CB_SETCURSEL sends no selection notice to the dialog, so the captions are set
            // explicitly afterwards.
            SendMessageA(combo, CB_SETCURSEL, gShell.StatusSelectedModule, 0);
            SetChannelCaptions(dialog, gShell.StatusSelectedModule);
        }
        for (int s = 0; s < Base(); ++s) ShowStatusValues(dialog, s);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kStatusModuleCombo && gShell.StatusModuleSelect) {
            const LRESULT chosen = SendMessageA(GetDlgItem(dialog, kStatusModuleCombo), CB_GETCURSEL, 0, 0);
            // With no selection the previous module stays shown.
            if (chosen == CB_ERR || chosen >= Modules()) return TRUE;
            gShell.StatusSelectedModule = static_cast<int32_t>(chosen);
            SetChannelCaptions(dialog, gShell.StatusSelectedModule);
            ShowModuleSpectra(dialog, gShell.StatusSelectedModule);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
