// The refresh of the open System Definition and data dialogs as the tests of the core see it
// (the dialogs themselves are Win32 code). Alone in its file, so that a test linking the
// dialogs' Win32 side never pulls these in beside the real ones.
#include "Doubles.h"

#include "Dialogs.h"

void InitSysDefDlg(void*) { Log("InitSysDefDlg"); }
void FillDataDlg(void*) { Log("FillDataDlg"); }
