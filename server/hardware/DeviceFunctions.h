// The small hardware services that the rest of the server calls by name: the digital I/O port
// and its GO-Line input, the software start, the threshold DACs, the monitor ADCs, the 48-bit
// time registers, the module EEPROM, the LED register and the closing of all modules. Every
// module index and DAC or ADC channel that a caller passes is range-checked.
#pragma once

#include <cstdint>

// Dig I/O port (register 0x8024 = DigOutByte | DigMaskByte << 8, inputs in register 0x23).
// The input byte read; 0 for a module not below "devices=".
int WriteDigPort(int module);
int ReadDigPort(int module);
// Output byte in the low byte, mask in the high byte (inverted with module A's digio bit 2);
// for a configured, present module. The input byte, or 0.
int SetDigOutByte(int module, uint32_t word);
// Toggles output bit 3 of module A for `ms` (outside 0..1000: 1000) and back.
void PulseDigOut(int ms);
// Waits up to `ms` for input bit 7 ("pin 13") to go off, reading every 5 ms.
void WaitDigInputOff(int module, int ms);
// The dig outputs of module A from its digio and the run state, and the GO-Line control bits
// of every configured module's control register.
void UpdateDigOutputs();
// One pulse of the software start bit of control register 0x07.
void SoftwareStart(int module);

// Threshold DACs over SPI: one channel (0..7, 12-bit code); the SPI read data, 0 when the
// semaphore could not be taken. The NoLock form for a caller that holds it.
uint16_t WriteDac(int module, int channel, uint16_t code);
// 12-bit DAC code of an input threshold in volts, kept to 16 bits, and back.
uint32_t VoltToDac(double volts);
double DacToVolt(uint32_t code);
uint16_t WriteDacNoLock(int module, int channel, uint16_t code);
// Every threshold of a module: the threshold words with the module's offsets.
void SetDacThresholds(int module);

// Monitor ADCs; the caller holds the semaphore. 12-bit codes, 0 for a channel out of range.
uint16_t ReadMonitorAdc(int module, int fpgaChannel); // FPGA system monitor, channels 0..127
uint16_t ReadExtAdc(int module, int channel);         // external ADC, channels 0..7
// The 24 MonitorValues of the module; 0, or -1 when not done.
int ReadMonitorValues(int module);
// The temperature only, into value 16 of the module's first spectrum; 0, or -1 when not done.
int ReadModuleTemperature(int module);

// 48-bit time registers from the ModuleRecord, lowest word first.
void WriteFirstChanRegs(int module);
void WriteSweepEndRegs(int module);
void WriteHoldOffRegs(int module);
void WriteSweepPresetRegs(int module);

// EEPROM: the unit number (two of three copies), the threshold offsets.
void ReadUnitNumber(int module);
void ReadDacOffsets(int module);
void WriteDacOffsets(int module);

// Byte 0: the module's auxiliary setting (copy of 0x803A); any other byte: that LED pattern.
void WriteAuxRegister(int module, int byte);

// Closes every module, the last first: the semaphores, then the devices. The absent and opened
// flags stay.
void CloseModules();
