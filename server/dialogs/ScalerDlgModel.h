// The rules of the "Scaler Settings" dialog on a view of its controls (DlgControls.h): one
// working copy of the scaler setting per module, the module shown (DlgModule when it names a
// configured module, else A) and the counter shown, kept between openings. Standard C++.
#pragma once

#include <cstdint>
#include <vector>

#include "DlgControls.h"
#include "FieldText.h"
#include "SettingsRecords.h"

extern ScSetting DlgScSetting[kMaxModules]; // the working copies
extern int32_t ScalerDlgModule;             // the module shown, 0..3
extern int32_t ScalerDlgCounter;            // the counter shown, 0..5; kept between openings

// The opening: the working copies taken, the module and counter chosen, the lists and
// controls filled.
void OpenScalerDlg(DlgControls& view);
// The controls from the working copy of the module and counter shown.
void FillScalerDlg(DlgControls& view);
// The controls back into the working copy (and the time presets into the module record).
void ReadScalerDlg(const DlgControls& view);
// A command of the dialog other than OK and Cancel; false when it is none of its commands.
bool ScalerDlgCommand(DlgControls& view, int id);
// The dialog's edit fields and what each takes.
std::vector<FieldRule> ScalerFields();
// OK: every module's setting taken over and handed to the ratemeter, which is told or started.
// False, with nothing taken, when a field holds a text it does not take (named and selected).
bool ScalerDlgOk(DlgControls& view);
