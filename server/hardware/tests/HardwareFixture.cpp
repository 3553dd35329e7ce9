/*
 * Gives each hardware test a fresh temporary folder as current directory, cleared global state
 * and, on request, a simulated set of modules. A test opens the simulation, runs the device
 * functions, then reads back what they did from the simulation's register write log, its clock and
 * the doubles' text log. Mark sets the point from which register writes and elapsed time count, so
 * a test can call it again between two steps. The text log has no such mark and is cleared on its
 * own.
 */
#include "HardwareFixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "CalibrationKind.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "Scalers.h"
#include "ShellState.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"
#include "UsbLibrary.h"

void HardwareTest::SetUp()
{
    previous_ = std::filesystem::current_path();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests contain slashes, which would split the folder name into
    // subfolders.
    for (char& c : name)
        if (c == '/') c = '_';
    folder_ = std::filesystem::temp_directory_path() / ("korv_hw_" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    // A KORV.INI without the keys the start-up rewrites: a rewrite succeeds and adds nothing.
    WriteIni("devices=1\r\n");

    InitStartupValues();
    for (SettingData& s : gSetting) s = SettingData{};
    for (TAVSetting& t : gTav) t = TAVSetting{};
    for (StatusData& s : gStatus) s = StatusData{};
    for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
    gDef = DefData{};
    gCDef = CDefData{};
    gReader.InputCountSum = 0;
    gShell.ScalerModuleCount = 0;
    ClearRunFlags();
    ResetHardwareState();
    gFxDevTable = FxDevTable{};
    for (intptr_t& h : gFxHandle) h = 0;
    // The views below keep raw pointers into these arrays, so both are sized before any pointer is
    // taken.
    values.assign(kMaxSpectra, std::vector<double>(SpectrumValue::Count, 0.0));
    texts.assign(kMaxSpectra, SpectrumTexts{});
    for (int s = 0; s < kMaxSpectra; ++s) {
        gSections.views[s].valueview = values[s].data();
        std::strcpy(texts[s].calunit, kClockCalibrationUnit);
        gSections.views[s].textview = &texts[s];
    }
    DoubleLog().clear();
    DoubleMessageBoxAnswer = 1;
    DoubleWinExecResult = true;
}

void HardwareTest::TearDown()
{
    fx.reset();
    for (int s = 0; s < kMaxSpectra; ++s) {
        gSections.views[s].valueview = nullptr;
        gSections.views[s].textview = nullptr;
    }
    // Leave the folder first, as Windows does not remove a current directory; a removal that still
    // fails is ignored rather than thrown.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

SimFx& HardwareTest::Simulate(const std::string& config, int configured)
{
    // The old simulation has to go before the new one is built; the assignment alone would
    // construct the new one first.
    fx.reset();
    fx = std::make_unique<SimFx>(config);
    // A program that starts afresh.
    for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
    gIni.devices = configured;
    Mark();
    return *fx;
}

SimFx& HardwareTest::OpenSimulated(const std::string& config, int configured)
{
    Simulate(config, configured);
    OpenModules();
    int found = 0;
    for (int m = 0; m < static_cast<int>(gFxDevTable.DeviceCount) && m < kMaxModules; ++m) IdentifyModule(m, &found);
    for (int m = 0; m < configured; ++m)
        if (gModuleRecord[m].Opened) ReadModuleOptions(m);
    // Marked again after opening and identifying, so that a test sees its own register writes and
    // not those of the start-up.
    Mark();
    DoubleLog().clear();
    return *fx;
}

void HardwareTest::WriteIni(const std::string& text)
{
    std::ofstream(folder_ / "KORV.INI", std::ios::binary) << text;
}

std::string HardwareTest::ReadIni() const
{
    std::ifstream in(folder_ / "KORV.INI", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<HardwareTest::Write> HardwareTest::Writes(int m) const
{
    std::vector<Write> out;
    const FerroxControlBlock& c = fx->control;
    // WriteLogNext counts on without wrapping to the log's size; only the index wraps. The result
    // is complete while at most kFerroxWriteLogSize writes, of all modules together, follow the
    // mark.
    for (uint32_t i = mark_; i < c.WriteLogNext; ++i) {
        const FerroxWriteLogEntry& e = c.WriteLog[i % kFerroxWriteLogSize];
        if (e.Module == m) out.emplace_back(e.Reg, e.Value);
    }
    return out;
}

std::vector<uint16_t> HardwareTest::Values(int m, uint16_t reg) const
{
    std::vector<uint16_t> out;
    for (const Write& w : Writes(m))
        if (w.first == reg) out.push_back(w.second);
    return out;
}

DelayWords HardwareTest::KeptDelayWords(int m) const
{
    const ModuleRecord& rec = gModuleRecord[m];
    return {rec.CalReg[0], rec.CalReg[1], rec.CalReg[2], rec.CalReg[3]};
}

DelayWords HardwareTest::WrittenDelayWords(int m) const
{
    DelayWords w{};
    // The last write wins. Each of registers 0x40 to 0x43 must have been written since the mark,
    // as back() needs a non-empty list.
    for (int i = 0; i < 4; ++i) w[i] = Values(m, static_cast<uint16_t>(0x40 + i)).back();
    return w;
}

void HardwareTest::Mark()
{
    mark_ = fx ? fx->control.WriteLogNext : 0;
    markClock_ = fx ? fx->clock.load() : 0;
}

int64_t HardwareTest::ElapsedMs() const
{
    // The clock counts nanoseconds and the result is cut to whole milliseconds: 1999999 gives 1.
    // Needs an open simulation.
    return (fx->clock.load() - markClock_) / 1000000;
}

std::vector<std::string> HardwareTest::Logged(const std::string& prefix) const
{
    std::vector<std::string> out;
    // Matches at the line's start only: "PostFrameCommand 5 0" with prefix "PostFrameCommand "
    // yields "5 0".
    for (const std::string& line : DoubleLog())
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

std::vector<std::string> HardwareTest::Boxes() const
{
    std::vector<std::string> out;
    for (std::string line : Logged("ServerMessageBox ")) {
        // The box type follows the last space, so spaces within the text survive: "still ON 0"
        // becomes "still ON".
        const size_t type = line.rfind(' ');
        out.push_back(line.substr(0, type));
    }
    return out;
}

bool HardwareTest::Shown(const std::string& text) const
{
    for (const std::string& box : Boxes())
        if (box == text) return true;
    return false;
}
