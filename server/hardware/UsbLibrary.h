// The USB3 device library "ferrox.dll" as the server binds it: its nine entry points, bound by
// name, and the one device table whose address goes with every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NamedFunction.h"
#include "SettingsRecords.h"

inline constexpr char kFxLibraryName[] = "ferrox.dll";

using FxOpenFn = intptr_t (*)(int module, void* table);
using FxCloseFn = int (*)(int module, void* table);
using WriteFxFn = int (*)(int module, void* table, const void* buffer, int length, uint32_t* transferred);
// `record` is a u32 length (16) followed by the answer buffer.
using ReadFxFn = int (*)(int module, void* table, void* record, uint32_t* transferred);
using ReadFxBufFn = int (*)(int module, void* table, void* buffer, int length, uint32_t* transferred, int timeoutMs);
using ReadEepromFn = int (*)(int module, void* table, uint32_t address, int length, void* buffer);
using WriteEepromFn = int (*)(int module, void* table, uint32_t address, int length, const void* buffer);
using GetFwIdFn = int (*)(int module, void* table, char* text);
using GpifResetFn = int (*)(int module, void* table, char* text);

// Null until LoadUsbLibrary binds them; an entry point the library does not export stays null.
struct FxEntryPoints {
    FxOpenFn fxopen;
    FxCloseFn fxclose;
    WriteFxFn writefx;
    ReadFxFn readfx;
    ReadFxBufFn readfxbuf;
    ReadEepromFn readeeprom;
    WriteEepromFn writeeeprom;
    GetFwIdFn getfwid;
    GpifResetFn gpifreset;
};

using FxEntryName = NamedFunction;
inline constexpr FxEntryName kFxEntryNames[] = {
    {"fxopen", offsetof(FxEntryPoints, fxopen)},
    {"fxclose", offsetof(FxEntryPoints, fxclose)},
    {"writefx", offsetof(FxEntryPoints, writefx)},
    {"readfx", offsetof(FxEntryPoints, readfx)},
    {"readfxbuf", offsetof(FxEntryPoints, readfxbuf)},
    {"readeeprom", offsetof(FxEntryPoints, readeeprom)},
    {"writeeeprom", offsetof(FxEntryPoints, writeeeprom)},
    {"getfwid", offsetof(FxEntryPoints, getfwid)},
    {"gpifreset", offsetof(FxEntryPoints, gpifreset)},
};
static_assert(sizeof(kFxEntryNames) / sizeof(kFxEntryNames[0]) * sizeof(void*) == sizeof(FxEntryPoints));

extern FxEntryPoints gFx;

// Device record d of the table (36 bytes at 64 + 36 d). The server reads MinTransfer,
// DevWord24 and DevWord28; the simulated library also reports the capability and option
// words in the first three words.
struct FxDeviceRecord {
    uint32_t Capabilities;
    uint32_t Capabilities2;
    uint32_t Options;
    uint32_t MinTransfer; // minimum bulk transfer in bytes; 0 means 512
    uint32_t Word16;
    uint32_t Word20;
    uint32_t DevWord24;
    uint32_t DevWord28;
    uint32_t Word32;
};
static_assert(sizeof(FxDeviceRecord) == 36);

// The server reserves 480 bytes for the table.
struct FxDevTable {
    uint32_t DeviceCount;    // devices found: counted by the library, lowered when the server drops one
    uint32_t Word4;
    uint64_t Word8;          // cleared before opening
    uint64_t Words16[6];     // cleared before opening
    FxDeviceRecord Device[6];
    char FpgaFile[200];      // FPGA configuration the library loads when it opens a device
};
static_assert(offsetof(FxDevTable, Word8) == 8);
static_assert(offsetof(FxDevTable, Device) == 64);
static_assert(offsetof(FxDevTable, Device[1].MinTransfer) == 64 + 36 + 12);
static_assert(offsetof(FxDevTable, Device[0].DevWord24) == 64 + 24);
static_assert(offsetof(FxDevTable, FpgaFile) == 280);
static_assert(sizeof(FxDevTable) == 480);

extern FxDevTable gFxDevTable;

// Device handle of each module from fxopen; 0 when none.
extern intptr_t gFxHandle[kMaxModules];
// -1, -2 and -20 are the library's failures; 0 is no handle.
inline bool IsFxHandle(intptr_t h) { return h != 0 && h != -1 && h != -2 && h != -20; }

// Loads "ferrox.dll" once and binds its entry points by name. Returns 1 when it is loaded (or
// its entry points are bound already), 0 when it is missing (after "ferrox.dll not found").
int LoadUsbLibrary();
// The same for another file name (tests).
int LoadUsbLibraryNamed(const char* fileName);
// Frees the library at shut-down; the entry points become null.
void FreeUsbLibrary();
