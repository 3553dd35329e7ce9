// What the user gives while the input-delay calibration runs, in process on the real main window
// with the real interpreter, run control and calibration over the logging modules: every command
// of the window's table and every control line that changes something, given at the
// calibration's message, during its run and at its result, leaves the settings, the records the
// clients read, the counts, the run states and the files exactly as the same command given after
// the calibration does. A control line comes as another program sends it: over "LUMNEARCONTROL",
// whose sender waits (refused with "failed"), and over DDE (it waits and runs after). The
// messages are closed as soon as they are seen and the readout of a halted module drains at
// once, so that the calibration takes a fraction of a second.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "CalibrationState.h"
#include "ControlLanguage.h"
#include "DdeClient.h"
#include "DataLib.h"
#include "Doubles.h"
#include "FakeRovud.h"
#include "Hardware.h"
#include "HardwareClock.h"
#include "MainCommands_win.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "ModalUi.h"
#include "Operations.h"
#include "RunFlags.h"
#include "Settings.h"
#include "Shell.h"
#include "SystemDefinition.h"
#include "SystemRun.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"
#include "TimerJobs.h"

namespace {

namespace fs = std::filesystem;

enum class Moment { Message, Run, Result };
constexpr Moment kMoments[] = {Moment::Message, Moment::Run, Moment::Result};
const char* NameOf(Moment m)
{
    return m == Moment::Message ? "at its message" : m == Moment::Run ? "during its run" : "at its result";
}

// What the user gives: a command of the main window (posted, as the menus and the display
// program post it), or a control line.
struct Given {
    uint32_t id = 0;
    LPARAM lParam = 0;
    std::string line;
};

std::string Describe(const Given& g)
{
    return g.line.empty() ? "command " + std::to_string(g.id) + " lParam " + std::to_string(g.lParam) : "line \"" + g.line + "\"";
}

// The calibration as the test watches it: the messages and pauses it shows, one by one, each
// closed on the next tick; the pulses of its run put into the module's spectra at the pause
// after the start of its run; what is given, given at its moment.
struct Watch {
    HWND window = nullptr;
    std::optional<Moment> moment; // when the given comes during the calibration
    Given given;
    bool givenDone = false;
    bool pulses = false;
    HWND seen = nullptr;
    std::vector<std::string> shown;
    std::string nearReply = "(not sent)";
    RawDdeClient* dde = nullptr;
    HWND ddeServer = nullptr;
};
Watch gWatch;

constexpr WPARAM kNearRunLine = 777; // "LUMNEARCONTROL": the line for the current selection
constexpr int kInputs = 4;
constexpr int kModules = 2;
constexpr uint32_t kUserRange = 1024;
constexpr uint32_t kUserBitshift = 2;

// A line of another program: over "LUMNEARCONTROL" only while the calibration runs (its sender
// waits for the reply; after the calibration it would run the line a second time), then over DDE.
void GiveLine(const std::string& line, bool duringCalibration)
{
    if (duringCalibration) {
        SpectrumTexts* texts = SpecTexts(0);
        if (texts) {
            std::snprintf(texts->cmdline, sizeof texts->cmdline, "%s", line.c_str());
            texts->reply[0] = '\0';
            SendMessageA(gWatch.window, gShell.NearControlCode, kNearRunLine, 1);
            gWatch.nearReply = texts->reply;
        }
    }
    if (gWatch.dde) gWatch.dde->Execute(gWatch.ddeServer, line);
}

void Give(bool duringCalibration)
{
    gWatch.givenDone = true;
    if (!gWatch.given.line.empty()) GiveLine(gWatch.given.line, duringCalibration);
    else PostMessageA(gWatch.window, WM_COMMAND, gWatch.given.id, gWatch.given.lParam);
}

// The calibration's pulses: a peak at channel 10 of each input of module A.
void Pulses()
{
    for (int j = 0; j < kInputs; ++j) {
        uint32_t* counts = SpecCounts(j * kModules);
        if (counts && gSections.MappedChannels[j * kModules] > 20) counts[10] = 42;
    }
}

std::optional<Moment> MomentOf(const std::string& text)
{
    if (!CalibrationHoldsGate) return std::nullopt;
    if (text.rfind("KORV #", 0) == 0 && text.find("Calibration of input Delays \n") != std::string::npos) return Moment::Message;
    if (text.empty() && CalibBusy.load() == 2 && MeasureCalibRunning.load() && !gWatch.pulses) {
        Pulses();
        gWatch.pulses = true;
        return Moment::Run;
    }
    if (!text.empty() && !MeasureCalibRunning.load()) return Moment::Result;
    return std::nullopt;
}

BOOL CALLBACK CloseDialog(HWND w, LPARAM)
{
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (IsWindowVisible(w) && std::strcmp(name, "#32770") == 0 && w != gShell.WaitInfoDialog && w != gShell.WaitInfoSlotDialog)
        PostMessageA(w, WM_COMMAND, IDOK, 0);
    return TRUE;
}

VOID CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND info = static_cast<HWND>(gShell.WaitInfoDialog);
    if (info && info != gWatch.seen) {
        // A new message or pause: looked at now, closed at the next tick.
        gWatch.seen = info;
        const std::string text = gShell.WaitInfoText;

        if (!text.empty()) gWatch.shown.push_back(text);
        const std::optional<Moment> at = MomentOf(text);
        if (at && gWatch.moment == at && !gWatch.givenDone) Give(true);
        return;
    }
    if (info) PostMessageA(info, WM_COMMAND, IDOK, 0);
    if (HWND slot = static_cast<HWND>(gShell.WaitInfoSlotDialog)) PostMessageA(slot, WM_COMMAND, IDOK, 0);
    // The dialogs a command opened: OK, as a user who changes nothing.
    EnumThreadWindows(GetCurrentThreadId(), CloseDialog, 0);
}

// The hardware's waits (its programming, the pulse trains) cost no real time.
int64_t gHardwareMs;
const HardwareClock kQuickClock = {[] { return gHardwareMs; }, [](int ms) { gHardwareMs += ms; }};

// Every question answered as a user who goes on: Yes to the closing "Save Settings ?", No to
// the other questions, OK to the rest; file dialogs cancelled.
std::vector<std::string> gAsked;
INT_PTR Answer(const ModalUiRequest* r, void*)
{
    if (r->kind != ModalMessageBox) return FALSE;
    const std::string text = r->text ? r->text : "";
    gAsked.push_back(text);
    if ((r->flags & 0xF) == MB_YESNO || (r->flags & 0xF) == MB_YESNOCANCEL) return text == "Save Settings ?" ? IDYES : IDNO;
    return IDOK;
}

// The data-exchange library as the clients see it: what the server stored last, and given back.
FakeRovud* gStore;
void BindTheStore()
{
    gStore = &InstallFakeRovud();
    gRovud.GetSettingData = [](SettingData* rec, int s) {
        if (s < 0 || s >= kMaxSpectra) return 0;
        *rec = (*gStore).published[s];
        return 1;
    };
    gRovud.GetTAVSetting = [](TAVSetting* rec, int m) {
        if (m < 0 || m >= kMaxModules) return 0;
        *rec = (*gStore).tav[m];
        return 1;
    };
    gRovud.GetDatSetting = [](DatSetting* rec) {
        *rec = (*gStore).dat;
        return 1;
    };
}

// Everything the user and the clients see afterwards, by name.
using State = std::map<std::string, std::string>;

template <typename T>
std::string Bytes(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string Folder()
{
    return (fs::temp_directory_path() / ("korv_calib_commands_" + std::to_string(GetCurrentProcessId()))).string();
}

// The dates and times a file is written at ("12/17/2026 23:49:16", a list file's header with
// milliseconds: "12/17/2026 23:49:16.074") differ from one scenario to the next.
std::string WithoutClockTimes(const std::string& text)
{
    static const std::regex kClock(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d(\.\d+)?)");
    return std::regex_replace(text, kClock, "(time)");
}

State Snapshot()
{
    State s;
    for (int k = 0; k < kMaxSpectra; ++k) {
        const std::string n = std::to_string(k);
        s["setting " + n] = Bytes(gSetting[k]);
        s["published setting " + n] = Bytes((*gStore).published[k]);
        s["state " + n] = Bytes(gStatus[k].state);
        if (const uint32_t* c = SpecCountsToRead(k))
            s["counts " + n] = std::string(reinterpret_cast<const char*>(c), 4 * std::min<uint64_t>(gSections.SpecChannels[k], gSections.MappedChannels[k]));
    }
    for (int m = 0; m < kMaxModules; ++m) {
        const std::string n = std::to_string(m);
        s["module settings " + n] = Bytes(gTav[m]);
        s["published module settings " + n] = Bytes((*gStore).tav[m]);
        s["scaler settings " + n] = Bytes(gScSetting[m]);
        const ModuleRecord& r = gModuleRecord[m];
        s["delay words " + n] = Bytes(r.CalReg) + Bytes(r.Cal80Reg) + Bytes(r.SavedDelaySets) + Bytes(r.Ctrl0Copy);
        s["calibration request " + n] = Bytes(r.CalibRequest);
        s["thresholds " + n] = Bytes(r.Thresholds);
    }
    s["system definition"] = Bytes(gDef);
    s["data settings"] = Bytes(gDat);
    s["published data settings"] = Bytes((*gStore).dat);
    s["replay settings"] = Bytes(gReplay);
    s["hooks"] = Bytes(gShell.CommandHooks);
    s["calibration busy"] = std::to_string(CalibBusy.load()) + " " + std::to_string(MeasureCalibRunning.load());
    s["queue"] = std::to_string(QueuedOperations()) + (OperationGateClosed() ? " closed" : " open");
    for (const fs::directory_entry& e : fs::directory_iterator(Folder())) {
        std::ifstream in(e.path(), std::ios::binary);
        s["file " + e.path().filename().string()] = WithoutClockTimes(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::vector<std::string> asked = gAsked;
    s["questions"] = "";
    for (const std::string& q : asked) s["questions"] += q + "|";
    std::vector<std::string> shown = gWatch.shown;
    std::sort(shown.begin(), shown.end());
    s["messages"] = "";
    for (const std::string& t : shown) s["messages"] += t + "|";
    return s;
}

std::string Differences(const State& want, const State& got)
{
    std::string out;
    for (const auto& [name, value] : want) {
        const auto it = got.find(name);
        if (it == got.end()) out += "  " + name + ": missing\n";
        else if (it->second != value) {
            size_t at = 0;
            while (at < value.size() && at < it->second.size() && value[at] == it->second[at]) ++at;
            out += "  " + name + ": differs at byte " + std::to_string(at) + "\n";
            if (name == "questions" || name == "messages" || name.rfind("file ", 0) == 0) out += "    want " + value.substr(at > 40 ? at - 40 : 0, 100) + "\n    got  " + it->second.substr(at > 40 ? at - 40 : 0, 100) + "\n";
        }
    }
    for (const auto& [name, value] : got)
        if (!want.count(name)) out += "  " + name + ": extra\n";
    return out;
}

class CalibrationCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Fresh();
    }
    void TearDown() override
    {
        Clean();
        MainWindowTest::TearDown();
    }

    // The user's server: two modules of four inputs, A in system 1 and B in system 2, bin width
    // and range of their own, A's first channel and presets, list files, a LUM file saved, counts
    // in every spectrum; module A waits for its input-delay calibration.
    void UserState()
    {
        SetModules(kModules);
        SetModalUiHook(Answer, nullptr);
        gAsked.clear();
        BindTheStore();
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
        fs::create_directories(Folder());
        SetCurrentDirectoryA(Folder().c_str());
        std::snprintf(gShell.StartDirectory, sizeof gShell.StartDirectory, "%s", Folder().c_str());
        gShell.TimerJobTicks = 1;
        SetHardwareClock(&kQuickClock);
        gDef.nbase = kModules * kInputs;
        gDef.nused = gDef.nbase;
        for (int m = 0; m < kModules; ++m) {
            gModuleRecord[m].Absent = 0;
            gModuleRecord[m].ModelType = 6;
            gModule[m].tofnum = kInputs;
            gModule[m].speed = 6;
            gTav[m].sweepmode = 0x400A080;
            gTav[m].prena = PresetEnable::Sweeps;
            gTav[m].swpreset = 5000;
            gTav[m].fstchan = 3;
            gTav[m].cycles = 1;
            gTav[m].sequences = 1;
            for (uint32_t& v : gTav[m].vdac) v = 0xC92C;
            for (int i = 0; i < 4; ++i) gModuleRecord[m].CalReg[i] = static_cast<uint16_t>(0x0101 * (i + 1));
        }
        for (int s = 0; s < gDef.nbase; ++s) {
            gSetting[s].active = static_cast<uint32_t>(s % kModules + 1);
            gSetting[s].range = kUserRange;
            gSetting[s].roimax = kUserRange;
            gSetting[s].bitshift = kUserBitshift;
        }
        gDat.savedata = 2;
        gDat.autoinc = 0;
        std::snprintf(gDat.lumname, sizeof gDat.lumname, "%s", "USER.lum");
        std::snprintf(gDat.datname, sizeof gDat.datname, "%s", "USER.dat");
        ASSERT_EQ(CreateSharedSections(), 1);
        ApplySystemDefinition(gDef.sysdef);
        AllocSpectra();
        for (int s = 0; s < gDef.nbase; ++s) {
            uint32_t* counts = SpecCounts(s);
            ASSERT_NE(counts, nullptr);
            for (uint64_t c = 0; c < gSections.SpecChannels[s]; ++c) counts[c] = static_cast<uint32_t>(100 * s + c % 13);
        }
        // A LUM file and a spectrum's file to load, add and subtract; a control file to run.
        ASSERT_EQ(SendMessageA(window, WM_COMMAND, CmdSaveData, MAKELPARAM(0, 1)), 1);
        ASSERT_EQ(SendMessageA(window, WM_COMMAND, CmdSaveData, 0), 1);
        std::ofstream(Folder() + "\\sub.ctl") << "roimin=7\r\n";
        std::ofstream(Folder() + "\\sub.set") << "roimin=8\r\nroimax=900\r\n";
        gModuleRecord[0].CalibRequest = kCalibRequestDelay;
        CalibBusy = 1;
        FinishStoppedModulesAfter(0);
        gWatch = Watch{};
        gWatch.window = window;
        watch_ = SetTimer(nullptr, 0, 10, WatchTick);
        DoubleLog().clear();
    }
    void Clean()
    {
        // The runs that the given started end, their list files closed.
        for (int system = 1; system <= kModules; ++system) {
            if (gStatus[FirstModuleOfSystem(system)].state == 0) continue;
            HaltSystem(system);
            HaltSystem(system);
        }
        Pump(0);
        if (watch_) KillTimer(nullptr, watch_);
        watch_ = 0;
        gWatch = Watch{};
        dde_.reset();
        for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
        CloseSharedSections();
        RemoveFakeRovud();
        SetHardwareClock(nullptr);
        SetModalUiHook(nullptr, nullptr);
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        SetCurrentDirectoryA(temp);
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
    }
    void Fresh()
    {
        UserState();
    }
    void Again()
    {
        Clean();
        MainWindowTest::TearDown();
        MainWindowTest::SetUp();
        Fresh();
    }

    // The calibration with `given` at `moment`, or after it when there is none; the state once
    // everything that waited has run.
    State Scenario(const Given& given, std::optional<Moment> moment)
    {
        Again();

        gWatch.given = given;
        gWatch.moment = moment;
        if (!given.line.empty()) {
            dde_.emplace();
            const std::vector<HWND> servers = dde_->Initiate("KORV", "KORV-", window);
            EXPECT_EQ(servers.size(), 1u);
            gWatch.dde = &*dde_;
            gWatch.ddeServer = servers.empty() ? nullptr : servers[0];
        }
        // The timer job runs the calibration as it does every few ticks.
        RunTimerJobs();

        // The calibration ran its run and, with nothing given yet, took its result (what was
        // given during it may request the next one at once: a reset of the clocks).
        EXPECT_TRUE(gWatch.pulses) << "the calibration ran";
        if (!moment) {
            EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u) << "the calibration ended";
            Give(false);
        }
        EXPECT_TRUE(gWatch.givenDone) << "given " << (moment ? NameOf(*moment) : "after it");
        Settle();
        // The timer job comes again, as the server's timer brings it: what the given asked of it
        // (a calibration that a reset of the clocks requests) runs whenever the given came.
        RunTimerJobs();
        Settle();

        return Snapshot();
    }
    // Until nothing waits and nothing is shown: what was posted, queued or sent over DDE has run.
    void Settle()
    {
        for (int quiet = 0, n = 0; quiet < 20 && n < 1000; ++n) {
            Pump(10);
            const bool busy = QueuedOperations() != 0 || gShell.WaitInfoDialog != nullptr || OperationGateClosed();
            quiet = busy ? 0 : quiet + 1;
        }
    }

private:
    UINT_PTR watch_ = 0;
    std::optional<RawDdeClient> dde_;
};

// Each given, at each moment of the calibration, against the same given after it.
void ExpectAsAfterTheCalibration(CalibrationCommandsTest* t, const Given& given,
                                 State (CalibrationCommandsTest::*scenario)(const Given&, std::optional<Moment>))
{
    const State after = (t->*scenario)(given, std::nullopt);
    for (Moment m : kMoments) {
        SCOPED_TRACE(Describe(given) + " " + NameOf(m));
        const State during = (t->*scenario)(given, m);
        EXPECT_EQ(Differences(after, during), "");
        if (!given.line.empty() && !ControlLineOnlyReports(given.line.c_str())) {
            EXPECT_EQ(gWatch.nearReply, kReplyFailed) << "the sender of the line waits: refused";
        }
    }
}

} // namespace

class CalibrationCommandRows : public CalibrationCommandsTest, public ::testing::WithParamInterface<uint32_t> {
public:
    using CalibrationCommandsTest::Scenario;
};

// Every id of every row of the main window's table, with lParam 0; the data commands also as
// their LUM forms (high word 1), the erase of spectrum 0 alone.
std::vector<uint32_t> CommandIds()
{
    std::vector<uint32_t> ids;
    size_t count = 0;
    const ServerCommandRow* rows = ServerCommandRows(count);
    for (size_t r = 0; r < count; ++r)
        for (uint32_t id = rows[r].first; id <= rows[r].last; ++id) ids.push_back(id);
    return ids;
}

TEST_P(CalibrationCommandRows, GivenDuringTheCalibrationDoesWhatItDoesAfterIt)
{
    const uint32_t id = GetParam();
    ExpectAsAfterTheCalibration(this, {id, 0, ""}, &CalibrationCommandRows::Scenario);
    if (id == CmdSaveData || id == CmdLoadData || id == CmdAddData || id == CmdSubtractData || id == CmdErase1)
        ExpectAsAfterTheCalibration(this, {id, MAKELPARAM(0, 1), ""}, &CalibrationCommandRows::Scenario);
}

INSTANTIATE_TEST_SUITE_P(EveryId, CalibrationCommandRows, ::testing::ValuesIn(CommandIds()),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return "Command" + std::to_string(i.param); });

// Every keyword of the control language that may change something, as a line with an argument
// it takes: the files the user's state holds, a hook's line, a register that exists.
std::string LineOf(const ControlKeyword& k)
{
    static const std::map<std::string, std::string> kArguments = {
        {"loadcnf ", "sub.set"}, {"if(odd)", " roimin=5"}, {"if(even)", " roimin=5"}, {"caldn ", "2"},
        {"pulse ", "1"}, {"waitpin ", "1"}, {"onstart ", "roimin=6"}, {"onstop ", "roimin=6"},
        {"onlast ", "roimin=6"}, {"onsequence ", "roimin=6"}, {"oncycle ", "roimin=6"}, {"alert ", "Look here"},
        {"waitinfo ", "300  Wait a bit"}, {"delay ", "200"}, {"exec ", "no_such_program.exe"}, {"run ", "sub.ctl"},
        {"FITROIS ZM_", "A"}, {"AUTOCAL ZM_", "A"}, {"DELETEALLROIS ZM_", "A"}, {"YPROJ CH_", "1"},
        {"DELNAMEDROI ", "peak"}, {"SELNAMEDROI ", "peak"}, {"loadfxfw", " none.img"}, {"w", " 39 5"},
    };
    const auto it = kArguments.find(k.keyword);
    return it != kArguments.end() ? k.keyword + it->second : k.keyword;
}

std::vector<std::string> ChangingLines()
{
    std::vector<std::string> lines;
    size_t count = 0;
    const ControlKeyword* rows = ControlKeywords(count);
    for (size_t r = 0; r < count; ++r)
        if (rows[r].effect == LineEffect::Changes) lines.push_back(LineOf(rows[r]));
    return lines;
}

class CalibrationLineRows : public CalibrationCommandsTest, public ::testing::WithParamInterface<std::string> {
public:
    using CalibrationCommandsTest::Scenario;
};

TEST_P(CalibrationLineRows, GivenDuringTheCalibrationDoesWhatItDoesAfterIt)
{
    ExpectAsAfterTheCalibration(this, {0, 0, GetParam()}, &CalibrationLineRows::Scenario);
}

INSTANTIATE_TEST_SUITE_P(EveryChangingKeyword, CalibrationLineRows, ::testing::ValuesIn(ChangingLines()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string name = "Line" + std::to_string(i.index) + "_";
                             for (char c : i.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });
