// The evaluation plan of the derived spectra and the evaluation of a slot: one module of eight
// inputs (spectra 0..7, 4096 channels), derived spectra from 8 on, slots handed to
// EvaluateEvent with the inputs' first channels in the module's scratch.
#include <string>
#include <vector>

#include "Conditions.h"
#include "EvalPlan.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "FakeEvalLibrary.h"
#include "ModuleRecord.h"
#include "RoiFixture.h"
#include "RunControl.h"

namespace {

constexpr uint32_t kInputRange = 4096;
constexpr int kX = 0; // input spectra taking part
constexpr int kY = 1;
constexpr int kZ = 2;

// Swapping with an empty vector returns the log and empties it in one go, so each call sees only
// what was logged since the last one. Tests also call it just to discard earlier lines.
std::vector<std::string> TakeLog()
{
    std::vector<std::string> log;
    log.swap(DoubleLog());
    return log;
}

// Bit 15 is set on top of the spectrum number, so Base(2) is 0x8002. The counter selectors 0x100
// to 0x102 below are passed without that bit.
uint32_t Base(int s) { return 0x8000u | static_cast<uint32_t>(s); }
// x takes the low 16 bits and y the high 16: Param(0x8000, 0x8001) is 0x80018000. An x wider than
// 16 bits would spill into y.
uint32_t Param(uint32_t x, uint32_t y) { return x | (y << 16); }

// A test defines spectra with Derived, calls BuildEvalPlan, then feeds events with Slot and reads
// them back with At and Total. A changed definition takes effect only after another BuildEvalPlan.
class EvalPlanTest : public RoiTest {
protected:
    void SetUp() override
    {
        RoiTest::SetUp();
        gIni.devices = 1;
        gRun.PlanInputMask[0] = 0xFF;
        for (int s = 0; s < kBases; ++s) Use(s, 1, kInputRange);
        gDef.nused = kBases;
        // The fake library's result and call counter are globals that outlive a test, so they are
        // reset here.
        gFakeEvalInitResult = 0;
        gFakeEvalCalls = 0;
    }
    // Derived spectrum s of `active` (kind and flags) over sources `param`.
    SettingData& Derived(int s, uint32_t active, uint32_t param, uint32_t range = kInputRange, int32_t xdim = 0)
    {
        Use(s, active, range, xdim);
        gSetting[s].param = param;
        // nused is only ever raised, so spectra may be defined in any order. The returned
        // reference points into gSetting itself, which lets tests read what BuildEvalPlan writes
        // back.
        if (gDef.nused <= s) gDef.nused = s + 1;
        return gSetting[s];
    }
    // One slot of module 0 with the inputs' first channels {spectrum, channel}; the bits are
    // those of the inputs given.
    void Slot(std::vector<std::pair<int, int32_t>> channels, uint32_t extraBits = 0)
    {
        uint32_t bits = extraBits;
        for (auto [s, c] : channels) {
            EvalValue[0][s] = c;
            bits |= 1u << s;
        }
        // The inputs go back to 0 after the evaluation, so a later slot that omits one does not
        // carry its old channel. The values of derived spectra stay and can be checked afterwards.
        EvaluateEvent(bits, 0);
        for (auto [s, c] : channels) EvalValue[0][s] = 0;
    }
    // A channel past the end reads as 0, so a wrong range shows up as a failed expectation and not
    // as a read outside the vector.
    uint32_t At(int s, uint32_t c) const { return c < spectra_[s].counts.size() ? spectra_[s].counts[c] : 0; }
    // Complements At: a total of 0 or 1 shows that no other channel was touched either.
    uint64_t Total(int s) const
    {
        uint64_t n = 0;
        for (uint32_t v : spectra_[s].counts) n += v;
        return n;
    }
    void Comment(int s, int line, const char* text)
    {
        std::memset(spectra_[s].texts->cmline[line], 0, sizeof spectra_[s].texts->cmline[line]);
        // The length is bounded by the field, so a text that fills it is stored without a
        // terminator; a shorter one is followed by the zeros of the memset.
        std::memcpy(spectra_[s].texts->cmline[line], text, strnlen(text, sizeof spectra_[s].texts->cmline[line]));
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        // The display time is put before the text, as in "3000 Cannot load ...", so one comparison
        // covers both.
        for (auto& [ms, text] : Notices()) texts.push_back(std::to_string(ms) + " " + text);
        Notices().clear();
        return texts;
    }
};

// --- SUM, DIF, COP ----------------------------------------------------------------------------

TEST_F(EvalPlanTest, SumDifAndCopCountTheirChannel)
{
    // DIF counts (x - 1 + range - y) >> shift. Equal values of 700 give 4095, 10 and 2000 with
    // shift 2 give 2105 >> 2 = 526, and 0 and 4096 give -1, which is dropped. SUM of 4000 and 4000
    // is 8000, beyond 4096 unless shifted by 1.
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t shift;
        std::vector<std::pair<int, int32_t>> slot;
        int64_t channel; // -1: nothing counted
    } cases[] = {
        {"sum, shift 1", KindSum, 1, {{kX, 4000}, {kY, 4000}}, 4000},
        {"sum, shift 0: beyond the range", KindSum, 0, {{kX, 4000}, {kY, 4000}}, -1},
        {"sum, y absent", KindSum, 1, {{kX, 4000}}, -1},
        {"dif of equal values: range - 1", KindDif, 0, {{kX, 700}, {kY, 700}}, kInputRange - 1},
        {"dif, shift 2", KindDif, 2, {{kX, 10}, {kY, 2000}}, (10 - 1 + 4096 - 2000) >> 2},
        {"dif below 0", KindDif, 0, {{kX, 0}, {kY, 4096}}, -1},
        {"cop, shift 2", KindCop, 2, {{kX, 101}}, 25},
        {"cop, y not needed", KindCop, 0, {{kX, 7}}, 7},
        {"shift of 32 gives 0", KindCop, 32, {{kX, 4000}}, 0},
        {"pos counts nothing", KindPos, 0, {{kX, 5}, {kY, 6}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shift goes into the bits from 8 up. Shifting a 32-bit value by 32 is undefined in
        // C++, so the case with 32 pins the result to 0.
        Derived(8, c.kind | (c.shift << 8), Param(Base(kX), Base(kY)));
        BuildEvalPlan();
        Slot(c.slot);
        EXPECT_EQ(Total(8), c.channel < 0 ? 0u : 1u);
        if (c.channel >= 0) {
            EXPECT_EQ(At(8, static_cast<uint32_t>(c.channel)), 1u);
            // Besides the count, the channel is left in EvalValue and marked in Evaluated.
            EXPECT_EQ(EvalValue[0][8], c.channel);
            EXPECT_EQ(Evaluated[0][8], 1u);
        }
        // Emptied by hand so that the totals of the next case start from 0.
        spectra_[8].counts.assign(kInputRange, 0);
    }
    // The plan's lists: one step 0 each, the inputs' bits in the slot mask.
    const EvalPlan& plan = CurrentEvalPlan();
    // The plan looked at here is that of the last case, the POS spectrum: it has a step and needs
    // both inputs although it counts nothing.
    EXPECT_EQ(plan.StepCount, 1);
    EXPECT_EQ(plan.PlainList.count, 1);
    EXPECT_EQ(plan.SlotMask[0], 0x3);
    EXPECT_EQ(plan.InputBit[8], 0x3u);
}

// --- MAP ----------------------------------------------------------------------------------------

TEST_F(EvalPlanTest, MapShiftsAreComputedAndWrittenBack)
{
    // 65536 channels at 256 per row make 256 rows. Both inputs have 4096 channels, and 4096 >> 4 =
    // 256, hence a shift of 4 on each axis. It is written back into active, x in bits 8 to 11 and
    // y in bits 12 to 15.
    SettingData& map = Derived(8, KindMap, Param(Base(kX), Base(kY)), 65536, 256);
    BuildEvalPlan();
    EXPECT_EQ(map.active, KindMap | 0x4400u);
    EXPECT_EQ(map.PlanXShift, 4u);
    EXPECT_EQ(map.PlanYShift, 4u);
    EXPECT_EQ(map.PlanYSize, 256u);
    EXPECT_EQ(map.PlanXIsBase, 1u);
    Slot({{kX, 4000}, {kY, 300}});
    // 4000 >> 4 = 250 is the column and 300 >> 4 = 18 the row.
    EXPECT_EQ(At(8, 18 * 256 + 250), 1u);
    // The map's own value is not the channel: it packs the row into the upper 16 bits and the
    // column into the lower ones.
    EXPECT_EQ(EvalValue[0][8], 18 * 65536 + 250);
    // Shifts the user fixed stay; offsets below 0 drop the event.
    map.active = KindMap | ActiveBits::MapKeepX | ActiveBits::MapKeepY | 0x2100;
    // The offset is subtracted before the shift: x = 99 gives -1 and the event is dropped, x = 611
    // gives 511.
    map.xoffset = 100;
    BuildEvalPlan();
    EXPECT_EQ(map.active & 0xFF00u, 0x2100u);
    Slot({{kX, 99}, {kY, 300}});
    Slot({{kX, 611}, {kY, 300}}); // x' = 511 >> 1 = 255, y' = 300 >> 2 = 75
    EXPECT_EQ(At(8, 75 * 256 + 255), 1u);
    // One event from the first plan and one from the second; the dropped one is in neither.
    EXPECT_EQ(Total(8), 2u);
}

// A definition that cannot be evaluated gets its active word cleared in the settings, and no step
// is made. This differs from a failing library or condition, where active is kept for the next
// start.
TEST_F(EvalPlanTest, InvalidDefinitionsSwitchTheSpectrumOff)
{
    // The map limits in numbers: an xdim of 8192 exceeds the 4096 channels of x, 100 / 256 gives 0
    // rows, and 262144 / 16 gives 16384 rows, more than y has channels.
    struct Case {
        const char* name;
        uint32_t active;
        uint32_t param;
        uint32_t range;
        int32_t xdim;
    } cases[] = {
        {"map xdim above the range of x", KindMap, Param(Base(kX), Base(kY)), 65536, 8192},
        {"map xdim 0", KindMap, Param(Base(kX), Base(kY)), 65536, 0},
        {"map range / xdim 0", KindMap, Param(Base(kX), Base(kY)), 100, 256},
        {"map rows beyond the range of y", KindMap, Param(Base(kX), Base(kY)), 65536 * 4, 16},
        {"map x a counter selector", KindMap, Param(0x100, Base(kY)), 65536, 256},
        {"sum y beyond the spectra in use", KindSum, Param(Base(kX), Base(40)), 4096, 0},
        {"dif x a spectrum past 63", KindDif, Param(Base(200), Base(kY)), 4096, 0},
        {"cop x a counter selector", KindCop, Param(0x101, 0), 4096, 0},
        {"pos y a derived spectrum not in use", KindPos, Param(Base(kX), 30), 4096, 0},
        {"sw_ x beyond", KindSweepHistory, Param(Base(63), 0), 4096, 0},
        {"tof without time differences", KindTof, Param(Base(kX), Base(kX)), 4096, 0},
        {"sca x below 256", KindSca, Param(Base(kX), Base(kX)), 4096, 16},
        {"sca xdim 0", KindSca, Param(0x100, Base(kX)), 4096, 0},
        {"sca bin size 0", KindSca, Param(0x100, Base(kX)), 4096, 16},
        {"dll z beyond", KindDll, Param(Base(kX), Base(kY)), 4096, 0},
    };
    // With both stamps present, the scaler cases fail for the reason they name and not for want of
    // a stamp.
    gScSetting[0].scstamp = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingData& d = Derived(8, c.active, c.param, c.range, c.xdim);
        // For the DLL case z becomes spectrum 255, out of reach; x and y are valid there, so z
        // alone is at fault.
        d.bitshift = c.active == KindDll ? 0x80FFu << 16 : 0;
        BuildEvalPlan();
        EXPECT_EQ(d.active, 0u);
        EXPECT_EQ(CurrentEvalPlan().StepCount, 0);
        EXPECT_EQ(CurrentEvalPlan().SwList.count, 0);
    }
}

// --- TOF and SCA -----------------------------------------------------------------------------------

TEST_F(EvalPlanTest, TofCountsTheReferenceTimeOnce)
{
    // TOF spectra need this sweep mode; without it the definition is switched off, as one of the
    // invalid definitions above shows.
    gTav[0].sweepmode = SweepMode::TimeDiff;
    SettingData& tof = Derived(8, KindTof, Param(Base(kY), Base(0)), 1024);
    tof.bitshift = 3;
    SettingData& second = Derived(9, KindTof, Param(Base(kY), Base(0)), 1024);
    BuildEvalPlan();
    // Defined with xdim 0; building the plan sets it to the range.
    EXPECT_EQ(tof.xdim, 1024);
    EXPECT_EQ(tof.PlanShift, 3u);
    EXPECT_EQ(second.active, 0u) << "a second TOF spectrum is left out";
    EXPECT_EQ(CurrentEvalPlan().TofList.count, 1);
    // The time is taken as the channel directly: 700 is counted in channel 700 although PlanShift
    // is 3.
    SlotExtra[0].TofTime = 700;
    Slot({{kY, 5}});
    SlotExtra[0].TofTime = 1024; // beyond the range
    Slot({{kY, 5}});
    EXPECT_EQ(At(8, 700), 1u);
    EXPECT_EQ(Total(8), 1u);
}

// A scaler channel is (field + its offset + scaoffset) / scadiv, then shifted right by bitshift.
// With a selector whose stamp is absent the spectrum is switched off.
TEST_F(EvalPlanTest, ScalerSpectraCountTheCounterFields)
{
    // S1 is the low 12 bits of S and S2 the next 12, moved down by S2Shift.
    gModuleRecord[0].S1Mask = 0xFFF;
    gModuleRecord[0].S2Mask = 0xFFF000;
    gModuleRecord[0].S2Shift = 12;
    gScSetting[0].scoffset[0] = 10;
    gScSetting[0].scoffset[1] = 20;
    struct Case {
        const char* name;
        uint32_t selector;
        uint32_t stamp;
        uint32_t bitshift;
        int64_t channel; // -1: switched off or nothing counted
    } cases[] = {
        // S = 0x005064: S1 = 100, S2 = 5; offset o = 2, bin size 4.
        {"S1", 0x100, 1, 0, (100 + 10 + 2) / 4},
        {"S1 shifted by the low 6 bits of bitshift", 0x100, 2, 1, ((100 + 10 + 2) / 4) >> 1},
        {"S2", 0x101, 2, 0, (5 + 20 + 2) / 4},
        {"S1 x S2", 0x102, 2, 0, (110 + 25 * 16 + 2) / 4},
        {"S1 without a stamp", 0x100, 0, 0, -1},
        {"S2 with S1 only", 0x101, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingData& sca = Derived(8, KindSca, Param(c.selector, Base(0)), 4096, 16);
        sca.scaoffset = 2;
        sca.scadiv = 4;
        sca.bitshift = c.bitshift;
        gScSetting[0].scstamp = c.stamp;
        BuildEvalPlan();
        // The low 12 bits, 0x064, are 100 and the next ones 5. S1 gives 112 / 4 = 28, or 14 after
        // a shift by 1; S2 gives 27 / 4 = 6; the product form gives (110 + 25 * 16 + 2) / 4 = 128,
        // where 16 is the xdim.
        SlotExtra[0].S = 0x005064;
        Slot({{kX, 1}});
        EXPECT_EQ(Total(8), c.channel < 0 ? 0u : 1u);
        if (c.channel >= 0) {
            EXPECT_EQ(At(8, static_cast<uint32_t>(c.channel)), 1u);
        }
        // Tells the two reasons for an empty spectrum apart: the cases with -1 must be switched
        // off, the others must stay active.
        EXPECT_EQ(sca.active == 0, c.channel < 0);
        spectra_[8].counts.assign(4096, 0);
    }
    // With no input of its own, the scaler spectrum's module completes slots with its first input.
    EXPECT_EQ(CurrentEvalPlan().SlotMask[0], 0u);
    gScSetting[0].scstamp = 1;
    // scadiv has to be set here, since a bin size of 0 would switch the spectrum off again.
    Derived(8, KindSca, Param(0x100, Base(0)), 4096, 16).scadiv = 1;
    BuildEvalPlan();
    EXPECT_EQ(CurrentEvalPlan().InputBit[8], 1u);
    EXPECT_EQ(CurrentEvalPlan().SlotMask[0], 1u);
}

// --- SW_ -------------------------------------------------------------------------------------------

TEST_F(EvalPlanTest, SweepHistoryWrapsAndKeepsLow16Bits)
{
    // Flag 0x10 wraps: with four channels, values 5 and 6 overwrite channels 0 and 1, and 2 is
    // written next. Without it, writing stops when the spectrum is full, at 4. Flag 0x20 keeps the
    // low 16 bits: 70000 - 65536 = 4464.
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> values;
        std::vector<uint32_t> held;
        uint32_t next;
    } cases[] = {
        {0x10, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4}, 2},
        {0x00, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 4},
        {0x20, {70000}, {4464, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SettingData& sw = Derived(8, KindSweepHistory | c.flags, Param(Base(kY), 0), 4);
        // For this kind PlanSourceY holds the next channel to write, not a source. Building the
        // plan with no module running must set it back to 0.
        sw.PlanSourceY = 3; // the last run's write channel
        BuildEvalPlan();
        EXPECT_EQ(sw.PlanSourceY, 0u);
        EXPECT_EQ(CurrentEvalPlan().SwMask[0], 1u << kY);
        for (uint32_t v : c.values) {
            // The 99 belongs to an input that is not the history's source, so it must not appear
            // among the held values.
            AddSwValue(1u << kX, 99); // another input's sweep
            AddSwValue(1u << kY, v);
        }
        EXPECT_EQ(spectra_[8].counts, c.held);
        EXPECT_EQ(sw.PlanSourceY, c.next);
        spectra_[8].counts.assign(4, 0);
    }
    // Under a running module the history goes on where it stands.
    gStatus[0].state = StatusState::Running;
    // The last case left the write channel at 1, and a build during a run must not reset it, or
    // the history would be overwritten from its start.
    BuildEvalPlan();
    EXPECT_EQ(gSetting[8].PlanSourceY, 1u);
}

// --- Interleaved pairs --------------------------------------------------------------------------

TEST_F(EvalPlanTest, InterleavedPairsNameTheirSpectraWithoutAStep)
{
    // The model type decides which inputs form a pair: under type 4, sources 1 and 2 are pair 1
    // and 5 and 6 are pair 3; under type 6, sources 2 and 3 are pair 1.
    gModuleRecord[0].ModelType = 4;
    Derived(8, KindSum | ActiveBits::NoCompression, 0x00020001, 8192);
    Derived(9, KindDif | ActiveBits::NoCompression, 0x80068005, 8192); // pair 3, high bits ignored
    Derived(10, KindCop | ActiveBits::NoCompression, 0x00030002, 8192); // a model 6 pair
    BuildEvalPlan();
    const EvalPlan& plan = CurrentEvalPlan();
    EXPECT_EQ(plan.IsumSpectrum1, 8);
    // No definition names pair 2, which shows as 0.
    EXPECT_EQ(plan.IsumSpectrum2, 0);
    EXPECT_EQ(plan.IsumSpectrum3, 9);
    EXPECT_EQ(plan.StepCount, 0);
    // One bit per pair found: pairs 1 and 3 set bits 0 and 2, which is 5.
    EXPECT_EQ(gEval.IsumPairs[0], 5u);
    // Cleared by hand so that the bit checked below comes from the second build.
    gEval.IsumPairs[0] = 0;
    gModuleRecord[0].ModelType = 6;
    BuildEvalPlan();
    EXPECT_EQ(CurrentEvalPlan().IsumSpectrum1, 10);
    EXPECT_EQ(gEval.IsumPairs[0], 1u);
}

// --- DLL -----------------------------------------------------------------------------------------

class DllPlanTest : public EvalPlanTest {
protected:
    // DLL spectrum s over x, y and z with the library named in comment line 8.
    SettingData& Dll(int s, const char* library, const char* eval = "EvalSum")
    {
        SettingData& d = Derived(s, KindDll, Param(Base(kX), Base(kY)), 1024);
        d.bitshift = Base(kZ) << 16;
        Comment(s, 4, "EvalInit");
        Comment(s, 5, "init text");
        Comment(s, 6, "EvalExit");
        Comment(s, 7, eval);
        Comment(s, 8, library);
        return d;
    }
};

// Follows a library from loading to release. Loading and init happen in BuildEvalPlan, the
// evaluation function runs once per slot that has x, y and z, and FreeEvalDlls ends it.
TEST_F(DllPlanTest, LibraryInitEvaluationAndExit)
{
    SettingData& d = Dll(8, kFakeSpectrumLibrary);
    d.active |= 0x0100; // a >> 1
    // Drops what the setup logged, so the comparison below sees the build alone.
    TakeLog();
    BuildEvalPlan();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"OpenEvalSpectrumLibrary sumeval.dll", "EvalInit init text"}));
    EXPECT_EQ(d.PlanSourceZ, static_cast<uint32_t>(kZ));
    EXPECT_EQ(d.PlanZShift, 2u); // 1024 -> 4096
    EXPECT_EQ(CurrentEvalPlan().InputBit[8], 0x7u);
    EXPECT_EQ(CurrentEvalPlan().SlotMask[0], 0x7) << "its three sources are collected per sweep";
    // x is halved to 200 by the shift of 1 set above, and 600 >> 2 = 150.
    Slot({{kX, 400}, {kY, 100}, {kZ, 300}}); // (200 + 100 + 300) >> 2
    Slot({{kX, 400}, {kY, 100}});            // z absent: not evaluated
    EXPECT_EQ(At(8, 150), 1u);
    EXPECT_EQ(Total(8), 1u);
    EXPECT_EQ(gFakeEvalCalls, 1);
    // A negative result counts nothing.
    Dll(8, kFakeSpectrumLibrary, "EvalNegative");
    BuildEvalPlan();
    Slot({{kX, 400}, {kY, 100}, {kZ, 300}});
    // The counter has gone on from 1, which proves that the function was called and its negative
    // result discarded, not that the evaluation was skipped.
    EXPECT_EQ(gFakeEvalCalls, 2);
    EXPECT_EQ(Total(8), 0u);
    TakeLog();
    FreeEvalDlls();
    // The exit function lives in the library, so it has to run before the library is closed.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"EvalExit", "CloseEvalSpectrumLibrary"}));
    EXPECT_EQ(CurrentEvalPlan().DllCount, 0);
    EXPECT_TRUE(Messages().empty());
}

// A library that cannot be loaded is replaced by the data-exchange library, and the spectrum drops
// out only because that one lacks the function. Hence two messages in those cases, and one where
// the library was found or no other was asked for.
TEST_F(DllPlanTest, EachFailureLeavesTheSpectrumOut)
{
    // log lists the expected library calls. A name with a folder or drive must not even reach the
    // open call, so its log is empty; a library that was opened and then failed must be closed
    // again, without its exit function.
    struct Case {
        const char* name;
        const char* library;
        const char* eval;
        int32_t init;
        std::vector<std::string> messages;
        std::vector<std::string> log;
    } cases[] = {
        {"library missing: the data-exchange library, which lacks the function", "missing.dll", "EvalSum", 0,
         {"3000 Cannot load DLL missing.dll, use ROVUD.DLL", "3000 Cannot load EvalSum DLL Function"},
         {"OpenEvalSpectrumLibrary missing.dll"}},
        {"a name with a folder is never loaded", "..\\evil\\sumeval.dll", "EvalSum", 0,
         {"3000 Cannot load DLL ..\\evil\\sumeval.dll, use ROVUD.DLL", "3000 Cannot load EvalSum DLL Function"}, {}},
        {"a drive neither", "c:sumeval.dll", "EvalSum", 0,
         {"3000 Cannot load DLL c:sumeval.dll, use ROVUD.DLL", "3000 Cannot load EvalSum DLL Function"}, {}},
        {"function missing", kFakeSpectrumLibrary, "NoSuchFunction", 0, {"3000 Cannot load NoSuchFunction DLL Function"},
         {"OpenEvalSpectrumLibrary sumeval.dll", "CloseEvalSpectrumLibrary"}},
        {"init failing", kFakeSpectrumLibrary, "EvalSum", -7, {"3000 init text DLL Function returned -7"},
         {"OpenEvalSpectrumLibrary sumeval.dll", "EvalInit init text", "CloseEvalSpectrumLibrary"}},
        {"the data-exchange library in lower case: nothing loaded", "rovud.dll", "EvalSum", 0,
         {"3000 Cannot load EvalSum DLL Function"}, {}},
        {"no library named", "", "EvalSum", 0, {"3000 Cannot load EvalSum DLL Function"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dll(8, c.library, c.eval);
        gFakeEvalInitResult = c.init;
        Messages();
        TakeLog();
        BuildEvalPlan();
        std::vector<std::string> log;
        // Progress lines of the wait display are mixed into the same log and are filtered out, as
        // they say nothing about the library calls.
        for (const std::string& line : TakeLog())
            if (line.rfind("ShowWaitInfo", 0) != 0) log.push_back(line);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(CurrentEvalPlan().DllCount, 0);
        EXPECT_EQ(CurrentEvalPlan().StepCount, 0);
    }
}

TEST_F(DllPlanTest, TwoFailingLibrariesBothFallBackAndAnEleventhIsLeftOut)
{
    Dll(8, "one.dll");
    Dll(9, "two.dll");
    BuildEvalPlan();
    const std::vector<std::string> messages = Messages();
    // Two messages per spectrum: the first fallback must not keep the second library from being
    // tried and reported.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "3000 Cannot load DLL one.dll, use ROVUD.DLL");
    EXPECT_EQ(messages[2], "3000 Cannot load DLL two.dll, use ROVUD.DLL");
    // Spectra 8 to 18 are eleven. The list takes ten, so its last entry is spectrum 17, and 18 is
    // left out.
    for (int s = 8; s < 19; ++s) Dll(s, kFakeSpectrumLibrary);
    BuildEvalPlan();
    EXPECT_EQ(CurrentEvalPlan().DllCount, 10);
    EXPECT_EQ(CurrentEvalPlan().DllList[9], 17);
    EXPECT_EQ(LogCount("EvalInit init text"), 10) << "the eleventh is not loaded";
    FreeEvalDlls();
    EXPECT_EQ(LogCount("EvalExit"), 10);
}

TEST_F(DllPlanTest, NamesAreReadWithinTheirField)
{
    SettingData& d = Dll(8, kFakeSpectrumLibrary);
    std::memset(spectra_[8].texts->cmline[7], 'E', 60); // no terminator: the next line follows
    BuildEvalPlan();
    EXPECT_EQ(Messages(), std::vector<std::string>{"3000 Cannot load " + std::string(60, 'E') + " DLL Function"});
    EXPECT_EQ(d.active, KindDll) << "left out for this start only";
}

// --- Conditions --------------------------------------------------------------------------------

class CondPlanTest : public EvalPlanTest {
protected:
    static constexpr int kMap = 9;   // 256 x 256, shifts fixed at 0
    static constexpr int kGated = 8; // a COP of x gated by condition 1
    void SetUp() override
    {
        EvalPlanTest::SetUp();
        // The keep flags hold both shifts at 0, so x and y of an event are directly the column and
        // row of the map, and the ROI cases can give map coordinates as input channels.
        Derived(kMap, KindMap | ActiveBits::MapKeepX | ActiveBits::MapKeepY, Param(Base(kX), Base(kY)), 65536, 256);
    }
    // Replaces the first defs.size() records and sets the count; records beyond it keep old
    // contents. In a reference the low half is the spectrum or the left operand, the high half the
    // ROI number or the right operand. ROI numbers count from 1, operands from 0. As << binds
    // tighter than |, kX | 1u << 16 needs no brackets.
    static void Conditions(std::vector<std::pair<uint32_t, uint32_t>> defs)
    {
        for (size_t i = 0; i < defs.size(); ++i) {
            ConditionTable[i] = ConditionDef{};
            ConditionTable[i].flags = defs[i].first;
            ConditionTable[i].ref = defs[i].second;
        }
        ConditionCount = static_cast<int32_t>(defs.size());
    }
    SettingData& Gated(int s, uint32_t condition, uint32_t x = Base(kX))
    {
        // Bits 16 and up hold the condition number plus 1, so that 0 can mean ungated.
        return Derived(s, KindCop | (condition + 1) << 16, Param(x, 0));
    }
};

TEST_F(CondPlanTest, OneParameterRoiBoundsAndTheirNegation)
{
    Rois(kY, {{100, 200, "r"}}); // first 100, last 199
    for (uint32_t flags : {uint32_t{CondRect}, uint32_t{CondRect | CondNotInRoi}}) {
        SCOPED_TRACE(flags);
        Conditions({{flags, kY | 1u << 16}});
        Gated(kGated, 0);
        BuildEvalPlan();
        EXPECT_EQ(CurrentEvalPlan().StepCodes[0], 0u) << "a one-parameter condition: step 0";
        // The condition's own input is added to the spectrum's: the COP of x also needs y.
        EXPECT_EQ(CurrentEvalPlan().InputBit[kGated], (1u << kX) | (1u << kY));
        const bool invert = flags & CondNotInRoi;
        // Both sides of each bound are tried. With the negated condition the expectation flips for
        // the same four values.
        for (auto [y, inside] : std::vector<std::pair<int32_t, bool>>{{99, false}, {100, true}, {199, true}, {200, false}}) {
            spectra_[kGated].counts.assign(kInputRange, 0);
            Slot({{kX, 5}, {kY, y}});
            EXPECT_EQ(Total(kGated), inside != invert ? 1u : 0u) << "y " << y;
        }
    }
}

// A ROI on a map is stored as two linear channels but tested as a box, so a point between the two
// channels can still lie outside it.
TEST_F(CondPlanTest, BoxOfATwoParameterRoi)
{
    // 1 * 256 + 10 is row 1, column 10, and 3 * 256 + 20 is row 3, column 20, itself inside the
    // box. An end of 4 * 256 would be column 0 of row 4; it is read as the last column of row 3,
    // making the box columns 10 to 255 and rows 1 to 3.
    struct Case {
        const char* name;
        RoiPair roi;
        int32_t x, y;
        bool inside;
    } cases[] = {
        {"upper corner inclusive", {1 * 256 + 10, 3 * 256 + 20}, 20, 3, true},
        {"lower corner", {1 * 256 + 10, 3 * 256 + 20}, 10, 1, true},
        {"right of the box", {1 * 256 + 10, 3 * 256 + 20}, 21, 2, false},
        {"above the box", {1 * 256 + 10, 3 * 256 + 20}, 15, 4, false},
        {"ending at the end of a row: the last column", {1 * 256 + 10, 4 * 256}, 255, 3, true},
        {"ending at the end of a row: not the next row", {1 * 256 + 10, 4 * 256}, 12, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rois(kMap, {{c.roi.first, c.roi.end, "box"}});
        Conditions({{CondRect | CondRect2D, kMap | 1u << 16}});
        Derived(10, KindCop | 1u << 16, Param(Base(kX), 0));
        BuildEvalPlan();
        const EvalPlan& plan = CurrentEvalPlan();
        ASSERT_EQ(plan.StepCount, 2);
        // The map's channel has to be known before the box can be tested, so the gated spectrum
        // comes in a step after the map's.
        EXPECT_EQ(plan.StepCodes[1], 4u) << "a two-parameter condition: step 4";
        Slot({{kX, c.x}, {kY, c.y}});
        // The map is not gated and counts every event, which shows that a missing count in
        // spectrum 10 is due to the condition.
        EXPECT_EQ(Total(kMap), 1u);
        EXPECT_EQ(Total(10), c.inside ? 1u : 0u);
        spectra_[kMap].counts.assign(65536, 0);
        spectra_[10].counts.assign(kInputRange, 0);
    }
}

TEST_F(CondPlanTest, ShapedRoiOnAMap)
{
    const int handle = Shaped(kMap, 0, 3, {10, 10, 20, 10, 20, 30, 10, 30});
    // The ROI number is in the upper half of the handle; shifting down and up again clears the
    // lower half before the map's number is put there.
    Conditions({{CondProi, kMap | static_cast<uint32_t>(handle >> 16) << 16}});
    Derived(10, KindCop | 1u << 16, Param(Base(kX), 0));
    BuildEvalPlan();
    EXPECT_EQ(CurrentEvalPlan().CondMapList.count, 1);
    // The polygon spans x 10 to 20 and y 10 to 30, so (15, 25) is inside and (25, 25) outside. The
    // COP then counts x, 15, for the first only.
    Slot({{kX, 15}, {kY, 25}});
    Slot({{kX, 25}, {kY, 25}});
    EXPECT_EQ(Total(10), 1u);
    EXPECT_EQ(At(10, 15), 1u);
}

// A negated ROI condition whose input is absent holds when it gates a spectrum directly, but
// counts as false as an operand.
TEST_F(CondPlanTest, NotWithMissingInputsAndShortCircuitOr)
{
    Rois(kZ, {{0, 10, "low"}});
    Rois(kX, {{0, 1000, "all"}, {2000, 3000, "high"}});
    Conditions({
        {CondRect | CondNotInRoi, kZ | 1u << 16}, // 0: z not below 10
        {CondRect, kX | 1u << 16},                // 1: x below 1000
        {CondAnd, 0 | 1u << 16},                  // 2: 0 AND 1
        {CondRect, kX | 2u << 16},                // 3: x in 2000..2999
        {CondOr, 1 | 3u << 16},                   // 4: 1 OR 3
    });
    Gated(8, 0, Base(kX));
    Gated(10, 2, Base(kX));
    Gated(11, 4, Base(kX));
    BuildEvalPlan();
    const EvalPlan& plan = CurrentEvalPlan();
    Slot({{kX, 5}}); // z absent
    EXPECT_EQ(Total(8), 1u) << "NOT in ROI with its input missing: 2, evaluated";
    EXPECT_EQ(Total(10), 0u) << "the same leaf under an AND: 0";
    EXPECT_EQ(Total(11), 1u);
    // compiled gives the entry of a table condition in the plan's own list, which is the index
    // CondEvaluated uses.
    const int left = ConditionTable[1].compiled;
    const int right = ConditionTable[3].compiled;
    EXPECT_EQ(CondEvaluated[0][left], 1u);
    EXPECT_EQ(CondEvaluated[0][right], 0u) << "OR decided by its left operand";
    // Operands of a compiled combination are entries of the compiled list, no longer indexes into
    // ConditionTable.
    EXPECT_EQ(plan.Cond[ConditionTable[4].compiled].Ref, static_cast<uint32_t>(left) | static_cast<uint32_t>(right) << 16);
}

TEST_F(CondPlanTest, AConditionAttachedTwiceAndScalerSpectraTakingOverBits)
{
    Rois(kX, {{0, 1000, "a"}});
    Rois(kY, {{0, 1000, "b"}});
    // Spectra 10 and 11 share the AND. Its operands become entries 1 and 2 and are reused; the AND
    // itself is entered once per spectrum, as 3 and 4. PlanCond counts from 1, 0 meaning no
    // condition.
    Conditions({{CondRect, kX | 1u << 16}, {CondRect, kY | 1u << 16}, {CondAnd, 0 | 1u << 16}});
    gScSetting[0].scstamp = 1;
    Derived(8, KindSca, Param(0x100, Base(kZ)), 4096, 16).scadiv = 1;
    Derived(10, KindSum | 3u << 16, Param(Base(kZ), Base(kZ)));
    Derived(11, KindCop | 3u << 16, Param(Base(kZ), 0));
    BuildEvalPlan();
    const EvalPlan& plan = CurrentEvalPlan();
    EXPECT_EQ(plan.CompiledCount, 4) << "two operands once, the combination twice";
    EXPECT_EQ(gSetting[10].PlanCond, 3u);
    EXPECT_EQ(gSetting[11].PlanCond, 4u);
    // The sum itself needs only z; x and y come in through the two ROIs of its condition.
    EXPECT_EQ(plan.InputBit[10], 0x7u);
    EXPECT_EQ(plan.InputBit[8], 0x7u) << "the scaler spectrum takes over the bits of the map (x, y) and the sum (z)";
}

// A gated spectrum whose condition cannot be compiled (its ROI missing, as after a restart that
// did not bring the ROI back, or the condition broken) is left out of the plan with one message:
// it counts nothing, never ungated, and keeps its condition for the next start.
TEST_F(CondPlanTest, ConditionsThatCannotBeCompiledLeaveTheSpectrumOut)
{
    Rois(kX, {{0, 1000, "a"}});
    // The two cyclic cases also prove that compiling ends when a condition leads back to itself.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> defs;
    } cases[] = {
        {"combination naming itself", {{CondAnd, 0 | 0u << 16}}},
        {"a cycle of two", {{CondOr, 1 | 1u << 16}, {CondAnd, 0 | 0u << 16}}},
        {"operand beyond the count", {{CondAnd, 1 | 5u << 16}, {CondRect, kX | 1u << 16}}},
        {"operand a free slot", {{CondAnd, 1 | 1u << 16}, {0, 0}}},
        {"ROI number 0", {{CondRect, kX | 0u << 16}}},
        {"ROI number beyond the spectrum's ROIs", {{CondRect, kX | 2u << 16}}},
        {"ROI number beyond 128", {{CondRect, kX | 300u << 16}}},
        {"spectrum above 63", {{CondRect, 70 | 1u << 16}}},
        {"shaped ROI not in the table", {{CondProi, kMap | 1050u << 16}}},
        {"neither ROI nor combination", {{CondNotInRoi, kX | 1u << 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conditions(c.defs);
        std::memcpy(ConditionTable[0].name, "gate", 5);
        SettingData& gated = Gated(kGated, 0, Base(kY));
        // Discards earlier messages, so that exactly one has to come from this build.
        Messages();
        BuildEvalPlan();
        EXPECT_EQ(gated.active, KindCop | 1u << 16) << "the condition is kept";
        // 0 also stands for ungated, so the spectrum must be kept out of the lists as well; the
        // slot further down checks that it really counts nothing.
        EXPECT_EQ(gated.PlanCond, 0u);
        EXPECT_EQ(CurrentEvalPlan().PlainList.count, 0);
        EXPECT_EQ(CurrentEvalPlan().CondMapList.count, 0);
        EXPECT_EQ(CurrentEvalPlan().InputBit[kGated], 0u);
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Not counted"), std::string::npos) << messages[0];
        // Messages number spectra and conditions from 1: index 8 is shown as 9, condition 0 as 1.
        EXPECT_NE(messages[0].find("spectrum 9 "), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("(condition 1 gate"), std::string::npos) << messages[0];
        Slot({{kY, 3}});
        EXPECT_EQ(Total(kGated), 0u) << "never counted ungated";
    }
    // Every kind that takes a condition: the map, the DLL spectrum (no library function is
    // called for it) and the scaler spectrum are left out as well, in one message.
    Conditions({{CondRect, kX | 2u << 16}});
    // The condition asks for ROI 2 where the input has one. The stored ROI name is what the
    // message can still show.
    std::memcpy(ConditionTable[0].roiname, "gone", 5);
    Derived(10, KindMap | 1u << 16, Param(Base(kX), Base(kY)), 65536, 256);
    Derived(11, KindDll | 1u << 16, Param(Base(kX), Base(kY)), 1024).bitshift = Base(kZ) << 16;
    Comment(11, 4, "EvalInit");
    Comment(11, 7, "EvalSum");
    Comment(11, 8, kFakeSpectrumLibrary);
    gScSetting[0].scstamp = 1;
    Derived(12, KindSca | 1u << 16, Param(0x100, Base(kZ)), 4096, 16).scadiv = 1;
    Messages();
    TakeLog();
    BuildEvalPlan();
    EXPECT_EQ(CurrentEvalPlan().MapList.count, 1) << "the ungated map 10 only";
    EXPECT_EQ(CurrentEvalPlan().DllCount, 0);
    EXPECT_EQ(CurrentEvalPlan().ScaList.count, 0);
    // An excluded DLL spectrum must not cause its library to be opened or its init function to be
    // called.
    for (const std::string& line : TakeLog()) EXPECT_EQ(line.find("Eval"), std::string::npos) << line;
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    for (const char* part : {"spectrum 9 ", ", 11 ", ", 12 ", ", 13 ", "on ROI gone"})
        EXPECT_NE(messages[0].find(part), std::string::npos) << part << " in " << messages[0];

    // More than 64 entries: the 65th fails. Condition k = (k - 1) AND 0, so that the first
    // spectrum compiles all 40 and every further one adds its own entry.
    std::vector<std::pair<uint32_t, uint32_t>> chain(40, {CondRect, kX | 1u << 16});
    // The upper half of the reference stays 0, which makes condition 0 the right operand of each
    // AND.
    for (uint32_t k = 1; k < 40; ++k) chain[k] = {CondAnd, k - 1};
    Conditions(chain);
    for (int s = 10; s < 40; ++s) Gated(s, 39);
    BuildEvalPlan();
    EXPECT_EQ(CurrentEvalPlan().CompiledCount, 64);
    // Spectrum 10 ends up with entry 40 and each following one with the next number, so 34 gets 40
    // + 24 = 64, the last that fits. Spectrum 35 would need 65 and is left out, with its condition
    // kept.
    EXPECT_EQ(gSetting[34].PlanCond, 64u);
    EXPECT_EQ(gSetting[35].PlanCond, 0u);
    EXPECT_EQ(gSetting[35].active, KindCop | 40u << 16);
}

} // namespace
