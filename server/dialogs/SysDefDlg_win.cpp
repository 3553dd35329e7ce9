// The procedure of the System Definition dialog: it moves between the controls and the
// dialog's rules (SysDefModel.h).
#include "SysDefDlg.h"

#include <string>

#include "Dialogs.h"
#include "DlgControls_win.h"
#include "ShellWin.h"
#include "SysDefModel.h"

namespace {

// Connects the system definition rules to a real Windows dialog. The view class turns each list
// operation into a list box message and maps list box errors to the plain values the rules expect.
// The dialog procedure builds a fresh view for each message, which works because the lasting state
// is kept in DlgSysDef and hSysDefDlg.
class WinSysDefView final : public WinDlgControls<SysDefView> {
public:
    explicit WinSysDefView(HWND dialog) : WinDlgControls(dialog) {}
    void ListReset(int list) override { Item(list, LB_RESETCONTENT, 0, 0); }
    void ListAdd(int list, const std::string& item) override
    {
        Item(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    void ListDelete(int list, int position) override { Item(list, LB_DELETESTRING, static_cast<WPARAM>(position), 0); }
    void ListSelect(int list, int position) override { Item(list, LB_SETCURSEL, static_cast<WPARAM>(position), 0); }
    int ListSelection(int list) const override
    {
        const LRESULT r = Item(list, LB_GETCURSEL, 0, 0);
        return r == LB_ERR ? -1 : static_cast<int>(r);
    }
    int ListCount(int list) const override
    {
        // An error counts as an empty list, so the loop that removes all modules does not start.
        const LRESULT r = Item(list, LB_GETCOUNT, 0, 0);
        return r == LB_ERR ? 0 : static_cast<int>(r);
    }
    std::string ListText(int list, int position) const override
    {
        const LRESULT n = Item(list, LB_GETTEXTLEN, static_cast<WPARAM>(position), 0);
        // LB_GETTEXT takes no buffer size, so the length is checked first: 63 characters and the
        // terminator just fit.
        if (n == LB_ERR || n >= 64) return {};
        char text[64] = {};
        Item(list, LB_GETTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void RunRemoteDialog() override
    {
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog_, GWLP_HINSTANCE));
        DialogBoxParamA(instance, "PORTEXDLG", dialog_, PortexDlgProc, 0);
    }
};

} // namespace

INT_PTR CALLBACK SysDefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinSysDefView view(dialog);
    const INT_PTR head = DialogHead(
        message,
        [&] {
            OpenSysDefView(view);
            hSysDefDlg = dialog;
        },
        [&] {
            // SysDefCommand may already have closed the state, so the handle is compared to avoid
            // clearing it again.
            if (hSysDefDlg == dialog) CloseSysDef();
        });
    if (head != kDialogCommand) return head;
    const int code = SysDefCommand(view, LOWORD(wParam), HIWORD(wParam));
    // Codes 0 and 1 end the dialog; -1 keeps it open.
    if (code >= 0) EndDialog(dialog, code);
    return TRUE;
}

// Reloads from the live records, so uncommitted changes in the dialog are lost while the selected
// module stays. A null dialog is ignored.
void InitSysDefDlg(void* dialog)
{
    if (!dialog) return;
    WinSysDefView view(static_cast<HWND>(dialog));
    InitSysDefView(view);
}
