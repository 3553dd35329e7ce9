// The calibration delays dialog "EDITCALREGS": its procedure moves between the controls and the
// dialog's rules (CalRegsModel.h).
#include "CalRegsModel.h"
#include "DlgControls_win.h"
#include "InspectDlg.h"
#include "ShellState.h"

INT_PTR CALLBACK EditCalRegsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinDlgControls<CalRegsView> view(dialog);
    const INT_PTR head = DialogHead(message, [&] { InitCalRegsView(view); }, NoHandle);
    if (head != kDialogCommand) return head;
    switch (LOWORD(wParam)) {
    case IDOK:
        if (StoreCalRegs(view)) EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL: // the Escape key: nothing stored
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return HIWORD(wParam) == BN_CLICKED && CalRegsCommand(view, LOWORD(wParam)) ? TRUE : FALSE;
    }
}

int RunEditCalRegsDialog()
{
    HWND parent = static_cast<HWND>(gShell.MainWindow);
    HINSTANCE instance = gShell.ServerInstance ? static_cast<HINSTANCE>(gShell.ServerInstance) : GetModuleHandleA(nullptr);
    const INT_PTR r = DialogBoxParamA(instance, "EDITCALREGS", parent, EditCalRegsDlgProc, 0);
    return r == 1 ? 1 : 0;
}
