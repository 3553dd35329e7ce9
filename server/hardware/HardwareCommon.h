// Helpers of the hardware folder's own files: which modules count as configured, present and
// open, the register copies written together with their registers, and the server's messages.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ModuleRecord.h"
#include "ModuleRegisters.h"
#include "Settings.h"
#include "UsbTransport.h"

inline bool ValidModule(int m) { return m >= 0 && m < kMaxModules; }
// "devices=", kept to 1..4.
inline int ConfiguredModules() { return std::clamp(gIni.devices, 1, kMaxModules); }
inline bool ConfiguredModule(int m) { return m >= 0 && m < ConfiguredModules(); }
inline bool PresentModule(int m) { return ValidModule(m) && !gModuleRecord[m].Absent; }
// The record of the module a calibration is asked for; null for a number beyond the modules,
// and for an absent module, whose request is dropped.
inline ModuleRecord* CalibrationModule(int m)
{
    if (!ValidModule(m)) return nullptr;
    ModuleRecord& rec = gModuleRecord[m];
    if (rec.Absent) {
        rec.CalibRequest = 0;
        return nullptr;
    }
    return &rec;
}

// Register n of the module's shadow (0 for a number beyond it).
inline uint16_t Shadow(int m, unsigned n) { return n < kRegisterCount ? gModuleRecord[m].RegisterShadow[n] : 0; }

// Register n read; when the read fails or its answer lacks n, the shadow stands in.
inline uint16_t ReadOrShadow(int m, unsigned n)
{
    int status;
    const uint16_t v = ReadRegister(m, n, &status);
    return status == 0 && v != 65535 ? v : Shadow(m, n);
}
inline uint16_t ReadOrShadowNoLock(int m, unsigned n)
{
    int status;
    const uint16_t v = ReadRegisterNoLock(m, n, &status);
    return status == 0 && v != 65535 ? v : Shadow(m, n);
}

// Writes a register and keeps the module's copy of it.
inline int WriteCopy(int m, uint16_t address, uint16_t& copy, uint16_t value)
{
    copy = value;
    return WriteRegister(m, address, value);
}


// The start-up's editor on "KORV.INI" when the user must correct it.
inline constexpr char kNotepadIni[] = "NOTEPAD.EXE KORV.INI";
// One value per module of a "KORV.INI" list key ("type=", "tofnum=", ...) written as
// "%d,%d,%d,%d" with SetIniKey; 0 when the file was rewritten.
int WriteIniList(const char* key, int (*value)(int module));
// The memory word's size code for "DDR_2GB=" 1, 2, 4 or 8 (2, 3, 4, 5); `other` for any other.
inline uint32_t DdrMemoryWord(int32_t ddr2gb, uint32_t other)
{
    switch (ddr2gb) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 8: return 5;
    default: return other;
    }
}

// WM_COMMAND 1090 to the display frame, then the main window to the front: before a message
// that the user must see.
void TellFrame();
// A message box titled "KORV Server" (MB_OK) with a printf-formatted text.
void HardwareMessage(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// A self-closing message with a printf-formatted text.
void HardwareWaitInfo(int ms, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
