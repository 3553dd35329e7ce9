// The "Scaler Settings" dialog: its procedure moves between the controls and the dialog's rules
// (ScalerDlgModel.h).
#include "ScalerDlg.h"

#include "DlgControls_win.h"
#include "ScalerDlgIds.h"
#include "ScalerDlgModel.h"

// Turns the window messages of the scaler dialog into calls on its rules: DialogHead gets the
// opening fill to run, and only its kDialogCommand result goes on to the switch, which sorts
// commands by control id and notification code.
INT_PTR CALLBACK ScalerSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinDlgControls<DlgControls> view(dialog);
    const INT_PTR head = DialogHead(message, [&] { OpenScalerDlg(view); }, NoHandle);
    if (head != kDialogCommand) return head;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDOK:
        // A false result leaves the dialog open, with the refused field selected.
        if (ScalerDlgOk(view)) EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_SC_MODULE:
    case IDC_SC_COUNTER:
        // Other combo notifications, such as the list dropping down, return FALSE without reaching
        // the rules.
        return code == CBN_SELCHANGE && ScalerDlgCommand(view, id) ? TRUE : FALSE;
    default:
        return code == BN_CLICKED && ScalerDlgCommand(view, id) ? TRUE : FALSE;
    }
}
