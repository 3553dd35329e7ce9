// What the rest of the server calls in the settings dialogs: threshold conversions, the
// dialogs' working copies and the refresh of open dialogs.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// 12-bit DAC code of an input threshold in volts, kept to 16 bits.
uint32_t VoltToDac(double volts);
double DacToVolt(uint32_t code);
// The seven input-delay bytes of four delay words as signed values: the high byte of word 0,
// then the low and high bytes of words 1, 2 and 3 (a byte of 129 or more is byte - 256).
void UnpackCalDelays(int32_t out[7], const uint16_t words[4]);

// Working copies of the dialogs.
extern TAVSetting DlgModSetting[kMaxModules];
extern SettingData DlgSpecHead[kMaxSpectra]; // bytes 0..79 of each SettingData are used
extern int64_t DlgLstChan[kMaxModules];
void CopySettingsToDlg();
// The list of calculated spectra of the spectrum-definition dialog: a count and one entry per
// spectrum.
extern int32_t CalcListCount;
extern int32_t CalcList[kMaxSpectra];

// The current module (0..3) of the settings dialogs; the "Scaler Settings" dialog opens on it.
extern int32_t DlgModule;
// Per module: the Inspect dialog offers "Calibrate Offsets" outside service mode ("caliboffsets").
extern int32_t OffsetCalibFlag[kMaxModules];

// Open dialogs (HWND; null when closed) and their refresh.
extern void* hHardwDlg;
extern void* hSysDefDlg;
extern void* hDataDlg;
void InitHardwDlg(void* dialog);
void InitSysDefDlg(void* dialog);
void FillDataDlg(void* dialog);
void ShowListFormat(int module);
// The open ones refreshed after the live settings changed outside them (a settings line, a
// data file's header, a reloaded settings file): CopySettingsToDlg once when any is open,
// then InitHardwDlg, FillDataDlg and InitSysDefDlg for each open one.
void RefreshOpenSettingsDialogs();
