// The analysis commands of the frame: one row each, with whether it pauses the display updates.
#include <windows.h>

#include "AnalysisDialogs.h"
#include "AnalysisState.h"
#include "DisplayWindows.h"
#include "Frame.h"

// An id that matches a row returns true even when its call did nothing, so the caller takes the
// command as handled; only an unknown id gives false.
bool AnalysisCommand(HWND frame, UINT id, int spectrum, DisplayRecord* active)
{
    switch (id) {
    case CmdPeakEval: {
        // The braces of the case keep pause alive until the return, so it spans the whole call.
        SuspendUpdates pause;
        PeakEvalDlg(frame, active);
        return true;
    }
    case CmdGaussFit: {
        SuspendUpdates pause;
        GaussFitDlg(frame, active);
        return true;
    }
    case CmdAutoCalib: {
        SuspendUpdates pause;
        AutoCalib(active, spectrum);
        return true;
    }
    case CmdAutoCustTrans: {
        if (spectrum >= 0) AutoCustTrans(spectrum);
        return true;
    }
    case CmdLogfileOptions: LogfileOptionsDlg(frame); return true;
    case CmdCalibration: CalibrationDlg(frame, active); return true;
    case CmdCustomFormula: CustTransDlg(frame, active); return true;
    default: return false;
    }
}
