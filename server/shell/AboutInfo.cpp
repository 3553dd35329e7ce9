/*
 * Turns module numbers and register, capability and option words into the display texts of the two
 * dialogs. The functions keep no state and touch no window; callers pass in the values and place
 * the returned strings. The per-module lines share one limit on the module count and one small
 * formatter, while the capability lines pick fixed texts by bit fields.
 */
#include "AboutInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

// A count of 0 becomes 1 and 7 becomes 4, so callers' arrays need at least one element even
// without modules.
int Clamped(int modules)
{
    return std::clamp(modules, 1, 4);
}

// Text beyond 63 characters is cut off. A format with one conversion ignores b.
std::string Printed(const char* format, unsigned a, unsigned b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::string AboutModelLine(uint32_t modelType, int modules, const uint32_t unitNumbers[])
{
    const char* model = modelType == 4 ? "KORV" : modelType == 5 ? "DUZIR1" : modelType == 6 ? "VEROR" : nullptr;
    if (!model) return {};
    std::string line = std::string("Model ") + model;
    const int n = Clamped(modules);
    // A single module needs no letter: unit 12 gives " #12", while two modules give " A:#12
    // B:#13".
    if (n == 1) return line + Printed(" #%d", unitNumbers[0]);
    for (int m = 0; m < n; ++m) line += Printed(" %c:#%d", 'A' + m, unitNumbers[m]);
    return line;
}

std::string AboutFirmwareLine(int modules, const uint16_t register3[])
{
    std::string line = "FW";
    // Both bytes print in hexadecimal, the minor padded to two digits: 0x0112 gives " 1.12", not "
    // 1.18".
    for (int m = 0; m < Clamped(modules); ++m) line += Printed(" %x.%02x", register3[m] >> 8, register3[m] & 0xFF);
    return line;
}

std::string AboutControllerLine(int modules, const int fx3v11[])
{
    std::string line = "FX3 FW";
    for (int m = 0; m < Clamped(modules); ++m) line += Printed(" 1.%d", static_cast<unsigned>(fx3v11[m]));
    return line;
}

std::string AboutVersionLine()
{
    return std::string("Version ") + kServerVersion + " for 64-bit Windows Vista/7/8/10";
}

std::array<std::string, 7> InstalledLines(int tofnum, uint32_t capabilities, uint32_t options)
{
    static constexpr const char* kResolution[8] = {
        "TDC time resolution: 800 ps         ", "TDC time resolution: 400 ps         ",
        "TDC time resolution: 200 ps         ", "TDC time resolution: 100 ps         ",
        "TDC time resolution:  80 ps         ", "TDC time resolution:  80 ps         ",
        "TDC time resolution:  80 ps         ", "TDC time resolution:  80 ps         "};
    // The three-bit code covers all eight entries, so no range check is needed; codes 0, 6 and 7
    // read "none".
    static constexpr const char* kFifo[8] = {
        "FIFO:\t\t      none   ", "FIFO:\t\t      1 GB   ", "FIFO:\t\t      2 GB   ", "FIFO:\t\t      4 GB   ",
        "FIFO:\t\t      8 GB   ", "FIFO:\t\t     16 GB  ",  "FIFO:\t\t      none   ", "FIFO:\t\t      none   "};
    const auto bit = [&](int n) { return (capabilities >> n) & 1; };
    char inputs[64];
    std::snprintf(inputs, sizeof inputs, "TDC Inputs:               %d ", tofnum);
    // For capabilities 0x0B030000, bits 16 to 18 give 3 (100 ps), bits 24 to 26 give 3 (4 GB) and
    // bit 27 reports the counter installed.
    return {
        inputs,
        kResolution[(capabilities >> 16) & 7],
        bit(23) ? "Tag bits:                    Installed   " : "Tag bits:                    -           ",
        kFifo[(capabilities >> 24) & 7],
        bit(27) ? "Counter:                    Installed    " : "Counter:                    none         ",
        bit(28) ? "Up/Down Counter:   Installed   " : "Up/Down Counter:   none        ",
        (options >> 5) & 1 ? "External Control:       Installed     " : "External Control:       none          ",
    };
}
