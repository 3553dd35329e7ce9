// The two kinds of calibration that a spectrum's calibration fields (caluse, calpoints, values
// 11 to 50 and calunit) can hold, and which one a spectrum holds.
//
// - The clock's time calibration: linear ("caluse" 0 or 1), no calibration points, unit "nsec";
//   offset the time of the module's first channel, factor the spectrum's bin width, both in ns.
//   Every input spectrum holds it until a user gives it another; the server derives it again
//   from the module's clock, bin width and first channel whenever one of them may have changed.
// - A user's calibration: any other, as VORLIX or the "cal..." keys of a settings or control
//   file set it (another unit such as keV, another formula, or calibration points). The server
//   never changes it and never gives it to another spectrum.
//
// The settings files need no key of their own for this: the kind follows from the calibration
// lines they hold already, so files load the same in both directions between server versions.
// A user's linear calibration without points in the clock's own unit "nsec" cannot be told from
// the clock's, and is taken as the clock's.
#pragma once

// Unit of the clock's time calibration (also every input spectrum's built-in unit).
inline constexpr char kClockCalibrationUnit[] = "nsec";

// True when spectrum s (0..63) holds the clock's time calibration, false for a user's, for a
// spectrum outside 0..63 and for one whose texts section is not mapped.
bool CarriesClockCalibration(int s);
