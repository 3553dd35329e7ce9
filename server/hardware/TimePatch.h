// The choice of a module's list-mode word format (`time_patch`) from its settings: the longer
// the sweep, the more bits the time field needs; what is left goes to the sweep counter, the
// tags or the counter fields. Where no format's time field holds the sweep, the range of the
// module's first spectrum is lowered to what the field holds.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// Chooses the code from the given settings (the live records or a dialog's working copies),
// stores it as the module's time_patch and derives the masks with SetDataFormat. May lower
// `tagbits` of `setting`, the `range` of `spectrum` and the module's lstchan.
void SelectTimePatch(int module, TAVSetting& setting, SettingData& spectrum);
// The choice among the formats with counter fields; called by SelectTimePatch only.
void SelectScalerTimePatch(int module, TAVSetting& setting, SettingData& spectrum);
// Forwards to SelectTimePatch (the name the programming and the dialogs call).
void UpdateTimePatch(int module, TAVSetting& setting, SettingData& spectrum);
// Lowers the spectrum's range (and the module's lstchan) when the time value `t` does not fit
// a time field of `bits` bits at the module's speed code.
void ClampRangeToTimeField(int64_t t, int bits, int module, SettingData& spectrum);
// Rounded to the nearest integer, halves away from zero; limited to the 32-bit range.
int32_t RoundToInt(double x);
