// The module settings dialog without a window: its value rules, the working copies of the
// inputs, ApplyModuleSettings, and the dialog's fill, interlocks and commits on a recorded view
// of its controls. The modules are the logging modules, the sections plain memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Conditions.h"
#include "DialogFields.h"
#include "Defaults.h"
#include "Dialogs.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "RefusalChecks.h"
#include "HardwDlgIds.h"
#include "HardwDlgModel.h"
#include "InspectModel.h"
#include "Operations.h"
#include "Doubles.h"
#include "MemorySections.h"
#include "Notify.h"
#include "SettingsFileNames.h"
#include "SettingsLoader.h"
#include "SpectrumSections.h"
#include "StatusRecords.h"
#include "SystemDefinition.h"
#include "SystemRun.h"
#include "TimeBase.h"
#include "HardwDlgFixture.h"

namespace {

constexpr int kEnChange = 0x300;
constexpr int kClicked = 0;
constexpr int kSelChange = 1;
constexpr uint32_t kPll12G5 = 2500000; // 12.5 GHz: the 80 ps clock
constexpr uint32_t kPll10G = 2000000;

// ---------------------------------------------------------------------------------------------
// The value rules.

TEST(HardwDlgRules, SyncSourceListsByModelAndClock)
{
    const auto korv = SyncSourceList(4, kPll12G5);
    ASSERT_EQ(korv.size(), 64u);
    const std::map<int, std::string> spots = {{0, "0"}, {1, "10 MHz"}, {4, "195.3125 MHz"}, {5, "390.625 MHz"},
                                              {6, "PLL Ref Clock"}, {7, "START"}, {8, "STOP1"}, {14, "STOP7"},
                                              {15, "GO"}, {16, "START-OF-SWEEP"}, {21, "EOS DEADTIME"}, {22, "TIME[0]"},
                                              {51, "TIME[29]"}, {52, "SWEEP[0]"}, {63, "SWEEP[11]"}};
    for (const auto& [code, text] : spots) EXPECT_EQ(korv[code], text) << code;
    const auto ten = SyncSourceList(4, kPll10G);
    EXPECT_EQ(ten[4], "156.25 MHz");
    EXPECT_EQ(ten[5], "312.5 MHz");
    const auto veror = SyncSourceList(6, kPll12G5);
    ASSERT_EQ(veror.size(), 64u);
    EXPECT_EQ(veror[7], "STOP1");
    EXPECT_EQ(veror[14], "STOP8");
    const auto duzir = SyncSourceList(5, kPll12G5);
    ASSERT_EQ(duzir.size(), 58u);
    EXPECT_EQ(duzir[7], "START");
    EXPECT_EQ(duzir[8], "STOP1");
    EXPECT_EQ(duzir[9], "GO");
    EXPECT_EQ(duzir[57], "SWEEP[11]");
}

TEST(HardwDlgRules, ModelFiveTranslatesBetweenPositionAndCode)
{
    // code shown -> position -> code stored
    const struct { int code, position, stored; } cases[] = {
        {3, 3, 3}, {7, 7, 8}, {8, 7, 8}, {9, 8, 11}, {12, 8, 11}, {14, 8, 11}, {15, 9, 15}, {63, 57, 63},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncPositionOfCode(5, c.code), c.position) << c.code;
        EXPECT_EQ(SyncCodeOfPosition(5, c.position), c.stored) << c.code;
    }
    for (int code = 0; code < 64; ++code) {
        EXPECT_EQ(SyncPositionOfCode(4, code), code);
        EXPECT_EQ(SyncCodeOfPosition(6, code), code);
    }
}

TEST(HardwDlgRules, TimeEditsThroughTheTimeUnit)
{
    const double unit = 6.4;
    int64_t lst = 7;
    EXPECT_TRUE(LstchanFromSeconds(500, unit, lst));
    EXPECT_EQ(lst, (int64_t{1} << 48) - 1) << "2^36 or more is an endless sweep";
    EXPECT_TRUE(LstchanFromSeconds(400, unit, lst));
    EXPECT_EQ(lst, 62500000000);
    EXPECT_TRUE(LstchanFromSeconds(-1, unit, lst));
    EXPECT_EQ(lst, 0);
    double fst = 5;
    EXPECT_TRUE(FstchanFromNs(100, unit, fst));
    EXPECT_EQ(fst, 16); // 15.625 rounded
    EXPECT_TRUE(FstchanFromNs(-3, unit, fst));
    EXPECT_EQ(fst, 0);
    double hold = 0;
    EXPECT_TRUE(HoldAfterFromNs(10, unit, hold));
    EXPECT_DOUBLE_EQ(hold, 12.8);
    // Without a PLL value there is no unit: nothing changes, no division by zero.
    EXPECT_EQ(TimeUnit64(0), 0.0);
    fst = 5;
    lst = 9;
    hold = 3;
    EXPECT_FALSE(FstchanFromNs(100, 0.0, fst));
    EXPECT_FALSE(LstchanFromSeconds(1, 0.0, lst));
    EXPECT_FALSE(HoldAfterFromNs(1, 0.0, hold));
    EXPECT_EQ(fst, 5);
    EXPECT_EQ(lst, 9);
    EXPECT_EQ(hold, 3);
    EXPECT_DOUBLE_EQ(TimeUnit64(kPll12G5), 5.12);
    EXPECT_DOUBLE_EQ(TimeUnit64(kPll10G), 6.4);
}

TEST(HardwDlgRules, EditTextsThatAreNoNumberChangeNothing)
{
    const struct { const char* text; bool isInt; int32_t i; bool isDouble; double d; } cases[] = {
        {"", false, 0, false, 0}, {"abc", false, 0, false, 0}, {" 12x", true, 12, true, 12}, {"-3", true, -3, true, -3},
        {"2.5", true, 2, true, 2.5}, {"nan", false, 0, false, 0}, {"inf", false, 0, false, 0},
        {"99999999999", true, 2147483647, true, 99999999999.0},
    };
    for (const auto& c : cases) {
        int32_t i = -77;
        double d = -77;
        EXPECT_EQ(ParseIntText(c.text, i), c.isInt) << c.text;
        EXPECT_EQ(ParseDoubleText(c.text, d), c.isDouble) << c.text;
        EXPECT_EQ(i, c.isInt ? c.i : -77) << c.text;
        EXPECT_EQ(d, c.isDouble ? c.d : -77) << c.text;
    }
}

TEST(HardwDlgRules, TagRangeAndSetupName)
{
    const struct { uint32_t sweepmode; int32_t tagbits; int32_t cycles; } cases[] = {
        {SweepMode::TagBits | SweepMode::OneHotTags, 4, 6},
        {SweepMode::TagBits, 4, 16},
        {SweepMode::TagBits, 20, 65536},
        {SweepMode::TagBits | SweepMode::TagsHidden, 4, 1},
    };
    for (const auto& c : cases) {
        TAVSetting t{};
        t.sweepmode = c.sweepmode;
        t.tagbits = c.tagbits;
        EXPECT_EQ(TagRangeCycles(t), c.cycles) << c.sweepmode << " " << c.tagbits;
    }
    EXPECT_EQ(SetupNameOf("VEROR.set"), "KORV");
    EXPECT_EQ(SetupNameOf("VEROR.SET"), "KORV");
    EXPECT_EQ(SetupNameOf("run7A.SET"), "run7");
    EXPECT_EQ(SetupNameOf("plain"), "plain");
}

// ---------------------------------------------------------------------------------------------
// The dialog's controls as a record. An edit sends EN_CHANGE for every text it is given, as a
// real one does for its own WM_SETTEXT.

bool IsEditId(int id)
{
    return FieldRuleOf(HardwFields(), id) != nullptr;
}

class FakeView final : public FakeControls<HardwView> {
public:
    void SetText(int id, const std::string& text) override
    {
        c[id].text = text;
        if (IsEditId(id)) HardwCommand(*this, id, kEnChange);
    }

    // What a user does.
    void Type(int id, const std::string& text) { SetText(id, text); }
    void Click(int id)
    {
        ASSERT_TRUE(Get(id).enabled && Get(id).shown) << "control " << id;
        c[id].checked = !c[id].checked; // automatic boxes toggle; the handlers set radios
        HardwCommand(*this, id, kClicked);
    }
    void Pick(int id, int position)
    {
        c[id].selection = position;
        HardwCommand(*this, id, kSelChange);
    }
};

// The live records a commit may change, as bytes.
struct LiveRecords {
    std::vector<unsigned char> bytes;
    static LiveRecords Take()
    {
        LiveRecords r;
        auto add = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            r.bytes.insert(r.bytes.end(), b, b + n);
        };
        add(gSetting, sizeof gSetting);
        add(gTav, sizeof gTav);
        add(&gDat, sizeof gDat);
        add(&gDef, sizeof gDef);
        for (int m = 0; m < kMaxModules; ++m) {
            add(&gModule[m].lstchan, sizeof gModule[m].lstchan);
            add(gModuleRecord[m].Thresholds, sizeof gModuleRecord[m].Thresholds);
        }
        return r;
    }
};

// What a commit that was answered No must leave byte for byte: the live records, the sections'
// sizes, their counts and ROIs, and what the derived spectra asked for.
std::vector<unsigned char> WholeState()
{
    std::vector<unsigned char> bytes = LiveRecords::Take().bytes;
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    add(gSections.MappedChannels, sizeof gSections.MappedChannels);
    add(gSections.MappedRange, sizeof gSections.MappedRange);
    add(gSections.MappedBlock, sizeof gSections.MappedBlock);
    add(gSections.DerivedAsked, sizeof gSections.DerivedAsked);
    add(gSections.DerivedGiven, sizeof gSections.DerivedGiven);
    for (int s = 0; s < kMaxSpectra; ++s) {
        if (const uint32_t* counts = SpecCountsToRead(s)) add(counts, gSections.MappedChannels[s] * sizeof(uint32_t));
        if (const void* rois = gSections.views[s].roiview) add(rois, kRoiSectionBytes);
    }
    return bytes;
}

// Spectra as a question names them ("1 A1, 9 copy").
std::string SpectraAsNamed(const std::vector<int>& spectra)
{
    std::string list;
    for (const int s : spectra) {
        list += (list.empty() ? "" : ", ") + std::to_string(s + 1);
        list += " " + std::string(SpecTexts(s)->cmline[kCmlineName]);
    }
    return list;
}

bool HoldsCounts(int s)
{
    const uint32_t* counts = SpecCountsToRead(s);
    return counts && std::any_of(counts, counts + gSections.MappedChannels[s], [](uint32_t c) { return c != 0; });
}

std::vector<int> SpectraWithCounts()
{
    std::vector<int> counted;
    for (int s = 0; s < kMaxSpectra; ++s)
        if (HoldsCounts(s)) counted.push_back(s);
    return counted;
}

// The questions asked since the log was cleared.
std::vector<std::string> Questions()
{
    std::vector<std::string> asked;
    for (const std::string& line : DoubleLog())
        if (line.rfind("ServerMessageBox ", 0) == 0) asked.push_back(line);
    return asked;
}

// The dialog on its recorded view.
class HardwViewTest : public HardwDlgTest {
protected:
    void Open() { InitHardwView(view_); }
    // Module A after a run: every input, a copy of A1 (9) and a map of A1 x A2 (10, 64 x 32) hold
    // counts.
    void CountEverySpectrum()
    {
        // Nothing of an earlier commit stays but the sections' memory.
        for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
        ResetServerStateKeepingSections();
        SetSettingsFileName("VEROR.set");
        Start(1);
        gSetting[8].active = KindCop;
        gSetting[8].param = 0x8000u;
        gSetting[8].range = 4096;
        gSetting[9].active = KindMap;
        gSetting[9].param = 0x8000u | 0x8001u << 16;
        gSetting[9].xdim = 64;
        gSetting[9].range = 2048;
        gDef.nused = 10;
        LayOutSpectra();
        for (int s : {8, 9}) {
            std::memset(SpecTexts(s)->cmline[kCmlineName], 0, sizeof SpecTexts(s)->cmline[kCmlineName]);
            std::strcpy(SpecTexts(s)->cmline[kCmlineName], s == 8 ? "copy" : "map");
        }
        for (int s = 0; s < kMaxSpectra; ++s) {
            if (!SpecCountsToRead(s)) continue;
            SpecCounts(s)[0] = 1;
            SpecCounts(s)[gSections.MappedChannels[s] - 1] = 2;
        }
        gSections.LayoutChanged = 0;
    }
    // A commit after `change` over counts in every spectrum, answered `answer`: with No after a
    // question everything stays as it was and the dialog open; otherwise a question is asked
    // exactly when counts go, and names exactly the spectra whose counts went. The question, or
    // "" when none was asked.
    std::string CommitAnswered(const std::function<void()>& change, int answer, int button = IDC_HW_OK)
    {
        return CommitAnsweredBy(change, answer, [button](FakeView& v) { return CommitHardw(v, button); });
    }
    // The same for any commit of the working copies: OK, Apply, Save, or one of the inspection's.
    std::string CommitAnsweredBy(const std::function<void()>& change, int answer,
                                 const std::function<int(FakeView&)>& commit)
    {
        CountEverySpectrum();
        const std::vector<int> counted = SpectraWithCounts();
        const std::vector<unsigned char> before = WholeState();
        view_ = FakeView();
        Open();
        change();
        DoubleLog().clear();
        DoubleMessageBoxAnswer = answer;
        const int result = commit(view_);
        DoubleMessageBoxAnswer = kIdOk;
        const std::vector<std::string> asked = Questions();
        EXPECT_LE(asked.size(), 1u);
        if (!asked.empty() && answer == kIdNo) {
            EXPECT_EQ(result, -1) << "the dialog stays open";
            EXPECT_TRUE(WholeState() == before) << asked[0];
            return asked[0];
        }
        std::vector<int> cleared;
        const std::vector<int> kept = SpectraWithCounts();
        for (const int s : counted)
            if (std::find(kept.begin(), kept.end(), s) == kept.end()) cleared.push_back(s);
        if (cleared.empty()) {
            EXPECT_TRUE(asked.empty()) << asked[0];
            return asked.empty() ? "" : asked[0];
        }
        EXPECT_EQ(asked.size(), 1u) << "the counts of " << SpectraAsNamed(cleared) << " cleared without a question";
        if (asked.empty()) return "";
        EXPECT_NE(asked[0].find(" the counts of spectra " + SpectraAsNamed(cleared) +
                                " are cleared. Clear them and apply the settings?"),
                  std::string::npos)
            << asked[0];
        return asked[0];
    }
    FakeView view_;
};

// ---------------------------------------------------------------------------------------------
// Working copies.

TEST_F(HardwViewTest, InputsAreCopiedForEightSlotsAndWrittenBackForTheModulesInputsOnly)
{
    Start(2, {3, 8});
    for (int i = 0; i < kMaxInputs; ++i) {
        const int s = InputSpectrum(0, i);
        gSetting[s].roimin = 10 + i;
        gSetting[s].roimax = 100 + i;
        gSetting[s].cftfak = 0x00050003u + static_cast<uint32_t>(i);
        gSetting[s].evpreset = 1000.0 + i;
    }
    gModuleRecord[0].Thresholds[6] = 0x1234;
    gDat.savedata = 6;
    CopySettingsToDlg();
    InputSetting& in = DlgInputSetting[0];
    EXPECT_EQ(in.roimin[7], 17u) << "slots beyond the input count are copied too";
    EXPECT_EQ(in.cftlow[2], 5u);
    EXPECT_EQ(in.cfthigh[2], 5u);
    EXPECT_EQ(in.vdac[6], 0x1234u);
    EXPECT_EQ(in.savedata, 6u);
    EXPECT_EQ(DlgInputSetting[1].savedata, 0u) << "only module 0's copy carries the data flags";

    for (int i = 0; i < kMaxInputs; ++i) in.roimin[i] = 50, in.roimax[i] = 60, in.cftlow[i] = 0x1FFFF, in.cfthigh[i] = 2;
    in.vdac[6] = 0x30000 | 0x0ABC;
    in.vdac[7] = 0x20000 | 0x0DEF;
    in.savedata = 2;
    ApplyInputsFromDlg();
    EXPECT_EQ(gSetting[InputSpectrum(0, 2)].roimin, 50);
    EXPECT_EQ(gSetting[InputSpectrum(0, 2)].cftfak, 0x0002FFFFu) << "packed from 16-bit halves";
    EXPECT_EQ(gSetting[InputSpectrum(0, 3)].roimin, 13) << "input 3 of a three-input module stays";
    EXPECT_EQ(gSetting[InputSpectrum(0, 7)].roimin, 17);
    EXPECT_EQ(gModuleRecord[0].Thresholds[6], 0x0ABC);
    EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0x0DEF);
    EXPECT_EQ(gDat.savedata, 2u);
    CopySettingsToDlg();
    EXPECT_EQ(in.vdac[6], 0x0ABCu) << "bits 16 and 17 are gone after the refill";

    // "CH 1" not sampled: its preset window is the whole spectrum.
    gTav[1].sweepmode |= 1u << 16;
    DlgInputSetting[1].roimax[0] = 5;
    ApplyInputsFromDlg();
    EXPECT_EQ(gSetting[InputSpectrum(1, 0)].roimax, static_cast<int32_t>(gSetting[1].range));
}

// ---------------------------------------------------------------------------------------------
// ApplyModuleSettings.

void RememberRange(void* context, uint32_t range)
{
    static_cast<std::vector<uint32_t>*>(context)->push_back(range);
}

TEST_F(HardwViewTest, EndlessModeRoundsTheRangeUnlessTimeDifferences)
{
    const struct { uint32_t sweepmode; uint32_t range; uint32_t expected; int result; } cases[] = {
        {SweepMode::Endless, 5000, 8192, 1},
        {SweepMode::Endless, 1000, 1024, 1},
        {SweepMode::Endless, 4096, 4096, 0},
        {SweepMode::Endless | SweepMode::TimeDiff, 5000, 5000, 0},
        {0, 5000, 5056, 0}, // AllocSpectra's multiple of 64, no correction of the dialog's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        Start(1);
        CopySettingsToDlg();
        DlgModSetting[0].sweepmode = (DlgModSetting[0].sweepmode & ~(SweepMode::Endless | SweepMode::TimeDiff)) | c.sweepmode;
        DlgSpecHead[0].range = c.range;
        std::vector<uint32_t> shown;
        EXPECT_EQ(ApplyModuleSettings(RememberRange, &shown), c.result);
        EXPECT_EQ(gSetting[0].range, c.expected);
        EXPECT_EQ(shown, c.result ? std::vector<uint32_t>{c.expected} : std::vector<uint32_t>{});
    }
}

TEST_F(HardwViewTest, PresetWindowsAndTheHeadOfTheOtherInputs)
{
    Start(2, {3, 3});
    for (int i = 0; i < 3; ++i) gSetting[InputSpectrum(0, i)].bitshift = (static_cast<uint32_t>(i + 1) << 16) | 2;
    gSetting[InputSpectrum(0, 1)].roimin = 100;
    gSetting[InputSpectrum(0, 1)].roimax = 200;
    CopySettingsToDlg();
    DlgSpecHead[0].range = 8192;
    DlgSpecHead[0].bitshift = 0x00090003;
    // Input 0 keeps the live window; input 1's window is empty; input 2's is its own.
    DlgInputSetting[0].roimin[1] = 300;
    DlgInputSetting[0].roimax[1] = 300;
    DlgInputSetting[0].roimin[2] = 5;
    DlgInputSetting[0].roimax[2] = 9;
    EXPECT_EQ(ApplyModuleSettings(nullptr, nullptr), 0);
    EXPECT_EQ(gSetting[InputSpectrum(0, 0)].roimin, 0);
    EXPECT_EQ(gSetting[InputSpectrum(0, 0)].roimax, 8192) << "an untouched window follows the new range";
    EXPECT_EQ(gSetting[InputSpectrum(0, 1)].roimin, 0);
    EXPECT_EQ(gSetting[InputSpectrum(0, 1)].roimax, 8192) << "an empty window takes the live one, which then follows the range";
    EXPECT_EQ(gSetting[InputSpectrum(0, 2)].roimin, 5);
    EXPECT_EQ(gSetting[InputSpectrum(0, 2)].roimax, 9);
    for (int i = 1; i < 3; ++i) {
        const SettingData& s = gSetting[InputSpectrum(0, i)];
        EXPECT_EQ(s.range, 8192u);
        EXPECT_EQ(s.bitshift, (static_cast<uint32_t>(i + 1) << 16) | 3) << "own high half, the module's bin width";
        EXPECT_EQ(SpecValues(InputSpectrum(0, i))[SpectrumValue::calfact], SpecValues(0)[SpectrumValue::calfact]);
    }
    EXPECT_DOUBLE_EQ(SpecValues(0)[SpectrumValue::calfact], CalcBinWidth(PllValueToFreq(gModule[0].PllValue), 0, 3));
}

TEST_F(HardwViewTest, CalibrationFollowsTheDelayOnlyWithAClock)
{
    Start(1);
    gSetting[0].caluse = 1;
    CopySettingsToDlg();
    DlgModSetting[0].fstchan = 4;
    ApplyModuleSettings(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(SpecValues(0)[SpectrumValue::caloff], AcquisitionDelayNs(0, 4));
    EXPECT_GT(SpecValues(0)[SpectrumValue::caloff], 0.0);
    // A delay of 0 is an offset of 0, not a division by zero.
    CopySettingsToDlg();
    DlgModSetting[0].fstchan = 0;
    ApplyModuleSettings(nullptr, nullptr);
    EXPECT_EQ(SpecValues(0)[SpectrumValue::caloff], 0.0);

    gModule[0].PllValue = 0;
    SpecValues(0)[SpectrumValue::caloff] = 7;
    SpecValues(0)[SpectrumValue::calfact] = 8;
    CopySettingsToDlg();
    DlgModSetting[0].fstchan = 9;
    DlgSpecHead[0].bitshift = 5;
    ApplyModuleSettings(nullptr, nullptr);
    EXPECT_EQ(SpecValues(0)[SpectrumValue::caloff], 7);
    EXPECT_EQ(SpecValues(0)[SpectrumValue::calfact], 8);
}

TEST_F(HardwViewTest, CyclesAndSequencesBelowOneAreCorrected)
{
    Start(1);
    CopySettingsToDlg();
    DlgModSetting[0].cycles = 0;
    DlgModSetting[0].sequences = -4;
    DlgModSetting[0].holdafter = -1;
    EXPECT_EQ(ApplyModuleSettings(nullptr, nullptr), 1);
    EXPECT_EQ(gTav[0].cycles, 1);
    EXPECT_EQ(gTav[0].sequences, 1);
    EXPECT_EQ(gTav[0].holdafter, 0.0);
    EXPECT_NE(SpecCounts(0), nullptr) << "the spectrum is mapped";
}

TEST_F(HardwViewTest, AFailedLayoutIsRetriedOnceWithTheRestoredRange)
{
    Start(1);
    CopySettingsToDlg();
    const uint32_t before = gSetting[0].range;
    LimitSectionBytes(uint64_t{before} * 4 * 2);
    DlgSpecHead[0].range = before * 16;
    DoubleLog().clear();
    // The first layout fails and restores the range, so the second of the pass succeeds: the
    // failure still counts, or the dialog would close with the user's range silently gone.
    EXPECT_EQ(ApplyModuleSettings(nullptr, nullptr), 1);
    EXPECT_EQ(gSetting[0].range, before);
    EXPECT_EQ(DlgSpecHead[0].range, before);
    EXPECT_NE(SpecCounts(0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The dialog on its view.

TEST_F(HardwViewTest, OpeningAndOkLeaveConsistentSettingsAsTheyAre)
{
    for (int devices : {1, 2, 4}) {
        SCOPED_TRACE(devices);
        Start(devices);
        // The first commit adds only the programming's own copies (the data length in memmode,
        // the threshold words). A server-written settings file is what the next OK must keep
        // exactly.
        Open();
        EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
        for (int m = 0; m < devices; ++m) gTav[m].sysnum = 1;
        SaveAllSettings();
        Open();
        LoadHardwSettings(view_);
        const LiveRecords before = LiveRecords::Take();
        Open();
        EXPECT_EQ(view_.Get(IDC_HW_MODULE).shown, devices > 1);
        EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
        const LiveRecords after = LiveRecords::Take();
        for (size_t i = 0; i < after.bytes.size(); ++i) EXPECT_EQ(after.bytes[i], before.bytes[i]) << "byte " << i;
    }
}

// A range typed for module A that leaves no room for derived spectra asks first, naming the
// spectra that would go: No changes nothing and the dialog stays open; Yes commits and removes
// them (the interleaved sum stays). A range that no spectrum can hold is refused with a message
// and asks nothing; a range that keeps the derived spectra asks nothing either.
TEST_F(HardwViewTest, ARangeThatRemovesDerivedSpectraAsksFirstAndOneNoSpectrumHoldsIsRefused)
{
    struct Case {
        const char* typed;
        int answer;
        int result;
        uint32_t range;
        bool asked;
        bool removed;
        const char* message;
    } cases[] = {
        {"8192", kIdYes, 1, 8192, false, false, nullptr},
        {"131072", kIdNo, -1, 4096, true, false, nullptr},
        {"131072", kIdYes, 1, 131072, true, true, nullptr},
        {"2147483648", kIdYes, -1, 4096, false, false,
         "The range 2147483648 of module A is more than it can have: its spectra would need 2147483648 channels"},
        {"40962048000", kIdYes, -1, 4096, false, false,
         "Range: \"40962048000\" is not a whole number from 1 to 4294967232."},
    };
    auto name = [](int s, const char* text) {
        std::memset(SpecTexts(s)->cmline[kCmlineName], 0, sizeof SpecTexts(s)->cmline[kCmlineName]);
        std::memcpy(SpecTexts(s)->cmline[kCmlineName], text, std::strlen(text));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(c.answer == kIdYes ? " Yes" : " No"));
        Start(2);
        // A map of A1 and A2, a copy of B2 and an interleaved sum of A2 and A3.
        gSetting[16].active = KindMap;
        gSetting[16].param = 0x8000u | 0x8002u << 16;
        gSetting[16].xdim = 64;
        gSetting[16].range = 4096;
        gSetting[17].active = KindCop;
        gSetting[17].param = 0x8003u;
        gSetting[17].range = 4096;
        gSetting[18].active = KindSum | ActiveBits::NoCompression;
        gSetting[18].param = 0x8002u | 0x8004u << 16;
        gSetting[18].range = 8192;
        gDef.nused = 19;
        UpdateCalcSpectra();
        AllocSpectra();
        name(16, "ab map");
        name(17, "b copy");
        const std::vector<SettingData> before(std::begin(gSetting), std::end(gSetting));
        DoubleMessageBoxAnswer = c.answer;
        Open();
        view_.Type(IDC_HW_RANGE, c.typed);
        DoubleLog().clear();
        EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), c.result);
        EXPECT_EQ(gSetting[0].range, c.range);
        std::vector<std::string> asked, shown;
        for (const std::string& line : DoubleLog()) {
            if (line.rfind("ServerMessageBox ", 0) == 0) asked.push_back(line);
            if (line.rfind("ShowWaitInfo ", 0) == 0) shown.push_back(line);
        }
        if (c.asked) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find("With the range 131072 of module A there is no room for derived spectra: spectra "
                                    "17 ab map, 18 b copy would be removed"),
                      std::string::npos)
                << asked[0];
        } else {
            EXPECT_TRUE(asked.empty()) << asked[0];
        }
        if (c.message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find(c.message), std::string::npos) << shown[0];
        }
        if (c.result < 0) {
            for (int s = 0; s < kMaxSpectra; ++s)
                EXPECT_EQ(std::memcmp(&before[s], &gSetting[s], kSettingDialogBytes), 0) << "spectrum " << s;
        }
        EXPECT_EQ(gSetting[16].active & ActiveBits::KindMask, c.removed ? 0u : uint32_t{KindMap});
        EXPECT_EQ(gSetting[17].active & ActiveBits::KindMask, c.removed ? 0u : uint32_t{KindCop});
        EXPECT_EQ(gSetting[18].active & ActiveBits::KindMask, uint32_t{KindSum}) << "the interleaved sum stays";
    }
    DoubleMessageBoxAnswer = kIdOk;
}

// A smaller range that lays a counted derived spectrum out anew asks first, naming it: No
// changes nothing; Yes clears it, and the range raised again gives it its size back. Without
// counts there is nothing to lose and nothing is asked.
TEST_F(HardwViewTest, ASmallerRangeThatCutsCountedDerivedSpectraAsksFirst)
{
    for (const bool counted : {false, true}) {
        for (const int answer : {kIdNo, kIdYes}) {
            SCOPED_TRACE(std::string(counted ? "counts" : "no counts") + (answer == kIdYes ? " Yes" : " No"));
            Start(1);
            gSetting[8].active = KindCop;
            gSetting[8].param = 0x8000u;
            gSetting[8].range = 4096;
            gDef.nused = 9;
            LayOutSpectra();
            std::memset(SpecTexts(8)->cmline[kCmlineName], 0, sizeof SpecTexts(8)->cmline[kCmlineName]);
            std::strcpy(SpecTexts(8)->cmline[kCmlineName], "a copy");
            if (counted) SpecCounts(8)[3000] = 5;
            const std::vector<SettingData> before(std::begin(gSetting), std::end(gSetting));
            DoubleMessageBoxAnswer = answer;
            Open();
            view_.Type(IDC_HW_RANGE, "1024");
            DoubleLog().clear();
            const int result = CommitHardw(view_, IDC_HW_OK);
            const std::vector<std::string> asked = Questions();
            ASSERT_EQ(asked.size(), counted ? 1u : 0u);
            if (counted) {
                EXPECT_NE(asked[0].find("With the range 1024 of module A the counts of spectra 9 a copy are cleared."),
                          std::string::npos)
                    << asked[0];
            }
            if (counted && answer == kIdNo) {
                EXPECT_EQ(result, -1);
                for (int s = 0; s < kMaxSpectra; ++s)
                    EXPECT_EQ(std::memcmp(&before[s], &gSetting[s], kSettingDialogBytes), 0) << "spectrum " << s;
                EXPECT_EQ(SpecCountsToRead(8)[3000], 5u);
                continue;
            }
            EXPECT_EQ(result, 1);
            EXPECT_EQ(gSetting[8].range, 1024u);
            EXPECT_FALSE(HoldsCounts(8));
            Open();
            view_.Type(IDC_HW_RANGE, "4096");
            EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
            EXPECT_EQ(gSetting[8].range, 4096u);
        }
    }
    DoubleMessageBoxAnswer = kIdOk;
}

// The fault seen by mouse: after a run, Range 4096 -> 1024 and OK cleared the inputs and the
// copy without a word. The question names the range and every spectrum whose counts go; the
// map, laid out as before, keeps its counts and is not named.
// What a command queued during a question saw of module A's range when it ran.
uint32_t gRangeSeenByACommand = 0;

TEST_F(HardwViewTest, ALowerRangeNamesItAndEveryCountedSpectrumItClears)
{
    for (const int button : {IDC_HW_OK, IDC_HW_APPLY, IDC_HW_SAVE}) {
        SCOPED_TRACE(button);
        const std::string asked = CommitAnswered([&] { view_.Type(IDC_HW_RANGE, "1024"); }, kIdNo, button);
        EXPECT_EQ(asked, "ServerMessageBox With the range 1024 of module A the counts of spectra 1 A1, 2 A2, 3 A3, "
                         "4 A4, 5 A5, 6 A6, 7 A7, 8 A8, 9 copy are cleared. Clear them and apply the settings? 260");
        CommitAnswered([&] { view_.Type(IDC_HW_RANGE, "1024"); }, kIdYes, button);
        EXPECT_TRUE(HoldsCounts(9)) << "the map keeps its counts";
        EXPECT_FALSE(HoldsCounts(0));
    }
    // The commits before the inspection opens and after it closed apply the same working copies.
    const struct {
        const char* name;
        std::function<int(FakeView&)> commit;
    } inspection[] = {{"before the inspection", [](FakeView& v) { return CommitBeforeInspection(v) ? 1 : -1; }},
                      {"after the inspection", [](FakeView& v) { return CommitAfterInspection(v); }}};
    for (const auto& c : inspection) {
        SCOPED_TRACE(c.name);
        const std::string asked = CommitAnsweredBy([&] { view_.Type(IDC_HW_RANGE, "1024"); }, kIdNo, c.commit);
        EXPECT_NE(asked.find("With the range 1024 of module A the counts of spectra 1 A1, "), std::string::npos) << asked;
        // A command that arrives during the question runs after the whole commit.
        gRangeSeenByACommand = 0;
        CommitAnsweredBy([&] { view_.Type(IDC_HW_RANGE, "1024"); }, kIdYes, [&](FakeView& v) {
            MessageBoxHook = [] { RunOrQueueOperation([] { gRangeSeenByACommand = gSetting[0].range; }); };
            const int result = c.commit(v);
            MessageBoxHook = nullptr;
            return result;
        });
        EXPECT_EQ(gRangeSeenByACommand, 1024u) << "a command ran inside the commit";
        EXPECT_FALSE(HoldsCounts(0));
    }
}

// Every field of the dialog's table and every box and list it fills, changed on its own (a box
// also with the y-range that its cycles take): where the commit lays counted sections out anew
// or frees them, one question names exactly those spectra, No leaves everything as it was and
// Yes clears exactly them; where it keeps them, nothing is asked and every count stays.
TEST_F(HardwViewTest, EveryChangeThatClearsCountsAsksFirstNamingExactlyThoseSpectra)
{
    struct Change {
        std::string name;
        std::function<void(FakeView&)> act;
    };
    std::vector<Change> changes;
    // The edits: values each field takes, other than the one shown.
    for (const FieldRule& rule : HardwFields()) {
        const int id = rule.id;
        std::vector<std::string> typed;
        if (id == IDC_HW_SETUP) typed = {"other"};
        else if (id == IDC_HW_RANGE) typed = {"1024", "8192", "4100"};
        else if (id == IDC_HW_PERIODS) typed = {"3"};
        else typed = {"2", "1"};
        for (const std::string& text : typed)
            changes.push_back({std::string(rule.name) + " " + text, [id, text](FakeView& v) { v.Type(id, text); }});
    }
    // The boxes and lists the fill gives, but the buttons that open other dialogs or commit.
    const std::vector<int> notChanges = {IDC_HW_OK,      IDC_HW_CANCEL, IDC_HW_APPLY,  IDC_HW_SAVE, IDC_HW_LOAD,
                                         IDC_HW_INSPECT, IDC_HW_INPUTS, IDC_HW_SCALER, IDC_HW_MODULE};
    CountEverySpectrum();
    Open();
    const std::map<int, Control> controls = view_.c;
    for (const auto& [id, control] : controls) {
        if (IsEditId(id) || std::find(notChanges.begin(), notChanges.end(), id) != notChanges.end()) continue;
        if (!control.enabled || !control.shown) continue;
        if (!control.entries.empty()) {
            const int n = static_cast<int>(control.entries.size());
            for (const int position : {0, n - 1})
                if (position != control.selection)
                    changes.push_back({"list " + std::to_string(id) + " " + std::to_string(position),
                                       [id, position](FakeView& v) { v.Pick(id, position); }});
            continue;
        }
        changes.push_back({"box " + std::to_string(id), [id](FakeView& v) { v.Click(id); }});
        changes.push_back({"box " + std::to_string(id) + " with y-Range 2", [id](FakeView& v) {
                               v.Click(id);
                               if (v.Get(IDC_HW_YRANGE).enabled) v.Type(IDC_HW_YRANGE, "2");
                           }});
    }
    int asked = 0;
    for (const Change& change : changes) {
        for (const int answer : {kIdNo, kIdYes}) {
            SCOPED_TRACE(change.name + (answer == kIdYes ? " Yes" : " No"));
            if (!CommitAnswered([&] { change.act(view_); }, answer).empty()) ++asked;
        }
    }
    EXPECT_GT(asked, 4) << "some of the changes lay counted sections out anew";
}

// A range that the module's time format cannot reach at the largest bin width is lowered by the
// commit: OK says so and keeps the dialog open with the range in force.
TEST_F(HardwViewTest, ARangeTheTimeFormatLowersIsShownAndKeepsTheDialogOpen)
{
    Start(1);
    Open();
    // With the sweep counter in the data, the time field has 38 bits.
    if (view_.Get(IDC_HW_NOSWEEPCOUNTER).checked) view_.Click(IDC_HW_NOSWEEPCOUNTER);
    view_.Pick(IDC_HW_BINWIDTH, kBinWidths - 1);
    view_.Type(IDC_HW_RANGE, "65536");
    DoubleLog().clear();
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), -1);
    const uint32_t range = gSetting[0].range;
    EXPECT_LT(range, 65536u);
    EXPECT_EQ(view_.Get(IDC_HW_RANGE).text, std::to_string(range));
    const std::string message = "ShowWaitInfo The range 65536 is more than module A can have with these settings "
                                "(its bin width and time format): it has the range " +
                                std::to_string(range) + ". 3000";
    EXPECT_EQ(std::count(DoubleLog().begin(), DoubleLog().end(), message), 1);
    // The same OK again: the range in force is kept, and the dialog closes.
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    EXPECT_EQ(gSetting[0].range, range);
}

// A model 6 module started with the built-in settings: OK with nothing changed keeps every
// spectrum's setting and calibration and the modules' first channel (1: the module starts its
// sweeps at the start input, whose start events fall before the window) and sweep mode.
TEST_F(HardwViewTest, OkWithNothingChangedKeepsTheBuiltInSettingsOfAModelSix)
{
    for (int devices : {1, 2}) {
        SCOPED_TRACE(devices);
        for (int m = 0; m < kMaxModules; ++m) gModule[m].type = 6;
        Start(devices);
        const std::vector<SettingData> settings(std::begin(gSetting), std::end(gSetting));
        std::vector<double> calibrations;
        for (int s = 0; s < 8 * devices; ++s)
            for (int v : {SpectrumValue::caloff, SpectrumValue::calfact}) calibrations.push_back(SpecValues(s)[v]);
        for (int m = 0; m < devices; ++m) {
            EXPECT_EQ(gTav[m].fstchan, 1.0) << m;
            EXPECT_EQ(gTav[m].sweepmode, 0xB080u) << m;
        }
        Open();
        EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
        for (int m = 0; m < devices; ++m) {
            EXPECT_EQ(gTav[m].fstchan, 1.0) << m;
            EXPECT_EQ(gTav[m].sweepmode, 0xB080u) << m;
        }
        for (int s = 0; s < kMaxSpectra; ++s)
            EXPECT_EQ(std::memcmp(&settings[s], &gSetting[s], sizeof(SettingData)), 0) << "spectrum " << s;
        size_t k = 0;
        for (int s = 0; s < 8 * devices; ++s)
            for (int v : {SpectrumValue::caloff, SpectrumValue::calfact})
                EXPECT_EQ(SpecValues(s)[v], calibrations[k++]) << "spectrum " << s << " value " << v;
    }
}

// A model 6 module that starts its sweeps at the start input keeps the first channel 1 however
// small the delay typed (outside service mode); with Multi-Start, or in service mode, 0 stays.
TEST_F(HardwViewTest, TheFirstChannelOfAModelSixStartingAtTheStartInputStaysOne)
{
    struct Case {
        const char* what;
        uint32_t multiStart;
        int factory;
        double fstchan;
    } cases[] = {
        {"start input", 0, 0, 1.0},
        {"Multi-Start", SweepMode::FirstChannelOption, 0, 0.0},
        {"start input, service mode", 0, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gModule[0].type = 6;
        Start(1);
        gIni.factory = c.factory;
        gTav[0].sweepmode |= c.multiStart;
        gTav[0].fstchan = 20;
        CopySettingsToDlg();
        Open();
        view_.Type(IDC_HW_DELAY, "0");
        EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
        EXPECT_EQ(gTav[0].fstchan, c.fstchan);
        gIni.factory = 0;
    }
}

// The two kinds of calibration through KORV Settings: a user's calibration (A1 fitted to points
// in nsec, or A2 in keV) stays through every commit; every other input holds the clock's time
// calibration and follows a new first channel (the offset, 102.4 ns for 100 ns typed at 5.12 ns
// per unit) and a new bin width (the factor), each keeping its own use. No spectrum takes
// another's calibration; an OK that changes neither changes no calibration.
TEST_F(HardwViewTest, AUsersCalibrationStaysAndTheClocksFollowsTheFirstChannelAndTheBinWidth)
{
    struct Change {
        const char* what;
        void (*edit)(FakeView&);
        double caloff;
        double calfact;
    } changes[] = {
        {"nothing changed", [](FakeView&) {}, 0.0, 0.08},
        {"first channel 100 ns", [](FakeView& v) { v.Type(IDC_HW_DELAY, "100"); }, 102.4, 0.08},
        {"bin width 4", [](FakeView& v) { v.Pick(IDC_HW_BINWIDTH, 2); }, 0.0, 0.32},
        {"both", [](FakeView& v) { v.Type(IDC_HW_DELAY, "200"); v.Pick(IDC_HW_BINWIDTH, 1); }, 199.68, 0.16},
    };
    struct Calib {
        double caloff, calfact;
        int32_t caluse, calpoints;
        std::string unit;
        bool operator==(const Calib&) const = default;
    };
    auto calib = [](int s) {
        return Calib{SpecValues(s)[SpectrumValue::caloff], SpecValues(s)[SpectrumValue::calfact], gSetting[s].caluse,
                     gSetting[s].calpoints, SpecTexts(s)->calunit};
    };
    for (int user : {-1, 0, 1}) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.what) + ", a user's calibration on spectrum " + std::to_string(user));
            Start(1);
            gSetting[0].caluse = 1; // the first spectrum's time calibration in use, as a settings file has it
            if (user >= 0) {
                SpecValues(user)[SpectrumValue::caloff] = 50;
                SpecValues(user)[SpectrumValue::calfact] = 0.5;
                gSetting[user].caluse = 1;
                if (user == 0) gSetting[user].calpoints = 2;
                else std::strcpy(SpecTexts(user)->calunit, "keV");
            }
            std::vector<Calib> before;
            for (int s = 0; s < 8; ++s) before.push_back(calib(s));
            Open();
            c.edit(view_);
            EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
            for (int s = 0; s < 8; ++s) {
                SCOPED_TRACE(s);
                const Calib now = calib(s);
                if (s == user) {
                    EXPECT_TRUE(now == before[s]);
                    continue;
                }
                EXPECT_DOUBLE_EQ(now.caloff, c.caloff);
                EXPECT_DOUBLE_EQ(now.calfact, c.calfact);
                EXPECT_EQ(now.caluse, before[s].caluse);
                EXPECT_EQ(now.calpoints, 0);
                EXPECT_EQ(now.unit, "nsec");
            }
        }
    }
}

TEST_F(HardwViewTest, FillingTextsAreNotTakenAsTyping)
{
    Start(1);
    gTav[0].fstchan = 3;          // 15.36 ns, shown "%lg"
    gTav[0].timepreset = 1.23456; // shown "%-12.3lf": 1.235
    gTav[0].swpreset = 2.6;       // shown "%-12.0lf": 3
    gTav[0].sweepmode |= SweepMode::TimeDiff;
    gModule[0].lstchan = 1234567; // 6.32098304 ms, shown "%lg": 0.00632098 s
    Open();
    EXPECT_EQ(view_.Get(IDC_HW_TIMEPRESET).text.substr(0, 5), "1.235");
    EXPECT_EQ(DlgModSetting[0].fstchan, 3);
    EXPECT_EQ(DlgModSetting[0].timepreset, 1.23456);
    EXPECT_EQ(DlgModSetting[0].swpreset, 2.6);
    EXPECT_EQ(DlgLstChan[0], 1234567);
    EXPECT_EQ(CommitHardw(view_, IDC_HW_APPLY), -1);
    EXPECT_EQ(gModule[0].lstchan, 1234567) << "an unchanged commit moves nothing";
    EXPECT_EQ(gTav[0].timepreset, 1.23456);
    view_.Type(IDC_HW_TIMEPRESET, "7.5");
    EXPECT_EQ(DlgModSetting[0].timepreset, 7.5) << "typing still reaches the copy";
}

TEST_F(HardwViewTest, EditsTakeNumbersOnly)
{
    Start(1);
    Open();
    const uint32_t range = DlgSpecHead[0].range;
    for (const char* text : {"", "abc", "0", "-5"}) view_.Type(IDC_HW_RANGE, text);
    EXPECT_EQ(DlgSpecHead[0].range, range);
    view_.Type(IDC_HW_RANGE, "3000");
    EXPECT_EQ(DlgSpecHead[0].range, 3000u);
    view_.Type(IDC_HW_DELAY, "-20");
    EXPECT_EQ(DlgModSetting[0].fstchan, 0);
    // Periods that are no number stay as they were (read at the commit).
    gIni.folding = 1;
    DlgModSetting[0].sweepmode |= SweepMode::Folded;
    FillHardwView(view_);
    view_.Type(IDC_HW_PERIODS, "x");
    ReadHardwCombos(view_);
    EXPECT_EQ(DlgModSetting[0].periods, 2u);
    // A module selection outside the modules is ignored.
    view_.Pick(IDC_HW_MODULE, 3);
    EXPECT_EQ(DlgModule, 0);
}

// Every field of the dialog's table, every slip: OK is refused with a message that names the
// field and what it accepts, the field is selected, the dialog stays open and no live setting
// changes; and a text the field takes is taken exactly.
TEST_F(HardwViewTest, EveryFieldRefusesEverySlipAndTakesWhatItAccepts)
{
    Start(1);
    gIni.folding = 1;
    gTav[0].sweepmode |= SweepMode::TimeDiff | SweepMode::Folded | SweepMode::SeqCycles;
    gTav[0].periods = 2;
    Open();
    const double unit = TimeUnit64(gModule[0].PllValue);
    ASSERT_GT(unit, 0.0);
    const TAVSetting& w = DlgModSetting[0];
    // What each field's text becomes in the working copies, and a text each takes.
    struct Reading {
        std::string valid;
        std::function<double()> value;
        double expected;
    };
    char delay[64], hold[64];
    std::snprintf(delay, sizeof delay, "%.17g", 7 * unit);
    std::snprintf(hold, sizeof hold, "%.17g", 3 * unit);
    const std::map<int, Reading> readings = {
        {IDC_HW_SWPRESET, {" 281474976710655 ", [&] { return w.swpreset; }, 281474976710655.0}},
        {IDC_HW_TIMEPRESET, {"2.5", [&] { return w.timepreset; }, 2.5}},
        {IDC_HW_YRANGE, {"3", [&] { return double(w.cycles); }, 3}},
        {IDC_HW_SEQUENCES, {"7", [&] { return double(w.sequences); }, 7}},
        {IDC_HW_RANGE, {"4294967232", [] { return double(DlgSpecHead[0].range); }, 4294967232.0}},
        {IDC_HW_PERIODS, {"5", [&] { ReadHardwCombos(view_); return double(w.periods); }, 5}},
        {IDC_HW_EOS, {"1e-3", [] { return double(DlgLstChan[0]); }, std::floor(1e6 / unit + 0.5)}},
        {IDC_HW_DELAY, {delay, [&] { return w.fstchan; }, 7}},
        {IDC_HW_HOLD, {hold, [&] { return w.holdafter; }, 3 * unit}},
        {IDC_HW_SETUP, {"RUN7", [&] { return TakeSetupName(view_) && SetupNameOf(SettingsFileName[0]) == "RUN7"; }, 1}},
    };
    const std::vector<FieldRule> fields = HardwFields();
    ASSERT_EQ(fields.size(), readings.size());
    for (const FieldRule& rule : fields) {
        SCOPED_TRACE(rule.name);
        ASSERT_TRUE(view_.Usable(rule.id));
        const std::string shown = view_.Text(rule.id);
        for (const std::string& slip : FieldSlips(rule)) {
            SCOPED_TRACE("\"" + slip + "\"");
            const LiveRecords before = LiveRecords::Take();
            view_.Type(rule.id, slip);
            view_.focus = 0;
            DoubleLog().clear();
            EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), -1);
            EXPECT_EQ(DoubleLog().size(), 1u);
            ExpectRefusal(rule, view_.focus);
            EXPECT_TRUE(LiveRecords::Take().bytes == before.bytes);
        }
        view_.Type(rule.id, shown);
        const auto reading = readings.find(rule.id);
        ASSERT_NE(reading, readings.end());
        view_.Type(rule.id, reading->second.valid);
        EXPECT_EQ(reading->second.value(), reading->second.expected);
        view_.Type(rule.id, shown);
        ASSERT_TRUE(HardwFieldsTaken(view_));
    }
}

// The acquisition delay is taken up to the last first channel whose sweep the module can time
// with the range typed beside it, and refused one unit above it with the field named.
TEST_F(HardwViewTest, TheAcquisitionDelayIsTakenUpToTheLastFirstChannelWhoseSweepEndFits)
{
    Start(1);
    Open();
    const double unit = TimeUnit64(gModule[0].PllValue);
    ASSERT_GT(unit, 0.0);
    const auto ns = [&](int64_t units) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(units) * unit);
        return std::string(text);
    };
    for (const char* range : {"4096", "1048576"}) {
        SCOPED_TRACE(range);
        view_.Type(IDC_HW_RANGE, range);
        const int64_t last = MaxFirstChannel(0, DlgModSetting[0], DlgSpecHead[0]);
        // The range's channels of bin shift 0 in the module's time units (2^speed bins each).
        ASSERT_EQ(DlgSpecHead[0].bitshift, 0u);
        ASSERT_EQ(last, (int64_t{1} << 47) - 2 - (std::atoll(range) >> gModule[0].speed));
        view_.Type(IDC_HW_DELAY, ns(last));
        EXPECT_TRUE(HardwFieldsTaken(view_));
        EXPECT_EQ(DlgModSetting[0].fstchan, static_cast<double>(last));
        view_.Type(IDC_HW_DELAY, ns(last + 1));
        view_.focus = 0;
        DoubleLog().clear();
        EXPECT_FALSE(HardwFieldsTaken(view_));
        ASSERT_EQ(DoubleLog().size(), 1u);
        EXPECT_EQ(DoubleLog()[0].find("ShowWaitInfo Acq. Delay: "), 0u) << DoubleLog()[0];
        EXPECT_EQ(view_.focus, IDC_HW_DELAY);
    }
}

// The slip: "2O48" (a letter O for the zero) typed as module A's range leaves module A's
// range and counts as they were; "2" is named with the range the layout takes before anything
// is applied, and the next OK takes it.
TEST_F(HardwViewTest, ARangeWithALetterIsRefusedAndAnAdjustedOneIsNamedFirst)
{
    Start(1);
    Open();
    const LiveRecords before = LiveRecords::Take();
    view_.Type(IDC_HW_RANGE, "2O48");
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), -1);
    EXPECT_TRUE(LiveRecords::Take().bytes == before.bytes);
    EXPECT_EQ(gSetting[0].range, 4096u);
    view_.Type(IDC_HW_RANGE, "2");
    DoubleLog().clear();
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), -1);
    EXPECT_TRUE(LiveRecords::Take().bytes == before.bytes);
    ASSERT_EQ(DoubleLog().size(), 1u);
    EXPECT_NE(DoubleLog()[0].find("Range: module A takes the range 64 in place of 2"), std::string::npos) << DoubleLog()[0];
    EXPECT_EQ(view_.Text(IDC_HW_RANGE), "64");
    EXPECT_EQ(view_.focus, IDC_HW_RANGE);
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    EXPECT_EQ(gSetting[0].range, 64u);
    // Another module is not shown while the shown one's fields hold a slip.
    Start(2);
    Open();
    view_.Type(IDC_HW_TIMEPRESET, "-5");
    view_.Pick(IDC_HW_MODULE, 1);
    EXPECT_EQ(DlgModule, 0);
    EXPECT_EQ(view_.Get(IDC_HW_MODULE).selection, 0);
    EXPECT_EQ(view_.focus, IDC_HW_TIMEPRESET);
}

// A y-range too large for the layout is named as the y-range, with the range it multiplies.
TEST_F(HardwViewTest, AYRangeTooLargeForTheLayoutIsNamed)
{
    Start(1);
    gTav[0].sweepmode |= SweepMode::SeqCycles;
    Open();
    view_.Type(IDC_HW_YRANGE, "1000000");
    DoubleLog().clear();
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), -1);
    ASSERT_EQ(DoubleLog().size(), 1u);
    EXPECT_NE(DoubleLog()[0].find("The range 4096 with the y-Range 1000000 of module A"), std::string::npos)
        << DoubleLog()[0];
}

TEST_F(HardwViewTest, WithoutAClockTheTimeEditsAreDisabledAndChangeNothing)
{
    Start(1);
    gModule[0].PllValue = 0;
    gTav[0].sweepmode |= SweepMode::TimeDiff;
    gTav[0].fstchan = 2;
    Open();
    for (int id : {IDC_HW_DELAY, IDC_HW_HOLD, IDC_HW_EOS}) EXPECT_FALSE(view_.Get(id).enabled) << id;
    const int64_t lst = DlgLstChan[0];
    view_.Type(IDC_HW_DELAY, "100");
    view_.Type(IDC_HW_EOS, "1");
    view_.Type(IDC_HW_HOLD, "5");
    EXPECT_EQ(DlgModSetting[0].fstchan, 2);
    EXPECT_EQ(DlgLstChan[0], lst);
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    EXPECT_EQ(gTav[0].fstchan, 2);
}

TEST_F(HardwViewTest, Interlocks)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<int> clicks;
        std::function<void(const FakeView&)> check;
    };
    const TAVSetting& w = DlgModSetting[0];
    const InputSetting& in = DlgInputSetting[0];
    const Case cases[] = {
        {"endless without time differences", [] { gSetting[0].range = 1000; gTav[0].sweepmode = SweepMode::StartEvents; gTav[0].prena = PresetEnable::Sweeps; },
         {IDC_HW_ENDLESS},
         [&](const FakeView& v) {
             EXPECT_EQ(DlgSpecHead[0].range, 1024u);
             EXPECT_EQ(v.Get(IDC_HW_RANGE).text, "1024");
             EXPECT_EQ(in.prena & (PresetEnable::Sweeps | PresetEnable::Starts), 0u);
             EXPECT_FALSE(v.Get(IDC_HW_SWEEPPRESET).enabled);
             EXPECT_TRUE(w.sweepmode & SweepMode::SoftwareStart);
             EXPECT_FALSE(v.Get(IDC_HW_HOLD).enabled);
         }},
        {"endless off again", [] { gTav[0].sweepmode = SweepMode::Endless | SweepMode::SoftwareStart | SweepMode::TimeDiff | SweepMode::RefStart | SweepMode::StartSpectrum; },
         {IDC_HW_ENDLESS},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & (SweepMode::SoftwareStart | SweepMode::TimeDiff | SweepMode::RefStart), 0u);
             EXPECT_TRUE(v.Get(IDC_HW_REFCH1).checked);
             EXPECT_TRUE(v.Get(IDC_HW_HOLD).enabled);
         }},
        {"tag bits clamp to 16", [] { gTav[0].sweepmode = SweepMode::StartEvents | SweepMode::SeqCycles; gTav[0].tagbits = 20; },
         {IDC_HW_TAGBITS},
         [&](const FakeView& v) {
             EXPECT_EQ(w.tagbits, 16);
             EXPECT_EQ(w.cycles, 65536);
             EXPECT_EQ(v.Get(IDC_HW_YRANGE).text, "65536");
             EXPECT_FALSE(v.Get(IDC_HW_YRANGE).enabled);
             EXPECT_EQ(w.sweepmode & SweepMode::SeqCycles, 0u);
             EXPECT_EQ(v.Get(IDC_HW_TAGCOUNT).selection, 15);
         }},
        {"y-range limited with tag bits", [] { gTav[0].sweepmode = SweepMode::StartEvents | SweepMode::TagBits; gTav[0].tagbits = 2; },
         {},
         [&](const FakeView&) {
             view_.c[IDC_HW_YRANGE].enabled = true;
             view_.Type(IDC_HW_YRANGE, "100000");
             EXPECT_EQ(w.cycles, 65536);
         }},
        {"sequential cycles", [] { gTav[0].sweepmode = SweepMode::StartEvents | SweepMode::TagBits | SweepMode::NoSweepCounter; gTav[0].prena = PresetEnable::RealTime | PresetEnable::Starts; gDat.savedata = 4; },
         {IDC_HW_SEQCYCLES},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & 0xEu, SweepMode::SeqCycles);
             EXPECT_EQ(w.sweepmode & (SweepMode::TagBits | SweepMode::NoSweepCounter), 0u);
             EXPECT_EQ(in.prena, PresetEnable::Sweeps);
             EXPECT_EQ(DlgInputSetting[0].savedata & 4u, 0u);
             EXPECT_TRUE(v.Get(IDC_HW_SEQUENCES).enabled);
         }},
        {"a real-time preset ends sequential cycles", [] { gTav[0].sweepmode = SweepMode::SeqCycles; },
         {IDC_HW_TIMEPRESETCHK},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & SweepMode::SeqCycles, 0u);
             EXPECT_FALSE(v.Get(IDC_HW_SEQUENCES).enabled);
         }},
        {"start events off", [] { gTav[0].sweepmode = SweepMode::StartEvents | SweepMode::TagBits; gTav[0].prena = PresetEnable::Starts; },
         {IDC_HW_STARTEVENTS},
         [&](const FakeView& v) {
             EXPECT_EQ(in.prena & PresetEnable::Starts, 0u);
             EXPECT_FALSE(v.Get(IDC_HW_STARTSPRESET).enabled);
             EXPECT_EQ(w.sweepmode & SweepMode::TagBits, 0u);
         }},
        {"start events on: the start edge follows its rising bit", [] { gTav[0].sweepmode = 0; gTav[0].vdac[0] = (1u << 16) | 0x92C; },
         {IDC_HW_STARTEVENTS},
         [&](const FakeView&) { EXPECT_EQ(in.vdac[0], (1u << 16) | (1u << 14) | 0x92C); }},
        {"no histogram", [] { gTav[0].sweepmode = SweepMode::TimeDiff | SweepMode::SeqCycles; },
         {IDC_HW_NOHISTO},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & 7u, 0u);
             EXPECT_FALSE(v.Get(IDC_HW_REFCH1).enabled);
             EXPECT_FALSE(v.Get(IDC_HW_EOS).enabled);
         }},
        {"time differences with CH 1 not sampled", [] { gTav[0].sweepmode = SweepMode::StartSpectrum | (1u << 16); gDat.savedata = 4; },
         {IDC_HW_TIMEDIFF},
         [&](const FakeView& v) {
             EXPECT_FALSE(v.Get(IDC_HW_REFCH1).enabled);
             EXPECT_TRUE(v.Get(IDC_HW_REFCH2).enabled);
             EXPECT_TRUE(v.Get(IDC_HW_REFSTART).enabled);
             EXPECT_EQ(DlgInputSetting[0].savedata & 4u, 0u);
             EXPECT_TRUE(v.Get(IDC_HW_EOS).enabled);
         }},
        {"Ch2 ends sequential cycles", [] { gTav[0].sweepmode = SweepMode::TimeDiff | SweepMode::SeqCycles; },
         {IDC_HW_REFCH2},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & (SweepMode::SeqCycles | SweepMode::RefInput2), SweepMode::RefInput2);
             EXPECT_FALSE(v.Get(IDC_HW_SEQCYCLES).checked);
         }},
        {"pulse width needs an input with both edges", [] { gTav[0].sweepmode = SweepMode::PulseWidth; },
         {},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & SweepMode::PulseWidth, 0u);
             EXPECT_FALSE(v.Get(IDC_HW_PULSEWIDTH).enabled);
         }},
        {"pulse width on", [] { gTav[0].sweepmode = SweepMode::TagBits; gTav[0].vdac[2] = (2u << 14) | 0x92C; gTav[0].cycles = 1; },
         {IDC_HW_PULSEWIDTH},
         [&](const FakeView& v) {
             EXPECT_EQ(w.sweepmode & (SweepMode::PulseWidth | SweepMode::TagBits), SweepMode::PulseWidth);
             EXPECT_EQ(w.cycles, 2);
             EXPECT_EQ(v.Get(IDC_HW_YRANGE).text, "2");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        c.prepare();
        Open();
        for (int id : c.clicks) view_.Click(id);
        c.check(view_);
    }
}

TEST_F(HardwViewTest, ModelFiveSyncCodesAreStoredBackTranslated)
{
    Start(1);
    gModuleRecord[0].ModelType = 5;
    gTav[0].syncout = 12 | (15u << 8) | 0x8000;
    Open();
    EXPECT_EQ(view_.Get(IDC_HW_SYNC1).selection, 8);
    EXPECT_EQ(view_.Get(IDC_HW_SYNC1).entries[8], "STOP1");
    EXPECT_EQ(view_.Get(IDC_HW_SYNC2).selection, 9);
    EXPECT_TRUE(view_.Get(IDC_HW_INVERT2).checked);
    ReadHardwCombos(view_);
    EXPECT_EQ(DlgModSetting[0].syncout, 11u | (15u << 8) | 0x8000);
}

TEST_F(HardwViewTest, ModuleSwitchingSavesAndRefills)
{
    Start(2);
    gSetting[1].range = 2048;
    Open();
    view_.Type(IDC_HW_RANGE, "777");
    view_.Pick(IDC_HW_BINWIDTH, 4);
    view_.Pick(IDC_HW_MODULE, 1);
    EXPECT_EQ(DlgModule, 1);
    EXPECT_EQ(view_.Get(IDC_HW_RANGE).text, "2048");
    EXPECT_EQ(DlgSpecHead[0].range, 777u);
    EXPECT_EQ(DlgSpecHead[0].bitshift & 0xFFFF, 4u) << "the combos of module A were read before the switch";
    view_.Pick(IDC_HW_MODULE, 0);
    EXPECT_EQ(view_.Get(IDC_HW_RANGE).text, "777");
}

TEST_F(HardwViewTest, TheTimeBaseSwitchWritesOnlyItsBitLive)
{
    Start(1);
    gModuleRecord[0].Can80ps = 1;
    gModule[0].PllValue = FreqToPllValue(kClock80ps);
    gTav[0].sweepmode &= ~SweepMode::Res100ps;
    const uint32_t live = gTav[0].sweepmode;
    Open();
    ASSERT_TRUE(view_.Get(IDC_HW_100PS).shown);
    view_.Click(IDC_HW_ENDLESS); // unvalidated bits in the copy
    view_.Click(IDC_HW_100PS);
    ReadHardwCombos(view_);
    EXPECT_EQ(gTav[0].sweepmode, live | SweepMode::Res100ps);
    EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(kClock100ps)) << "the module switched";
    // Cancel drops the rest; the resolution stays as the module runs now.
    CopySettingsToDlg();
    EXPECT_EQ(DlgModSetting[0].sweepmode & SweepMode::Endless, 0u);
}

TEST_F(HardwViewTest, TheCommitKeepsTheTimeResolutionToWhatTheModuleOffers)
{
    Start(2);
    gModuleRecord[0].Can80ps = 0;
    gModuleRecord[1].Can80ps = 1;
    gModule[1].PllValue = FreqToPllValue(kClock80ps);
    Open();
    DlgModSetting[0].sweepmode |= SweepMode::Res100ps;
    DlgModSetting[1].sweepmode |= SweepMode::Res100ps;
    gTav[1].sweepmode |= SweepMode::Res100ps; // as the dialog's switch leaves it, the module not yet switched
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    EXPECT_EQ(gTav[0].sweepmode & SweepMode::Res100ps, 0u) << "a module with one resolution";
    EXPECT_NE(gTav[1].sweepmode & SweepMode::Res100ps, 0u);
    EXPECT_EQ(gModule[1].PllValue, FreqToPllValue(kClock100ps)) << "switched to 100 ps";
}

TEST_F(HardwViewTest, CommitsProgramPublishAndTellTheClients)
{
    Start(2);
    Open();
    view_.Type(IDC_HW_RANGE, "8192");
    DoubleLog().clear();
    EXPECT_EQ(CommitHardw(view_, IDC_HW_APPLY), -1) << "Apply keeps the dialog open";
    for (int m = 0; m < 2; ++m) {
        EXPECT_GT(ProgramWrites(m), 0) << m;
        EXPECT_GT(ThresholdWrites(m), 0) << m;
    }
    const int layout = LogIndex("PostStatusToAll 139 0");
    const int status = LogIndex("PostStatusToAll 162 0");
    EXPECT_GE(layout, 0);
    EXPECT_GT(status, layout);
    EXPECT_EQ(gSetting[0].range, 8192u);
    EXPECT_EQ(gSetting[2].range, 8192u);

    // A corrected OK keeps it open and shows the correction; an OK without one closes.
    view_.Click(IDC_HW_ENDLESS);
    DlgSpecHead[0].range = 3000;
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), -1);
    EXPECT_EQ(view_.Get(IDC_HW_RANGE).text, "4096");
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
}

TEST_F(HardwViewTest, CommitsAreRefusedWhileAModuleAcquires)
{
    Start(2);
    Open();
    view_.Type(IDC_HW_RANGE, "8192");
    for (uint32_t state : {StatusState::Running, StatusState::ReadingOut}) {
        gStatus[1].state = state;
        const LiveRecords before = LiveRecords::Take();
        DoubleLog().clear();
        for (int button : {IDC_HW_OK, IDC_HW_APPLY, IDC_HW_SAVE}) EXPECT_EQ(CommitHardw(view_, button), -1);
        EXPECT_EQ(LogCount("ShowWaitInfo Measurement is running! Please stop first! 3000"), 3);
        EXPECT_EQ(ProgramWrites(0), 0);
        EXPECT_TRUE(LiveRecords::Take().bytes == before.bytes);
        EXPECT_EQ(DlgSpecHead[0].range, 8192u) << "the user's edits stay";
    }
    // The calibrating state of the inspection dialog does not stop a commit.
    gStatus[1].state = StatusState::Calibrating;
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    EXPECT_EQ(gSetting[0].range, 8192u);
}

TEST_F(HardwViewTest, SaveAndLoadSettings)
{
    Start(4);
    for (int m = 0; m < 4; ++m) gTav[m].sysnum = 1;
    Open();
    view_.Type(IDC_HW_SETUP, "run7");
    view_.Type(IDC_HW_RANGE, "2048");
    EXPECT_EQ(CommitHardw(view_, IDC_HW_SAVE), 1);
    for (const char* name : {"run7A.SET", "run7B.SET", "run7C.SET", "run7D.SET"}) EXPECT_TRUE(Exists(name)) << name;

    // Loading reads every module's file again.
    gSetting[0].range = 512;
    ConditionCount = 1;
    Open();
    DoubleLog().clear();
    LoadHardwSettings(view_);
    EXPECT_EQ(gSetting[0].range, 2048u);
    EXPECT_EQ(view_.Get(IDC_HW_RANGE).text, "2048");
    EXPECT_EQ(ConditionCount, 0);
    EXPECT_GE(LogIndex("PostStatusToAll 162 0"), 0);

    // With one file missing nothing is cleared or read.
    std::filesystem::remove("run7C.SET");
    gSetting[0].range = 512;
    ConditionCount = 1;
    DoubleLog().clear();
    LoadHardwSettings(view_);
    EXPECT_EQ(gSetting[0].range, 512u);
    EXPECT_EQ(ConditionCount, 1);
    EXPECT_EQ(LogCount("ShowWaitInfo File run7C.SET not found! 3000"), 1);
}

// Load: a settings file that lays counted sections out anew asks first, naming the file and
// every spectrum whose counts go; No keeps everything as it was, Yes loads it and clears exactly
// those. The file in force loaded again keeps every count and asks nothing.
TEST_F(HardwViewTest, LoadingSettingsThatClearCountsAsksFirst)
{
    for (const char* setup : {"run8", "small"}) {
        for (const int answer : {kIdNo, kIdYes}) {
            SCOPED_TRACE(std::string(setup) + (answer == kIdYes ? " Yes" : " No"));
            CountEverySpectrum();
            Open();
            view_.Type(IDC_HW_SETUP, "run8");
            ASSERT_EQ(CommitHardw(view_, IDC_HW_SAVE), 1);
            {
                std::ifstream in("run8A.SET", std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                for (size_t at = 0; (at = text.find("range=4096", at)) != std::string::npos;)
                    text.replace(at, 10, "range=1024");
                Put("smallA.SET", text);
            }
            const std::vector<int> counted = SpectraWithCounts();
            ASSERT_EQ(counted.size(), 10u);
            const std::vector<unsigned char> before = WholeState();
            Open();
            view_.Type(IDC_HW_SETUP, setup);
            DoubleLog().clear();
            DoubleMessageBoxAnswer = answer;
            // A command that arrives during the question runs after the whole load.
            gRangeSeenByACommand = 0;
            MessageBoxHook = [] { RunOrQueueOperation([] { gRangeSeenByACommand = gSetting[0].range; }); };
            LoadHardwSettings(view_);
            MessageBoxHook = nullptr;
            DoubleMessageBoxAnswer = kIdOk;
            const std::vector<std::string> asked = Questions();
            if (std::string(setup) == "run8") {
                EXPECT_TRUE(asked.empty()) << asked[0];
                EXPECT_EQ(SpectraWithCounts(), counted);
                continue;
            }
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], "ServerMessageBox With the settings file smallA.SET the counts of spectra 1 A1, 2 A2, "
                                "3 A3, 4 A4, 5 A5, 6 A6, 7 A7, 8 A8, 9 copy are cleared. Clear them and apply the "
                                "settings? 260");
            if (answer == kIdNo) {
                EXPECT_TRUE(WholeState() == before);
                continue;
            }
            EXPECT_EQ(gSetting[0].range, 1024u);
            EXPECT_EQ(gRangeSeenByACommand, 1024u) << "a command ran inside the load";
            EXPECT_EQ(SpectraWithCounts(), std::vector<int>{9}) << "the map keeps its counts";
        }
    }
}

TEST_F(HardwViewTest, SetupNames)
{
    Start(1);
    Open();
    EXPECT_EQ(view_.Get(IDC_HW_SETUP).text, "KORV");
    EXPECT_TRUE(TakeSetupName(view_));
    EXPECT_STREQ(SettingsFileName[0], "VEROR.SET") << "an unchanged built-in base keeps the built-in set";
    view_.Type(IDC_HW_SETUP, std::string(74, 'n'));
    DoubleLog().clear();
    EXPECT_FALSE(TakeSetupName(view_));
    EXPECT_EQ(LogCount("ShowWaitInfo Please use a shorter filename! 3000"), 1);
    EXPECT_STREQ(SettingsFileName[0], "VEROR.SET");
    EXPECT_EQ(CommitHardw(view_, IDC_HW_SAVE), -1) << "a refused name keeps the dialog open";
    view_.Type(IDC_HW_SETUP, "beam");
    EXPECT_TRUE(TakeSetupName(view_));
    EXPECT_STREQ(SettingsFileName[1], "beamB.SET");
    EXPECT_EQ(view_.Get(IDC_HW_SETUP).text, "beam");
}

} // namespace

// KORV Settings' OK between a halt and a continue: OK with module A's range as it stands keeps
// the spectra and their counts, and the continue stays possible; a range that lays them out anew
// throws the counts away once the user agreed, and the continue of the system is refused.
TEST_F(HardwViewTest, AnOkThatThrowsTheRunsCountsAwayRefusesItsContinue)
{
    Start(1);
    SpecCounts(0)[5] = 3;
    Open();
    view_.Type(IDC_HW_RANGE, std::to_string(gSetting[0].range));
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    EXPECT_EQ(SpecCountsToRead(0)[5], 3u);
    EXPECT_TRUE(ContinuePossible(1));
    Open();
    view_.Type(IDC_HW_RANGE, std::to_string(gSetting[0].range / 4));
    DoubleMessageBoxAnswer = kIdYes;
    EXPECT_EQ(CommitHardw(view_, IDC_HW_OK), 1);
    DoubleMessageBoxAnswer = kIdOk;
    EXPECT_FALSE(ContinuePossible(1));
}
