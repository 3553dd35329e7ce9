// The analysis dialogs and frame commands of VORLIX (Win32): the peak evaluation and fit
// dialogs, the calibration dialog, the log-file dialogs, the custom-transform dialog and the
// custom-formula library.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// Frame commands of the analysis.
enum AnalysisCommandId : UINT {
    CmdFitRoisAnalysis = 144,
    CmdAutoCalib = 152,
    CmdAutoCustTrans = 158,
    CmdLogfileOptions = 176,
    CmdCustomFormula = 184,  // SINGLVIEW's "&Custom Formula..."
    CmdCalibration = 1016,
    CmdGaussFit = 1020,
    CmdPeakEval = 1082,
};

// Runs an analysis command; false when the id is not one of them. lParam 100 + s names
// spectrum s for 144, 152 and 158.
bool AnalysisCommand(HWND frame, UINT id, LPARAM lParam);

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
// Fit ROIs of the frame command: the log written, then shown in the editor.
void FitRoisCommand(DisplayRecord* d, int spectrum);
// Closes a log viewer that shows the file and starts a new one ("NOTEPAD.EXE %s"); not in
// scripted runs (KORV_UI_AUTO set).
void ShowLogFile(const char* name);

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
