// The status panel's rules that need no window: which dialog template a family's panel takes,
// the texts of its module fields, the FIFO gauge, and the labels. Standard C++; the lines of the
// families are in StatusPanelLines.cpp, the panel window in StatusPanel_win.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "StatusPanelIds.h"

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

// Bits of a module's TAVSetting that the panel reads.
namespace PanelBits {
inline constexpr uint32_t Present = 1u << 0;        // memory word: module present (not KORV)
inline constexpr uint32_t Fifo2GB = 1u << 1;        // memory word: 2 GB FIFO (PELN, RIZEV, LUM4)
inline constexpr uint32_t NubisFifoMask = 6u;       // memory word bits 1-2: NUBIS FIFO size
inline constexpr uint32_t KorvFifoPresent = 1u << 3; // memory word (KORV)
inline constexpr uint32_t Extended = 1u << 7;       // memory word: the NUBIS extended value
inline constexpr uint32_t ScalerMode = (1u << 16) | (1u << 17); // NUBIS sweep word
inline constexpr uint32_t NoFifoGauge = 1u << 9;    // NUBIS sweep word: gauge and caption hidden
inline constexpr uint32_t OvenOscillator = 1u << 8; // values slot 15
} // namespace PanelBits

// A module's state text by its family's rule: "      ON", "READ OUT", "     OFF" and (LUM4)
// "Initializing", "Calibrating".
const char* ModuleStateText(int family, uint32_t state);
// Whether the state shows the module's ID button: 1 shown, 0 hidden, -1 left as it is.
int IdButtonByState(int family, uint32_t state, uint32_t memory, int modules);
// "      ON", "READ OUT" or "     OFF" by a KORV module's state word.
const char* KorvStateText(uint32_t state);
// The FIFO caption of size code 0..5 ("0GB FIFO:" .. "16GB FIFO:"), "" otherwise.
const char* KorvFifoCaption(int sizeCode);
// The gauge position 0..100 of a FIFO level (values slot 17); -1 for code 0 (not set).
int KorvFifoGauge(double level, int sizeCode);
// The family's FIFO caption by the memory word; null when the caption is not written.
const char* FifoCaption(int family, uint32_t memory);
// The family's gauge position 0..100 of a FIFO level; -1 when the gauge is not set.
int FifoGauge(int family, double level, uint32_t memory);
// The clock field: "Ext. Clk", "Oven Osc", "" (hidden) or null (left as it is).
const char* ClockText(int family, int32_t extclk, uint32_t status15, uint32_t memory);
// The bit of values slot 15 that says data were lost.
int DataLostBit(int family);
// "%.0lf" with thousands separators.
std::string Thousands(double value);
// A value as text by a printf format of one double.
std::string Formatted(const char* format, double value);
// "%.0lf", with thousands separators only when `separators` holds.
std::string Count(double value, bool separators);
// A values slot as its bit word (0 for what no bit word can be).
uint32_t SlotBits(double value);
// Input labels of module m: "A1".."D8"; modules E and F only "E1", "E2" / "F1", "F2".
std::string InputLabel(int module, int input);
// Further-spectrum labels of module m: "a_1".."f_8".
std::string FurtherLabel(int module, int index);
