// A ROVUD.DLL that answers the module count but lacks SetScInfo and GetScSetting.
#include "SettingsRecords.h"

extern "C" __declspec(dllexport) int GetScInfo(ScInfo*, int module) { return module == -1 ? 2 : 0; }
