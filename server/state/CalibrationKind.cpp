#include "CalibrationKind.h"

#include <cstring>

#include "SectionTable.h"
#include "Settings.h"

bool CarriesClockCalibration(int s)
{
    if (!IsSpectrum(s)) return false;
    const SettingData& d = gSetting[s];
    // Linear, in use or not, and not fitted to points.
    if ((d.caluse != 0 && d.caluse != 1) || d.calpoints != 0) return false;
    const SpectrumTexts* t = SpecTexts(s);
    if (!t) return false;
    return std::strncmp(t->calunit, kClockCalibrationUnit, sizeof t->calunit) == 0;
}
