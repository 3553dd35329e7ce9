// The module's register map as the server addresses it: a control register n is written at
// 0x8000 + n and read back as n; the status registers are read only. Also the capability
// word's bits and the model types that change what the server does.
#pragma once

#include <cstdint>

// Control registers (write addresses).
inline constexpr uint16_t kCtrl0 = 0x8000;
inline constexpr uint16_t kMode = 0x8002;
inline constexpr uint16_t kClockCtrl = 0x8005;
inline constexpr uint16_t kControl = 0x8007;
inline constexpr uint16_t kRefClock = 0x8008;
inline constexpr uint16_t kMemCtrl = 0x8009;
inline constexpr uint16_t kInputCtrl = 0x800B;
inline constexpr uint16_t kRisingEdges = 0x800C, kFallingEdges = 0x800D, kTagMask = 0x800E;
inline constexpr uint16_t kTimePatch = 0x800F;
// The strobe register (one bit per serial device: DAC, PLL, ...) and the serial-interface data
// and status registers that its strobes work through.
inline constexpr uint16_t kStrobes = 0x8030;
inline constexpr unsigned kSpiData = 0x30;
inline constexpr unsigned kSpiStatus = 0x31;
// 0x8040..0x8043: one delay byte per input.
inline constexpr uint16_t kDelayTaps = 0x8040;

// Status 0 (read as register 6): bit 3 timing system clocks locked, bit 5 PLL locked.
inline constexpr unsigned kStatus0 = 6;
inline constexpr uint16_t kClocksLocked = 0x0008;
inline constexpr uint16_t kPllLocked = 0x0020;
inline constexpr uint16_t kAllLocked = kClocksLocked | kPllLocked;

// Capability word: the module has counters.
inline constexpr uint32_t kCounters = 1u << 27;

// Model types: the KORV module, and the model with two inputs whatever "tofnum=" says.
inline constexpr uint32_t kModelKorv = 4;
inline constexpr uint32_t kTwoInputModel = 5;
