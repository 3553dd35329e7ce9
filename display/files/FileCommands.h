// The programmable commands F1..F12 and the file commands: the open and save dialogs, New
// Display, loading, adding and saving data and LUM files (the server does the work on request),
// the calibration and ROI control files, and opening and saving option files. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "DisplayRecord.h"
#include "FileRules.h"

struct FileCommandState {
    char calibCtlName[kFileNameBytes] = "CALIB.CTL";
    char roiCtlName[kFileNameBytes] = "ROI.CTL";
    int32_t chosenSpectrum = 0;          // of the New Display dialog
    char savedBaseName[sizeof DatSetting{}.lumname] = {};
    int32_t controlFileLoaded = 0;       // a control file went to the server through the base name
};
extern FileCommandState gFileCommands;
void ResetFileCommands();

// The system's open and save dialogs with the filters of dialog code `code` (group code / 10,
// filter code % 10 + 1) and the 256-byte name buffer `file`; `initialDir` null for none.
// ChooseOpenFile answers non-zero on OK, ChooseSaveFile the chosen filter (1 based), 0 on Cancel.
int ChooseOpenFile(HWND owner, int code, char* file, const char* title, const char* initialDir = nullptr);
int ChooseSaveFile(HWND owner, int code, char* file, const char* title, const char* initialDir = nullptr);

// Programmable command n (1..12): its text to the server as the data setting's command text.
void ExecProgCmd(int n);
// The FCMDS dialog ("Programmable Commands").
INT_PTR CALLBACK FcmdsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// New Display (1000) and its OPENDISPLAY dialog.
void OpenDisplayCmd();
INT_PTR CALLBACK OpenDisplayDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Load (115) and Add (151) into the active display's spectrum.
void LoadDataCmd(DisplayRecord* active, bool add);
void LoadDataFile(const char* file, int spectrum, bool add);
// On status 162: the base name saved before a control file was loaded goes back.
void RestoreBaseName();

// Save As (123) and Save LUM As (170).
void SaveDataAsCmd(DisplayRecord& d);
void SaveLumDataAsCmd();

// The calibration of spectrum s and the ROIs of a display's spectrum as control files; 1 when
// written, 0 when cancelled or the file cannot be created (after the message).
int SaveCalibCtl(int spectrum);
int SaveRoiCtl(const DisplayRecord& d);

// Options Open (101) and Save As (103).
void LoadConfigCmd();
void SaveConfigAsCmd();

// The frame's commands of this file (101, 103, 115, 123, 151, 165, 170, 1000, 1039..1050);
// false for any other id.
bool FileCommand(HWND frame, UINT id, LPARAM lParam);
