// The "Scaler Settings" dialog (template "SCALERSETTINGS"), opened modally from the module
// settings dialog's "Sc&aler..." button. Win32 code only.
#pragma once

#include <windows.h>

INT_PTR CALLBACK ScalerSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
