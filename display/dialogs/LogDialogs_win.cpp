// "LOGFILEOPTIONS", "PROMPTLOGF", Fit ROIs as a frame command and the log viewer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "AnalysisState.h"
#include "FieldTables.h"
#include "FitLog.h"
#include "Frame.h"
#include "Options.h"
#include "PeakEval.h"

namespace {

// The check boxes of "LOGFILEOPTIONS" and their bits.
struct OptionBox {
    int control;
    uint32_t bit;
};
// Both message handlers walk this table: opening the dialog checks the boxes whose bits are set,
// and a command from a listed box flips its bit. Evaluation is left out because the Fit and Eval
// radio buttons set it directly.
constexpr OptionBox kOptionBoxes[] = {
    {1187, LogOptionBits::Filename},      {1188, LogOptionBits::Range},        {1190, LogOptionBits::CalPosition},
    {1192, LogOptionBits::Position},      {1194, LogOptionBits::CalFwhm},      {1196, LogOptionBits::Fwhm},
    {1198, LogOptionBits::Area},          {1201, LogOptionBits::Chi2},         {1200, LogOptionBits::AreaRate},
    {944, LogOptionBits::RoiSum},         {945, LogOptionBits::RoiNetSum},     {940, LogOptionBits::HeadFilename},
    {941, LogOptionBits::HeadStartTime},  {954, LogOptionBits::HeadRealTime},  {942, LogOptionBits::HeadLiveTime},
    {955, LogOptionBits::HeadDeadTime},   {943, LogOptionBits::HeadTotal},     {947, LogOptionBits::CalCentroid},
    {948, LogOptionBits::Centroid},       {952, LogOptionBits::AskName},       {946, LogOptionBits::HeadNewLine},
    {950, LogOptionBits::NewLineAfterName}, {951, LogOptionBits::NewLineAfterTime}, {953, LogOptionBits::RoiNumber},
    {IDC_LOG_FWTM, LogOptionBits::Fwtm},  {IDC_LOG_RATIO, LogOptionBits::FwtmPerFwhm},
};

// The dialog edits this working copy, so Cancel stores nothing. OK and the print-header button
// write it back to gOptions.lfoptions.
uint32_t gOptionsCopy = 0;

// Only visibility changes here. The FWTM and ratio bits keep their values in the copy while their
// boxes are hidden.
void ShowFwtmControls(HWND dialog)
{
    const int show = (gOptionsCopy & LogOptionBits::Evaluation) ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dialog, IDC_LOG_FWTM), show);
    ShowWindow(GetDlgItem(dialog, IDC_LOG_RATIO), show);
}

} // namespace

INT_PTR CALLBACK LogfileOptionsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // AcqTime has no box in the table. It is masked out of the copy, so storing the copy
        // clears it in the options as well.
        gOptionsCopy = static_cast<uint32_t>(gOptions.lfoptions) & ~LogOptionBits::AcqTime;
        for (const OptionBox& box : kOptionBoxes)
            CheckDlgButton(dialog, box.control, (gOptionsCopy & box.bit) ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(dialog, IDC_LOG_FIT, IDC_LOG_EVAL,
                         (gOptionsCopy & LogOptionBits::Evaluation) ? IDC_LOG_EVAL : IDC_LOG_FIT);
        ShowFwtmControls(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        for (const OptionBox& box : kOptionBoxes)
            if (box.control == id) {
                // The bit is flipped, not read back from the box. Copy and box agree because
                // WM_INITDIALOG starts both from the same bits.
                gOptionsCopy ^= box.bit;
                return TRUE;
            }
        switch (id) {
        case IDC_LOG_FIT:
        case IDC_LOG_EVAL:
            if (id == IDC_LOG_EVAL)
                gOptionsCopy |= LogOptionBits::Evaluation;
            else
                gOptionsCopy &= ~LogOptionBits::Evaluation;
            ShowFwtmControls(dialog);
            return TRUE;
        case IDC_LOG_PRINT_HEADER:
            // WriteLogHeader takes no arguments, so the choices must be in gOptions before it
            // runs. A Cancel afterwards does not take this store back.
            gOptions.lfoptions = static_cast<int32_t>(gOptionsCopy);
            WriteLogHeader();
            return TRUE;
        case IDOK:
            gOptions.lfoptions = static_cast<int32_t>(gOptionsCopy);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

void LogfileOptionsDlg(HWND owner)
{
    DialogBoxParamA(gFrame.instance, "LOGFILEOPTIONS", owner, LogfileOptionsDlgProc, 0);
}

INT_PTR CALLBACK PromptLogfDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // One byte of the buffer is kept for the terminating zero; LogNameFields sets the same
        // upper limit.
        SendDlgItemMessageA(dialog, IDC_LOG_NAME, EM_LIMITTEXT, kLogFileBytes - 1, 0);
        SetDlgItemTextA(dialog, IDC_LOG_NAME, gOptions.logfile);
        CheckRadioButton(dialog, IDC_LOG_APPEND, IDC_LOG_OVERWRITE,
                         (gOptions.lfoptions & static_cast<int32_t>(LogOptionBits::Overwrite)) ? IDC_LOG_OVERWRITE
                                                                                              : IDC_LOG_APPEND);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            // The check comes before the first store: an empty name or one with a forbidden
            // character leaves the name and the overwrite bit unchanged and the dialog open.
            if (!FieldsTaken(dialog, LogNameFields())) return TRUE;
            char name[kLogFileBytes] = {};
            GetDlgItemTextA(dialog, IDC_LOG_NAME, name, sizeof name);
            // The whole zero-filled buffer is copied, so no tail of a longer earlier name remains
            // behind the new one.
            std::memcpy(gOptions.logfile, name, sizeof name);
            if (IsDlgButtonChecked(dialog, IDC_LOG_OVERWRITE) == BST_CHECKED)
                gOptions.lfoptions |= static_cast<int32_t>(LogOptionBits::Overwrite);
            else
                gOptions.lfoptions &= ~static_cast<int32_t>(LogOptionBits::Overwrite);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        }
        break;
    }
    return FALSE;
}

// Only OK ends the dialog with 1. Cancel gives 0 and a dialog that cannot be created gives -1, so
// both count as false.
bool PromptLogFile(HWND owner)
{
    return DialogBoxParamA(gFrame.instance, "PROMPTLOGF", owner, PromptLogfDlgProc, 0) == 1;
}

// A negative spectrum means the active display itself is fitted; otherwise a display for reading
// that spectrum is looked up. False is returned when there is no display to read through, or when
// FitRois reports false.
bool FitRoisToLog(DisplayRecord* active, int spectrum)
{
    // The server's command reads through a display of its spectrum, never through none.
    DisplayRecord* through = spectrum < 0 ? active : ReadingDisplayFor(spectrum, active);
    if (!through) return false;
    // SetCursor returns the cursor it replaces, which is put back once the fit has returned.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const bool written = FitRois(through, spectrum, spectrum < 0);
    SetCursor(previous);
    return written;
}
