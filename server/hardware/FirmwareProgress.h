// The progress bar (control 1378, range 0..1000) of the dialog that writes the USB3 controller
// image. The Win32 side in the program; a portable side that shows nothing.
#pragma once

void ShowFirmwareProgress(void* dialog, bool show);
void SetFirmwareProgress(void* dialog, int position);
