// The server's record of each module's hardware: time-window values, counters, capability
// and option words, format masks, run flags, register copies and the register shadow.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "SettingsRecords.h"

inline constexpr int kRegisterCount = 0x70; // registers 0x00..0x6F
inline constexpr int kCounterRegisters = 9;  // counter registers 0..8 of counter words

struct ModuleRecord {
    uint64_t FirstChanTime;    // first-channel time in clock ticks (registers 0x10..0x12)
    uint64_t SweepEndTime;     // sweep end time in ticks (0x13..0x15)
    uint64_t HoldOffEndTime;   // hold-off end time in ticks (0x16..0x18)
    uint64_t HwSweepPreset;    // hardware sweep preset (0x19..0x1B)
    uint64_t SweepCount;       // sweep counter read from 0x1C..0x1E
    uint64_t RealTimeCount;    // real-time counter in ticks (0x25..0x27)
    uint64_t LiveTimeCount;    // live-time counter in ticks (0x28..0x2A)
    uint64_t RtPresetTicks;    // real-time preset in ticks
    uint64_t LtPresetTicks;    // live-time preset in ticks
    uint64_t RealTimeOffset;   // ticks added to RealTimeCount when real time is reported
    uint64_t LiveTimeOffset;
    uint64_t CounterValues[kCounterRegisters]; // counter registers 0..8 from counter words
    double RtPreset;           // "rt_preset=", seconds
    double LtPreset;           // "lt_preset=", seconds
    uint32_t RtPresetEna;      // "rt_presetena="
    uint32_t LtPresetEna;      // "lt_presetena="
    uint32_t CounterWordHigh[kCounterRegisters]; // partial values while a 32-bit counter word is assembled
    uint32_t UnitNumber;       // from the EEPROM, 0 for an absent module
    uint32_t FifoLevel;
    uint32_t Capabilities2;    // bit 28: read by the scaler time-of-flight dialog
    uint32_t Capabilities;     // bits 16-18 speed code (bit 18 also 80/100 ps switch), 19-22 inputs,
                               // 23 tag bits, 24-26 FIFO memory size, 27 counters, 28 up/down counters
    uint32_t Options;          // bit 3 read at start, bit 4 memory needs the dual-rank FPGA, bit 5 external control
    uint32_t SMask;            // whole counter part of an event (formats with counter fields)
    uint32_t S1Mask;
    uint32_t S2Mask;           // in place
    uint32_t S2Shift;          // right shift of S2
    uint32_t Absent;           // 1: not opened or not identified; register writes skip it
    uint32_t Opened;           // 1: the device is open and has its register semaphore
    uint16_t Thresholds[8];    // threshold words; 0..5 mirror vdac0..vdac5, 6 and 7 are vdac6, vdac7
    int16_t DacOffsets[8];     // threshold offsets added to the DAC codes
    uint16_t TagMask;          // value for register 0x800E
    uint32_t NoDacOffsets;     // the EEPROM holds no valid offsets
    uint32_t FifoFullSeen;     // FIFO-full seen since the last FIFO reset or erase
    uint32_t TestPulses;       // test pulses on all inputs switched on
    uint32_t BulkReadActive;   // a bulk read was the last transaction
    uint32_t BulkTimeout;      // bulk read time-out in ms
    uint32_t DevWord24;        // device record words +24 and +28, kept only
    uint32_t DevWord28;
    uint32_t MinTransfer;      // minimum bulk transfer size in bytes
    std::atomic<uint32_t> ModuleStopped; // acquisition stopped in hardware; read by the readout threads
    std::atomic<uint32_t> FinalReadPending;
    uint32_t BoardFixedClock;  // the reference clock is selected on the board
    std::atomic<uint32_t> StopRetry; // a stop to be carried out by the readout thread
    uint32_t MemorySize;       // FIFO memory size code 0 (no DDR) to 5
    uint32_t ModelType;        // 4, 5 or 6 ("KORV", "DUZIR1", "VEROR")
    uint32_t Can80ps;          // the module has the 80 ps mode (keeps separate 80/100 ps delay words)
    uint32_t CalibRequest;     // bit 0 input-delay calibration wanted, bit 2 offset calibration, bit 5 at the next start
    uint32_t CalibByUser;      // edit the delay words after the next calibration (Inspect dialog)
    // The Inspect dialog's tests ("countertest", "ramtest"), 0 meaning off: test flags (bit 0
    // counter test, bit 1 RAM test, bit 2 variant), test pattern number, test-pattern mode word.
    uint32_t TestFlags;
    uint32_t TestPattern;
    uint32_t TestPatternMode;
    int32_t SavedDelaysState;  // 1 the saved delays fit the module, -1 the module changed
    uint32_t SavedDelaySets;   // bit 0: 100 ps delays saved, bit 1: 80 ps delays saved
    int32_t dontcalib;         // "dontcalib="; -1 when the start-up asks for a new calibration
    uint16_t UnitNumber16;
    uint16_t Ctrl0Copy;        // copy of register 0x8000
    uint16_t Status1;          // register 1 as last read
    uint16_t ModeCopy;         // 0x8002
    uint16_t ClockCtrlCopy;    // 0x8005
    uint16_t Status0;          // register 6 as last read
    uint16_t CtrlCopy;         // 0x8007
    uint16_t RefClockCopy;     // 0x8008
    uint16_t MemCtrlCopy;      // 0x8009
    uint16_t MemCtrlSetup;     // 0x8009: the run copy that arming and stopping write
    uint16_t AuxCopy;          // 0x803A
    uint16_t Reg21Copy;
    uint16_t Reg22Copy;
    uint16_t DacCtrlCopy;      // 0x800B (input control)
    uint16_t InputCtrlCopies[2]; // 0x800C (rising edges) and 0x800D (falling edges)
    uint16_t time_patch;       // word-format code of the module
    uint16_t ScalerCopies[6];  // 0x8050, 0x8051, 0x8053, 0x8052, 0x8054, 0x8055
    uint16_t CalReg[4];        // saved 100 ps input-delay words ("calreg0=".."calreg3=")
    uint16_t Cal80Reg[4];      // saved 80 ps input-delay words ("cal80reg0=".."cal80reg3=")
    uint8_t FwMajor;           // firmware version, high and low byte of register 3
    uint8_t FwMinor;
    uint8_t DigInByte;
    uint8_t DigMaskByte;
    uint8_t DigOutByte;
    FILE* ListFileStream;      // the module's list file, or null
    int64_t ListFilePos;       // saved position for a continue
    char ListFileName[512];
    uint16_t RegisterShadow[kRegisterCount];
};

// Index = module. Zero at program start, never freed.
extern ModuleRecord gModuleRecord[kMaxModules];

// Clears a module's record (the atomics included).
void ClearModuleRecord(ModuleRecord& rec);
// Copies module `from`'s record into `to` (the defaults copy module A to the other modules).
void CopyModuleRecord(ModuleRecord& to, const ModuleRecord& from);
