// Register access and bulk reads of the modules over the USB3 device library: a register n is
// written at address 0x8000 + n and read in a group of four; every transaction of a module
// runs under its register semaphore and keeps the module's register shadow.
#pragma once

#include <cstdint>
#include <mutex>

// Wait budgets of the register semaphore.
inline constexpr int kRegisterWaitTries = 1000; // programming, reads and bulk reads: 1000 x 2 ms
inline constexpr int kRegisterWaitMs = 2;
inline constexpr int kStatusWaitTries = 100;    // status reads of the readout threads: 100 x 1 ms
inline constexpr int kStatusWaitMs = 1;

// First register of the group read for register n: n with its two low bits cleared, one
// higher when n modulo 4 is 3 (the group then holds n - 2 .. n + 1).
inline unsigned RegisterGroupStart(unsigned n) { return (n & 3) == 3 ? (n & ~3u) + 1 : (n & ~3u); }

// The library's status (0 success, negative failure); -1 when the write was not attempted.
int WriteRegister(int module, uint16_t address, uint16_t value);
// For a caller that already holds the module's register semaphore.
int WriteRegisterNoLock(int module, uint16_t address, uint16_t value);
// Register n's value, 65535 when the answer did not hold it, 0 when the read was not
// attempted; *status gets 0, the library's failure, or -1 when not attempted.
uint16_t ReadRegister(int module, unsigned n, int* status);
uint16_t ReadRegisterNoLock(int module, unsigned n, int* status);
// ReadRegister for the register service command: in service mode ("factory=") it writes the
// words exchanged as text at *cursor, never past `end`, and advances *cursor.
uint16_t ReadRegisterTrace(int module, unsigned n, int* status, char** cursor, const char* end);
// Bulk read of FIFO data: negative status on failure (-1: the semaphore could not be taken),
// 0 when data arrived, otherwise the library's non-negative status with nothing transferred.
int ReadBulkData(int module, void* buffer, uint32_t length, uint32_t* transferred);
// The controller's firmware id: the library's result (8 for a valid id) or -1. `text` needs
// 10 bytes; it receives at most 9 characters.
int GetFirmwareId(int module, char* text);
// 1 when the firmware id is valid and its eighth character is '1', 'K' or 'L'.
int IsFx3FwV11(int module);
// Resets the controller's interface (controller firmware 1.1 only): the library's status or -1.
int GpifReset(int module, char* text);
// Stream-status mode 0..3 into control 0 (bits 8-9), for firmware above 0x360 only; the
// control-0 copy itself is left unchanged.
void SetStreamStatus(int module, int mode);
// Control 0 is written as a sequence by the FIFO reset (readout off, reset, readout on) and as
// single writes from its copy by the readout's flush pulse and the status stream. Each holds the
// module's lock for it, so that no write from the copy falls inside a reset and turns the readout
// on there.
std::mutex& Control0Lock(int module);
