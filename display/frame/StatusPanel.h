// The status panel's rules: which dialog template a family's panel takes, the KORV panel's
// control ids, the FIFO gauge and the texts of its fields. Standard C++; the panel itself is in
// StatusPanel_win.cpp.
#pragma once

#include <cstdint>
#include <string>

// What the template choice looks at.
struct PanelFacts {
    int32_t family;
    int32_t statusbox;       // 1 normal, 2 large ("L" appended)
    int32_t highestActive;   // n: 1 + the highest base spectrum whose active word is not 0
    int32_t modules;         // M
    int32_t baseSpectra;
    int32_t inputs[4];       // I(m)
    bool active[8];          // A(k): the active word of spectrum k is not 0
    int32_t activeEnd;       // CDefData: one past the last active base spectrum
    int32_t defWord0;        // W
    int32_t baseSlots;
    int32_t furtherOfModule0;
    // NUBIS.
    int32_t scalerModules;
    int32_t analyzerModules;
    bool extended;           // a module's memory word has bit 7
    bool module0Bit17;       // module 0's sweep word has bit 17
};

struct PanelTemplate {
    std::string name;        // empty: no panel
    bool selectMode;
};
PanelTemplate ChooseStatusPanel(const PanelFacts& f);

// The KORV panel's controls per module A..D (0 where the module has none).
struct KorvModuleIds {
    int state, idButton, caption, time, sweeps, starts, gauge, fifoCaption, temperature, dataLost, clock, usb,
        dataLength;
};
inline constexpr KorvModuleIds kKorvModuleIds[4] = {
    {512, 1332, 1322, 593, 531, 1334, 1293, 1294, 379, 381, 1297, 382, 383},
    {1147, 1330, 1323, 1429, 1336, 1328, 1299, 1379, 412, 420, 1320, 415, 413},
    {553, 1331, 1324, 1430, 1329, 1333, 1304, 1372, 416, 405, 1307, 418, 419},
    {782, 1378, 1377, 1439, 1335, 1382, 1375, 1374, 421, 406, 1397, 0, 402},
};
// The eight input lines: button, total, ROI sum, ROI rate.
inline constexpr int kInputButtons[8] = {1193, 1195, 762, 763, 764, 765, 766, 767};
inline constexpr int kInputTotals[8] = {513, 543, 571, 1105, 517, 545, 573, 1106};
inline constexpr int kInputRoiSums[8] = {516, 547, 579, 1110, 519, 552, 581, 1125};
inline constexpr int kInputRoiRates[8] = {527, 546, 575, 1107, 529, 549, 577, 1109};
inline constexpr int kFurtherButtons[8] = {768, 769, 770, 771, 772, 773, 774, 775};
inline constexpr int kListFileField = 520;
inline constexpr int kModuleCombo = 1352;

// "      ON", "READ OUT" or "     OFF" by a KORV module's state word.
const char* KorvStateText(uint32_t state);
// The FIFO caption of size code 0..5 ("0GB FIFO:" .. "16GB FIFO:"), "" otherwise.
const char* KorvFifoCaption(int sizeCode);
// The gauge position 0..100 of a FIFO level (values slot 17); -1 for code 0 (not set).
int KorvFifoGauge(double level, int sizeCode);
// "%.0lf" with thousands separators.
std::string Thousands(double value);
// Input labels of module m: "A1".."D8"; modules E and F only "E1", "E2" / "F1", "F2".
std::string InputLabel(int module, int input);
