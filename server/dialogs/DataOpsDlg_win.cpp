// The procedure of the Data Operations dialog "LDATADLG": it moves between the controls and
// the dialog's rules (DataOpsModel.h).
#include <string>

#include "DataOpsModel.h"
#include "Dialogs.h"
#include "DlgControls_win.h"
#include "Messages.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "SysDefDlg.h"

namespace {

// Each message builds a fresh view on the dialog's window handle, so the view holds nothing
// between messages; what lasts is hDataDlg and the model's working copies. Opening records the
// handle, commands go to DataCommand, and a refresh from outside enters through FillDataDlg.
class WinDataOpsView final : public WinDlgControls<DataOpsView> {
public:
    explicit WinDataOpsView(HWND dialog) : WinDlgControls(dialog) {}
    void* Owner() const override { return dialog_; }
    int RunReplayDialog() override
    {
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog_, GWLP_HINSTANCE));
        const INT_PTR r = DialogBoxParamA(instance, "REPLAYDLG", dialog_, ReplayDlgProc, 0);
        return r < 0 ? -1 : static_cast<int>(r);
    }
    void ReplayMenuOff() override
    {
        const auto main = static_cast<HWND>(gShell.MainWindow);
        if (!main) return;
        // MF_BYCOMMAND finds the item by its id, in submenus too, so its position does not matter.
        if (HMENU menu = GetMenu(main)) CheckMenuItem(menu, CmdReplayDlg, MF_BYCOMMAND | MF_UNCHECKED);
        DrawMenuBar(main);
        InvalidateRect(main, nullptr, TRUE);
        UpdateWindow(main);
    }
};

} // namespace

INT_PTR CALLBACK DataDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinDataOpsView view(dialog);
    const INT_PTR head = DialogHead(
        message,
        [&]() -> INT_PTR {
            OpenDataView(view);
            // Recorded after the fill, so RefreshOpenSettingsDialogs passes over this dialog until
            // then.
            hDataDlg = dialog;
            SetFocus(dialog); // the focus set here: FALSE keeps the system from moving it
            return FALSE;
        },
        [&] {
            if (hDataDlg == dialog) CloseDataDlg();
        });
    if (head != kDialogCommand) return head;
    const int code = DataCommand(view, LOWORD(wParam), HIWORD(wParam));
    // Code 0 closes the dialog too. EndDialog destroys it only after this procedure returns;
    // WM_DESTROY then clears the handle.
    if (code >= 0) EndDialog(dialog, code);
    return TRUE;
}

void FillDataDlg(void* dialog)
{
    if (!dialog) return;
    WinDataOpsView view(static_cast<HWND>(dialog));
    FillDataView(view);
}
