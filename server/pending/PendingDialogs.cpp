// Placeholders of the settings dialogs (see CMakeLists.txt). No settings dialog opens yet, so
// their handles stay null and nothing refreshes them.
#include "Dialogs.h"

void CopySettingsToDlg() {}
void InitHardwDlg(void*) {}
void InitSysDefDlg(void*) {}
void FillDataDlg(void*) {}
