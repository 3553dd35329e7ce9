#include "FirstChannel.h"

#include "SettingsRecords.h"

double RuledFirstChannel(uint32_t modelType, uint32_t sweepmode, double fstchan)
{
    if (modelType != kModelStartAtInput || (sweepmode & SweepMode::FirstChannelOption)) return fstchan;
    // The module measures the whole part: anything below 1 (NaN too) would be channel 0.
    return fstchan >= 1.0 ? fstchan : 1.0;
}
