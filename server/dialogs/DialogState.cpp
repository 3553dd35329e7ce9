// The settings dialogs' working copies and open-dialog handles, zero at program start.
#include "Dialogs.h"

TAVSetting DlgModSetting[kMaxModules];
SettingData DlgSpecHead[kMaxSpectra];
int64_t DlgLstChan[kMaxModules];
void* hHardwDlg;
void* hDacDlg;
void* hSysDefDlg;
void* hDataDlg;
void* hInspectDlg;
int32_t DlgModule;
int32_t OffsetCalibFlag[kMaxModules];
