// The time base of a module: PLL value and frequency, the 80 ps and 100 ps modes with their
// input-delay words, the calibration factors and preset ticks, the largest time value of a sweep.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

uint32_t FreqToPllValue(double hz);       // round(hz / 10000) * 2
double PllValueToFreq(uint32_t value);    // value * 5000.0 Hz
inline constexpr double kClock80ps = 1.25e10;
inline constexpr double kClock100ps = 1.0e10;
// Bin width in nanoseconds of module m's time bins with the given shift code at clock hz.
double CalcBinWidth(double hz, int module, int shift);
// The acquisition delay in ns of module m's first channel `fstchan` (units of 64 time bins),
// the offset of a linear calibration; 0 for a module without a PLL value.
double AcquisitionDelayNs(int module, double fstchan);
// The largest time value of a sweep in bins (at most 2^48 - 1).
uint64_t MaxTimeValue(int module, const TAVSetting& setting, const SettingData& spectrum);
// The largest first channel whose sweep the module can time: the sweep's end 2 x (first + n + 1)
// + 1 (n the range in bins, MaxTimeValue) and the first channel's time 2 x first + 1 are 48-bit
// times, so first <= 2^47 - 2 - n; 0 when the range alone leaves no room.
int64_t MaxFirstChannel(int module, const TAVSetting& setting, const SettingData& spectrum);
// True when `fstchan` is a first channel the module can time with this setting: finite, and
// below 1 (taken as 0) or with a whole part of at most MaxFirstChannel.
bool FirstChannelFits(int module, const TAVSetting& setting, const SettingData& spectrum, double fstchan);

// Switch the time base (register 0x05, the stored PLL value, the calibration factors); a change
// on a module with the 80 ps mode loads the saved delay words of the new time base or requests
// an input-delay calibration.
void Set80psMode(int module);
void Set100psMode(int module);
// Keeps bit 26 (100 ps) of the module's live sweepmode only where the module offers both
// resolutions, and switches the module where its time base differs from that bit.
void LimitTimeResolution(int module);
// The one way a settings change reaches the clock: a present module that offers both
// resolutions switches (Set80psMode / Set100psMode: PLL value, register 0x05, time
// calibrations, preset ticks, scaler time base) where its time base differs from bit 26 of its
// live sweepmode. True when it switched.
bool FollowTimeResolution(int module);
// The saved input-delay words of the time base in use to registers 0x40..0x43; -1 for an
// absent module, else 0.
int WriteCalDelays(int module);
// The seven input-delay bytes of four delay words as signed values: the high byte of word 0,
// then the low and high bytes of words 1, 2 and 3 (a byte of 129 or more is byte - 256).
void UnpackCalDelays(int32_t out[7], const uint16_t words[4]);
// The reverse: each delay by its low 8 bits, delay 0 in the high byte of word 0 (its low byte 0).
// A delay outside -127..128 does not come back unchanged; the delay dialog takes none.
void PackCalDelays(uint16_t words[4], const int32_t delays[7]);
// The clock's time calibration (values 11 and 12: the first channel's time and the bin width,
// in ns) of every input spectrum of the module that holds it (CalibrationKind.h); a user's
// calibration stays. Nothing without a clock.
void SetClockCalibrations(int module);
// SetClockCalibrations and the module's preset ticks.
void CalcBinFactors(int module);
// The module's real-time and live-time preset ticks alone, and the scalers' time base, from its
// clock (none without one).
void CalcPresetTicks(int module);
// A DAC code taken as a signed 16-bit number and limited to 0..4095.
uint16_t ClampDac(uint16_t code);
