#include "Doubles.h"

#include <string>

#include "Dialogs.h"

void CopySettingsToDlg() { Log("CopySettingsToDlg"); }
void InitHardwDlg(void*) { Log("InitHardwDlg"); }
void InitSysDefDlg(void*) { Log("InitSysDefDlg"); }
void FillDataDlg(void*) { Log("FillDataDlg"); }
void ShowListFormat(int module) { Log("ShowListFormat", module); }
