// The threshold dialog's procedure: moves between the controls and the dialog's rules
// (DacDlgModel.h).
#include "DacDlg.h"

#include "DacDlgIds.h"
#include "DacDlgModel.h"
#include "Dialogs.h"
#include "DlgControls_win.h"

namespace {

class WinDacView final : public WinDlgControls<DacView> {
public:
    using WinDlgControls<DacView>::WinDlgControls;
    void SetScrollRange(int id, int min, int max) override
    {
        if (HWND bar = GetDlgItem(dialog_, id)) ::SetScrollRange(bar, SB_CTL, min, max, TRUE);
    }
    void SetScrollPos(int id, int position) override
    {
        if (HWND bar = GetDlgItem(dialog_, id)) ::SetScrollPos(bar, SB_CTL, position, TRUE);
    }
};

void End(HWND dialog, int code)
{
    if (hDacDlg == dialog) hDacDlg = nullptr;
    EndDialog(dialog, code);
}

} // namespace

INT_PTR CALLBACK DacDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinDacView view(dialog);
    switch (message) {
    case WM_INITDIALOG:
        InitDacView(view);
        hDacDlg = dialog;
        return TRUE;
    case WM_DESTROY:
        // Destroyed with its owner: no stale handle for the main window's exit.
        if (hDacDlg == dialog) hDacDlg = nullptr;
        return FALSE;
    case WM_HSCROLL:
        if (!lParam) return FALSE;
        DacScroll(view, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    const int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
        CommitDac(view);
        End(dialog, 1);
        return TRUE;
    case IDC_DAC_APPLY:
        CommitDac(view);
        return TRUE;
    case IDCANCEL:
        End(dialog, 0);
        return TRUE;
    default:
        return DacCommand(view, id, HIWORD(wParam)) ? TRUE : FALSE;
    }
}
