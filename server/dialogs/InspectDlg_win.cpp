// The module inspection dialog: its procedure moves between the controls and the dialog's rules
// (InspectModel.h).
#include "Dialogs.h"
#include "DlgControls_win.h"
#include "InspectDlg.h"
#include "InspectModel.h"

namespace {

void Forget(HWND dialog)
{
    // Only the registered handle is cleared, so a repeated call, or one for another dialog,
    // changes nothing.
    if (hInspectDlg == dialog) hInspectDlg = nullptr;
}

} // namespace

INT_PTR CALLBACK InspectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinDlgControls<InspectView> view(dialog);
    const INT_PTR head = DialogHead(
        message,
        [&] {
            const std::string caption = InspectCaption();
            if (!caption.empty()) SetWindowTextA(dialog, caption.c_str());
            InitInspectView(view);
            hInspectDlg = dialog;
        },
        [&] { Forget(dialog); });
    if (head != kDialogCommand) return head;
    // InspectCommand gives -1 while the dialog stays open; 0 or more is the end code, and the
    // handle is dropped before EndDialog so that hInspectDlg does not name a closing window.
    const int code = InspectCommand(view, LOWORD(wParam), HIWORD(wParam));
    if (code >= 0) {
        Forget(dialog);
        EndDialog(dialog, code);
    }
    return TRUE;
}
