// Placeholders of the settings dialogs (see CMakeLists.txt). The System Definition and data
// dialogs do not open yet, so their handles stay null and nothing refreshes them.
#include "Dialogs.h"

void InitSysDefDlg(void*) {}
void FillDataDlg(void*) {}
// The delay edit dialog is not built: the calibration's words stay as measured.
int EditCalRegs(int, const char*) { return 0; }
