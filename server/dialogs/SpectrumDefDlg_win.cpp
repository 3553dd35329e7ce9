// The procedures of "SETDISPLAY" and its definition dialogs: they move between the controls and
// the dialogs' rules (SpectrumDefModel.h).
#include "SpectrumDefDlg.h"

#include <string>

#include "ConditionDialogs.h"
#include "Dialogs.h"
#include "DlgControls_win.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"

namespace {

// Connects the spectrum definition rules to real Win32 dialogs. The view turns list calls into
// list box messages and runs the sub-dialogs modally over its own window; each procedure builds a
// new view per message, since the working state lives in the rules' globals. Commands go to the
// rules, whose result decides whether the dialog ends: a negative code keeps it open, 0 or more
// becomes its end code.
class WinSpectrumDefView final : public WinDlgControls<SpectrumDefView> {
public:
    explicit WinSpectrumDefView(HWND dialog) : WinDlgControls(dialog) {}
    void ListReset() override { Item(IDC_SD_LIST, LB_RESETCONTENT, 0, 0); }
    void ListAdd(const std::string& line) override { Item(IDC_SD_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())); }
    void ListReplace(int position, const std::string& line) override
    {
        // Delete and insert at the same index keep the row in step with DlgListMap, which maps
        // list positions to slots.
        Item(IDC_SD_LIST, LB_DELETESTRING, static_cast<WPARAM>(position), 0);
        Item(IDC_SD_LIST, LB_INSERTSTRING, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(line.c_str()));
    }
    void ListDelete(int position) override { Item(IDC_SD_LIST, LB_DELETESTRING, static_cast<WPARAM>(position), 0); }
    void ListSelect(int position) override { Item(IDC_SD_LIST, LB_SETCURSEL, static_cast<WPARAM>(position), 0); }
    int ListSelection() const override
    {
        const LRESULT r = Item(IDC_SD_LIST, LB_GETCURSEL, 0, 0);
        // With no selection the result is -1, which the edit and delete rules reject as a position
        // below 0.
        return r == LB_ERR ? -1 : static_cast<int>(r);
    }
    int RunDialog(Sub which) override
    {
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog_, GWLP_HINSTANCE));
        switch (which) {
        case Sub::ListMap: return Run(instance, "LISTMAP", ListMapDlgProc, 0);
        case Sub::CalcSpec: return Run(instance, "CALCSPEC", CalcSpecDlgProc, 0);
        case Sub::CalcTof: return Run(instance, "CALCTOF", CalcTofDlgProc, 0);
        case Sub::ScalerTof: return Run(instance, "SCALERTOF", ScalerTofDlgProc, 0);
        case Sub::Interleaved3: return Run(instance, "CALCSPEC3", InterleavedSpecDlgProc, 0);
        case Sub::Interleaved4: return Run(instance, "CALCSPEC4", InterleavedSpecDlgProc, 1);
        case Sub::Conditions: return Run(instance, "SETCONDITION", SetConditionDlgProc, 0);
        }
        return 0;
    }

private:
    int Run(HINSTANCE instance, const char* name, DLGPROC proc, LPARAM param)
    {
        const INT_PTR r = DialogBoxParamA(instance, name, dialog_, proc, param);
        // DialogBoxParamA gives -1 when the dialog cannot be created. Mapping that to 0 makes it
        // count as Cancel; callers only test for nonzero, so -1 would pass for OK.
        return r > 0 ? static_cast<int>(r) : 0;
    }
};

using InitFn = void (*)(SpectrumDefView&);
using CommandFn = int (*)(SpectrumDefView&, int, int);

// The common procedure of the definition dialogs: the fill on WM_INITDIALOG, each WM_COMMAND
// to the rules, the end code when they give one.
INT_PTR DefinitionProc(HWND dialog, UINT message, WPARAM wParam, InitFn init, CommandFn command)
{
    WinSpectrumDefView view(dialog);
    if (message == WM_INITDIALOG) {
        init(view);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int code = command(view, LOWORD(wParam), HIWORD(wParam));
    if (code >= 0) EndDialog(dialog, code);
    return TRUE;
}

// OK and Cancel clear hSetDisplayDlg through SetDisplayCommand, so the comparison then fails and
// the cleanup is not repeated. If the handle still names this dialog, the cleanup runs here.
void Forget(HWND dialog)
{
    if (hSetDisplayDlg == dialog) CloseSetDisplay();
}

} // namespace

INT_PTR CALLBACK SetDisplayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinSpectrumDefView view(dialog);
    const INT_PTR head = DialogHead(
        message,
        [&] {
            hSetDisplayDlg = dialog;
            const INT stops[] = {20, 50, 90, 120};
            SendDlgItemMessageA(dialog, IDC_SD_LIST, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
            InitSetDisplay(view);
        },
        [&] { Forget(dialog); });
    if (head != kDialogCommand) return head;
    // SetDisplayCommand gets no notification code, so selection changes and other list messages
    // stop here.
    if (LOWORD(wParam) == IDC_SD_LIST) return TRUE;
    const int code = SetDisplayCommand(view, LOWORD(wParam));
    if (code >= 0) EndDialog(dialog, code);
    return TRUE;
}

INT_PTR CALLBACK CalcSpecDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return DefinitionProc(dialog, message, wParam, InitCalcSpec, CalcSpecCommand);
}

// Has its own procedure because its rules need model6, which the InitFn and CommandFn signatures
// have no room for.
INT_PTR CALLBACK InterleavedSpecDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam of WM_INITDIALOG: 1 for "CALCSPEC4" (model 6), kept with the window.
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    // Read back from the window because lParam carries the Run parameter only in WM_INITDIALOG; in
    // WM_COMMAND it is a control handle.
    const bool model6 = GetWindowLongPtrA(dialog, GWLP_USERDATA) == 1;
    WinSpectrumDefView view(dialog);
    if (message == WM_INITDIALOG) {
        InitInterleaved(view, model6);
        return TRUE;
    }
    // InterleavedCommand takes no notification code, so edit field changes must be filtered out
    // here or they would count as commands.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    const int code = InterleavedCommand(view, LOWORD(wParam), model6);
    if (code >= 0) EndDialog(dialog, code);
    return TRUE;
}

INT_PTR CALLBACK ListMapDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return DefinitionProc(dialog, message, wParam, InitListMap, ListMapCommand);
}

INT_PTR CALLBACK CalcTofDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return DefinitionProc(dialog, message, wParam, InitCalcTof, CalcTofCommand);
}

INT_PTR CALLBACK ScalerTofDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return DefinitionProc(dialog, message, wParam, InitScalerTof, ScalerTofCommand);
}
