// The time resolution that a module's settings select, kept to what the module offers.
#include "HardwareCommon.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "TimeBase.h"

void LimitTimeResolution(int module)
{
    if (!ValidModule(module)) return;
    uint32_t& sweepmode = gTav[module].sweepmode;
    if (!gModuleRecord[module].Can80ps) {
        sweepmode &= ~SweepMode::Res100ps;
        return;
    }
    // The stored PLL value tells the time base the module was last switched to.
    const bool runs100 = gModule[module].PllValue == FreqToPllValue(kClock100ps);
    const bool wants100 = (sweepmode & SweepMode::Res100ps) != 0;
    if (wants100 && !runs100) Set100psMode(module);
    else if (!wants100 && runs100) Set80psMode(module);
}
