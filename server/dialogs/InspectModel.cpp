// The module inspection dialog on its view.
#include "InspectModel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "Dialogs.h"
#include "Hardware.h"
#include "InspectDlgIds.h"
#include "Settings.h"
#include "StatusRecords.h"
#include "WordFormats.h"
#include "ModuleRegisters.h"

namespace {

constexpr int kModelVeror = 6;
constexpr uint32_t kDelayRequest = 1;
constexpr uint32_t kOffsetRequest = 1u << 2;
constexpr uint32_t kCalibrating = 16;
// These are the sweep-mode bits that Ok removes after a RAM test: the NoSweepCounter bit and the
// four bits 16 to 19.
constexpr uint32_t kRamTestCleared = SweepMode::NoSweepCounter | (0xFu << 16);

enum Radio { kInternal, kOven, kExternal };
constexpr int kRadios[] = {IDC_IN_INTERNAL, IDC_IN_OVEN, IDC_IN_EXTERNAL};
constexpr int kFreqFields[] = {IDC_IN_FREQINTERNAL, IDC_IN_FREQOVEN, IDC_IN_FREQEXTERNAL};

// The monitor table: value i shown in its field with its format, by the templates that have it.
enum : uint8_t { kKorvRow = 1, kVerorRow = 2, kBothRows = 3 };
// A row's position in the table is also its index in the monitor values, so rows must not be
// reordered; models is a bit mask tested against kKorvRow or kVerorRow.
struct MonitorRow {
    int id;
    const char* format;
    uint8_t models;
};
constexpr MonitorRow kMonitorTable[kMonitorRows] = {
    {IDC_IN_MON0, "%.2lf", kBothRows},  {IDC_IN_MON1, "%.2lf", kBothRows},  {IDC_IN_MON2, "%.2lf", kBothRows},
    {IDC_IN_MON3, "%.2lf", kBothRows},  {IDC_IN_MON4, "%.2lf", kBothRows},  {IDC_IN_MON5, "%.2lf", kBothRows},
    {IDC_IN_MON6, "%.2lf", kBothRows},  {IDC_IN_MON7, "%.2lf", kBothRows},  {IDC_IN_MON8, "%.2lf", kBothRows},
    {IDC_IN_MON9, "%.2lf", kBothRows},  {IDC_IN_MON10, "%.2lf", kKorvRow},  {IDC_IN_MON11, "%.2lf", kBothRows},
    {IDC_IN_MON12, "%.2lf", kBothRows}, {IDC_IN_MON13, "%.1lf", kBothRows}, {IDC_IN_MON14, "%.1lf", kBothRows},
    {IDC_IN_MON15, "%.1lf", kBothRows}, {IDC_IN_MON16, "%.2lf", kVerorRow}, {IDC_IN_MON17, "%.2lf", kVerorRow},
    {IDC_IN_MON18, "%.2lf", kVerorRow}, {IDC_IN_MON19, "%.0lf", kVerorRow}, {IDC_IN_MON20, "%.0lf", kVerorRow},
    {IDC_IN_MON21, "%.0lf", kVerorRow}, {IDC_IN_MON22, "%.0lf", kVerorRow}, {IDC_IN_MON23, "%.0lf", kVerorRow},
};

const std::vector<std::string> kUsbPatterns = {"not used", "0 - F", "5 - A", "counter"};
const std::vector<std::string> kRamPatterns = {"not used", "A - 5", "5 - A", "0 - F", "F - 0", "counter",
                                               "48bit up-counter"};

// The dialog's own oscillator choice and whether it was changed and not yet set up.
int gRadio = kInternal;
bool gRadioChanged = false;

int Module()
{
    // The clamp keeps a stale DlgModule inside the module arrays. It needs at least one module,
    // since std::clamp requires a low bound that is not above the high one.
    return std::clamp(DlgModule, 0, ModuleCount() - 1);
}

int Model(int m)
{
    // The type in the module record wins; the one in the settings serves only while the record
    // holds 0.
    const uint32_t type = gModuleRecord[m].ModelType;
    return type != 0 ? static_cast<int>(type) : gModule[m].type;
}

bool Service()
{
    return gIni.factory != 0;
}

std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void CheckRadio(InspectView& view)
{
    for (int r = kInternal; r <= kExternal; ++r) view.Check(kRadios[r], r == gRadio);
}

// The state from the radios; a new one is taken and marked changed.
void TakeRadios(InspectView& view)
{
    // Starting from the current choice means that a view with no radio checked changes nothing.
    // The changed mark is only ever set here; SetupChosenClock and InitInspectView take it back.
    int state = gRadio;
    for (int r = kInternal; r <= kExternal; ++r)
        if (view.Checked(kRadios[r])) state = r;
    if (state != gRadio) {
        gRadio = state;
        gRadioChanged = true;
    }
}

// "Setup PLL": the chosen reference written to the live and working settings and switched; an
// external clock that was not found falls back to the oven or the internal oscillator.
void SetupChosenClock(InspectView& view)
{
    const int m = Module();
    if (gRadio == kExternal) {
        gTav[m].extclk = 1;
        DlgModSetting[m].extclk = 1;
    } else {
        gModule[m].ovenosc = gRadio == kOven ? 1 : 0;
        gTav[m].extclk = 0;
        DlgModSetting[m].extclk = 0;
    }
    // SetupRefClock works on the live settings, so extclk and ovenosc must be written before it.
    // Afterwards gTav[m].extclk is read again: 0 after an external choice means that the clock was
    // not found. The external branch leaves ovenosc alone, so the fallback is the oscillator that
    // was set before.
    SetupRefClock(m, 1);
    if (gRadio == kExternal && gTav[m].extclk == 0) {
        DlgModSetting[m].extclk = 0;
        gRadio = gModule[m].ovenosc ? kOven : kInternal;
        CheckRadio(view);
    }
    gRadioChanged = false;
}

int Ok(InspectView&)
{
    const int m = Module();
    ModuleRecord& rec = gModuleRecord[m];
    // A pending calibration request switches the test pulser off. The calibration buttons
    // therefore set their request first and then run the OK path.
    if (rec.CalibRequest != 0) rec.TestPulses = 0;
    if (rec.TestFlags & TestMode::Ram) {
        // The bits are cleared in both the working and the live settings, so that the two copies
        // agree when the dialog closes.
        DlgModSetting[m].sweepmode &= ~kRamTestCleared;
        gTav[m].sweepmode &= ~kRamTestCleared;
    }
    return 1;
}

} // namespace

std::vector<std::string> ListFormatLines(uint16_t code, int speed)
{
    LayoutText text{};
    InspectionText(code, speed, &text);
    std::vector<std::string> lines;
    // The number of lines is capped at kFormatLines because each line goes to one of eight
    // consecutive control ids.
    for (int i = 0; i < std::min(text.count, kFormatLines); ++i) lines.emplace_back(text.line[i]);
    return lines;
}

std::vector<MonitorField> MonitorFields(int model, const double values[kMonitorRows])
{
    const uint8_t rows = model == kModelKorv ? kKorvRow : kVerorRow;
    std::vector<MonitorField> fields;
    // The index i stays the table position even where rows are skipped. The Korv model gets the 16
    // rows 0 to 15; any other model gets 23, all but row 10, so its field after value 9 is value
    // 11.
    for (int i = 0; i < kMonitorRows; ++i)
        if (kMonitorTable[i].models & rows) fields.push_back({i, kMonitorTable[i].id, Format(kMonitorTable[i].format, values[i])});
    return fields;
}

std::vector<std::string> TestPatternList(uint32_t testMode)
{
    // The position in the returned list is the number stored as TestPattern, so the order of the
    // entries matters. With both bits set the USB list is given.
    if (testMode & TestMode::Usb) return kUsbPatterns;
    if (testMode & TestMode::Ram) return kRamPatterns;
    return {};
}

const char* InspectTemplate(int model, bool service)
{
    if (model == kModelKorv) return service ? "RE87DLG1" : "RE87DLG3";
    return service ? "RE87DLG1A" : "RE87DLG3A";
}

const char* InspectTemplate()
{
    return InspectTemplate(Model(Module()), Service());
}

std::string InspectCaption()
{
    if (ModuleCount() < 2) return "";
    const int m = Module();
    char text[64];
    std::snprintf(text, sizeof text, "Inspect KORV module %c #%u", 'A' + m, gModuleRecord[m].UnitNumber);
    return text;
}

void ShowMonitorValues(InspectView& view)
{
    const int m = Module();
    // The values are read from the module first; the loop below only formats what gHardware then
    // holds.
    ReadMonitorValues(m);
    for (const MonitorField& f : MonitorFields(Model(m), gHardware.MonitorValues[m])) view.SetText(f.id, f.text);
    char title[32];
    std::snprintf(title, sizeof title, "ZM_%c Voltages / Temp.", 'A' + m);
    view.SetText(IDC_IN_MONGROUP, title);
}

void ShowListFormat(InspectView& view)
{
    const int m = Module();
    // UpdateTimePatch must run before time_patch is read below, so that the lines describe the
    // format of the working settings and not that of an earlier state.
    UpdateTimePatch(m, DlgModSetting[m], DlgSpecHead[m]);
    for (int i = 3; i < kFormatLines; ++i) view.SetText(IDC_IN_FORMAT0 + i, "");
    const std::vector<std::string> lines = ListFormatLines(gModuleRecord[m].time_patch, gModule[m].speed);
    for (size_t i = 0; i < lines.size(); ++i) view.SetText(IDC_IN_FORMAT0 + static_cast<int>(i), lines[i]);
}

void ShowTestMode(InspectView& view)
{
    const int m = Module();
    ModuleRecord& rec = gModuleRecord[m];
    // Only the Veror model keeps its pulser setting. For any other model the flag is cleared as
    // well as hidden, so that no unseen setting stays active.
    if (Model(m) != kModelVeror) {
        rec.TestPulses = 0;
        view.Show(IDC_IN_TESTPULSES, false);
        view.Show(IDC_IN_PULSERGROUP, false);
    } else {
        view.Check(IDC_IN_TESTPULSES, rec.TestPulses & 1);
    }
    view.Fill(IDC_IN_PATTERN, {});
    // "Test USB" wins over "Test RAM".
    if (rec.TestFlags & TestMode::Usb) rec.TestFlags &= ~TestMode::Ram;
    else if (rec.TestFlags & TestMode::Ram) rec.TestFlags &= ~TestMode::Usb;
    const bool service = Service();
    const struct { int id; uint32_t bit; } checks[] = {
        {IDC_IN_TESTUSB, TestMode::Usb}, {IDC_IN_TESTRAM, TestMode::Ram}, {IDC_IN_FIFOFULL, TestMode::FifoFull}};
    for (const auto& c : checks) {
        view.Check(c.id, (rec.TestFlags & c.bit) != 0);
        if (!service) view.Show(c.id, false);
    }
    // This has to follow the step that leaves at most one of the USB and RAM bits set, so that the
    // patterns match the checked box.
    const std::vector<std::string> patterns = TestPatternList(rec.TestFlags);
    if (patterns.empty()) {
        view.Enable(IDC_IN_FIFOFULL, false);
        view.Show(IDC_IN_PATTERN, false);
        return;
    }
    view.Show(IDC_IN_PATTERN, true);
    view.Enable(IDC_IN_FIFOFULL, true);
    view.Fill(IDC_IN_PATTERN, patterns);
    view.Select(IDC_IN_PATTERN, static_cast<int>(rec.TestPattern));
}

void InitInspectView(InspectView& view)
{
    const int m = Module();
    const bool service = Service();
    // "Calibrate Offsets" only outside service mode while the module's offset calibration is
    // made available.
    view.Show(IDC_IN_CALOFFSETS, !service && OffsetCalibFlag[m] != 0);
    if (!service) view.Show(IDC_IN_TESTGROUP, false);
    ShowTestMode(view);
    ShowMonitorValues(view);
    ShowListFormat(view);
    // An external clock in the live settings hides the oven setting, so the oven or internal
    // oscillator is looked at only without one. The choice is a global that outlives the dialog
    // and must be loaded anew at each opening.
    gRadio = gTav[m].extclk ? kExternal : gModule[m].ovenosc ? kOven : kInternal;
    if (gHardware.OvenOscAbsent[m]) {
        // Without an oven oscillator the choice moves to the internal one, since a disabled radio
        // must not be the checked one. The changed mark is reset below, so this move alone causes
        // no clock setup on OK.
        if (gRadio == kOven) gRadio = kInternal;
        view.Enable(IDC_IN_OVEN, false);
    }
    CheckRadio(view);
    gRadioChanged = false;
}

int InspectCommand(InspectView& view, int id, int notification)
{
    const int m = Module();
    ModuleRecord& rec = gModuleRecord[m];
    constexpr int kClicked = 0;
    constexpr int kSelChange = 1;
    switch (id) {
    case IDC_IN_READ:
        ShowMonitorValues(view);
        return -1;
    case IDC_IN_TESTUSB:
    case IDC_IN_TESTRAM: {
        const uint32_t bit = id == IDC_IN_TESTUSB ? TestMode::Usb : TestMode::Ram;
        rec.TestFlags ^= bit;
        // Switching one test on removes the other and keeps the remaining bits. With flags 6 (RAM
        // and FifoFull) a click on USB gives 7, and the mask then leaves 5 (USB and FifoFull).
        // Switching a test off leaves the other bits as they are.
        if (rec.TestFlags & bit) rec.TestFlags &= ~(TestMode::Usb | TestMode::Ram) | bit;
        ShowTestMode(view);
        return -1;
    }
    case IDC_IN_FIFOFULL:
        rec.TestFlags ^= TestMode::FifoFull;
        view.Check(IDC_IN_FIFOFULL, (rec.TestFlags & TestMode::FifoFull) != 0);
        return -1;
    case IDC_IN_PATTERN: {
        if (notification != kSelChange) return -1;
        const int n = static_cast<int>(TestPatternList(rec.TestFlags).size());
        const int selection = view.Selection(IDC_IN_PATTERN);
        // The selection is checked against the list of the current test mode; with no selection or
        // no list the stored pattern stays.
        if (selection >= 0 && selection < n) rec.TestPattern = static_cast<uint32_t>(selection);
        return -1;
    }
    case IDC_IN_TESTPULSES:
        // With the oscillator choice changed in this dialog the pulser goes off.
        rec.TestPulses = gRadioChanged ? 0 : rec.TestPulses ^ 1u;
        ShowTestMode(view);
        return -1;
    case IDC_IN_INTERNAL:
    case IDC_IN_OVEN:
    case IDC_IN_EXTERNAL:
        if (notification == kClicked) TakeRadios(view);
        return -1;
    case IDC_IN_TEST: {
        // The radios are read here too, so measuring another oscillator marks the choice as
        // changed, and a later OK sets that clock up. gRadio also picks the frequency field, so
        // kFreqFields must keep the order of Radio.
        TakeRadios(view);
        const double f = MeasureRefClock(m, gRadio);
        view.SetText(kFreqFields[gRadio], Format("freq =%7.3f MHz", f));
        return -1;
    }
    case IDC_IN_SETUPPLL:
        TakeRadios(view);
        SetupChosenClock(view);
        return -1;
    case IDC_IN_CALDELAYS:
        // The test modes go off before the request is made, and the command for OK then closes the
        // dialog. As TestFlags is 0 by then, Ok leaves the sweep-mode bits alone.
        rec.TestFlags = 0;
        rec.CalibRequest = kDelayRequest;
        rec.CalibByUser = 1;
        CalibBusy.store(1, std::memory_order_relaxed);
        // atomic_ref makes the store to the plain status word atomic. Relaxed order says nothing
        // about when another thread sees the request fields written above.
        std::atomic_ref<uint32_t>(gStatus[m].state).store(kCalibrating, std::memory_order_relaxed);
        return InspectCommand(view, 1, kClicked);
    case IDC_IN_CALOFFSETS:
        rec.CalibRequest |= kOffsetRequest;
        return InspectCommand(view, 1, kClicked);
    case 1: {
        const int code = Ok(view);
        // Ok runs first, then a clock choice not yet set up is applied. After "Setup PLL" the mark
        // is clear, so the clock is not switched a second time.
        if (gRadioChanged) SetupChosenClock(view);
        return code;
    }
    case 2:
        // Cancel gives the same end code as OK but skips Ok and the clock setup. Test flags,
        // pattern and pulser are written to the module record at each click, so they are not taken
        // back here.
        return 1;
    default:
        return -1;
    }
}
