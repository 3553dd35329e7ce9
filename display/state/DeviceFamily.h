// The device families the display program can serve. "/device=" chooses one; its row names the
// data-exchange library, the server window, the ROI library, the registered messages, the
// device INI and the frame menu.
#pragma once

#include <cstddef>
#include <cstdint>

enum DeviceFamily : int32_t {
    FamilyLum3 = 0,
    FamilyRivos = 1,
    FamilyPeln = 2,
    FamilyRizev = 3,
    FamilyLum4 = 4,
    FamilyNubis = 5,
    FamilyKorv = 6,
};
inline constexpr int kDeviceFamilies = 7;

struct DeviceFamilyRow {
    const char* device;        // matched against the "/device=" value; section and message names
    const char* dataLibrary;
    int32_t tools;             // tools of the tool table the family offers
    int32_t firstChannel;      // leading channels every display leaves out
    const char* serverTitle;   // the server window, found by its title
    const char* roiLibrary;
    const char* statusMessage; // registered message names
    const char* valueMessage;
    const char* deviceIni;
    int32_t adcnum;            // device INI defaults
    int32_t systems;
    int32_t replver;
};

inline constexpr DeviceFamilyRow kDeviceFamilyTable[kDeviceFamilies] = {
    {"LUM3", "DLUM3.DLL", 67, 0, "LUM-3 Server", "LUM3ROI.DLL", "VORLIXStatus", "VORLIXGetval", "LUM3.INI", 4, 1, 0},
    {"RIVOS", "DRIVOS.DLL", 61, 0, "RIVOS-3 Server", "LUM3ROI.DLL", "VORLIXStatus", "VORLIXGetval", "RIVOS.INI", 4, 4, 0},
    {"PELN", "LPELN.DLL", 67, 0, "PELN Server", "PELNROI.DLL", "PELNStatus", "PELNGetval", "PELN.INI", 1, 1, 1},
    {"RIZEV", "DPELN.DLL", 67, 0, "RIZEV Server", "PELNAROI.DLL", "RIZEVStatus", "RIZEVGetval", "RIZEV.INI", 1, 1, 1},
    {"LUM4", "DLUM4.DLL", 67, 0, "LUM4 Server", "LUM4ROI.DLL", "LUM4Status", "LUM4Getval", "LUM4.INI", 1, 1, 1},
    {"NUBIS", "DNUBIS.DLL", 67, 2, "NUBIS Server", "NUBISROI.DLL", "NUBISStatus", "NUBISGetval", "NUBIS.INI", 4, 4, 1},
    {"KORV", "ROVUD.DLL", 67, 0, "KORV Server", "KORVROI.DLL", "KORVStatus", "KORVGetval", "KORV.INI", 1, 1, 1},
};

// The order in which "/device=" values are compared with the row keys: the first row whose
// key begins the value wins, so "PELNAX" is PELN and "RIZEVX" is RIZEV.
inline constexpr DeviceFamily kDeviceMatchOrder[kDeviceFamilies] = {
    FamilyLum3, FamilyRivos, FamilyRizev, FamilyPeln, FamilyLum4, FamilyNubis, FamilyKorv};

// The row of a family; a code outside the table gives the LUM3 row.
const DeviceFamilyRow& FamilyRow(int family);
// The family whose key begins `value` (case-insensitively), or -1.
int MatchDeviceFamily(const char* value);
// "zekframe" for families 0 and 1, else "zekframe-" and the device string as typed.
void FrameClassName(int family, const char* typedDevice, char* out, size_t size);
// The frame title: `caption` (string 18), for families 2 to 6 followed by " - " and the device
// string as typed; cut to `size` bytes.
void FrameTitle(int family, const char* caption, const char* typedDevice, char* out, size_t size);
// The frame menu by the device INI's replver and systems.
const char* FrameMenuName(int family, int32_t replver, int32_t systems);
// A section name "<device>_S0_%d" and the like: `format` holds "%s" and "%d".
void SectionName(char* out, size_t size, const char* format, int family, int spectrum);
