// The texts of the About and Installed Options dialogs, from the modules' records. Standard C++.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr const char kServerVersion[] = "1.235";

// "Model KORV #%d" ... "Model VEROR A:#%d B:#%d C:#%d D:#%d" by module A's model type (4, 5, 6)
// and the module count (1 to 4); empty for another model type.
std::string AboutModelLine(uint32_t modelType, int modules, const uint32_t unitNumbers[]);
// "FW %x.%02x" for each module's register 3 (major: high byte, minor: low byte).
std::string AboutFirmwareLine(int modules, const uint16_t register3[]);
// "FX3 FW 1.%d" for each module's controller firmware (IsFx3FwV11: 1 or 0).
std::string AboutControllerLine(int modules, const int fx3v11[]);
// "Version 1.235 for 64-bit Windows Vista/7/8/10".
std::string AboutVersionLine();

// The seven capability lines of one module (controls 1395 to 1401), from its "tofnum=", its
// capability word (bits 16 to 28) and its option word (bit 5).
std::array<std::string, 7> InstalledLines(int tofnum, uint32_t capabilities, uint32_t options);
