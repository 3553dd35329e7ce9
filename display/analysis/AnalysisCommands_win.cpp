// The analysis commands of the frame: one row each, with whether it pauses the display updates.
#include <windows.h>

#include <algorithm>

#include "AnalysisDialogs.h"
#include "AnalysisState.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "ServerData.h"

namespace {

// lParam 100 + s names spectrum s (s below the spectra in use); -1 means the active display.
int SpectrumOfLParam(LPARAM lParam)
{
    const LPARAM s = lParam - 100;
    const int inUse = std::min(std::max(gServer.compact.spectraInUse, gServer.compact.baseSpectra), kMaxSpectra);
    return s >= 0 && s < inUse ? static_cast<int>(s) : -1;
}

} // namespace

bool AnalysisCommand(HWND frame, UINT id, LPARAM lParam)
{
    DisplayRecord* active = GetActiveDisplay();
    switch (id) {
    case CmdPeakEval: {
        SuspendUpdates pause;
        PeakEvalDlg(frame, active);
        return true;
    }
    case CmdGaussFit: {
        SuspendUpdates pause;
        GaussFitDlg(frame, active);
        return true;
    }
    case CmdFitRoisAnalysis: {
        SuspendUpdates pause;
        FitRoisCommand(active, SpectrumOfLParam(lParam));
        return true;
    }
    case CmdAutoCalib: {
        SuspendUpdates pause;
        AutoCalib(active, SpectrumOfLParam(lParam));
        return true;
    }
    case CmdAutoCustTrans: {
        const int s = SpectrumOfLParam(lParam);
        if (s >= 0) AutoCustTrans(s);
        return true;
    }
    case CmdLogfileOptions: LogfileOptionsDlg(frame); return true;
    case CmdCalibration: CalibrationDlg(frame, active); return true;
    case CmdCustomFormula: CustTransDlg(frame, active); return true;
    default: return false;
    }
}
