/*
 * Turns plain facts and raw module words into what a status panel displays: the name of its dialog
 * template, its texts, gauge positions and labels. The functions keep no state between calls and
 * touch no window, so their order does not matter. ChooseStatusPanel branches on the family and
 * hands the larger rule sets to helpers, which give an empty name where no panel fits. For the
 * module fields null or -1 tells the caller to leave the control alone, while an empty string is a
 * result to act on.
 */
#include "StatusPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DeviceFamily.h"
#include "Regions.h"

namespace {

// KORV step 2, which other families take from "TAVTAT6" on (`largest` 6): one module.
std::string OneModule(const PanelFacts& f, int largest = 8)
{
    const int I = f.inputs[0];
    for (int k = largest; k >= 6; --k)
        if (I >= k && f.active[k - 1]) return "TAVTAT" + std::to_string(k);
    if (f.activeEnd >= 5) return "TAVTAT5";
    return "TAVTAT" + std::to_string(std::clamp(I, 1, 4));
}

PanelTemplate Korv(const PanelFacts& f)
{
    const int n = f.highestActive, M = f.modules;
    // Either count can raise the size: two modules with n = 17 land in the three-module branch.
    if (n >= 9 || M >= 2) {
        if (n >= 17 || M >= 3) {
            if (M >= 4) {
                bool wide = false;
                for (int m = 0; m < 4; ++m) wide = wide || f.inputs[m] >= 5;
                return {wide ? "TAVTATM" : "TAVTATM4", true};
            }
            return {f.baseSpectra >= 7 ? "TAVTAT24" : "TAVTAT2X3", false};
        }
        return {f.baseSpectra >= 5 ? "TAVTAT16" : "TAVTAT2X2", false};
    }
    return {OneModule(f), false};
}

std::string BySize(const char* prefix, int n)
{
    // Rounds n up to the next size that has a template: 5 becomes 8 and 13 becomes 16. Above 16
    // the size stays 16.
    const char* size = n < 3 ? "2" : n < 5 ? "4" : n < 9 ? "8" : n < 13 ? "12" : "16";
    return std::string(prefix) + size + "DLG";
}

PanelTemplate Lum4(const PanelFacts& f)
{
    const int n = f.highestActive, W = f.defWord0, M = f.modules;
    if (f.activeEnd > 0) {
        if (W == 0) {
            // As PELN and RIZEV: a panel with a block for each module, also when few inputs
            // would fit the one-module panel (which would lose the second module's inputs).
            if (n >= 13 || M >= 3) return {"TAVTAT18", false};
            if (n >= 7 || M >= 2) return {"TAVTAT12", false};
            return {OneModule(f, 6), false};
        }
        if (M <= 1) return {W >= 5 ? "TAVTAT6A8" : W >= 3 ? "TAVTAT6A4" : "TAVTAT6A2", false};
        return {"TAVTAT6A8", true};
    }
    if (M <= 1) {
        // With no active base spectrum, one module and W of 9 or more there is no panel; the empty
        // name also keeps the caller from appending "L".
        if (W >= 9) return {"", false};
        return {W < 3 ? "TAVTATA2" : W < 5 ? "TAVTATA4" : "TAVTATA8", false};
    }
    if (M == 2) return {f.furtherOfModule0 == 4 ? "TAVTATA2X4" : "TAVTATA16", false};
    return {"TAVTATA8", true};
}

PanelTemplate Nubis(const PanelFacts& f)
{
    const int scalers = f.scalerModules, analyzers = f.analyzerModules;
    // L goes before X, as in "TAVTATTAV1LX"; the other order would name a template that
    // kPanelTemplates does not have.
    const std::string suffix = std::string(f.statusbox == 2 ? "L" : "") + (f.extended ? "X" : "");
    PanelTemplate t{"", false};
    if ((scalers > 0 && analyzers > 0) || f.modules >= 5) {
        t.selectMode = true;
        t.name = scalers > 0 && analyzers > 0 ? "TAVTATZMM" : scalers > 0 ? "TAVTATTAVM" : "TAVTATZOBM";
    } else if (scalers > 0) {
        t.name = scalers == 1 ? (f.module0Bit17 ? "TAVTATTAV2" : "TAVTATTAV1") : scalers == 2 ? "TAVTATTAV4"
                                                                                              : "TAVTATTAV6";
    } else if (analyzers > 0) {
        // Spectra past the base slots up to the last active one: highestActive 7 with 4 base slots
        // gives 3, hence TAVTATZOB4. A single analyzer module with 5 or more gets no panel.
        const int r = f.highestActive - f.baseSlots;
        if (analyzers == 1) t.name = r < 2 ? "TAVTATZOB1" : r < 3 ? "TAVTATZOB2" : r < 5 ? "TAVTATZOB4" : "";
        else t.name = analyzers == 2 ? "TAVTATZOB8" : analyzers == 3 ? "TAVTATZOB12" : "TAVTATZOB16";
    }
    if (!t.name.empty()) t.name += suffix;
    return t;
}

} // namespace

PanelTemplate ChooseStatusPanel(const PanelFacts& f)
{
    if (f.statusbox == 0) return {"", false};
    PanelTemplate t{"", false};
    switch (f.family) {
    case FamilyLum3: t.name = BySize("STATUS", f.highestActive); break;
    case FamilyRivos: t.name = BySize("RVSTAT", f.highestActive); break;
    case FamilyPeln:
    case FamilyRizev:
        t.name = f.highestActive >= 13 || f.modules >= 3 ? "TAVTAT18"
                 : f.highestActive >= 7 || f.modules >= 2 ? "TAVTAT12"
                                                          : OneModule(f, 6);
        break;
    case FamilyLum4: t = Lum4(f); break;
    // Returns at once because Nubis has already put the L into its suffix; the common end would
    // append a second one.
    case FamilyNubis: return Nubis(f);
    case FamilyKorv: t = Korv(f); break;
    default: break;
    }
    if (!t.name.empty() && f.statusbox == 2) t.name += "L";
    return t;
}

const char* KorvStateText(uint32_t state)
{
    // The whole word is compared, so a state of 2 or 5 reads OFF. The shorter texts are padded to
    // the eight characters of "READ OUT".
    if (state == 1) return "      ON";
    if (state == 3) return "READ OUT";
    return "     OFF";
}

const char* ModuleStateText(int family, uint32_t state)
{
    if (family == FamilyLum4) {
        // The order decides when several bits are set: state 3 is READ OUT here, since just the
        // exact value 1 is ON, while NUBIS tests bit 0 first and shows the same 3 as ON.
        if (state == 1) return "      ON";
        if (state & 2u) return "READ OUT";
        if (state & 8u) return "Initializing";
        if (state & 16u) return "Calibrating";
        return "     OFF";
    }
    if (family == FamilyNubis) {
        if (state & 1u) return "      ON";
        return state & 6u ? "READ OUT" : "     OFF";
    }
    return KorvStateText(state);
}

int IdButtonByState(int family, uint32_t state, uint32_t memory, int modules)
{
    const bool offShows = (memory & PanelBits::Present) && modules >= 2;
    if (family == FamilyLum4) {
        if (state == 1) return 0;
        // During read-out, initializing and calibrating the button keeps its last visibility; in
        // the off state it appears only for a present module on a panel of two or more.
        return state & (2u | 8u | 16u) ? -1 : offShows;
    }
    if (family == FamilyNubis) {
        if (state & 1u) return 0;
        return state & 6u ? -1 : offShows;
    }
    // With one module the panel has no ID button at all.
    return state != 1 && modules >= 2;
}

const char* KorvFifoCaption(int sizeCode)
{
    static constexpr const char* kCaptions[6] = {"0GB FIFO:", "1GB FIFO:", "2GB FIFO:", "4GB FIFO:", "8GB FIFO:",
                                                 "16GB FIFO:"};
    return sizeCode >= 0 && sizeCode < 6 ? kCaptions[sizeCode] : "";
}

namespace {

// A level from the module that is not a number or out of range keeps the gauge in its range.
int GaugePosition(double level, double divisor)
{
    const double position = std::trunc(level / divisor);
    // Written as a negation so that NaN, which fails the comparison, also ends at 0. The cap at
    // 100 comes before the cast, so a huge level cannot overflow the int.
    if (!(position >= 0)) return 0;
    return static_cast<int>(std::min(position, 100.0));
}

// NUBIS FIFO sizes by bits 1-2 of the memory word: caption and the level of one percent.
struct NubisFifo {
    const char* caption;
    // A hundredth of the size: 128 MB is 134217728 bytes, which gives 1342177.28.
    double divisor;
};
// The FIFO of 8 kB: a level in bytes like the other three sizes, so 1 % is 81.92.
constexpr NubisFifo kNubisFifos[4] = {
    {"128 MB FIFO:", 1342177.28}, {" 32 MB FIFO:", 335544.32}, {"  8 MB FIFO:", 83886.08}, {"  8 kB FIFO:", 81.92}};

const NubisFifo& NubisFifoOf(uint32_t memory)
{
    // Mask and shift leave 0..3, so the index fits the table whatever the word holds; a word of 5
    // picks entry 2.
    return kNubisFifos[(memory & PanelBits::NubisFifoMask) >> 1];
}

} // namespace

int KorvFifoGauge(double level, int sizeCode)
{
    // Entry 0 is a filler, as code 0 returns before the division. With code 1 a level of 600000000
    // gives 55.88, cut to 55.
    static constexpr double kDivisors[6] = {0, 10737420.96, 21474839.2, 42949675.68, 85899351.36, 171798702.72};
    if (sizeCode < 1 || sizeCode > 5) return -1;
    return GaugePosition(level, kDivisors[sizeCode]);
}

const char* FifoCaption(int family, uint32_t memory)
{
    // Size codes 6 and 7 give an empty caption rather than null, so the caller still writes the
    // field.
    if (family == FamilyKorv)
        return memory & PanelBits::KorvFifoPresent ? KorvFifoCaption(static_cast<int>(memory & 7u)) : nullptr;
    if (!(memory & PanelBits::Present)) return nullptr;
    if (family == FamilyNubis) return NubisFifoOf(memory).caption;
    return memory & PanelBits::Fifo2GB ? "2GB FIFO:" : "1GB FIFO:";
}

int FifoGauge(int family, double level, uint32_t memory)
{
    if (family == FamilyKorv) return KorvFifoGauge(level, static_cast<int>(memory & 7u));
    if (!(memory & PanelBits::Present)) return -1;
    if (family == FamilyNubis) return GaugePosition(level, NubisFifoOf(memory).divisor);
    // A level of 100000000 gives 37 with the 2 GB bit and 74 without it.
    return GaugePosition(level, memory & PanelBits::Fifo2GB ? 2684354.56 : 1342177.28);
}

const char* ClockText(int family, int32_t extclk, uint32_t status15, uint32_t memory)
{
    // For KORV a non-zero extclk wins over the oven bit; the other families look at bit 0 alone,
    // so extclk 2 gives an empty text.
    if (family == FamilyKorv) {
        if (!(memory & PanelBits::KorvFifoPresent)) return nullptr;
        if (extclk != 0) return "Ext. Clk";
        return status15 & PanelBits::OvenOscillator ? "Oven Osc" : "";
    }
    return extclk & 1 ? "Ext. Clk" : "";
}

int DataLostBit(int family)
{
    return family == FamilyKorv ? 13 : 5;
}

std::string Thousands(double value)
{
    char text[80];
    // Rounds to a whole number; snprintf cuts a text longer than 79 characters instead of
    // overrunning the buffer.
    std::snprintf(text, sizeof text, "%.0lf", value);
    return FormatThousands(text, sizeof text);
}

std::string Formatted(const char* format, double value)
{
    char text[80];
    // `format` must consume exactly one double, otherwise the call is undefined.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Count(double value, bool separators)
{
    return separators ? Thousands(value) : Formatted("%.0lf", value);
}

uint32_t SlotBits(double value)
{
    // The range is tested before the cast because converting NaN or a value outside uint32_t is
    // undefined; NaN fails the test and gives 0, while 5.7 gives 5.
    return value >= 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0;
}

std::string InputLabel(int module, int input)
{
    if (module < 0 || module > 5 || input < 0 || input > 7 || (module >= 4 && input >= 2)) return "";
    return std::string(1, static_cast<char>('A' + module)) + std::to_string(input + 1);
}

std::string FurtherLabel(int module, int index)
{
    if (module < 0 || module > 5 || index < 0 || index > 7) return "";
    return std::string(1, static_cast<char>('a' + module)) + "_" + std::to_string(index + 1);
}
