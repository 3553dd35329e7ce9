// What the portable analysis code asks of the program around it: drawing a fit or evaluation
// overlay into a display once, and the log file prompt. The program links AnalysisSeam_win.cpp;
// host-build tests link a recording fake.
#pragma once

#include "DisplayRecord.h"

// Redraws the display (mode 0) with the given PixelModes overlay bits set, paints it, and
// clears the bits again.
void SeamDrawOverlay(DisplayRecord& d, unsigned bits);
// The "PROMPTLOGF" dialog: true when OK took a name (and the append/overwrite choice) into the
// options.
bool SeamPromptLogFile();
