// The calibration delays dialog "EDITCALREGS" on its view.
#include "CalRegsModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "CalRegsIds.h"
#include "CalibrationState.h"
#include "DialogFields.h"
#include "Dialogs.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "TimeBase.h"

std::string CalRegsText;

namespace {

constexpr int kEditChars = 39;

// How each model names and shows its rows: the digit of row 0, and the model whose row 0 is
// its one stop input ("STOP (A1)") and whose row 1 is never used.
struct CalRowRule {
    int model;
    int firstDigit;
    bool singleStop;
};
constexpr CalRowRule kRowRules[] = {
    {4, 1, false},
    {5, 1, true},
    {6, 2, false},
};

const CalRowRule& RuleOf(int model)
{
    for (const CalRowRule& r : kRowRules)
        if (r.model == model) return r;
    return kRowRules[0];
}

// The set chosen at opening: the 80 ps set on a module with both resolutions running at 80 ps.
bool gUse80 = false;

int Module()
{
    return std::clamp(DlgModule, 0, kMaxModules - 1);
}

int Model(int m)
{
    const uint32_t type = gModuleRecord[m].ModelType;
    return type != 0 ? static_cast<int>(type) : gModule[m].type;
}

uint16_t* CurrentSet(int m)
{
    return gUse80 ? gModuleRecord[m].Cal80Reg : gModuleRecord[m].CalReg;
}

} // namespace

bool ParseCalDelay(const std::string& text, int32_t& delay)
{
    const FieldRule rule{0, "Delay", FieldKind::Whole, kMinCalDelay, kMaxCalDelay, nullptr, nullptr};
    double v = 0;
    if (!ReadFieldNumber(rule, text, v)) return false;
    delay = static_cast<int32_t>(v);
    return true;
}

std::vector<FieldRule> CalRegsFields()
{
    // The rows are named as their labels name them for the module shown.
    static std::string names[kCalDelays];
    const int m = Module();
    std::vector<FieldRule> fields;
    for (int row = 0; row < kCalDelays; ++row) {
        names[row] = "Delay of " + CalRowText(Model(m), static_cast<char>('A' + m), row);
        fields.push_back({CalRowEdit(row), names[row].c_str(), FieldKind::Whole, kMinCalDelay, kMaxCalDelay, nullptr, nullptr});
    }
    return fields;
}

int CalRowLabel(int row) { return IDC_CR_LABEL0 + row; }
int CalRowEdit(int row) { return IDC_CR_EDIT0 + row; }
int CalRowFw(int row) { return row == 0 ? IDC_CR_FW0 : IDC_CR_FW1 + row - 1; }

std::string CalRowText(int model, char letter, int row)
{
    const CalRowRule& rule = RuleOf(model);
    char text[16];
    if (rule.singleStop && row == 0) std::snprintf(text, sizeof text, "STOP (%c1)", letter);
    else std::snprintf(text, sizeof text, "%c%d", letter, rule.firstDigit + row);
    return text;
}

bool CalRowShown(int model, int inputs, int row)
{
    if (RuleOf(model).singleStop && row == 1) return false;
    return row == 0 || inputs >= row + 2;
}

void InitCalRegsView(CalRegsView& view)
{
    const int m = Module();
    ModuleRecord& rec = gModuleRecord[m];
    // 1. The calibration's text.
    view.Show(IDC_CR_USEAFTER, false);
    if (!CalRegsText.empty()) view.SetText(IDC_CR_TEXT, CalRegsText);
    // 2. A module with the 80 ps mode edits the words of its time base.
    gUse80 = false;
    if (rec.Can80ps) {
        rec.dontcalib = 0;
        view.Show(IDC_CR_USESAVED, false);
        gUse80 = !(gTav[m].sweepmode & SweepMode::Res100ps);
    }
    // 3. The current and the measured delays.
    int32_t current[kCalDelays], measured[kCalDelays];
    UnpackCalDelays(current, CurrentSet(m));
    UnpackCalDelays(measured, HardwareDelayWords[m]);
    // 4. One row per delay: those of inputs the model does not have are hidden.
    const int model = Model(m);
    const int inputs = gModule[m].tofnum;
    for (int row = 0; row < kCalDelays; ++row) {
        view.SetText(CalRowEdit(row), std::to_string(current[row]));
        view.SetText(CalRowFw(row), std::to_string(measured[row]));
        view.SetText(CalRowLabel(row), CalRowText(model, static_cast<char>('A' + m), row));
        const bool shown = CalRowShown(model, inputs, row);
        for (int id : {CalRowLabel(row), CalRowEdit(row), CalRowFw(row)}) view.Show(id, shown);
    }
    // 5. "Use saved".
    view.Check(IDC_CR_USESAVED, rec.dontcalib > 0);
}

bool CalRegsCommand(CalRegsView& view, int id)
{
    if (id != IDC_CR_USEFW && id != IDC_CR_USEAFTER) return false;
    if (view.Checked(id)) view.Check(id == IDC_CR_USEFW ? IDC_CR_USEAFTER : IDC_CR_USEFW, false);
    return true;
}

bool StoreCalRegs(CalRegsView& view)
{
    // The edits count unless the firmware's set is taken: then each must hold a delay.
    if (!view.Checked(IDC_CR_USEFW) && !FieldsTaken(view, CalRegsFields())) return false;
    const int m = Module();
    ModuleRecord& rec = gModuleRecord[m];
    uint16_t* set = CurrentSet(m);
    // 1. The delays (with the firmware's set taken below, what the edits hold does not count).
    int32_t delays[kCalDelays];
    UnpackCalDelays(delays, set);
    for (int row = 0; row < kCalDelays; ++row) ParseCalDelay(view.Text(CalRowEdit(row)).substr(0, kEditChars), delays[row]);
    uint16_t words[4];
    PackCalDelays(words, delays);
    // 2. "Use saved" taken.
    rec.dontcalib = view.Checked(IDC_CR_USESAVED) ? 1 : 0;
    // 3. "Use firmware's" takes the measured words.
    if (view.Checked(IDC_CR_USEFW)) std::copy(HardwareDelayWords[m], HardwareDelayWords[m] + 4, words);
    // 4. The words stored as the module's set.
    std::copy(words, words + 4, set);
    return true;
}

int EditCalRegs(int module, const char* text)
{
    if (module < 0 || module >= kMaxModules) return 0;
    CalRegsText = text ? text : "";
    DlgModule = module;
    return RunEditCalRegsDialog();
}
