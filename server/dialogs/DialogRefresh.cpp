// The refresh of the open settings dialogs after the live settings changed outside them.
#include "Dialogs.h"

void RefreshOpenSettingsDialogs()
{
    if (!hHardwDlg && !hDataDlg && !hSysDefDlg) return;
    CopySettingsToDlg();
    if (hHardwDlg) InitHardwDlg(hHardwDlg);
    if (hDataDlg) FillDataDlg(hDataDlg);
    if (hSysDefDlg) InitSysDefDlg(hSysDefDlg);
}
