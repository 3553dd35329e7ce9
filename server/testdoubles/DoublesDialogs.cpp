#include "Doubles.h"

#include <string>

#include "Dialogs.h"

void InitSysDefDlg(void*) { Log("InitSysDefDlg"); }
void FillDataDlg(void*) { Log("FillDataDlg"); }
void ShowListFormat(int module) { Log("ShowListFormat", module); }
