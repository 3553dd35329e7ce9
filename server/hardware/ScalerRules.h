// The arithmetic of the modules' scalers: the register images written from a scaler setting,
// the counter values read back, the time base and the scaler times. Standard C++, both builds.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

inline constexpr int kScalerCounterCount = 6;
inline constexpr uint32_t kScalerCounterMask = 63; // bit i: counter i + 1
inline constexpr uint64_t kScalerValueMask = (uint64_t{1} << 48) - 1;

// ModuleRecord::ScalerCopies holds the copies of 0x8050, 0x8051, 0x8053, 0x8052, 0x8054 and
// 0x8055 in this order.
inline constexpr int kScCopy50 = 0;
inline constexpr int kScCopy51 = 1;
inline constexpr int kScCopy53 = 2;
inline constexpr int kScCopy52 = 3;
inline constexpr int kScCopy54 = 4;
inline constexpr int kScCopy55 = 5;

// Scaler registers, written at 0x8000 + n.
inline constexpr uint16_t kScalerCtrlReg = 0x8050;    // bit 0 latch
inline constexpr uint16_t kScalerGoReg = 0x8051;
inline constexpr uint16_t kScalerGateReg = 0x8052;
inline constexpr uint16_t kScalerPolarityReg = 0x8053;
inline constexpr uint16_t kScalerPresetReg = 0x8054;  // bit 15 load strobe
inline constexpr uint16_t kScalerClearReg = 0x8055;   // bits 8-13 clear strobe
inline constexpr uint16_t kScalerPreset5Reg = 0x806A; // 0x6A..0x6C, then counter 6 at 0x6D..0x6F
inline constexpr uint16_t kScalerLatchBit = 1;
inline constexpr uint16_t kScalerLoadStrobe = 0x8000;
inline constexpr uint16_t kScalerClearStrobe = 0x3F00;
inline constexpr unsigned kScalerFirstCounterReg = 0x58; // counter k at 0x58 + 3k .. 0x5A + 3k
// Register 7: the counters count while bit 11 is set.
inline constexpr uint16_t kScalerCountBit = 0x0800;

// The control word with bits 3 to 5 recomputed: bits 1 and 2 kept, bit 3 when any counter is
// enabled, bits 4 and 5 the preset enables of counters 5 and 6.
uint32_t ScalerControlWord(const ScSetting& sc);
// The register copies (ScalerCopies order) from the setting and its control word; every mask
// is taken to its six counters.
void ScalerRegisterImages(const ScSetting& sc, uint32_t controlWord, uint16_t copies[6]);
// The three 16-bit words of a preset (bits 0-15, 16-31, 32-47).
void ScalerPresetWords(uint64_t preset, uint16_t words[3]);

// Counter `counter` (0..5) from its three registers, low word first: counters 1 and 2 count up
// and down and are sign-extended from bit 47, counters 3 to 6 are plain 48-bit values.
int64_t ScalerCounterValue(int counter, uint16_t low, uint16_t middle, uint16_t high);
// Whether register `reg` of a counter is read from the module, the others being in the shadow
// already: a counter's low word, or the first register of an aligned group of four.
bool ScalerRegisterRead(unsigned reg, unsigned lowReg);

// Seconds per clock tick: 32000 / f with f = the stored PLL value's frequency in Hz (2.56 us at
// 1.25e10 Hz, the unit of "rt_preset=" and "lt_preset=" divided into ticks); `previous` when f
// is no frequency (no clock programmed yet), so that nothing divides by zero.
double ScalerTimebaseFor(uint32_t pllValue, double previous);
// (ticks + offset) x time base, in ms as the block's time words hold it, truncated; 0 when it
// is no value of 64 bits.
int64_t ScalerTimeMs(uint64_t ticks, uint64_t offset, double timebase);
// The number (1..6) of the highest counter enabled in `scarm`, 0 when none is.
int HighestEnabledCounter(uint32_t scarm);
