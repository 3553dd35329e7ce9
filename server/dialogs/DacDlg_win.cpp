// The threshold dialog's procedure: moves between the controls and the dialog's rules
// (DacDlgModel.h).
#include "DacDlg.h"

#include "DacDlgIds.h"
#include "DacDlgModel.h"
#include "Dialogs.h"
#include "DlgControls_win.h"

namespace {

// Turns window messages into calls on the dialog's rules. Every message gets its own view on the
// dialog handle, so the procedure itself keeps no state between messages but hDacDlg, set after
// InitDacView and cleared on the way out.
class WinDacView final : public WinDlgControls<DacView> {
public:
    using WinDlgControls<DacView>::WinDlgControls;
    void SetScrollRange(int id, int min, int max) override
    {
        // A template need not have every row, and a bar it lacks is skipped.
        if (HWND bar = GetDlgItem(dialog_, id)) ::SetScrollRange(bar, SB_CTL, min, max, TRUE);
    }
    void SetScrollPos(int id, int position) override
    {
        if (HWND bar = GetDlgItem(dialog_, id)) ::SetScrollPos(bar, SB_CTL, position, TRUE);
    }
};

void Forget(HWND dialog)
{
    // Compared first, so that one dialog's end can't clear another's handle.
    if (hDacDlg == dialog) hDacDlg = nullptr;
}

void End(HWND dialog, int code)
{
    Forget(dialog);
    EndDialog(dialog, code);
}

} // namespace

INT_PTR CALLBACK DacDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinDacView view(dialog);
    if (message == WM_HSCROLL) {
        // Null for the window's own scroll bar; only a bar control sends its handle.
        if (!lParam) return FALSE;
        DacScroll(view, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    const INT_PTR head = DialogHead(
        message,
        [&] {
            InitDacView(view);
            hDacDlg = dialog;
        },
        [&] { Forget(dialog); });
    if (head != kDialogCommand) return head;
    const int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
        // A commit that returns false leaves the dialog open.
        if (CommitDac(view)) End(dialog, 1);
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
