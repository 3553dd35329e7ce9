// The settings dialogs' working copies and open-dialog handles, zero at program start.
#include "Dialogs.h"

TAVSetting DlgModSetting[kMaxModules];
SettingData DlgSpecHead[kMaxSpectra];
int64_t DlgLstChan[kMaxModules];
int32_t CalcListCount;
int32_t CalcList[kMaxSpectra];
void* hHardwDlg;
void* hSysDefDlg;
void* hDataDlg;
int32_t DlgModule;
int32_t OffsetCalibFlag[kMaxModules];
