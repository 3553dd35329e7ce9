// The host build has no dialogs: the progress is not shown.
#include "FirmwareProgress.h"

void ShowFirmwareProgress(void*, bool) {}
void SetFirmwareProgress(void*, int) {}
