// The About dialog "ABOUTDLGFX3" and its Installed Options "INSTALLEDDLG": the procedures move
// the modules' values into the controls; the texts come from AboutInfo.cpp.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "AboutInfo.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "ServerFrame.h"
#include "Settings.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "UsbTransport.h"
#include "resource.h"

namespace {

// The module the Installed Options dialog shows.
int InstalledModule;

void Show(HWND dialog, int id, bool shown)
{
    ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE);
}

} // namespace

// Copies per-module values into arrays, the form the text functions take, and sets the dialog's
// lines from them. It also writes the decoded firmware version back into each module's record, so
// a call changes more than the dialog.
void FillAboutInfo(HWND dialog)
{
    const int n = ModuleCount();
    // Zero-filled because the text functions print at least one module: with a count of 0 they
    // still read element 0.
    uint32_t units[kMaxModules] = {};
    uint16_t register3[kMaxModules] = {};
    int fx3v11[kMaxModules] = {};
    for (int m = 0; m < n; ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        units[m] = rec.UnitNumber;
        register3[m] = rec.RegisterShadow[3];
        // Register 3 holds the version as two bytes: 0x0203 gives major 2 and minor 3.
        rec.FwMajor = static_cast<uint8_t>(register3[m] >> 8);
        rec.FwMinor = static_cast<uint8_t>(register3[m] & 0xFF);
    }
    SetDlgItemTextA(dialog, IDC_ABOUT_MODEL, AboutModelLine(gModuleRecord[0].ModelType, n, units).c_str());
    SetDlgItemTextA(dialog, IDC_ABOUT_FIRMWARE, AboutFirmwareLine(n, register3).c_str());
    // Module A's record alone decides: when it is absent the controller line is hidden and
    // IsFx3FwV11 is not called for any module.
    if (gModuleRecord[0].Absent) {
        Show(dialog, IDC_ABOUT_FX3, false);
        return;
    }
    for (int m = 0; m < n; ++m) fx3v11[m] = IsFx3FwV11(m);
    SetDlgItemTextA(dialog, IDC_ABOUT_FX3, AboutControllerLine(n, fx3v11).c_str());
}

INT_PTR CALLBACK ServerAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, IDC_ABOUT_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
        Show(dialog, IDC_ABOUT_ID, false);
        Show(dialog, IDC_ABOUT_PROGRESS, false);
        // Both conditions must hold: a nonzero factory setting and exactly one device.
        Show(dialog, IDC_ABOUT_UPDATE, gIni.factory != 0 && gIni.devices == 1);
        FillAboutInfo(dialog);
        SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, AboutVersionLine().c_str());
        Show(dialog, IDC_ABOUT_INSTALLED, !gModuleRecord[0].Absent);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ABOUT_INSTALLED:
            DoDialog(static_cast<HINSTANCE>(gShell.ServerInstance), "INSTALLEDDLG", dialog, InstalledDlgProc, 0);
            return TRUE;
        case IDC_ABOUT_UPDATE:
            Show(dialog, IDC_ABOUT_PROGRESS, true);
            // Paints the dialog's pending changes now instead of leaving them to the message loop,
            // which is not reached until LoadFx3Firmware returns.
            UpdateWindow(dialog);
            LoadFx3Firmware(dialog, 0);
            return TRUE;
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

void FillInstalledInfo(HWND dialog)
{
    const int m = std::clamp(InstalledModule, 0, ModuleCount() - 1);
    const ModuleRecord& rec = gModuleRecord[m];
    const auto lines = InstalledLines(gModule[m].tofnum, rec.Capabilities, rec.Options);
    // The control ids must be consecutive and in the order of the array: element 3, the FIFO text,
    // goes to IDC_INSTALLED_FIRST + 3.
    for (size_t i = 0; i < lines.size(); ++i)
        SetDlgItemTextA(dialog, IDC_INSTALLED_FIRST + static_cast<int>(i), lines[i].c_str());
}

INT_PTR CALLBACK InstalledDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The variable outlives the dialog, so an earlier choice is reset to module A.
        InstalledModule = 0;
        for (int m = 0; m < ModuleCount(); ++m) {
            // Letters are added in ascending order, so an entry's index is its module number:
            // index 2 is "C".
            const char letter[2] = {static_cast<char>('A' + m), 0};
            SendDlgItemMessageA(dialog, IDC_INSTALLED_MODULE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
        }
        if (ModuleCount() == 1) {
            Show(dialog, IDC_INSTALLED_MODULE, false);
            Show(dialog, IDC_INSTALLED_LABEL, false);
        } else {
            SendDlgItemMessageA(dialog, IDC_INSTALLED_MODULE, CB_SETCURSEL, 0, 0);
        }
        // Needed in both cases, since CB_SETCURSEL sends no selection notification that would fill
        // the lines.
        FillInstalledInfo(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_INSTALLED_MODULE) {
            const LRESULT chosen = SendDlgItemMessageA(dialog, IDC_INSTALLED_MODULE, CB_GETCURSEL, 0, 0);
            // The notification code is not tested, so focus and drop-down messages arrive here
            // too; they end here unless the selection really differs. CB_ERR means that nothing is
            // selected.
            if (chosen == CB_ERR || chosen == InstalledModule) return TRUE;
            InstalledModule = static_cast<int>(chosen);
            FillInstalledInfo(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
