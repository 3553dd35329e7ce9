// The hardware start-up: the USB3 library loaded, up to four modules opened with their FPGA
// configuration, identified (board id, model type, firmware) and checked against "KORV.INI",
// the keys that differ rewritten, the FPGA variant and the DDR memory checked with retries, the
// reference clock set up, the 80 ps or 100 ps time base selected and the threshold offsets
// loaded.
#pragma once

#include <cstdint>

// 0 no hardware (the server runs without modules), 1 modules present, 2 the server is closing
// ("KORV.INI" must be edited or the modules powered down; WM_CLOSE has been posted).
int StartHardware();
// Opens modules 0..3 with the FPGA file of their "drtype=" entry; returns 0.
int OpenModules();
// 0 identified, 1 identified with a model type other than "type=", -1 not identified (closed,
// or removed from the device list when its model is unknown). Sets *found when the module
// answered.
int IdentifyModule(int module, int* found);
// 0, 2 (the server is closing) or -2 (the FPGA variant must change).
int ReadModuleOptions(int module);
// Applies MemorySize within the "DDR_USE=" and "DDR_2GB=" limits.
void SetFifoMemorySize(int module);
// Reads registers 0, 3, 6, ..., 93: shadow words 0 to 95.
void RefreshRegisterShadow(int module);
uint16_t GetUnitNumber(int module);

// The capability defaults of a module that does not open, and of every module in "testonly="
// mode: capability bits 16..25 (speed code 7, input field 15 taken as 8, tag bits, FIFO code 3),
// and every option bit the server reads (3 and 5) but the dual-rank FPGA variant (4).
inline constexpr uint32_t kDefaultCapabilities = 0x3FF0000;
inline constexpr uint32_t kDefaultOptions = 0x28;
