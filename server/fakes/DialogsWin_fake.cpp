// The settings dialogs' Win32 entry points (Dialogs.h; real bodies in korv_dialogs_win) for
// tests that link the dialogs' portable side alone (the host build, and Windows tests without
// the dialogs' Win32 library): the module settings dialog, the commit of the open dialogs, and
// the refresh of the open System Definition and data dialogs.
#include "Doubles.h"

#include "Dialogs.h"

void InitHardwDlg(void*) { Log("InitHardwDlg"); }
void CommitOpenSettingsDialogs() { Log("CommitOpenSettingsDialogs"); }
void InitSysDefDlg(void*) { Log("InitSysDefDlg"); }
void FillDataDlg(void*) { Log("FillDataDlg"); }
