// Every way in is one way, in process with the recording doubles: every key of the settings key
// table, with a few values each, sent by every way in (a control file, "loadcnf", a
// "LUMNEARCONTROL" line, a line of the serial link, the command text of DDE and the display
// program, a run's hook line) to a fresh server with derived spectra and scalers set up, with
// one and two modules, gives the same settings records, sections and published records as the
// same lines in a control file. While a module acquires every such line is refused by every way
// in, nothing changed, or it is shown that it changes nothing of the running module's layout and
// hardware.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <array>
#include <vector>

#include "CmdFiles.h"
#include "CommandFixture.h"
#include "Conditions.h"
#include "ControlLanguage.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "ModuleRecord.h"
#include "RemotePort.h"
#include "RunControl.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"
#include "SystemRun.h"

namespace {

enum class Way { ControlFile, LoadCnf, NearControl, Serial, CommandText, HookLine };
constexpr Way kWays[] = {Way::ControlFile, Way::LoadCnf, Way::NearControl, Way::Serial, Way::CommandText, Way::HookLine};

const char* WayName(Way w)
{
    switch (w) {
    case Way::ControlFile: return "control file";
    case Way::LoadCnf: return "loadcnf";
    case Way::NearControl: return "LUMNEARCONTROL";
    case Way::Serial: return "serial link";
    case Way::CommandText: return "DDE or display program command text";
    case Way::HookLine: return "hook line";
    }
    return "";
}

// A lines-and-records image: every byte that a way in may change and a client may read, by name.
struct Image {
    std::vector<std::pair<std::string, std::string>> parts;
    template <typename T>
    void Add(const std::string& name, const T& record)
    {
        parts.emplace_back(name, std::string(reinterpret_cast<const char*>(&record), sizeof record));
    }
    void AddBytes(const std::string& name, const void* bytes, size_t size)
    {
        parts.emplace_back(name, bytes ? std::string(static_cast<const char*>(bytes), size) : std::string());
    }
};

// The names of the parts that differ.
std::string Differences(const Image& a, const Image& b)
{
    std::string out;
    for (size_t i = 0; i < a.parts.size() && i < b.parts.size(); ++i)
        if (a.parts[i].second != b.parts[i].second) out += a.parts[i].first + " ";
    return out;
}

DatSetting WithoutCommandText(DatSetting d)
{
    // The command text is how DDE and the display program hand a line over, not a setting.
    std::memset(d.cmdtext, 0, sizeof d.cmdtext);
    return d;
}

class WaysInTest : public CommandTest {
protected:
    // A fresh server: `modules` modules, a copy of A1, a sum of A1 and A2 and a map of A1 by A2,
    // the scalers set up for the ratemeter, the clock's calibrations and every record published.
    void Fresh(int modules)
    {
        SetModules(modules);
        // Every section made anew: nothing of an earlier trial's layout stays.
        for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
        rovud = &InstallFakeRovud();
        const int nbase = gDef.nbase;
        const int a2 = modules; // input 2 of module A
        gSetting[nbase].active = KindCop;
        gSetting[nbase].param = 0x8000u;
        gSetting[nbase].range = 4096;
        gSetting[nbase + 1].active = KindSum;
        gSetting[nbase + 1].param = 0x8000u | (0x8000u + a2) << 16;
        gSetting[nbase + 1].range = 8192;
        gSetting[nbase + 2].active = KindMap;
        gSetting[nbase + 2].param = 0x8000u | (0x8000u + a2) << 16;
        gSetting[nbase + 2].xdim = 256;
        gSetting[nbase + 2].range = 65536;
        gDef.nused = nbase + 3;
        gShell.ScalerModuleCount = modules;
        // The module programmed as the start-up leaves it: clock calibrations and thresholds.
        for (int m = 0; m < modules; ++m) {
            SetClockCalibrations(m);
            SetDacThresholds(m);
        }
        ApplySettings();
        gShell.CurrentSelection = 0;
        DoubleLog().clear();
    }

    static std::string File(const std::vector<std::string>& lines)
    {
        static int n = 0;
        const std::string name = "korv_ways_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                 std::to_string(n++) + ".ctl";
        std::ofstream f(name, std::ios::binary);
        for (const std::string& line : lines) f << line << "\r\n";
        return name;
    }

    // The lines sent by one way in; the replies of the ways that have one.
    std::vector<std::string> Send(Way way, const std::vector<std::string>& lines)
    {
        std::vector<std::string> replies;
        if (way == Way::ControlFile || way == Way::LoadCnf) {
            const std::string name = File(lines);
            if (way == Way::ControlFile) RunCmdFile(name.c_str(), 0);
            else ExecCmd(("loadcnf " + name).c_str(), 0, nullptr, 0);
            std::remove(name.c_str());
            return replies;
        }
        for (const std::string& line : lines) {
            switch (way) {
            case Way::NearControl: {
                SpectrumTexts& texts = *SpecTexts(0);
                std::memset(texts.cmdline, 0, sizeof texts.cmdline);
                std::memcpy(texts.cmdline, line.data(), std::min(line.size(), sizeof texts.cmdline - 1));
                HandleNearControl(nullptr, 777, 1);
                replies.push_back(texts.reply);
                break;
            }
            case Way::Serial:
                std::memset(gRemote.slot.line, 0, sizeof gRemote.slot.line);
                std::memcpy(gRemote.slot.line, line.data(), std::min(line.size(), sizeof gRemote.slot.line - 1));
                RunRemoteLine();
                replies.push_back(gRemote.slot.reply);
                break;
            case Way::CommandText:
                std::snprintf(gDat.cmdtext, sizeof gDat.cmdtext, "%s", line.c_str());
                RunDatCommandText(gShell.CurrentSelection);
                break;
            case Way::HookLine: {
                int index = 0;
                ExecCmdLine(line.c_str(), &index, nullptr, 0);
                break;
            }
            default: break;
            }
        }
        return replies;
    }

    // Everything the lines may change that the layout, the run or a client reads.
    Image Take() const
    {
        Image i;
        for (int s = 0; s < kMaxSpectra; ++s) i.Add("setting " + std::to_string(s), gSetting[s]);
        for (int m = 0; m < kMaxModules; ++m) i.Add("tav " + std::to_string(m), gTav[m]);
        i.Add("def", gDef);
        i.Add("cdef", gCDef);
        i.Add("dat", WithoutCommandText(gDat));
        i.Add("replay", gReplay);
        for (int m = 0; m < kMaxModules; ++m) i.Add("scaler " + std::to_string(m), gScSetting[m]);
        for (int m = 0; m < kMaxModules; ++m) i.Add("scinfo " + std::to_string(m), gScInfo[m]);
        // The settings that stand in the module records (a settings file's load writes the
        // thresholds to the module besides: its register copies are the hardware's, no setting).
        for (int m = 0; m < kMaxModules; ++m) {
            const ModuleRecord& r = gModuleRecord[m];
            const std::string n = std::to_string(m);
            i.Add("presets " + n, std::make_tuple(r.RtPresetTicks, r.LtPresetTicks, r.RtPreset, r.LtPreset,
                                                  r.RtPresetEna, r.LtPresetEna, r.dontcalib, r.SavedDelaySets));
            i.Add("delays " + n, std::make_pair(std::to_array(r.CalReg), std::to_array(r.Cal80Reg)));
            i.Add("thresholds " + n, std::to_array(r.Thresholds));
            i.Add("lstchan " + n, gModule[m].lstchan);
        }
        i.Add("conditions", ConditionTable);
        i.Add("condition count", ConditionCount);
        i.Add("channels", gSections.SpecChannels);
        i.Add("mapped", gSections.MappedChannels);
        i.Add("blocks", gSections.MappedBlock);
        i.Add("asked", gSections.DerivedAsked);
        i.Add("status", gStatus);
        for (int s = 0; s < kMaxSpectra; ++s) {
            const std::string n = std::to_string(s);
            std::string texts(reinterpret_cast<const char*>(SpecTexts(s)), TextSectionBytes(s));
            if (s == 0) {
                // The command slot and reply of "LUMNEARCONTROL" carry the line and its answer.
                std::memset(&texts[offsetof(SpectrumTexts, cmdline)], 0, texts.size() - offsetof(SpectrumTexts, cmdline));
            }
            i.parts.emplace_back("texts " + n, texts);
            i.AddBytes("rois " + n, SpecRois(s), kRoiSectionBytes);
            i.AddBytes("values " + n, SpecValues(s), kValueSectionBytes);
        }
        // What the display program and the ratemeter read.
        for (int s = 0; s < kMaxSpectra; ++s) i.Add("published setting " + std::to_string(s), rovud->published[s]);
        for (int m = 0; m < kMaxModules; ++m) i.Add("published tav " + std::to_string(m), rovud->tav[m]);
        i.Add("published def", rovud->def);
        i.Add("published cdef", rovud->cdef);
        i.Add("published dat", WithoutCommandText(rovud->dat));
        i.Add("published replay", rovud->replay);
        for (int m = 0; m < kMaxModules; ++m) i.Add("published scaler " + std::to_string(m), rovud->sc[m]);
        for (int m = 0; m < kMaxModules; ++m) i.Add("published scinfo " + std::to_string(m), rovud->scinfo[m]);
        return i;
    }
};

// A few values of every key, by what it takes; lines whose key is the whole line stand alone.
std::vector<std::string> LinesOf(const SettingKey& row, int modules)
{
    const std::string key = row.key;
    auto with = [&](std::initializer_list<const char*> values) {
        std::vector<std::string> out;
        for (const char* v : values) out.push_back(key + v);
        return out;
    };
    if (key == "sweepmode=") return with({"b180", "400b080", "a084", "1b080"});
    if (key == "tagbits=") return with({"2", "3"});
    if (key == "cycles=") return with({"4"});
    if (key == "range=") return with({"1024", "8192"});
    if (key == "sysdef=") return modules > 1 ? with({"4"}) : with({"0"});
    if (key == "active=") return with({"0", "3"});
    if (key == "param=") return with({"80018000"});
    if (key == "xdim=") return with({"128"});
    if (key == "bitshift=") return with({"2"});
    if (key == "scratemeter=") return with({"0", "1"});
    if (key == "scname") return {"scname2=gate"};
    if (key == "scrmax") return {"scrmax1=1000"};
    if (key == "scrbar") return {"scrbar2=3"};
    if (key == "sc#") return {"sc#02=15"};
    if (key == "calch") return {"calch03=100"};
    if (key == "calvl") return {"calvl03=2.5"};
    if (key == "roi=") return with({"10 20 ;pk"});
    if (key == "condition=") return with({"1 10001 ;c1"});
    if (key == "polyroi=" || key == "circleroi=" || key == "ringroi=" || key == "pieroi=") return with({"3 ;shape"});
    if (key == "point=") return with({"5 6"});
    if (key == "lumname=") return with({"WAYS.lum"});
    if (key == "calunit=") return with({"keV"});
    if (key.rfind("datname", 0) == 0) return with({"WAYS.dat"});
    if (key.rfind("cmlin", 0) == 0) return with({"a comment"});
    if (key == "REALTIME: " || key == "SWEEPS: " || key == "STARTS: ") return with({"12.5"});
    if (key == "[SCALER ") return {"[SCALER A]"};
    if (key == "[KORV" || key == "[DUZIR1" || key == "[VEROR") return {key + " A]"};
    if (key == "[CHN") return {"[CHN2]"};
    if (key == "[ADC") return {"[ADC1]"};
    if (key.size() == 4 && key[0] == '[') return {key + "0]"}; // the derived spectra's heads
    if (key == "[TDAT" || key == "[DATA" || key == "[CDAT") return {key + "]"};
    if (key.back() == '=' || key.back() == ' ') return with({"1", "3"});
    return {key}; // "OK", "nextseg", "pushname", "popname", "fmt=asc" and the like
}

// The rows that a line can reach: the keys of KORV.INI are taken only while it is read.
std::vector<const SettingKey*> LineRows()
{
    size_t count = 0;
    const SettingKey* rows = SettingKeyRows(count);
    std::vector<const SettingKey*> out;
    for (size_t i = 0; i < count; ++i)
        if (rows[i].stage != KeyStage::Startup) out.push_back(&rows[i]);
    return out;
}

} // namespace

// Every key, its lines sent one at a time by every way in to a fresh server: the same records,
// sections and published records as through a control file.
TEST_F(WaysInTest, EveryKeyByEveryWayGivesWhatAControlFileGives)
{
    for (const int modules : {1, 2}) {
        for (const SettingKey* row : LineRows()) {
            for (const std::string& line : LinesOf(*row, modules)) {
                SCOPED_TRACE(line + " with " + std::to_string(modules) + " module(s)");
                Fresh(modules);
                Send(Way::ControlFile, {line});
                const Image file = Take();
                for (const Way way : kWays) {
                    if (way == Way::ControlFile) continue;
                    Fresh(modules);
                    Send(way, {line});
                    EXPECT_EQ(Differences(file, Take()), "") << WayName(way);
                }
            }
        }
    }
}

// Lines that together change the layout, sent line by line: tags switched on after a run
// without them (the copy of the sweep mode in the inputs' active words lays out every tag block),
// a source range of derived spectra lowered and raised again, the clock switched, cycles.
TEST_F(WaysInTest, SequencesOfLinesByEveryWayGiveWhatAControlFileGives)
{
    const std::vector<std::vector<std::string>> sequences = {
        {"sweepmode=b080", "tagbits=2", "sweepmode=b180"},
        {"sweepmode=400a180", "tagbits=3"},
        {"range=2048", "range=4096"},
        {"range=1024", "xdim=64", "range=8192"},
        {"sweepmode=400b080", "bitshift=1"},
        {"cycles=3", "sweepmode=a084", "prena=1", "timepreset=1"},
        {"scratemeter=0", "scarm=3f", "scratemeter=1"},
        {"roimin=5", "roimax=50", "caloff=2", "calfact=0.5", "calunit=ns"},
    };
    for (const int modules : {1, 2}) {
        for (const auto& lines : sequences) {
            SCOPED_TRACE(lines[0] + "... with " + std::to_string(modules) + " module(s)");
            Fresh(modules);
            Send(Way::ControlFile, lines);
            const Image file = Take();
            for (const Way way : kWays) {
                if (way == Way::ControlFile) continue;
                Fresh(modules);
                Send(way, lines);
                EXPECT_EQ(Differences(file, Take()), "") << WayName(way);
            }
        }
    }
}

// While a module acquires, every key of the table by every way in: a key that lays the spectra
// out anew or changes the module's hardware settings (and "loadcnf" of any file) is refused,
// with the message of KORV Settings and "failed" to a way that waits for its reply, and nothing
// changes; any other key is taken and changes nothing of what the running module uses (its
// records, sections, status and programming).
TEST_F(WaysInTest, DuringARunEveryKeyIsRefusedOrLeavesTheRunningModuleAlone)
{
    for (const SettingKey* row : LineRows()) {
        for (const std::string& line : LinesOf(*row, 1)) {
            for (const Way way : kWays) {
                SCOPED_TRACE(line + " by " + WayName(way));
                Fresh(1);
                gStatus[0].state = StatusState::Running;
                const Image before = Take();
                const std::vector<SettingData> settingBefore(std::begin(gSetting), std::end(gSetting));
                TAVSetting tavBefore[kMaxModules];
                std::copy(std::begin(gTav), std::end(gTav), tavBefore);
                const DatSetting datBefore = gDat;
                const std::vector<std::string> replies = Send(way, {line});
                // "loadcnf" lays the spectra out anew and reprograms whatever its file holds.
                const bool refused = row->effect != KeyEffect::None || way == Way::LoadCnf;
                bool told = false;
                for (const std::string& call : DoubleLog())
                    told = told || call == "ShowWaitInfo Measurement is running! Please stop first! 3000";
                EXPECT_EQ(told, refused);
                // A data block head ends a file's header: no setting, nothing to answer.
                const bool dataHead = row->handler == HeadDataBlock;
                if (!replies.empty()) {
                    EXPECT_EQ(replies[0], refused ? "failed\n" : dataHead ? "" : "OK");
                }
                if (refused) {
                    EXPECT_EQ(Differences(before, Take()), "");
                    continue;
                }
                // The running module's layout, hardware and run: nothing of it moved. (The output
                // byte of module A is no setting of the acquisition: "LUMNEARCONTROL" code 1137
                // writes it during runs as well.)
                for (int m = 0; m < kMaxModules; ++m) {
                    TAVSetting now = gTav[m];
                    now.digval = tavBefore[m].digval;
                    EXPECT_EQ(std::memcmp(&now, &tavBefore[m], sizeof now), 0) << "module " << m;
                }
                for (int s = 0; s < kMaxSpectra; ++s) {
                    const SettingData& a = settingBefore[s];
                    const SettingData& b = gSetting[s];
                    EXPECT_TRUE(a.range == b.range && a.active == b.active && a.param == b.param && a.xdim == b.xdim &&
                                a.bitshift == b.bitshift && a.cftfak == b.cftfak && a.evpreset == b.evpreset &&
                                a.xoffset == b.xoffset && a.yoffset == b.yoffset)
                        << "spectrum " << s;
                }
                const Image after = Take();
                for (size_t i = 0; i < before.parts.size(); ++i) {
                    const std::string& name = before.parts[i].first;
                    const bool runs = name == "def" || name == "cdef" || name.rfind("presets", 0) == 0 ||
                                      name.rfind("delays", 0) == 0 || name.rfind("thresholds", 0) == 0 ||
                                      name.rfind("lstchan", 0) == 0 || name == "conditions" ||
                                      name == "condition count" || name == "channels" || name == "mapped" ||
                                      name == "blocks" || name == "asked" || name == "status";
                    if (runs) {
                        EXPECT_EQ(before.parts[i].second, after.parts[i].second) << name;
                    }
                }
                // What the list file of the run takes: whether it is written, and its format.
                EXPECT_EQ(gDat.savedata, datBefore.savedata);
                EXPECT_EQ(gDat.lumfmt, datBefore.lumfmt);
                EXPECT_EQ(gStatus[0].state, StatusState::Running);
            }
        }
    }
}

// Between a halt and a continue, every key that lays the spectra out anew, by every way in: when
// a section that held counts of the run was made anew or freed, a continue of the system of the
// module whose counts went (system 1 for a derived spectrum) is refused, as its sweeps and time
// would count on over counts that are gone; a line that threw no counts away leaves every
// continue possible. An erase of the system's spectra (every start makes one) lets it continue.
TEST_F(WaysInTest, ALayoutThatThrowsCountsAwayBetweenHaltAndContinueRefusesTheContinue)
{
    constexpr uint32_t kHeld = 7;
    for (const int modules : {1, 2}) {
        for (const SettingKey* row : LineRows()) {
            if (row->effect != KeyEffect::Layout) continue;
            for (const std::string& line : LinesOf(*row, modules)) {
                for (const Way way : kWays) {
                    SCOPED_TRACE(line + " by " + WayName(way) + " with " + std::to_string(modules) + " module(s)");
                    Fresh(modules);
                    // Fresh's release of the last trial's sections threw counts away as well.
                    std::fill(std::begin(gRun.CountsLost), std::end(gRun.CountsLost), 0u);
                    // The halted run: a count in every section.
                    bool held[kMaxSpectra] = {};
                    for (int s = 0; s < kMaxSpectra; ++s)
                        if (uint32_t* counts = SpecCounts(s)) held[s] = (counts[0] = kHeld) != 0;
                    Send(way, {line});
                    const int nbase = gDef.nbase;
                    bool lost[kMaxModules] = {};
                    bool anyLost = false;
                    for (int s = 0; s < kMaxSpectra; ++s) {
                        const uint32_t* counts = SpecCountsToRead(s);
                        if (!held[s] || (counts && counts[0] == kHeld)) continue;
                        anyLost = true;
                        for (int m = 0; m < modules; ++m)
                            lost[m] = lost[m] || (s < nbase ? m == s % modules : gTav[m].sysnum == 1);
                    }
                    for (int system = 1; system <= 4; ++system) {
                        bool any = false, refused = false;
                        for (int m = 0; m < modules; ++m) {
                            if (gTav[m].sysnum != system) continue;
                            any = true;
                            refused = refused || lost[m];
                        }
                        if (any) {
                            EXPECT_EQ(ContinuePossible(system), !refused) << "system " << system;
                        }
                    }
                    if (!anyLost) continue;
                    for (int system = 1; system <= 4; ++system) EraseSystemSpectra(system);
                    for (int system = 1; system <= 4; ++system) EXPECT_TRUE(ContinuePossible(system)) << system;
                }
            }
        }
    }
}

namespace {

// A value of a key's form, as its parts: the text before its first number (an index, "02="),
// the number, and what follows it (a second number, a name).
struct ValueParts {
    std::string head, number, tail;
    std::string Text() const { return head + number + tail; }
};

// A value that every row of the form takes (volts and first channels within what a module can
// do); none for the forms that take any text, or nothing.
bool SampleOf(KeyValue form, ValueParts& v)
{
    switch (form) {
    case KeyValue::Int:
    case KeyValue::Unsigned:
    case KeyValue::Unsigned64:
    case KeyValue::Hex: v = {"", "12", ""}; return true;
    case KeyValue::Double: v = {"", "0.25", ""}; return true;
    case KeyValue::DoubleNote: v = {"", "0.25", "\t; noted"}; return true;
    case KeyValue::IntList: v = {"", "12", ",3"}; return true;
    case KeyValue::IntPair: v = {"", "12", " 34 ;named"}; return true;
    case KeyValue::HexPair: v = {"", "12", " 10001 ;named"}; return true;
    case KeyValue::IntNamed: v = {"", "12", " ;named"}; return true;
    case KeyValue::HexIndexDouble: v = {"1=", "0.25", ""}; return true;
    case KeyValue::HexIndexInt: v = {"1=", "12", ""}; return true;
    case KeyValue::PointDouble: v = {"03=", "0.25", ""}; return true;
    case KeyValue::CounterDouble: v = {"02=", "0.25", " \t; noted"}; return true;
    case KeyValue::Unchecked:
    case KeyValue::Nothing:
    case KeyValue::Text:
    case KeyValue::HexIndexText: return false;
    }
    return false;
}

bool WholeNumbersOnly(KeyValue form)
{
    return form != KeyValue::Double && form != KeyValue::DoubleNote && form != KeyValue::HexIndexDouble &&
           form != KeyValue::PointDouble && form != KeyValue::CounterDouble;
}

bool Unsigned(KeyValue form)
{
    return form == KeyValue::Unsigned || form == KeyValue::Unsigned64 || form == KeyValue::Hex ||
           form == KeyValue::HexPair;
}

// The slips of a value of the form: a letter for a digit ("2O48"), a letter behind it, no value,
// and a sign, a fraction or more digits than its bits where none may stand.
std::vector<std::pair<std::string, std::string>> SlipsOf(KeyValue form, const ValueParts& v)
{
    std::vector<std::pair<std::string, std::string>> out = {
        {"a letter inside", v.head + v.number.substr(0, 1) + "O" + v.number.substr(1) + v.tail},
        {"a trailing letter", v.head + v.number + "z" + v.tail},
        {"no value", v.head + v.tail},
        {"a second value", v.head + v.number + " 5" + v.tail},
    };
    if (Unsigned(form)) out.emplace_back("a sign", v.head + "-" + v.number + v.tail);
    if (WholeNumbersOnly(form)) {
        out.emplace_back("a fraction", v.head + v.number + ".5" + v.tail);
        out.emplace_back("20 digits", v.head + "99999999999999999999" + v.tail);
    }
    // The pairs take a second number: theirs is no slip.
    if (form == KeyValue::IntPair || form == KeyValue::HexPair) out.erase(out.begin() + 3);
    return out;
}

std::vector<const SettingKey*> ValueRows()
{
    std::vector<const SettingKey*> out;
    ValueParts v;
    for (const SettingKey* row : LineRows())
        if (SampleOf(row->value, v)) out.push_back(row);
    return out;
}

} // namespace

// Every key that takes a number, each slip of its value by the line that every way in runs:
// refused with "failed" and nothing changed, to the byte; its value as written, with blanks
// behind it (and a CR LF) or without, taken ("OK"), the same either way.
TEST_F(WaysInTest, EveryKeyTakesItsWholeValueOrRefusesTheLine)
{
    char text[256];
    ReplyBuffer reply(text, sizeof text);
    auto run = [&](const std::string& line) {
        text[0] = '\0';
        int index = 0;
        return RunControlLine(line.c_str(), &index, reply, true);
    };
    const std::vector<const SettingKey*> rows = ValueRows();
    ASSERT_GT(rows.size(), 100u);
    for (const SettingKey* row : rows) {
        ValueParts v;
        SampleOf(row->value, v);
        for (const auto& [what, slip] : SlipsOf(row->value, v)) {
            const std::string line = row->key + slip;
            SCOPED_TRACE(line + " (" + what + ")");
            Fresh(1);
            const Image before = Take();
            const std::unique_ptr<SettingsImage> image = TakeSettingsImage();
            const ControlLineResult r = run(line);
            EXPECT_TRUE(r.refused);
            EXPECT_STREQ(text, kReplyFailed);
            EXPECT_FALSE(SettingsChanged(*image));
            EXPECT_EQ(Differences(before, Take()), "");
        }
        const std::string line = row->key + v.Text();
        SCOPED_TRACE(line);
        Fresh(1);
        const ControlLineResult r = run(line);
        EXPECT_FALSE(r.refused);
        EXPECT_STREQ(text, "OK");
        const Image taken = Take();
        Fresh(1);
        // The blanks before a name: a name is taken as it stands.
        const bool named = v.tail.find(';') != std::string::npos;
        run(named ? row->key + v.head + v.number + "  \t" + v.tail : line + "  \t\r\n");
        EXPECT_STREQ(text, "OK");
        EXPECT_EQ(Differences(taken, Take()), "");
    }
}

// One slip of every key's value by every way in: the same reply where the way has one
// ("failed"), and the state of a fresh server, as by a control file.
TEST_F(WaysInTest, ARefusedValueIsRefusedAlikeByEveryWay)
{
    for (const SettingKey* row : ValueRows()) {
        ValueParts v;
        SampleOf(row->value, v);
        const std::string line = row->key + SlipsOf(row->value, v)[0].second;
        Fresh(2);
        const Image before = Take();
        for (const Way way : kWays) {
            SCOPED_TRACE(line + " by " + WayName(way));
            Fresh(2);
            for (const std::string& answer : Send(way, {line})) EXPECT_EQ(answer, kReplyFailed);
            EXPECT_EQ(Differences(before, Take()), "");
        }
    }
}

// A value of the right form that its key cannot take (beyond the module's time, the volts of a
// threshold, an index beyond its list) is refused in the same way: "failed", nothing changed.
TEST_F(WaysInTest, AValueItsKeyCannotTakeIsRefusedAsAValueThatIsNotOne)
{
    char text[256];
    ReplyBuffer reply(text, sizeof text);
    for (const char* line : {"fstchan=1e15", "dac0v=2", "dac7v=-1.6", "dacv=1.6", "scname7=gate", "scrmax6=1", "scrbar4=1",
                             "calch16=5", "calvl99=1"}) {
        SCOPED_TRACE(line);
        Fresh(1);
        const Image before = Take();
        int index = 0;
        text[0] = '\0';
        EXPECT_TRUE(RunControlLine(line, &index, reply, true).refused);
        EXPECT_STREQ(text, kReplyFailed);
        EXPECT_EQ(Differences(before, Take()), "");
    }
}
