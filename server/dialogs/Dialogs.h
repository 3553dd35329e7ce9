// What the rest of the server calls in the settings dialogs: the dialogs' working copies, the
// delay edit dialog and the refresh of open dialogs.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// The delay edit dialog "EDITCALREGS" of a module with the text of a calibration: 1 when it was
// confirmed (the chosen words are then the module's saved delay words), 0 when cancelled.
int EditCalRegs(int module, const char* text);

// Working copies of the dialogs. The dialogs edit these while the user types; only a commit
// writes them into the live records. User-interface thread only.
extern TAVSetting DlgModSetting[kMaxModules];
extern SettingData DlgSpecHead[kMaxSpectra]; // bytes 0..79 of each SettingData are used
extern int64_t DlgLstChan[kMaxModules];      // lstchan in units of 64 time bins

// The input settings of one module, gathered from several live records.
struct InputSetting {
    uint32_t prena;       // TAVSetting.prena (PresetEnable bits)
    uint32_t inputEnable; // sampling enables; built and read by the threshold dialog only
    uint32_t savedata;    // DatSetting.savedata; only module 0's copy carries it
    uint32_t vdac[8];     // threshold words: 0..5 TAVSetting.vdac, 6 and 7 the module record's (16 bits)
    uint32_t roimin[kMaxInputs];   // per input: SettingData of spectrum m + i * modules
    uint32_t roimax[kMaxInputs];
    uint32_t active[kMaxInputs];
    uint32_t roicount[kMaxInputs];
    uint32_t xdim[kMaxInputs];
    double evpreset[kMaxInputs];
    uint32_t cftlow[kMaxInputs];   // cftfak bits 0..15
    uint32_t cfthigh[kMaxInputs];  // cftfak bits 16..31
};
extern InputSetting DlgInputSetting[kMaxModules];

// The working copies filled from the live records: the module heads, module settings,
// lstchan and the inputs of every module.
void CopySettingsToDlg();
void CopyInputsToDlg();
// The input working copies written back into the live records (inputs below each module's
// input count only); called by the commit of the module settings.
void ApplyInputsFromDlg();
// The commit of the module settings' working copies (validated, corrected, written live, the
// spectra laid out again). showRange is told the corrected range of the current module. 1 when
// a value was corrected or the first layout failed, else 0.
using ShowRangeFn = void (*)(void* context, uint32_t range);
int ApplyModuleSettings(ShowRangeFn showRange, void* context);
// Sends IDOK to each open settings dialog in this order: inspection, thresholds, module
// settings, System Definition, spectrum definitions; each commits and closes (the start of
// system 1, the server's exit).
void CommitOpenSettingsDialogs();
// The list of the spectrum definitions dialog "SETDISPLAY": list position to spectrum slot,
// and the number of lines (SpectrumDefModel.h holds the rest of its state).
extern int32_t DlgListCount;
extern int32_t DlgListMap[kMaxSpectra];
// The open "SETDISPLAY" (HWND; null when closed).
extern void* hSetDisplayDlg;
// The state of "SETDISPLAY" and its definition dialogs back to program start (tests).
void ResetSpectrumDefState();

// The current module (0..3) of the settings dialogs; the "Scaler Settings" dialog opens on it.
extern int32_t DlgModule;
// Set while the module settings dialog fills its controls: the edit notifications its own
// texts cause are not taken as typing.
extern int32_t HardwDlgFilling;
// Per module: the Inspect dialog offers "Calibrate Offsets" outside service mode ("caliboffsets").
extern int32_t OffsetCalibFlag[kMaxModules];

// Open dialogs (HWND; null when closed) and their refresh.
extern void* hHardwDlg;
extern void* hDacDlg; // the threshold dialog of the module settings dialog
extern void* hSysDefDlg;
extern void* hDataDlg;
// The module inspection dialog while it is open (HWND), else null.
extern void* hInspectDlg;
void InitHardwDlg(void* dialog);
void InitSysDefDlg(void* dialog);
void FillDataDlg(void* dialog);
// The open ones refreshed after the live settings changed outside them (a settings line, a
// data file's header, a reloaded settings file): CopySettingsToDlg once when any is open,
// then InitHardwDlg, FillDataDlg and InitSysDefDlg for each open one.
void RefreshOpenSettingsDialogs();
