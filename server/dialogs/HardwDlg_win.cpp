// The module settings dialog "HARDWDLG2": its procedure moves between the controls and the
// dialog's rules (HardwDlgModel.h); the edit-change helpers of the settings dialogs.
#include "HardwDlg.h"

#include <string>

#include "DacDlg.h"
#include "DacDlgModel.h"
#include "Dialogs.h"
#include "DlgControls_win.h"
#include "HardwDlgIds.h"
#include "HardwDlgModel.h"
#include "InspectDlg.h"
#include "InspectModel.h"
#include "ScalerDlg.h"
#include "ShellState.h"

namespace {

using WinHardwView = WinDlgControls<HardwView>;

void Forget(HWND dialog)
{
    if (hHardwDlg == dialog) {
        hHardwDlg = nullptr;
        gShell.ClientDialogOpen = 0;
    }
}

void End(HWND dialog, int code)
{
    Forget(dialog);
    EndDialog(dialog, code);
}

} // namespace

INT_PTR CALLBACK HardwDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    WinHardwView view(dialog);
    const INT_PTR head = DialogHead(
        message,
        [&] {
            InitHardwView(view);
            hHardwDlg = dialog;
        },
        [&] { Forget(dialog); });
    if (head != kDialogCommand) return head;
    const int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
    case IDC_HW_SAVE:
    case IDC_HW_APPLY: {
        const int code = CommitHardw(view, id);
        if (code >= 0) End(dialog, code);
        return TRUE;
    }
    case IDCANCEL:
        if (!HardwQuestionOpen()) End(dialog, 0);
        return TRUE;
    case IDC_HW_LOAD:
        LoadHardwSettings(view);
        return TRUE;
    case IDC_HW_INPUTS: {
        const std::string name = DacTemplateOf(DlgModule);
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), name.c_str(), dialog,
                        DacDlgProc, 0);
        // Not on a dialog that was committed and ended meanwhile (the main window's exit).
        if (hHardwDlg == dialog) InitHardwDlg(dialog);
        return TRUE;
    }
    case IDC_HW_INSPECT: {
        if (!CommitBeforeInspection(view)) return TRUE;
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), InspectTemplate(),
                        dialog, InspectDlgProc, 0);
        // Committed and ended from outside meanwhile (an IDOK of the main window reaches it from
        // inside the inspection's loop): nothing more to do on it.
        if (hHardwDlg != dialog) return TRUE;
        const int code = CommitAfterInspection(view);
        if (code >= 0) End(dialog, code);
        return TRUE;
    }
    case IDC_HW_SCALER:
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), "SCALERSETTINGS", dialog,
                        ScalerSettingsDlgProc, 0);
        return TRUE;
    default:
        return HardwCommand(view, id, HIWORD(wParam)) ? TRUE : FALSE;
    }
}

void InitHardwDlg(void* dialog)
{
    if (!dialog) return;
    WinHardwView view(static_cast<HWND>(dialog));
    FillHardwView(view);
}

void CommitOpenSettingsDialogs()
{
    // The dialogs nested in the module settings dialog first, so that their edits are in the
    // working copies that its commit applies; the spectrum definitions last, laid out on the
    // systems as the System Definition has committed them.
    void* const* const kOpenDialogs[] = {&hInspectDlg, &hDacDlg, &hHardwDlg, &hSysDefDlg, &hSetDisplayDlg};
    for (void* const* handle : kOpenDialogs)
        if (*handle) SendMessageA(static_cast<HWND>(*handle), WM_COMMAND, IDOK, 0);
}

namespace {

// At most 60 characters of the edit's text; false when the notification is not EN_CHANGE.
bool EditText(HWND dialog, WPARAM wParam, std::string& text)
{
    if (HIWORD(wParam) != EN_CHANGE) return false;
    char buffer[61] = {};
    GetDlgItemTextA(dialog, LOWORD(wParam), buffer, sizeof buffer);
    text = buffer;
    return true;
}

} // namespace

void OnEditChangeInt(HWND dialog, WPARAM wParam, LPARAM, int* value)
{
    std::string text;
    int32_t v = 0;
    if (value && EditText(dialog, wParam, text) && ParseIntText(text, v)) *value = v;
}

int OnEditChangeDouble(HWND dialog, WPARAM wParam, LPARAM, double* value)
{
    std::string text;
    if (!EditText(dialog, wParam, text)) return 0;
    double v = 0;
    if (value && ParseDoubleText(text, v)) *value = v;
    return 1;
}
