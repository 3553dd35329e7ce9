// Settings files written, read and written again: for random settings of one, two and four
// modules the second files equal the first byte for byte, and reading gives back every value
// that the files carry.
//
// The random settings are first made consistent by the server's own rules (the layout of the
// spectra, the system definition, the input switches of the sweep mode), as they always are
// when the server saves them. The files are then read into a server that has other settings,
// by the same sequence as a load on request.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "Defaults.h"
#include "EvalPlan.h"
#include "Evaluation.h"
#include "FakeEvalLibrary.h"
#include "FakeRovud.h"
#include "Hardware.h"
#include "MemorySections.h"
#include "SettingsLoader.h"
#include "RunControl.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "WriterFixture.h"

namespace {

using Values = std::map<std::string, std::string>;

// Draws all random settings from one seeded generator, so a failing round can be repeated from its
// seed. The draws depend on their order: one more or one fewer shifts every value that follows in
// the round.
class Random {
public:
    explicit Random(uint32_t seed) : rng_(seed) {}

    // Both ends are included, and lo must not exceed hi.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The low n bits of a draw: Bits(2) masks with 3 and gives 0 to 3. 32 is handled apart because
    // shifting a 32-bit 1 by 32 places is undefined.
    uint32_t Bits(int n) { return n >= 32 ? static_cast<uint32_t>(rng_()) : static_cast<uint32_t>(rng_()) & ((1u << n) - 1); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    // Values as settings hold them: whole numbers, halves and eighths, and doubles of every size.
    double Number(bool negative = true)
    {
        double v;
        // The eighths of case 2 are exact in binary, case 3 gives fractions below 1, and case 4
        // spreads the size from 2^-40 to just under 2^61, so that both short and full-length
        // numbers get written.
        switch (Int(0, 5)) {
        case 0: v = 0.0; break;
        case 1: v = Int(0, 1000000); break;
        case 2: v = Int(0, 80000) / 8.0; break;
        case 3: v = std::uniform_real_distribution<double>(0.0, 1.0)(rng_); break;
        case 4: v = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(rng_), Int(-40, 60)); break;
        default: v = std::uniform_real_distribution<double>(0.0, 1e7)(rng_); break;
        }
        // Zero is not negated: Num would print -0 for it, which differs from 0 as text although
        // the values are equal.
        return negative && v != 0.0 && Chance(20) ? -v : v;
    }
    // A text of printable characters; `avoid` characters are left out.
    std::string Text(int maxLen, const char* avoid = "")
    {
        std::string t;
        const int n = Int(0, maxLen);
        // The length is drawn first and rejected characters are drawn again, so avoid does not
        // shorten the text. It must leave at least one printable character, or the loop does not
        // end.
        while (static_cast<int>(t.size()) < n) {
            const char c = static_cast<char>(Int(0x20, 0x7E));
            if (!std::strchr(avoid, c)) t += c;
        }
        return t;
    }

private:
    std::mt19937 rng_;
};

// Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
// values. 0.1 becomes 0.10000000000000001.
std::string Num(double v)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// The parameter is the number of modules. The hardware of a round is kept in the members below,
// outside the server's records, so that StartServer can build the same modules a second time for
// the load. Carried turns the records into text by key, and WriteAll and LoadAll take them through
// the files.
class RoundTripTest : public WriterTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        FreeCounts();
        RemoveFakeRovud();
        // Goes over every possible module, since removing a file that does not exist is no error.
        for (int m = 0; m < kMaxModules; ++m) std::filesystem::remove(FileOf(m));
        WriterTest::TearDown();
    }

    // Settings file names are short: in the working folder, one set per test and instance, since
    // the tests of this fixture run at the same time in separate processes.
    std::string FileOf(int m) const
    {
        // A parameterised test's name ends in its instance number, as in WriteReadWrite/0. The
        // part before the slash gives the tag, at most five digits, and the parameter is added
        // apart. Writing, loading and removing must all arrive at the same name, so it is built
        // only here.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const size_t tag = std::hash<std::string>{}(test.substr(0, test.find('/'))) % 100000;
        return "korv_rt" + std::to_string(tag) + "_" + std::to_string(GetParam()) + "_" + char('A' + m) + ".SET";
    }

    void FreeCounts()
    {
        for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
        // Cleared so that no layout change from the round before stays flagged for the next
        // server.
        gSections.LayoutChanged = 0;
    }

    // A freshly started server with the hardware of this round: models, inputs, clocks,
    // firmware, unit numbers.
    void StartServer(int devices)
    {
        // StartServer runs twice in each round while TearDown runs once at the end, so the counts
        // of the server before are still allocated here.
        FreeCounts();
        ResetServerState();
        // The same sections serve every start, so they are emptied by hand. Otherwise a value the
        // files fail to carry could still be there from before the save, and the comparison would
        // pass.
        std::memset(static_cast<void*>(sections_.get()), 0, sizeof *sections_);
        MapPlainSections(sections_.get());
        // Sets nbase to the largest input count times the number of modules. Two modules with 3
        // and 8 inputs get 16 base spectra, of which the first module uses only three.
        UseModules(devices, tofnum_);
        for (int m = 0; m < devices; ++m) {
            gModule[m].type = model_[m];
            gModule[m].speedsel = speedsel_[m];
            // Selector 0 gives speed 3, selector 3 gives 6, and selector 4, the highest that
            // ChooseHardware draws, gives 7.
            gModule[m].speed = speedsel_[m] <= 3 ? speedsel_[m] + 3 : 7;
        }
        gShell.ScalerModuleCount = devices;
        InstallFakeRovud();
        InitDefaults();
        // Filled in after InitDefaults, so that the identity of this round's modules stands
        // whatever the defaults put there.
        for (int m = 0; m < devices; ++m) {
            ModuleRecord& rec = gModuleRecord[m];
            rec.UnitNumber = 4000 + m;
            // Carried reads this word again: from 0x360 on, it expects the files to hold
            // streamstatus.
            rec.RegisterShadow[3] = firmware_[m];
            rec.Can80ps = can80ps_[m];
        }
        for (int m = 0; m < devices; ++m)
            for (int k = 0; k < 6; ++k) std::snprintf(gScSetting[m].scname[k], 60, "SCALER %d", k + 1);
        UseFakeProi();
        ConditionCount = 0;
        for (ConditionDef& c : ConditionTable) c = ConditionDef{};
        // LoadAll counts the ExecCmd lines in this log, so it has to start empty with each server.
        DoubleLog().clear();
    }

    // Draws for all possible modules whatever the number in use, so the hardware depends on the
    // seed alone and the count of draws before Randomise does not change with devices.
    void ChooseHardware(Random& r, int devices)
    {
        tofnum_.assign(kMaxModules, kMaxInputs);
        for (int m = 0; m < kMaxModules; ++m) {
            model_[m] = std::array<int, 3>{4, 5, 6}[r.Int(0, 2)];
            // Model 5 has exactly two inputs; the others get 1 to 8, so modules side by side often
            // differ and leave unused slots among the base spectra.
            tofnum_[m] = model_[m] == 5 ? 2 : r.Int(1, 8);
            speedsel_[m] = r.Chance(50) ? 4 : r.Int(0, 3);
            // The two values lie on either side of 0x360, so files with and without streamstatus
            // both occur.
            firmware_[m] = static_cast<uint16_t>(r.Chance(50) ? 0x0354 : 0x0361);
            can80ps_[m] = r.Chance(50);
        }
        (void)devices;
    }

    // Values of every setting the files carry, at random.
    void Randomise(Random& r, int devices)
    {
        const int nbase = gDef.nbase;
        gDef.sysdef = 0;
        // Two bits for each module: module A takes bits 0 and 1, module B bits 2 and 3.
        for (int m = 0; m < devices; ++m) gDef.sysdef |= r.Bits(2) << (2 * m);
        if (r.Chance(30)) gDef.sysdef |= SysDef::PresetStopsAll;
        gIni.showstarts = model_[0] == 6 && r.Chance(50) ? 0 : 1;
        gIni.sclog = r.Bits(32);
        gIni.sclogrefresh = r.Int(0, 100);
        gIni.streamstatus = r.Int(0, 3);
        gShell.wndwidth = r.Int(100, 2000);
        gShell.wndheight = r.Int(100, 1500);
        // Zero and negative positions are drawn on purpose. Carried expects the window's place
        // only when x is above 0.
        gShell.wndposx = r.Int(-5, 1500);
        gShell.wndposy = r.Int(0, 1000);
        gTav[0].digio = r.Bits(32);
        gTav[0].digval = r.Bits(8);

        gDat.savedata = r.Bits(5);
        gDat.autoinc = r.Int(0, 1);
        // One time in five a format number beyond the usual 0 to 2 is drawn, which has to come
        // back unchanged as well.
        gDat.fmt = r.Chance(80) ? r.Int(0, 2) : r.Int(3, 9);
        gDat.lumfmt = r.Chance(80) ? r.Int(0, 2) : r.Int(3, 9);
        gDat.sephead = r.Int(0, 1);
        gDat.smoothpts = r.Int(0, 99);

        // The modules come before the inputs, and both before the two repairs below, which need
        // the final input words and ranges.
        for (int m = 0; m < devices; ++m) RandomiseModule(r, m);
        for (int s = 0; s < nbase; ++s) RandomiseInput(r, s);
        // The eighth input slot of a module with fewer inputs holds the last input's word, as
        // the reader leaves it.
        for (int m = 0; m < devices; ++m) {
            // With two modules and three inputs on module B, the last input is spectrum 5 and the
            // eighth slot is spectrum 15.
            const int last = m + (tofnum_[m] - 1) * devices;
            const int eighth = m + (kMaxInputs - 1) * devices;
            if (last != eighth) gSetting[eighth].bitshift = gSetting[last].bitshift;
        }
        // A first channel the module can time with its range, as the reader takes one; a model 6
        // module that starts at the start input keeps at least 1 all the same.
        for (int m = 0; m < devices; ++m) {
            TAVSetting& t = gTav[m];
            if (FirstChannelFits(m, t, gSetting[m], t.fstchan)) continue;
            // The remainder brings the value below the maximum plus one and keeps its fraction:
            // with a maximum of 99, 250.5 becomes 50.5. The result can fall below 1, which is why
            // model 6 is raised again in the next line.
            t.fstchan = std::fmod(t.fstchan, static_cast<double>(MaxFirstChannel(m, t, gSetting[m])) + 1.0);
            if (model_[m] == 6 && !(t.sweepmode & SweepMode::FirstChannelOption)) t.fstchan = std::max(t.fstchan, 1.0);
        }
        RandomiseDerived(r);
    }

    void RandomiseModule(Random& r, int m)
    {
        TAVSetting& t = gTav[m];
        // Sweep mode bits that mean something; the switches of inputs the module lacks are set
        // as the reader sets them.
        constexpr uint32_t kMeaningful = 0x7CFFF9FDu;
        t.sweepmode = r.Bits(32) & kMeaningful;
        if (model_[m] == 5) t.sweepmode &= ~(1u << SweepMode::InputOffShift);
        // Without the first channel option a model 6 module starts at 1 or more. Randomise may
        // still lower the value to what the range allows.
        if (model_[m] == 6 && !(t.sweepmode & SweepMode::FirstChannelOption)) t.fstchan = 1.0 + std::fabs(r.Number());
        else t.fstchan = std::fabs(r.Number());
        t.prena = r.Bits(12);
        t.cycles = r.Int(1, 4);
        t.sequences = r.Int(1, 9);
        t.syncout = r.Bits(16);
        for (uint32_t& v : t.vdac) v = r.Bits(18);
        t.tagbits = r.Int(0, 16);
        t.periods = r.Int(1, 8);
        t.holdafter = r.Number();
        t.swpreset = std::fabs(r.Number());
        t.timepreset = std::fabs(r.Number());
        // The word goes through the reader once, on a copy of the module number because the call
        // may change the index. The record then holds what the reader makes of the word, and
        // reading it again from the file should change nothing.
        int index = m;
        char line[64];
        std::snprintf(line, sizeof line, "sweepmode=%x", t.sweepmode);
        ReadSettingLine(line, &index);
        // Widened to 64 bits before the shift; in 32 bits the upper bits would be lost. The value
        // can take up to 48 bits.
        gModule[m].lstchan = static_cast<int64_t>(r.Bits(32)) << r.Int(0, 16);

        ModuleRecord& rec = gModuleRecord[m];
        // The last two of the eight thresholds live in the module record, the first six in vdac.
        // Carried has to collect them from both places.
        rec.Thresholds[6] = static_cast<uint16_t>(r.Bits(16));
        rec.Thresholds[7] = static_cast<uint16_t>(r.Bits(16));
        rec.dontcalib = r.Int(0, 1);
        // A bit set of the saved delay words: bit 0 stands for CalReg, bit 1 for Cal80Reg. It is 0
        // unless dontcalib is 1, and a module without Can80ps can have only the first set.
        rec.SavedDelaySets = rec.dontcalib != 1 ? 0 : rec.Can80ps ? r.Int(1, 3) : 1;
        for (int i = 0; i < 4; ++i) {
            rec.CalReg[i] = static_cast<uint16_t>(r.Bits(16));
            rec.Cal80Reg[i] = static_cast<uint16_t>(r.Bits(16));
        }
        // Half of the presets are 0. For those Carried leaves the enable flag out of the
        // comparison.
        rec.RtPreset = r.Chance(50) ? std::fabs(r.Number()) : 0.0;
        rec.RtPresetEna = r.Int(0, 1);
        rec.LtPreset = r.Chance(50) ? std::fabs(r.Number()) : 0.0;
        rec.LtPresetEna = r.Int(0, 1);

        ScSetting& sc = gScSetting[m];
        sc.scratemeter = r.Bits(2);
        for (uint32_t* w : {&sc.sccontrl, &sc.scpresetena, &sc.sctimermode, &sc.scpolarity, &sc.scgowatch, &sc.scstamp,
                            &sc.scarm, &sc.scloadena, &sc.sccommongate, &sc.scgateena, &sc.scgatepol})
            *w = r.Bits(32);
        sc.scpreset1 = r.Bits(32);
        sc.scpreset2 = r.Bits(32);
        for (auto& name : sc.scname) std::snprintf(name, sizeof name, "%s", r.Text(59).c_str());
        ScInfo& info = gScInfo[m];
        for (double& v : info.scrmax) v = std::fabs(r.Number());
        for (int32_t& v : info.scrbar) v = r.Int(0, 5);
        info.scwindowx = r.Int(-100, 1000);
        info.scwindowy = r.Int(-100, 1000);
    }

    void RandomiseInput(Random& r, int s)
    {
        SettingData& d = gSetting[s];
        // A multiple of 64 from 64 to 4096.
        d.range = static_cast<uint32_t>(r.Int(1, 64) * 64);
        d.cftfak = r.Bits(32);
        // The lower limit ends at 100 and the upper one starts at 101, so the region cannot be
        // empty or reversed.
        d.roimin = r.Int(0, 100);
        d.roimax = r.Int(101, 4000);
        d.evpreset = std::fabs(r.Number());
        d.bitshift = r.Bits(3) | (r.Chance(30) ? r.Bits(8) << 16 : 0);
        d.caluse = std::array<int, 5>{0, 1, 3, 5, 7}[r.Int(0, 4)];
        d.calpoints = r.Int(0, 16);
        double* v = SpecValues(s);
        for (int i : {SpectrumValue::caloff, SpectrumValue::calfact, SpectrumValue::calfact2, SpectrumValue::calfact3})
            v[i] = r.Number();
        // All points are filled, also those beyond calpoints. Only the first calpoints of them are
        // compared.
        for (int i = 0; i < SpectrumValue::kCalPoints; ++i) {
            v[SpectrumValue::calch + i] = r.Number();
            v[SpectrumValue::calvl + i] = r.Number();
        }
        std::snprintf(SpecTexts(s)->calunit, 40, "%s", r.Text(39).c_str());
    }

    std::string UniqueName(Random& r, int maxLen, const char* avoid = "")
    {
        for (;;) {
            std::string n = r.Text(maxLen, avoid);
            // An empty name is accepted each time and may repeat. Any other must be new among all
            // ROI names of this round, plain and shaped, because names_ is cleared only at the
            // start of RandomiseDerived.
            if (n.empty() || names_.insert(n).second) return n;
        }
    }

    void RandomiseDerived(Random& r)
    {
        const int nbase = gDef.nbase;
        names_.clear();
        const int conditions = r.Int(0, 3);
        for (int i = 0; i < conditions; ++i) {
            ConditionDef& c = ConditionTable[i];
            c = ConditionDef{};
            const bool onRoi = r.Chance(60);
            c.flags = onRoi ? std::array<uint32_t, 4>{CondRect, CondProi, CondRect | CondNotInRoi, CondRect | CondRect2D}[r.Int(0, 3)]
                            : std::array<uint32_t, 3>{CondAnd, CondOr, CondAnd | CondNot}[r.Int(0, 2)];
            // Two numbers share the word. For a ROI condition the low half is the spectrum and the
            // high half the ROI counted from 1, so ROI 3 of spectrum 2 is 0x00030002. For a
            // combination the halves are two condition indices.
            c.ref = onRoi ? static_cast<uint32_t>(r.Int(0, nbase - 1)) | static_cast<uint32_t>(r.Int(1, 5)) << 16
                          : static_cast<uint32_t>(r.Int(0, 3)) | static_cast<uint32_t>(r.Int(0, 3)) << 16;
            c.compiled = -1;
            std::snprintf(c.name, sizeof c.name, "%s", r.Text(39, ":").c_str());
            if (onRoi) std::snprintf(c.roiname, sizeof c.roiname, "%s", r.Text(20).c_str());
        }
        ConditionCount = conditions;

        // KindDll is not among these kinds; EveryDerivedKindPlansTheSameAfterASaveAndALoad covers
        // it with a library to load.
        static constexpr uint32_t kKinds[] = {KindMap, KindPos, KindSum, KindDif, KindCop, KindSweepHistory, KindTof, KindSca};
        const int derived = r.Int(0, 4);
        for (int i = 0; i < derived; ++i) {
            // The same slot can be drawn twice. The later definition then replaces the earlier
            // one, whose shaped ROIs are dropped further down for that reason.
            const int s = r.Int(nbase, kMaxSpectra - 1);
            SettingData& d = gSetting[s];
            const uint32_t kind = kKinds[r.Int(0, 7)];
            d.active = kind | (r.Bits(1) << 7) | (r.Bits(8) << 8) | (r.Bits(2) << 4);
            // Conditions are counted from 1 here, since 0 means that the spectrum has none.
            if (conditions && r.Chance(40)) d.active |= static_cast<uint32_t>(r.Int(1, conditions)) << ActiveBits::CondShift;
            const auto source = [&] { return 0x8000u | static_cast<uint32_t>(r.Int(0, nbase - 1)); };
            // A source is a spectrum number with bit 15 set, the first in the low half and the
            // second in the high half: inputs 1 and 2 give 0x80028001. KindSca has no input
            // spectra and takes 0x100 to 0x102.
            d.param = kind == KindSca ? 0x100u + r.Int(0, 2) : source() | source() << 16;
            d.range = static_cast<uint32_t>(r.Int(1, 64) * 64);
            d.xdim = r.Int(1, 64);
            d.xoffset = static_cast<uint16_t>(r.Bits(16));
            d.yoffset = static_cast<uint16_t>(r.Bits(16));
            std::snprintf(SpecTexts(s)->cmline[kCmlineName], 60, "%s", r.Text(59).c_str());
            d.roicount = r.Int(0, 4);
            RoiNames& names = *gSections.roinameview[s];
            for (int k = 0; k < d.roicount; ++k) {
                const uint32_t first = static_cast<uint32_t>(r.Int(1, 1000));
                // The end lies above the start by at least 1 and the start is not 0, so no pair
                // looks like the empty one that Carried skips.
                SpecRois(s)->pair[k] = RoiPair{first, first + static_cast<uint32_t>(r.Int(1, 1000))};
                std::snprintf(names.name[k], kRoiNameLen, "%s", UniqueName(r, 20).c_str());
                SpecValues(s)[SpectrumValue::peak + k] = r.Chance(50) ? r.Number() : 0.0;
            }
            const int shaped = kind == KindMap ? r.Int(0, 2) : 0;
            std::erase_if(gFakeProis, [s](const FakeProiRoi& roi) { return roi.display == s; });
            for (int n = 0; n < shaped; ++n) {
                // The id is built as the library does it: display 9 gets 1000 and 1001. Its
                // remainder by 100 is the ROI's place among the name slots, and Carried finds the
                // name that way.
                FakeProiRoi roi{s, (s + 1) * 100 + n, r.Int(3, 6), {}, {}};
                // Only shape 3 has several segments, one to three of 3 to 6 points each. Shape 4
                // takes two points, shapes 5 and 6 take three.
                if (roi.shape == 3)
                    for (int seg = r.Int(1, 3); seg > 0; --seg) roi.counts.push_back(r.Int(3, 6));
                else
                    roi.counts.push_back(roi.shape == 4 ? 2 : 3);
                for (int32_t c : roi.counts)
                    for (int p = 0; p < c; ++p) {
                        roi.points.push_back(r.Int(0, 63));
                        roi.points.push_back(r.Int(0, 63));
                    }
                gFakeProis.push_back(roi);
                std::snprintf(names.name[kProiNameBase + n], kRoiNameLen, "%s", UniqueName(r, 20).c_str());
            }
        }
    }

    // The server's own consistency: spectra laid out, derived spectra kept to their sources,
    // the system definition applied.
    static void LayOut()
    {
        // Applying the system definition comes after a layout and is followed by another one. The
        // second pass lets a change made late in the first reach the steps that ran before it, so
        // that the records have settled when they are saved.
        for (int pass = 0; pass < 2; ++pass) {
            AllocSpectra();
            UpdateCalcSpectra();
            ApplySystemDefinition(gDef.sysdef);
            AllocSpectra();
        }
    }

    // Every value the settings files carry.
    Values Carried(int devices) const
    {
        // Used for the server that saves and for the one that loads, so a lost value shows up
        // under its key. A value that the files hold only under some condition gets its key under
        // the same condition here; a new setting needs an entry both here and in Randomise.
        Values v;
        const auto put = [&](const std::string& key, const std::string& value) { v[key] = value; };
        put("sysdef", std::to_string(gDef.sysdef));
        put("showstarts", std::to_string(gIni.showstarts));
        put("sclog", std::to_string(gIni.sclog));
        put("sclogrefresh", std::to_string(gIni.sclogrefresh));
        put("wndwidth", std::to_string(gShell.wndwidth));
        put("wndheight", std::to_string(gShell.wndheight));
        if (gShell.wndposx > 0) put("wndpos", std::to_string(gShell.wndposx) + "," + std::to_string(gShell.wndposy));
        put("digio", std::to_string(gTav[0].digio) + "," + std::to_string(gTav[0].digval));
        put("data", std::to_string(gDat.savedata) + "," + std::to_string(gDat.autoinc) + "," + std::to_string(gDat.fmt) + "," +
                        std::to_string(gDat.lumfmt) + "," + std::to_string(gDat.sephead) + "," + std::to_string(gDat.smoothpts));
        bool streamstatus = false;
        for (int m = 0; m < devices; ++m) {
            const std::string p = std::string(1, char('A' + m)) + ".";
            const TAVSetting& t = gTav[m];
            const ModuleRecord& rec = gModuleRecord[m];
            // One module with firmware from 0x360 on is enough, as streamstatus is a single value
            // for the whole server.
            streamstatus |= rec.RegisterShadow[3] >= 0x360;
            put(p + "sweepmode", std::to_string(t.sweepmode));
            put(p + "sysnum", std::to_string(t.sysnum));
            put(p + "words", std::to_string(t.prena) + "," + std::to_string(t.cycles) + "," + std::to_string(t.sequences) + "," +
                                 std::to_string(t.syncout & 0xFFFF) + "," + std::to_string(t.tagbits) + "," + std::to_string(t.periods));
            for (int k = 0; k < 6; ++k) put(p + "vdac" + std::to_string(k), std::to_string(t.vdac[k]));
            put(p + "vdac6", std::to_string(rec.Thresholds[6]));
            put(p + "vdac7", std::to_string(rec.Thresholds[7]));
            put(p + "doubles", Num(t.holdafter) + "," + Num(t.swpreset) + "," + Num(t.fstchan) + "," + Num(t.timepreset));
            // The last channel counts only in time difference mode; otherwise the random value in
            // the record is ignored.
            if (t.sweepmode & SweepMode::TimeDiff) put(p + "lstchan", std::to_string(gModule[m].lstchan));
            put(p + "dontcalib", std::to_string(rec.dontcalib) + "," + std::to_string(rec.SavedDelaySets));
            for (int i = 0; i < 4; ++i) {
                // A module without Can80ps always has its CalReg words compared. With it the bits
                // of SavedDelaySets decide: 2 means only the Cal80Reg words, 0 neither set.
                if (!rec.Can80ps || (rec.SavedDelaySets & 1)) put(p + "calreg" + std::to_string(i), std::to_string(rec.CalReg[i]));
                if (rec.Can80ps && (rec.SavedDelaySets & 2)) put(p + "cal80reg" + std::to_string(i), std::to_string(rec.Cal80Reg[i]));
            }
            put(p + "rt_preset", Num(rec.RtPreset) + (rec.RtPreset != 0.0 ? "," + std::to_string(rec.RtPresetEna) : ""));
            put(p + "lt_preset", Num(rec.LtPreset) + (rec.LtPreset != 0.0 ? "," + std::to_string(rec.LtPresetEna) : ""));
            const ScSetting& sc = gScSetting[m];
            std::string words;
            for (uint32_t w : {sc.scratemeter, sc.sccontrl, sc.scpresetena, sc.sctimermode, sc.scpolarity, sc.scgowatch,
                               sc.scstamp, sc.scarm, sc.scloadena, sc.sccommongate, sc.scgateena, sc.scgatepol})
                words += std::to_string(w) + ",";
            put(p + "scaler", words + std::to_string(sc.scpreset1) + "," + std::to_string(sc.scpreset2));
            for (int k = 0; k < 6; ++k) put(p + "scname" + std::to_string(k), sc.scname[k]);
            const ScInfo& info = gScInfo[m];
            for (int h = 0; h < 6; ++h) put(p + "scrmax" + std::to_string(h), Num(info.scrmax[h]));
            for (int h = 0; h < 4; ++h) put(p + "scrbar" + std::to_string(h), std::to_string(info.scrbar[h]));
        }
        put("scwindow", std::to_string(gScInfo[0].scwindowx) + "," + std::to_string(gScInfo[0].scwindowy));
        if (streamstatus) put("streamstatus", std::to_string(gIni.streamstatus));

        for (int s = 0; s < gDef.nbase; ++s) {
            // Spectrum s belongs to module s % devices and is its input s / devices, counted from
            // 0. With two modules, spectrum 5 is the third input of module B and is skipped if
            // that module has only two.
            if (s / devices >= gModule[s % devices].tofnum) continue;
            const std::string p = "s" + std::to_string(s) + ".";
            const SettingData& d = gSetting[s];
            put(p + "layout", std::to_string(d.range) + "," + std::to_string(d.active) + "," + std::to_string(d.bitshift) + "," +
                                  std::to_string(d.cftfak) + "," + std::to_string(d.roimin) + "," + std::to_string(d.roimax) + "," +
                                  Num(d.evpreset) + "," + std::to_string(d.caluse) + "," + std::to_string(d.calpoints));
            PutCalibration(v, p, s, d.calpoints);
        }
        for (int s = gDef.nbase; s < kMaxSpectra; ++s) {
            const SettingData& d = gSetting[s];
            // A kind of 0 marks a slot without a derived spectrum.
            if ((d.active & ActiveBits::KindMask) == 0) continue;
            const std::string p = "s" + std::to_string(s) + ".";
            put(p + "layout", std::to_string(d.range) + "," + std::to_string(d.active) + "," + std::to_string(d.param) + "," +
                                  std::to_string(d.xdim) + "," + std::to_string(d.xoffset) + "," + std::to_string(d.yoffset));
            put(p + "name", SpecTexts(s)->cmline[kCmlineName]);
            int k = 0;
            for (int r = 0; r < d.roicount; ++r) {
                const RoiPair& pair = SpecRois(s)->pair[r];
                if (pair.first == 0 && pair.end == 0) continue;
                // Numbered by the pairs found, not by slot: ROIs in slots 0 and 2 become roi0 and
                // roi1. This comparison therefore does not notice when a gap between ROIs is
                // closed.
                put(p + "roi" + std::to_string(k++), std::to_string(pair.first) + "," + std::to_string(pair.end) + "," +
                                                         gSections.roinameview[s]->name[r] + "," + Num(SpecValues(s)[SpectrumValue::peak + r]));
            }
            int n = 0;
            for (const FakeProiRoi& roi : gFakeProis) {
                if (roi.display != s) continue;
                std::string points;
                for (int32_t c : roi.points) points += std::to_string(c) + " ";
                std::string counts;
                for (int32_t c : roi.counts) counts += std::to_string(c) + " ";
                put(p + "proi" + std::to_string(n++), std::to_string(roi.id) + "," + std::to_string(roi.shape) + "," + points + "/" +
                                                          counts + "," + gSections.roinameview[s]->name[kProiNameBase + roi.id % 100]);
            }
        }
        put("conditions", std::to_string(ConditionCount));
        for (int i = 0; i < ConditionCount; ++i) {
            const ConditionDef& c = ConditionTable[i];
            // The ROI name matters only for conditions on a ROI; a combination gets an empty
            // field.
            put("cond" + std::to_string(i), std::to_string(c.flags) + "," + std::to_string(c.ref) + "," + c.name + "," +
                                                ((c.flags & (CondRect | CondProi)) ? c.roiname : ""));
        }
        return v;
    }

    static void PutCalibration(Values& v, const std::string& p, int s, int points)
    {
        const double* x = SpecValues(s);
        v[p + "cal"] = Num(x[SpectrumValue::caloff]) + "," + Num(x[SpectrumValue::calfact]) + "," +
                       Num(x[SpectrumValue::calfact2]) + "," + Num(x[SpectrumValue::calfact3]) + "," + SpecTexts(s)->calunit;
        for (int i = 0; i < points; ++i)
            v[p + "calpoint" + std::to_string(i)] = Num(x[SpectrumValue::calch + i]) + "," + Num(x[SpectrumValue::calvl + i]);
    }

    std::vector<std::string> WriteAll(int devices)
    {
        std::vector<std::string> files;
        for (int m = 0; m < devices; ++m) {
            // The whole file is read back as bytes for the comparison, and the file itself stays
            // on disk for LoadAll.
            EXPECT_EQ(WriteSettingsFile(FileOf(m).c_str(), SettingsMode, ScopeModule, m, 0), 0);
            files.push_back(ReadAll(FileOf(m)));
        }
        return files;
    }

    // Loads the files WriteAll wrote, every module's at once as Load Settings does; each of
    // their lines must be a setting (no line taken for a command).
    void LoadAll(int devices)
    {
        std::vector<std::string> names;
        std::vector<const char*> pointers;
        std::vector<int> modules;
        for (int m = 0; m < devices; ++m) {
            names.push_back(FileOf(m));
            modules.push_back(m);
        }
        // The pointers are taken only after the last name is stored. Taken in the loop above, they
        // could be left dangling when the vector grows and moves its strings.
        for (const std::string& n : names) pointers.push_back(n.c_str());
        // A failed ASSERT leaves only this function, so callers wrap LoadAll in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(LoadSettingsOnRequest(devices, pointers.data(), modules.data()), 0);
        EXPECT_EQ(CountLogged("ExecCmd"), 0) << "every line written is a setting";
    }

    std::vector<int> tofnum_;
    int model_[kMaxModules] = {};
    int speedsel_[kMaxModules] = {};
    uint16_t firmware_[kMaxModules] = {};
    uint32_t can80ps_[kMaxModules] = {};
    std::set<std::string> names_;
};

TEST_P(RoundTripTest, WriteReadWrite)
{
    const int devices = GetParam();
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The seeds of the instances do not overlap: one module uses 1000 to 1039, two use 2000 to
        // 2039, four use 4000 to 4039.
        Random r(static_cast<uint32_t>(1000 * devices + round));
        // Chosen once in a round. Both servers below are started with this hardware, because the
        // meaning of a file depends on the models and input counts.
        ChooseHardware(r, devices);
        StartServer(devices);
        Randomise(r, devices);
        LayOut();
        // Taken after LayOut, which may itself change settings; an earlier copy would hold values
        // that were not saved.
        const Values before = Carried(devices);
        const std::vector<std::string> first = WriteAll(devices);

        // A server with other settings: other random values, and nothing of what a load on
        // request clears first (conditions, shaped ROIs) left over. The values that files
        // hold only when they differ from the built-in ones (presets, saved delay words, the
        // starts display, the window's place) are as a freshly started server has them.
        StartServer(devices);
        Random other(static_cast<uint32_t>(7777 + round));
        Randomise(other, devices);
        LayOut();
        ConditionCount = 0;
        gFakeProis.clear();
        for (int m = 0; m < devices; ++m) {
            gModuleRecord[m].dontcalib = 0;
            gModuleRecord[m].SavedDelaySets = 0;
            gModuleRecord[m].RtPreset = gModuleRecord[m].LtPreset = 0.0;
        }
        gIni.showstarts = 1;
        gShell.wndposx = gShell.wndposy = 0;

        ASSERT_NO_FATAL_FAILURE(LoadAll(devices));

        const Values after = Carried(devices);
        // Goes over the saved keys and so finds what was lost or changed. The size check after it
        // finds keys that exist only after the load.
        for (const auto& [key, value] : before) {
            const auto it = after.find(key);
            EXPECT_TRUE(it != after.end() && it->second == value)
                << key << ": written " << value << ", read " << (it == after.end() ? "(none)" : it->second);
        }
        EXPECT_EQ(after.size(), before.size());
        const std::vector<std::string> second = WriteAll(devices);
        // Catches what Carried does not list: a line that changes between the two saves shows here
        // even if no key covers it.
        for (int m = 0; m < devices; ++m) EXPECT_EQ(second[m], first[m]) << "module " << m;
        // One bad round is enough, as the others would mostly bury its messages.
        if (HasFailure()) break;
    }
}

// One derived spectrum of every kind, over module A's inputs: a settings file saved and loaded
// into a fresh server gives back each definition whole (with a DLL spectrum's third source and
// library, a TOF spectrum's bin width, a scaler spectrum's compression and y size), and the
// plan built from it is the plan built before the save.
TEST_P(RoundTripTest, EveryDerivedKindPlansTheSameAfterASaveAndALoad)
{
    const int devices = GetParam();
    // Every module gets all eight inputs and the same model, so the table below can name inputs A2
    // to A4 for each number of modules.
    tofnum_.assign(kMaxModules, kMaxInputs);
    for (int m = 0; m < kMaxModules; ++m) {
        model_[m] = 6;
        speedsel_[m] = 4;
        firmware_[m] = 0x0361;
        can80ps_[m] = 0;
    }
    // Inputs of one module lie devices apart. With four modules A3 is spectrum 8, so the word is
    // 0x8008.
    const auto input = [devices](int k) { return 0x8000u | static_cast<uint32_t>((k - 1) * devices); }; // A<k>
    const auto sources = [&](int x, int y) { return input(x) | input(y) << 16; };
    struct Kind {
        const char* name;
        uint32_t active;
        uint32_t param;
        uint32_t range;
        int32_t xdim;
        uint32_t bitshift;
    };
    // The place in the table is the place after the base spectra, and the DLL entry must stay
    // sixth because its text lines are written to base + 5. The word bitshift changes its meaning
    // with the kind: the third source in the high half for the DLL, the bin width for TOF, the
    // compression for SCA. For S1xS2 the high half holds the rows less one, 15 for 16.
    const Kind kinds[] = {
        {"MAP", KindMap, sources(2, 3), 4096, 64, 0},
        {"POS", KindPos, sources(2, 3), 4096, 0, 0},
        {"SUM", KindSum | 0x100u, sources(2, 3), 4096, 0, 0},
        {"DIF", KindDif | 0x100u, sources(3, 4), 4096, 0, 0},
        {"COP", KindCop, sources(4, 4), 4096, 0, 0},
        {"DLL: third source A4", KindDll | 0x100u, sources(2, 3), 1024, 0, input(4) << 16},
        {"SW_", KindSweepHistory | 0x10u, sources(2, 2), 65536, 0, 0},
        {"TOF: bin width 5", KindTof, sources(2, 2), 4096, 0, 5},
        {"SCA S1: compression 3", KindSca, 0x80000100u, 2048, 2048, 3},
        {"SCA S1xS2: 16 rows", KindSca, 0x80000102u, 4096, 256, (15u << 16) | 2u},
        // Module A's interleaved pair of its third and fourth inputs (a pair spectrum only with
        // one module).
        {"ISUM A3+A4", KindSum | ActiveBits::NoCompression, sources(3, 4), 8192, 0, 0},
    };
    // Run before the save and again before the load. The model and the input masks are set after
    // StartServer, which resets the records, and both plans need the same ones to be comparable.
    const auto prepare = [&] {
        StartServer(devices);
        for (int m = 0; m < devices; ++m) {
            gModuleRecord[m].ModelType = 6;
            gRun.PlanInputMask[m] = 0xFF;
        }
    };
    // The definitions and the plan's view of them, as text.
    const auto state = [&] {
        Values v;
        // Reads the plan as it stands, so BuildEvalPlan has to run before each call.
        const EvalPlan& plan = CurrentEvalPlan();
        std::string steps;
        for (int i = 0; i < plan.StepCount; ++i) steps += std::to_string(plan.StepCodes[i]) + " ";
        v["steps"] = steps;
        v["dlls"] = std::to_string(plan.DllCount);
        v["pairs"] = std::to_string(plan.IsumPairs) + "," + std::to_string(plan.IsumSpectrum1);
        for (int m = 0; m < devices; ++m) v["masks" + std::to_string(m)] = std::to_string(plan.SlotMask[m]) + "," + std::to_string(plan.SwMask[m]);
        for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i) {
            const int s = gDef.nbase + i;
            const SettingData& d = gSetting[s];
            const PlanSpectrum& w = plan.Work[s];
            v[kinds[i].name] = std::to_string(d.range) + "," + std::to_string(d.active) + "," + std::to_string(d.param) + "," +
                               std::to_string(d.xdim) + "," + std::to_string(d.bitshift) + "," + Num(d.scadiv) + " plan " +
                               std::to_string(plan.InputBit[s]) + "," + std::to_string(w.Kind) + "," +
                               std::to_string(w.SourceX) + "," + std::to_string(w.SourceY) + "," + std::to_string(w.SourceZ) +
                               "," + std::to_string(w.XShift) + "," + std::to_string(w.YShift) + "," + std::to_string(w.ZShift) +
                               "," + std::to_string(w.YSize) + "," + std::to_string(w.Shift);
            for (int n = 4; n <= 8; ++n) v[kinds[i].name] += std::string(",") + SpecTexts(s)->cmline[n];
        }
        return v;
    };

    prepare();
    const int base = gDef.nbase;
    gTav[0].sweepmode |= SweepMode::TimeDiff; // the TOF spectrum's condition
    gScSetting[0].scstamp = 3;                // both counters stamped
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i) {
        const Kind& k = kinds[i];
        const int s = base + i;
        SettingData& d = gSetting[s];
        d.active = k.active;
        d.param = k.param;
        d.range = k.range;
        d.xdim = k.xdim;
        d.bitshift = k.bitshift;
        std::snprintf(SpecTexts(s)->cmline[kCmlineName], 60, "%s", k.name);
    }
    const int dll = base + 5;
    const char* dllLines[] = {"EvalInit", "7", "EvalExit", "EvalSum", kFakeSpectrumLibrary};
    for (int n = 4; n <= 8; ++n) std::snprintf(SpecTexts(dll)->cmline[n], 60, "%s", dllLines[n - 4]);
    // Eleven derived spectra directly follow the base spectra, so the count in use ends behind the
    // last of them.
    gDef.nused = base + static_cast<int>(std::size(kinds));
    LayOut();
    BuildEvalPlan();
    const Values before = state();
    // Every one planned, so that the comparison below compares something.
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i)
        EXPECT_EQ(CurrentEvalPlan().Work[base + i].Kind, kinds[i].active & ActiveBits::KindMask) << kinds[i].name;
    EXPECT_EQ(CurrentEvalPlan().DllCount, 1);
    const std::vector<std::string> first = WriteAll(devices);
    // Let go before the restart, so that the second plan has to load the library again from the
    // lines that were read.
    FreeEvalDlls();

    prepare();
    ASSERT_NO_FATAL_FAILURE(LoadAll(devices));
    BuildEvalPlan();
    const Values after = state();
    for (const auto& [key, value] : before) {
        // Both states are built from the same table and number of modules, so at() finds each key
        // and only the values can differ.
        SCOPED_TRACE(key);
        EXPECT_EQ(after.at(key), value);
    }
    // The derived spectra's sections written again the same (the inputs' time calibrations
    // follow the clock of the server that loads).
    const std::vector<std::string> second = WriteAll(devices);
    for (int m = 0; m < devices; ++m) {
        // The first derived section starts here; everything before it is left out. If the second
        // file lacks the section, the whole file is compared and printed, which shows what was
        // written in its place.
        const size_t a = first[m].find("\n[MAP0]"), b = second[m].find("\n[MAP0]");
        ASSERT_NE(a, std::string::npos);
        EXPECT_EQ(second[m].substr(b == std::string::npos ? 0 : b), first[m].substr(a)) << "module " << m;
    }
    FreeEvalDlls();
}

// What a derived spectrum needs to work the same after a restart, saved with it: a COP of A2
// gated on the second ROI of A4 (its first slot empty) is gated by that ROI again after a save
// and a load, and its own calibration comes back; a map over A1 and B1, switched off since it
// spans two modules, is saved as it was and switched off again with its message when read.
TEST_P(RoundTripTest, ADerivedSpectrumKeepsItsGateItsCalibrationAndASwitchedOffDefinition)
{
    const int devices = GetParam();
    tofnum_.assign(kMaxModules, kMaxInputs);
    for (int m = 0; m < kMaxModules; ++m) {
        model_[m] = 6;
        speedsel_[m] = 4;
        firmware_[m] = 0x0361;
        can80ps_[m] = 0;
    }
    const auto prepare = [&] {
        StartServer(devices);
        for (int m = 0; m < devices; ++m) gRun.PlanInputMask[m] = 0xFF;
    };
    prepare();
    // A4 is three places of devices on: spectrum 3 with one module, 6 with two, 12 with four.
    const int cop = gDef.nbase, map = gDef.nbase + 1, a4 = 3 * devices;
    // The reference is used again after the load, where it shows the record that was read into the
    // same slot.
    SettingData& gated = gSetting[cop];
    // Condition 1 is the first entry of ConditionTable, since 0 in this field means no gate.
    gated.active = KindCop | 1u << ActiveBits::CondShift;
    gated.param = 0x8000u | static_cast<uint32_t>(devices);
    gated.range = 4096;
    gated.caluse = 1;
    std::snprintf(SpecTexts(cop)->cmline[kCmlineName], 60, "gated");
    std::snprintf(SpecTexts(cop)->calunit, sizeof SpecTexts(cop)->calunit, "keV");
    SpecValues(cop)[SpectrumValue::caloff] = 12.5;
    SpecValues(cop)[SpectrumValue::calfact] = 0.25;
    // Slot 0 stays empty while the count is 2. A writer or reader that closed the gap would make
    // this the first ROI, and the condition on the second one would find nothing.
    SpecRois(a4)->pair[1] = RoiPair{4000, 4090};
    gSetting[a4].roicount = 2;
    ConditionCount = 1;
    ConditionTable[0] = ConditionDef{CondRect, static_cast<uint32_t>(a4) | 2u << 16, -1, "far", "", {}};
    gDef.nused = cop + 1;
    // Spectrum 1 is B1 only if there is a second module; with one module it would be A2 and the
    // map would be allowed.
    if (devices > 1) {
        SettingData& across = gSetting[map];
        across.active = KindMap;
        across.param = 0x8000u | 0x8001u << 16;
        across.range = 4096;
        across.xdim = 64;
        std::snprintf(SpecTexts(map)->cmline[kCmlineName], 60, "across");
        gDef.nused = map + 1;
    }
    LayOut();
    BuildEvalPlan();
    // Checked before the save, so that a gate that did not work in the first place is not taken
    // for a loss in the file.
    ASSERT_NE(gated.PlanCond, 0u);
    if (devices > 1) {
        // The active word is already 0 when the file is written, yet the definition must be saved
        // with its kind, as the expected section at the end shows.
        ASSERT_EQ(gSetting[map].active, 0u);
    }
    WriteAll(devices);

    prepare();
    // Only the messages of the load and of the plan after it may count below, not those of the
    // first plan.
    DoubleLog().clear();
    ASSERT_NO_FATAL_FAILURE(LoadAll(devices));
    BuildEvalPlan();
    EXPECT_EQ(gated.active, KindCop | 1u << ActiveBits::CondShift);
    ASSERT_NE(gated.PlanCond, 0u) << "gated";
    // PlanCond counts from 1, so the plan's entry is one lower. The limits 4000 and 4090 prove
    // that the second ROI was found again.
    const CompiledCond& gate = CurrentEvalPlan().Cond[gated.PlanCond - 1];
    EXPECT_EQ(gate.Low, 4000);
    EXPECT_EQ(gate.High, 4090);
    EXPECT_EQ(SpecValues(cop)[SpectrumValue::caloff], 12.5);
    EXPECT_EQ(SpecValues(cop)[SpectrumValue::calfact], 0.25);
    EXPECT_STREQ(SpecTexts(cop)->calunit, "keV");
    EXPECT_EQ(gated.caluse, 1);
    if (devices == 1) return;
    EXPECT_EQ(gSetting[map].active, 0u);
    // The message counts spectra from 1: with two modules the map is spectrum 17 and is reported
    // as 18. Loading and planning together may show it only once.
    EXPECT_EQ(CountLogged("ShowWaitInfo Spectrum " + std::to_string(map + 1) + " across switched off"), 1);
    // Saved once more as it was, until the user mends it.
    std::string again = WriteAll(devices)[0];
    // Carriage returns are taken out so that the expected text can be written with plain line
    // ends.
    std::erase(again, '\r');
    // The param word is A1 in the low half and B1 in the high half, 0x8000 and 0x8001. The section
    // is MAP1 because the COP spectrum holds the first derived place.
    const std::string head = "[MAP1] across\nrange=4096\nactive=3\nparam=80018000\nxdim=64\n";
    EXPECT_NE(again.find(head), std::string::npos) << again;
}

// One module has no neighbour, so base spectra follow each other directly; two and four bring in
// the interleaving. The map across modules is tested only in the last two.
INSTANTIATE_TEST_SUITE_P(Modules, RoundTripTest, ::testing::Values(1, 2, 4));

} // namespace
