// Reference clock, PLL and calibration pulses: the PLL chip programmed over SPI, the reference
// frequencies measured, the reference chosen (internal, oven or external) with lock checks and
// the user's messages, and the DAC pulses on the inputs for the calibration by measurement.
#pragma once

#include <cstdint>

// One 24-bit SPI word to the PLL; the SPI read data.
uint16_t WritePllSpi(int module, int bits16to23, int bits8to15, int bits0to7);
// Programs the PLL for a reference of `mhz` MHz and resets it; status 0 (register 6) after.
uint16_t SetupPll(int module, int mhz);
// Source 1 oven, 2 external, any other internal; the measured frequency in MHz.
double MeasureRefClock(int module, int source);
// Selects and locks the reference; `userRequest` 1 from the Inspect dialog, 0 at start-up.
void SetupRefClock(int module, int userRequest);
void EnableCalPulses(int module);
void DisableCalPulses(int module);
// All eight DACs to -1 V, strobe, to +1 V, strobe: one pulse on every input; a train of `count`
// within one hold of the semaphore.
void PulseDacs(int module);
void PulseDacTrain(int module, int count);
