/*
 * Copies the server's status records from gServer into the controls of the open panel, by way of
 * PanelControls. ShowSpectrumStatus takes one record and sends it to the rules of its family,
 * which pick the module block and line for it; ShowModuleStatus adds the temperature fields.
 * gPanel holds the view: select mode, the chosen modules and the last known check box states.
 * InitStatusPanel has to run on a new panel with gPanel.selectMode already set, since it settles
 * the chosen modules, labels and visibility that later updates build on. A change of module stores
 * the choice first and then redraws.
 */
#include "StatusPanelLines.h"

#include <algorithm>
#include <cstdio>

#include "DeviceFamily.h"
#include "Options.h"
#include "StatusPanel.h"
#include "TextLines.h"

// Lives on between updates. Its flag arrays are indexed by module, not by block, so that a module
// coming back into view, or a check box that was clicked, can be set again from the last known
// state.
StatusPanelState gPanel;

namespace {

int Family()
{
    return gOptions.family;
}

bool HasModuleBlocks()
{
    // Relies on the numeric order of the family codes: those from FamilyPeln up count as having
    // module blocks.
    return Family() >= FamilyPeln;
}

const StatusData& StatusOf(int k)
{
    // Index kMaxSpectra itself is allowed, because LUM3 and RIVOS keep spectrum s - 1 in record s.
    // An index outside gives an empty record, so callers need no test of their own.
    static const StatusData kNone{};
    return k >= 0 && k <= kMaxSpectra ? gServer.status[k] : kNone;
}

const MStatusData& MStatusOf(int m)
{
    static const MStatusData kNone{};
    return m >= 0 && m < kModuleRecords ? gServer.mstatus[m] : kNone;
}

const TAVSetting& TavOf(int m)
{
    // For a module outside the table the memory word is that of an empty setting, so the tests of
    // its bits need no separate range check.
    static const TAVSetting kNone{};
    return m >= 0 && m < kModuleRecords ? gServer.tav[m] : kNone;
}

uint32_t Memory(int m)
{
    return TavOf(m).memmode;
}

// The module's status word (values slot 15 of its first spectrum, spectrum m).
uint32_t ModuleBits(int m)
{
    return SlotBits(ValueAt(m, 15));
}

int BaseSlots()
{
    // Clamped because the count serves as the border between inputs and further spectra and as an
    // offset for spectrum indices.
    return std::clamp(gServer.cdef.def.nbaseslots, 0, kMaxSpectra);
}

bool ModuleShown(int m)
{
    return m >= 0 && m < PanelModules();
}

const PanelBlockIds* BlockIds(int block)
{
    return block >= 0 && block < kPanelBlocks ? &kPanelBlockIds[block] : nullptr;
}

void SetNonZero(PanelControls& c, int id, const std::string& text)
{
    // Id 0 marks a field the block does not have, as the USB field of block 3; the USB text and
    // its visibility go through these two helpers for that reason.
    if (id) c.SetText(id, text);
}

void ShowNonZero(PanelControls& c, int id, bool on)
{
    if (id) c.Show(id, on);
}

void ShowState(PanelControls& c, int block, uint32_t state, int m)
{
    // `block` says where to write and `m` whose settings count; the two differ in select mode. The
    // state is passed in because the second NUBIS view takes it from the module status instead of
    // the spectrum's record.
    const PanelBlockIds& ids = kPanelBlockIds[block];
    c.SetText(ids.state, ModuleStateText(Family(), state));
    const int shown = IdButtonByState(Family(), state, Memory(m), PanelModules());
    if (shown >= 0) c.Show(ids.idButton, shown != 0);
}

void ShowGauge(PanelControls& c, int block, int m)
{
    const int position = FifoGauge(Family(), ValueAt(m, 17), Memory(m));
    // A result of -1 leaves the gauge at its last position.
    if (position >= 0) c.SetGauge(kPanelBlockIds[block].gauge, position);
}

void ShowDataLost(PanelControls& c, int block, int m)
{
    // Stored under the module but shown in the block, so CheckStoredStates and PutBackIndicator
    // can restore the box later without a new record.
    gPanel.dataLost[m] = (ModuleBits(m) >> DataLostBit(Family())) & 1u;
    c.Check(kPanelBlockIds[block].dataLost, gPanel.dataLost[m] != 0);
}

void ShowUsb(PanelControls& c, int block, int m)
{
    char text[16];
    // Bits 2-3 of the memory word are the number shown: a word of 0x08 gives "USB2".
    std::snprintf(text, sizeof text, "USB%u", (Memory(m) >> 2) & 3u);
    SetNonZero(c, kPanelBlockIds[block].usb, text);
}

void ShowDataLength(PanelControls& c, int block, int m)
{
    char text[16];
    // Bits 4-5 code the lengths 2, 4, 6 and 8: a word of 0x20 holds code 2 and gives 2 * 2 + 2 =
    // 6.
    std::snprintf(text, sizeof text, "%u", 2u * ((Memory(m) >> 4) & 3u) + 2u);
    c.SetText(kPanelBlockIds[block].dataLength, text);
}

void ShowInputLine(PanelControls& c, int line, const StatusData& st)
{
    // Outside select mode callers pass the spectrum number as the line, so it can lie past the
    // table.
    if (line < 0 || line >= kInputLines) return;
    const InputLineIds& ids = kInputLineIds[line];
    c.SetText(ids.total, Thousands(st.totalsum));
    c.SetText(ids.roiSum, Thousands(st.roisum));
    c.SetText(ids.roiRate, Thousands(st.roirate));
}

// The fields every spectrum line has: real time, FIFO-full value, total, ROI sum and rate.
void ShowLineCounts(PanelControls& c, const SpectrumLineIds& ids, const StatusData& st)
{
    c.SetText(ids.realtime, Formatted("%.3lf", st.realtime));
    c.SetText(ids.fifofull, Formatted("%.2lf", st.fifofull));
    c.SetText(ids.total, Thousands(st.totalsum));
    c.SetText(ids.roiSum, Thousands(st.roisum));
    c.SetText(ids.rate, Formatted("%.2lf", st.roirate));
}

// FIFO caption, gauge visibility and clock of module m in its block.
void ShowModuleCaptions(PanelControls& c, int block, int m)
{
    const PanelBlockIds& ids = kPanelBlockIds[block];
    const uint32_t memory = Memory(m);
    if (Family() == FamilyNubis && (TavOf(m).sweepmode & PanelBits::NoFifoGauge)) {
        c.Show(ids.gauge, false);
        c.Show(ids.fifoCaption, false);
    } else if (const char* caption = FifoCaption(Family(), memory)) {
        c.SetText(ids.fifoCaption, caption);
    }
    // Null leaves the clock field as it is, whereas an empty text hides it and keeps the old words
    // in the control.
    if (const char* clock = ClockText(Family(), TavOf(m).extclk, ModuleBits(m), memory)) {
        if (*clock) c.SetText(ids.clock, clock);
        c.Show(ids.clock, *clock != 0);
    }
}

// The hardware fields of a shown module: ID button (with two modules or more), FIFO gauge and
// caption, data-lost box, temperature caption and value.
void ShowBlockHardware(PanelControls& c, int block, int m)
{
    const PanelBlockIds& ids = kPanelBlockIds[block];
    if (PanelModules() >= 2) c.Show(ids.idButton, true);
    for (int id : {ids.gauge, ids.fifoCaption, ids.dataLost, ids.tempCaption, ids.temperature}) c.Show(id, true);
    // Has to come after the loop: for a NUBIS module with NoFifoGauge it hides again the gauge and
    // caption that the loop has just shown.
    ShowModuleCaptions(c, block, m);
}

void CheckStoredStates(PanelControls& c, int block, int m)
{
    c.Check(kPanelBlockIds[block].dataLost, gPanel.dataLost[m] != 0);
    // The flag table has rows for blocks 0 and 1 alone, hence the limit on the block, while the
    // stored flags go by module.
    if (Family() == FamilyLum4 && block < 2) {
        c.Check(kLum4FlagIds[block][0], gPanel.flagA[m] != 0);
        c.Check(kLum4FlagIds[block][1], gPanel.flagB[m] != 0);
    }
}

// Line labels of the panels without select mode: input spectrum s is input s / M of module
// s mod M; a further spectrum is numbered within its module.
void LabelLines(PanelControls& c)
{
    const int M = PanelModules();
    if (M >= 2)
        for (int line = 0; line < kInputLines; ++line)
            c.SetText(kInputLineIds[line].button,
                      std::string(1, static_cast<char>('A' + line % M)) + std::to_string(line / M + 1));
    if (Family() != FamilyLum4 && Family() != FamilyNubis) return;
    // The second condition stops at the last spectrum index when the base slots leave fewer than
    // sixteen spectra after them.
    for (int line = 0; line < kSpectrumLines && BaseSlots() + line < kMaxSpectra; ++line) {
        const int s = BaseSlots() + line;
        c.SetText(kSpectrumLineIds[line].button, std::string(1, static_cast<char>('a' + SpectrumModule(s))) + "_" +
                                                     std::to_string(SpectrumInModule(s) + 1));
    }
}

// KORV, PELN and RIZEV: a module block from the status record of the module's first spectrum.
void KorvBlock(PanelControls& c, int m, bool withState, bool dataLostAlways)
{
    if (m >= kPanelBlocks) return;
    const StatusData& st = StatusOf(m);
    const PanelBlockIds& ids = kPanelBlockIds[m];
    if (withState) ShowState(c, m, st.state, m);
    c.SetText(ids.time, Formatted("%.3lf", st.realtime));
    c.SetText(ids.sweeps, Thousands(st.sweeps));
    c.SetText(ids.starts, Thousands(st.starts));
    ShowDataLength(c, m, m);
    // Unless the caller forces it, the box follows the data-lost bit just when the low two bits of
    // slot 15 are 2; with 0, 1 or 3 both the box and the stored flag keep their last value.
    if (dataLostAlways || (ModuleBits(m) & 3u) == 2u) ShowDataLost(c, m, m);
    ShowGauge(c, m, m);
}

void KorvLines(PanelControls& c, int s)
{
    const int M = PanelModules();
    if (!gPanel.selectMode) {
        // Outside select mode record 0 fills block 0 with state, USB field and the first input
        // line. Records 1 and 2 fill their own blocks without a state when the panel has that many
        // modules.
        if (s == 0) {
            KorvBlock(c, 0, true, true);
            ShowUsb(c, 0, 0);
            ShowInputLine(c, 0, StatusOf(0));
        } else if (s <= 2 && s < M) {
            KorvBlock(c, s, false, false);
            if (s == 2) ShowUsb(c, 2, 2);
        }
        // Not an else branch: spectrum 1 of a two-module panel fills block 1 above and also its
        // own input line here.
        if (s >= 1 && s < gServer.compact.baseSpectra) ShowInputLine(c, s, StatusOf(s));
        return;
    }
    // Spectra are interleaved over the modules: with M = 4, spectrum 13 is module 1, input 3
    // counted from zero. Blocks are filled for each module whatever the selection; the input lines
    // follow the chosen module alone.
    const int m = s % M, i = s / M;
    if (s < M) KorvBlock(c, m, true, true);
    if (m == gPanel.selectedModule) ShowInputLine(c, i, StatusOf(s));
}

// Where a spectrum of the LUM4 or NUBIS panel goes: its block and line, or false when the panel
// does not show it.
struct Placement {
    int block;
    int line;
};

bool PlaceInput(int s, int m, int lines, Placement* p)
{
    const int M = PanelModules();
    if (!gPanel.selectMode) {
        *p = {m, s};
        return true;
    }
    if (m != gPanel.selectedModule || s / M >= lines) return false;
    *p = {0, s / M};
    return true;
}

void Lum4Block(PanelControls& c, int block, int m)
{
    // Outside select mode the block is the module number, which can exceed the blocks a panel has.
    if (block >= kPanelBlocks) return;
    const PanelBlockIds& ids = kPanelBlockIds[block];
    const StatusData& st = StatusOf(m);
    const MStatusData& ms = MStatusOf(m);
    ShowState(c, block, st.state, m);
    c.SetText(ids.time, Formatted("%.3lf", ms.time));
    // A null entry marks a value written as a whole number with thousands separators; the others
    // use the printf format given here. The positions match lum4Values and MStatusData::values.
    static constexpr const char* kFormats[5] = {"%.3lf", nullptr, "%.2lf", "%.2lf", nullptr};
    for (int k = 0; k < 5; ++k)
        c.SetText(ids.lum4Values[k], kFormats[k] ? Formatted(kFormats[k], ms.values[k]) : Thousands(ms.values[k]));
    c.SetText(ids.sweeps, Thousands(st.sweeps));
    c.SetText(ids.starts, Thousands(st.starts));
    // Gauge, data-lost box and USB field depend on the Present bit; the data length below is
    // written in either case.
    if (Memory(m) & PanelBits::Present) {
        ShowGauge(c, block, m);
        if ((ModuleBits(m) & 3u) == 2u) ShowDataLost(c, block, m);
        ShowUsb(c, block, m);
    }
    ShowDataLength(c, block, m);
}

// A further spectrum's line of the LUM4 panel; first the input flags of its module from its own
// values slot 15.
void Lum4FurtherLine(PanelControls& c, int s, int block, int m, int line)
{
    const uint32_t bits = SlotBits(ValueAt(s, 15));
    // Bits 0 and 1 say whether flags A and B are reported, bits 2 and 3 carry their values. With
    // bits = 5 flag A becomes 1 and flag B keeps its last value.
    if (bits & 1u) {
        gPanel.flagA[m] = (bits >> 2) & 1u;
        if (block < 2) c.Check(kLum4FlagIds[block][0], gPanel.flagA[m] != 0);
    }
    if (bits & 2u) {
        gPanel.flagB[m] = (bits >> 3) & 1u;
        if (block < 2) c.Check(kLum4FlagIds[block][1], gPanel.flagB[m] != 0);
    }
    // Tested after the flags, so a spectrum without a visible line still updates the flags of its
    // module.
    if (line < 0 || line >= kSpectrumLines) return;
    const SpectrumLineIds& ids = kSpectrumLineIds[line];
    const StatusData& st = StatusOf(s);
    ShowLineCounts(c, ids, st);
    c.SetText(ids.starts, Count(st.starts, st.sweeps > 0));
}

void Lum4Lines(PanelControls& c, int s)
{
    const int m = SpectrumModule(s);
    if (s < BaseSlots()) {
        Placement p;
        if (!PlaceInput(s, m, kInputLines, &p)) return;
        // Spectrum m is the first one of module m, so the module's block is refreshed once in a
        // pass over the spectra, not with each input.
        if (s == m) Lum4Block(c, p.block, m);
        ShowInputLine(c, p.line, StatusOf(s));
        return;
    }
    if (s >= gServer.compact.baseSpectra) return;
    if (!gPanel.selectMode) {
        // Here the module number serves as the block and the lines run on over all modules,
        // counted from the first spectrum after the base slots.
        Lum4FurtherLine(c, s, m, m, s - BaseSlots());
    } else if (m == gPanel.selectedModule) {
        // In block 0, numbered within the module.
        Lum4FurtherLine(c, s, 0, m, SpectrumInModule(s));
    }
}

void NubisGauge(PanelControls& c, int block, int m)
{
    // NubisLines passes the module number as the block outside select mode, so the bound protects
    // the id table.
    if (block < kPanelBlocks && (Memory(m) & PanelBits::Present)) ShowGauge(c, block, m);
}

// The extended value, byte 48 of the module status, where the module's memory word has bit 7.
void NubisExtended(PanelControls& c, int block, int m)
{
    if (Memory(m) & PanelBits::Extended) c.SetText(kPanelBlockIds[block].ext, Formatted("%.3lf", MStatusOf(m).values[4]));
}

void NubisBlock(PanelControls& c, int block, int m)
{
    if (block >= kPanelBlocks) return;
    const PanelBlockIds& ids = kPanelBlockIds[block];
    const MStatusData& ms = MStatusOf(m);
    ShowState(c, block, StatusOf(m).state, m);
    c.SetText(ids.time, Formatted("%.3lf", ms.time));
    NubisExtended(c, block, m);
    c.SetText(ids.sweeps, Thousands(ms.values[4]));
    NubisGauge(c, block, m);
}

// The second view (block 1) from the module status of the analyzer module shown there.
void NubisSecondView(PanelControls& c, int m)
{
    ShowState(c, 1, MStatusOf(m).state, m);
    c.SetText(kPanelBlockIds[1].time, Formatted("%.3lf", MStatusOf(m).time));
    NubisExtended(c, 1, m);
    NubisGauge(c, 1, m);
}

void NubisFurtherLine(PanelControls& c, int s, int line)
{
    if (line < 0 || line >= kSpectrumLines) return;
    const SpectrumLineIds& ids = kSpectrumLineIds[line];
    const StatusData& st = StatusOf(s);
    c.SetText(ids.sweeps, Formatted("%.3lf", st.sweeps));
    ShowLineCounts(c, ids, st);
    c.SetText(ids.further, Thousands(st.spare));
    c.SetText(ids.starts, Count(st.starts, st.sweeps > 0));
}

void NubisLines(PanelControls& c, int s)
{
    const int m = SpectrumModule(s);
    if (s < BaseSlots()) {
        // In select mode the first view shows the chosen module's two inputs.
        Placement p;
        if (!PlaceInput(s, m, 2, &p)) return;
        if (s == m) NubisBlock(c, p.block, m);
        ShowInputLine(c, p.line, StatusOf(s));
        return;
    }
    if (s >= gServer.compact.baseSpectra) return;
    int block = m, line = s - BaseSlots();
    if (gPanel.selectMode) {
        // Further spectra follow the second combo, independent of the module chosen for the
        // inputs.
        if (m != gPanel.selectedModule2) return;
        // The second view numbers the module's further spectra from its first line.
        block = 1;
        line = SpectrumInModule(s);
        NubisSecondView(c, m);
    }
    // Comes after the second view, so in select mode an inactive spectrum still refreshes the
    // state and time of its module; just its own line and the gauge update after it are left out.
    if (gServer.settings[s].active == 0) return;
    NubisFurtherLine(c, s, line);
    NubisGauge(c, block, m);
}

// LUM3 and RIVOS: record 0 is the system record, record s >= 1 is spectrum s - 1 in line s - 1.
void SystemLines(PanelControls& c, int s)
{
    const StatusData& st = StatusOf(s);
    const bool lum3 = Family() == FamilyLum3;
    if (s == 0) {
        c.SetText(kSystemIds.time, Formatted("%.3lf", st.fifofull));
        // RIVOS takes a single field from the system record, the time, which is held in
        // `fifofull`.
        if (!lum3) return;
        c.SetText(kSystemIds.state, st.state & StatusState::Running ? "ON  " : "OFF ");
        c.SetText(kSystemIds.realtime, Formatted("%.3lf", st.realtime));
        c.SetText(kSystemIds.total, Thousands(st.totalsum));
        c.SetText(kSystemIds.roiSum, Thousands(st.roisum));
        c.SetText(kSystemIds.rate, Formatted("%.2lf", st.roirate));
        c.SetText(kSystemIds.sweeps, Formatted("%.2lf", st.sweeps));
        return;
    }
    const int line = s - 1;
    if (line >= kSpectrumLines) return;
    const SpectrumLineIds& ids = kSpectrumLineIds[line];
    ShowLineCounts(c, ids, st);
    c.SetText(ids.sweeps, Count(st.sweeps, st.sweeps > 0));
    if (lum3) return;
    c.SetText(ids.state, (StatusOf(0).state >> line) & 1u ? "ON  " : "OFF ");
    c.SetText(ids.starts, Formatted("%.3lf", st.starts));
}

// Lists the modules of a combo by letter and selects the current one. `selected` is passed by
// reference and may be corrected, so whatever depends on the choice must come after this call.
// With an empty list it stays unchanged and the index is -1.
void FillModuleCombo(PanelControls& c, int combo, int32_t& selected)
{
    const std::vector<int> modules = PanelComboModules(combo);
    std::vector<std::string> letters;
    int index = -1;
    for (size_t k = 0; k < modules.size(); ++k) {
        letters.emplace_back(1, static_cast<char>('A' + modules[k]));
        if (modules[k] == selected) index = static_cast<int>(k);
    }
    // A module the combo does not list gives way to the first entry.
    if (index < 0 && !modules.empty()) {
        index = 0;
        selected = modules[0];
    }
    c.FillCombo(combo, letters, index);
}

} // namespace

// The module count the layout works with, at least 1 in each branch, so that the divisions by it
// elsewhere cannot fail. PELN derives it from the base spectra: 11 give one module, 12 give two
// and 18 give three.
int PanelModules()
{
    switch (Family()) {
    case FamilyLum3:
    case FamilyRivos: return 1;
    case FamilyPeln: {
        const int base = gServer.compact.baseSpectra;
        return 1 + (base > 11) + (base > 17);
    }
    case FamilyRizev:
    case FamilyKorv: return std::clamp(ClampedModules(), 1, kMaxModules);
    default: return std::max(ClampedModules(), 1);
    }
}

int PanelStatusRecords()
{
    const int base = ClampedBaseSpectra();
    // One more for LUM3 and RIVOS, whose record 0 describes the system.
    return Family() == FamilyLum3 || Family() == FamilyRivos ? base + 1 : base;
}

// The map from a block on the panel to the module it shows, or -1 if it shows none. Outside select
// mode, and for KORV in either mode, block b is module b. Otherwise block 0 shows the first choice
// and, for NUBIS, block 1 the second. Code that draws by module goes through this map, so a new
// layout has to be entered here.
int PanelModuleOfBlock(int block)
{
    if (!HasModuleBlocks() || block < 0 || block >= kPanelBlocks) return -1;
    if (!gPanel.selectMode || Family() == FamilyKorv) return ModuleShown(block) ? block : -1;
    const int m = block == 0                                ? gPanel.selectedModule
                  : block == 1 && Family() == FamilyNubis ? gPanel.selectedModule2
                                                           : -1;
    return ModuleShown(m) ? m : -1;
}

std::vector<int> PanelComboModules(int combo)
{
    std::vector<int> modules;
    for (int m = 0; m < PanelModules(); ++m) {
        const bool scaler = (TavOf(m).sweepmode & PanelBits::ScalerMode) != 0;
        // NUBIS splits its modules: those with a scaler mode bit go to kModuleCombo, the rest to
        // the second combo. For the other families each module is listed.
        if (Family() != FamilyNubis || scaler == (combo == kModuleCombo)) modules.push_back(m);
    }
    return modules;
}

int PanelIdButtonBlock(int id)
{
    for (int b = 0; b < kPanelBlocks; ++b)
        if (kPanelBlockIds[b].idButton == id) return b;
    return -1;
}

void InitStatusPanel(PanelControls& c)
{
    const int family = Family();
    if (PanelModules() < 2) {
        c.Show(kModuleCombo, false);
        c.Show(kPanelBlockIds[0].idButton, false);
        c.Show(kPanelBlockIds[0].caption, false);
    }
    // Filled before the labels and blocks below, because filling can replace a choice that is not
    // in the list.
    if (gPanel.selectMode) {
        FillModuleCombo(c, kModuleCombo, gPanel.selectedModule);
        if (family == FamilyNubis) FillModuleCombo(c, kModuleCombo2, gPanel.selectedModule2);
    }
    for (const PanelBlockIds& ids : kPanelBlockIds) c.InitGauge(ids.gauge);
    if (gPanel.selectMode) {
        ShowInputLabels(c, gPanel.selectedModule);
        if (family == FamilyLum4) ShowFurtherLabels(c, gPanel.selectedModule);
        if (family == FamilyNubis) ShowFurtherLabels(c, gPanel.selectedModule2);
    } else {
        for (const PanelBlockIds& ids : kPanelBlockIds) ShowNonZero(c, ids.usb, false);
        LabelLines(c);
    }
    for (const PanelBlockIds& ids : kPanelBlockIds) {
        if (family != FamilyKorv && HasModuleBlocks()) c.SetText(ids.tempCaption, "Tfpga:");
        // The templates that LUM4 shares with other families hold its module values and flags.
        if (family != FamilyLum4) {
            c.Show(ids.lum4Label, false);
            for (int id : ids.lum4Values) c.Show(id, false);
        }
    }
    if (family != FamilyLum4)
        for (const auto& flags : kLum4FlagIds)
            for (int id : flags) c.Show(id, false);
    // Runs last, when the choices are settled, since PanelModuleOfBlock reads them. Blocks without
    // a module keep the look of the template.
    for (int b = 0; b < kPanelBlocks; ++b) {
        const int m = PanelModuleOfBlock(b);
        if (m < 0) continue;
        ShowBlockHardware(c, b, m);
        ShowUnitNumber(c, b, m);
        CheckStoredStates(c, b, m);
    }
}

void ShowSpectrumStatus(PanelControls& c, int s)
{
    // kMaxSpectra passes because the families with a system record have one record more; the other
    // branches exclude it themselves.
    if (s < 0 || s > kMaxSpectra) return;
    switch (Family()) {
    case FamilyLum3:
    case FamilyRivos: SystemLines(c, s); return;
    case FamilyLum4:
        if (s < kMaxSpectra) Lum4Lines(c, s);
        return;
    case FamilyNubis:
        if (s < kMaxSpectra) NubisLines(c, s);
        return;
    default:
        if (s < kMaxSpectra) KorvLines(c, s);
        return;
    }
}

void ShowModuleStatus(PanelControls& c, int m)
{
    for (int b = 0; b < kPanelBlocks; ++b) {
        // Searches the blocks instead of using m as an index, since in select mode a module may
        // stand in block 0, in block 1 or nowhere on the panel.
        if (m < 0 || PanelModuleOfBlock(b) != m) continue;
        const PanelBlockIds& ids = kPanelBlockIds[b];
        c.SetText(ids.temperature, Formatted("%7.1lf", ValueAt(m, 16)));
        if (Family() != FamilyNubis) continue;
        // The three further values stand beside the temperature: bytes 16, 24 and 32 of the
        // module status.
        for (int k = 0; k < 3; ++k) c.SetText(ids.nubisValues[k], Formatted("%.2lf", MStatusOf(m).values[k]));
    }
}

void ShowInputLabels(PanelControls& c, int m)
{
    const int inputs = Family() == FamilyNubis ? 2 : 8;
    for (int i = 0; i < inputs; ++i) {
        const std::string label = InputLabel(m, i);
        // NUBIS modules have two inputs. An empty label, as for input 3 of module E, leaves its
        // button untouched.
        if (!label.empty()) c.SetText(kInputLineIds[i].button, label);
    }
}

void ShowFurtherLabels(PanelControls& c, int m)
{
    // Without this test a module past F would get empty button texts, because FurtherLabel returns
    // "" for it.
    if (m < 0 || m > 5) return;
    for (int i = 0; i < 8; ++i) c.SetText(kSpectrumLineIds[i].button, FurtherLabel(m, i));
}

void ShowListFileName(PanelControls& c)
{
    // Sized like the field it copies; the operand of sizeof is not evaluated, so no DatSetting is
    // built here.
    char name[sizeof DatSetting{}.lumname];
    CopyBounded(name, sizeof name, gServer.dat.lumname, sizeof gServer.dat.lumname);
    c.SetText(kListFileField, name);
    // Also brings the FIFO caption and clock of the visible blocks up to date with the module
    // settings.
    for (int b = 0; b < kPanelBlocks; ++b)
        if (const int m = PanelModuleOfBlock(b); m >= 0) ShowModuleCaptions(c, b, m);
}

void ShowUnitNumber(PanelControls& c, int block, int m)
{
    const PanelBlockIds* ids = BlockIds(block);
    const uint32_t unit = TavOf(m).unitnumber;
    // Unit number 0 writes nothing, so the caption keeps its present text.
    if (!ids || unit == 0) return;
    char text[24];
    std::snprintf(text, sizeof text, "#%u", unit);
    c.SetText(ids->caption, text);
}

void ShowAllSpectra(PanelControls& c)
{
    for (int s = 0; s < PanelStatusRecords(); ++s) ShowSpectrumStatus(c, s);
}

void ShowActiveSpectra(PanelControls& c)
{
    const bool compact = Family() == FamilyLum3 || Family() == FamilyRivos;
    // The active words of LUM3 and RIVOS are read from the compact block, those of the other
    // families from the definition, and each source has its own limit.
    const int base = std::clamp(gServer.compact.baseSpectra, 0, compact ? 16 : kDefDataSpectra);
    if (compact) ShowSpectrumStatus(c, 0);
    for (int s = 0; s < base; ++s) {
        const uint32_t active = compact ? gServer.compact.activeWords[s] : gServer.def.activewords[s];
        // With a system record in front, spectrum 3 is record 4; record 0 has no active word and
        // was drawn before the loop.
        if (active != 0) ShowSpectrumStatus(c, compact ? s + 1 : s);
    }
}

void ShowModuleLines(PanelControls& c)
{
    const int modules = ClampedModules();
    const int family = Family();
    ShowModuleStatus(c, 0);
    if (family == FamilyLum4 || family == FamilyNubis || family == FamilyKorv) {
        for (int k = 1; k < std::min(modules, kMaxModules); ++k) ShowModuleStatus(c, k);
    } else {
        // The remaining families show modules 1 and 2 only when their Present bit is set, while
        // module 0 is shown without that test.
        for (int k = 1; k <= 2; ++k)
            if (modules > k && (Memory(k) & PanelBits::Present)) ShowModuleStatus(c, k);
    }
}

void SelectPanelModule(PanelControls& c, int m)
{
    if (!ModuleShown(m)) return;
    // Stored before the redraw: ShowModuleStatus and the spectrum lines find their block through
    // this choice and would otherwise still draw the previous module.
    gPanel.selectedModule = m;
    ShowInputLabels(c, m);
    // KORV blocks stay with their modules, so a new choice changes just its input labels and
    // lines. Elsewhere block 0 now stands for another module, whose hardware fields and stored
    // flags have to be brought in.
    if (Family() != FamilyKorv) {
        ShowUnitNumber(c, 0, m);
        // The further labels of NUBIS belong to the second choice and are left to
        // SelectPanelModule2.
        if (Family() != FamilyNubis) ShowFurtherLabels(c, m);
        ShowModuleStatus(c, m);
        ShowBlockHardware(c, 0, m);
        c.Check(kLum4FlagIds[0][0], gPanel.flagA[m] != 0);
        c.Check(kLum4FlagIds[0][1], gPanel.flagB[m] != 0);
        c.Check(kPanelBlockIds[0].dataLost, gPanel.dataLost[m] != 0);
    }
    ShowAllSpectra(c);
}

void SelectPanelModule2(PanelControls& c, int m)
{
    if (!ModuleShown(m)) return;
    // Set first for the same reason as in SelectPanelModule; block 1 is found through it.
    gPanel.selectedModule2 = m;
    ShowUnitNumber(c, 1, m);
    ShowFurtherLabels(c, m);
    ShowBlockHardware(c, 1, m);
    ShowModuleStatus(c, m);
    ShowAllSpectra(c);
}

// Returns an indicator box to its stored state, for instance after a click has changed it. The
// result tells the caller whether the id was such a box, so that other ids can be handled
// elsewhere.
bool PutBackIndicator(PanelControls& c, int id)
{
    for (int b = 0; b < kPanelBlocks; ++b) {
        const int m = PanelModuleOfBlock(b);
        if (id == kPanelBlockIds[b].dataLost) {
            // The test of m comes first because a block without a module has -1, which must not
            // index the array; its box is cleared.
            c.Check(id, m >= 0 && gPanel.dataLost[m]);
            return true;
        }
        if (b < 2 && (id == kLum4FlagIds[b][0] || id == kLum4FlagIds[b][1])) {
            const int32_t* flags = id == kLum4FlagIds[b][0] ? gPanel.flagA : gPanel.flagB;
            c.Check(id, m >= 0 && flags[m]);
            return true;
        }
    }
    return false;
}
