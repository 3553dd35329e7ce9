// The module settings dialog's Win32 entry points for tests that link the dialogs' core alone
// (the host build, and Windows tests without the dialogs' Win32 library). A file of its own, so
// that a test linking the real dialog never pulls these in beside it.
#include "Doubles.h"

#include "Dialogs.h"

void InitHardwDlg(void*) { Log("InitHardwDlg"); }
void CommitOpenSettingsDialogs() { Log("CommitOpenSettingsDialogs"); }
