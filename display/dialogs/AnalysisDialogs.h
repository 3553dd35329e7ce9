// The analysis dialogs and frame commands of VORLIX (Win32): the peak evaluation and fit
// dialogs, the calibration dialog, the log-file dialogs, the custom-transform dialog and the
// custom-formula library.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// Frame commands of the analysis.
enum AnalysisCommandId : UINT {
    CmdAutoCalib = 152,
    CmdAutoCustTrans = 158,
    CmdLogfileOptions = 176,
    CmdCustomFormula = 184,  // SINGLVIEW's "&Custom Formula..."
    CmdCalibration = 1016,
    CmdGaussFit = 1020,
    CmdPeakEval = 1082,
};

// Runs an analysis command for the active display; false when the id is not one of them.
// spectrum >= 0 is the spectrum that the server named for 152 and 158 (lParam 100 + s), -1 the
// active display's.
bool AnalysisCommand(HWND frame, UINT id, int spectrum, DisplayRecord* active);

// 1 when the dialog was shown.
int PeakEvalDlg(HWND frame, DisplayRecord* d);
int GaussFitDlg(HWND frame, DisplayRecord* d);
INT_PTR CALLBACK SinglEvalDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SinglGaussFitDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The log-file dialogs.
INT_PTR CALLBACK LogfileOptionsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PromptLogfDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void LogfileOptionsDlg(HWND owner);
// "PROMPTLOGF"; true when OK took the name.
bool PromptLogFile(HWND owner);
// Fit ROIs of frame command 144 (the frame then shows the log): the active display's spectrum
// (spectrum -1) with its overlays, or the spectrum the server named, read through its first
// display window or its base record. False when no log was written.
bool FitRoisToLog(DisplayRecord* active, int spectrum);

// The calibration.
void CalibrationDlg(HWND frame, DisplayRecord* d);
INT_PTR CALLBACK CalibDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void AutoCalib(DisplayRecord* d, int spectrum);

// The custom-formula library and the CUSTTRANS dialog.
int LoadCustomFormDll();
void FreeCustomFormDll();
void CustTransDlg(HWND owner, DisplayRecord* d);
INT_PTR CALLBACK CustTransDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void AutoCustTrans(int spectrum);
