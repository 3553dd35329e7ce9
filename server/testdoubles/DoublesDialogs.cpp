#include "Doubles.h"

#include <string>

#include "Dialogs.h"

TAVSetting DlgModSetting[kMaxModules];
SettingData DlgSpecHead[kMaxSpectra];
int64_t DlgLstChan[kMaxModules];
void CopySettingsToDlg() { Log("CopySettingsToDlg"); }
int32_t CalcListCount;
int32_t CalcList[kMaxSpectra];
void* hHardwDlg;
void* hSysDefDlg;
void* hDataDlg;
void InitHardwDlg(void*) { Log("InitHardwDlg"); }
void InitSysDefDlg(void*) { Log("InitSysDefDlg"); }
void FillDataDlg(void*) { Log("FillDataDlg"); }
void ShowListFormat(int module) { Log("ShowListFormat", module); }
