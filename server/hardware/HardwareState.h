// Per-module state of the hardware beside the ModuleRecord: the monitor readings, the oven
// oscillator found missing, the controller image offered by the firmware dialog.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// The module EEPROM: threshold offsets (eight i16 and a u16 marker, 0 when valid; the block is
// written 36 bytes long) and three copies of the unit number (u16). Reads take 256 bytes at each
// address. The USB3 controller image of module A lies from address 0 up to the offsets.
namespace ModuleEeprom {
inline constexpr uint32_t Offsets = 0x3FC00;
inline constexpr uint32_t Unit3 = 0x3FD00;
inline constexpr uint32_t Unit2 = 0x3FE00;
inline constexpr uint32_t Unit1 = 0x3FF00;
inline constexpr int ReadBytes = 256;
inline constexpr int OffsetBlockBytes = 36;
inline constexpr int OffsetMarkerWord = 8;
} // namespace ModuleEeprom

inline constexpr int kMonitorValues = 24;
inline constexpr int kFx3FileNameChars = 256;

struct HardwareState {
    // Per module: supplies in volts and temperatures in degrees Celsius (ReadMonitorValues).
    double MonitorValues[kMaxModules][kMonitorValues];
    // The oven oscillator was measured and did not give 10 MHz; it is not measured again.
    uint32_t OvenOscAbsent[kMaxModules];
    // A minimum transfer the module reported and the server replaced by 512 has been reported.
    uint32_t MinTransferReported[kMaxModules];
    // The controller image offered by the firmware dialog: "fx3v11.img", then the last choice.
    char Fx3FileName[kFx3FileNameChars];
};

extern HardwareState gHardware;

void ResetHardwareState();
