// The time resolution that a module's settings select, kept to what the module offers.
#include "HardwareCommon.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "TimeBase.h"

void LimitTimeResolution(int module)
{
    if (!ValidModule(module)) return;
    if (!gModuleRecord[module].Can80ps) {
        gTav[module].sweepmode &= ~SweepMode::Res100ps;
        return;
    }
    FollowTimeResolution(module);
}

bool FollowTimeResolution(int module)
{
    if (!ValidModule(module)) return false;
    const ModuleRecord& rec = gModuleRecord[module];
    if (rec.Absent || !rec.Can80ps) return false;
    // The stored PLL value tells the time base the module was last switched to.
    const bool runs100 = gModule[module].PllValue == FreqToPllValue(kClock100ps);
    const bool wants100 = (gTav[module].sweepmode & SweepMode::Res100ps) != 0;
    if (wants100 == runs100) return false;
    if (wants100) Set100psMode(module);
    else Set80psMode(module);
    return true;
}
