// One layout rule for the writer and the reading of data files: what the writer writes in any
// state the server can be in loads, adds and subtracts back exactly; a file that is not what
// the writer writes with its header changes nothing.
#include "DataFileFixture.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "ModuleRecord.h"
#include "SettingsLoader.h"
#include "Notify.h"
#include "ShellState.h"

namespace {

const char* FormatName(int format)
{
    static const char* const kNames[] = {"ASCII", "binary", "CSV", "2-D"};
    return kNames[format];
}

// The seed of the generated states, printed with every failure.
constexpr unsigned kSeed = 87;

// The counts of every spectrum with a counts section.
using Spectra = std::vector<std::vector<uint32_t>>;

class LayoutRuleTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        DoubleMessageBoxAnswer = kIdYes;
    }
    void TearDown() override
    {
        ReuseSectionMemory(false);
        ShowWaitInfoHook = nullptr;
        DataFileTest::TearDown();
    }

    // A server of `modules` modules set by the lines of a control file run as the data
    // operations run one (the way in of "run <file>" and of a control file named as a data
    // file): the settings read, the spectra laid out. False when the layout refused them.
    bool Configure(int modules, const std::string& lines, uint32_t model = 4)
    {
        UseModules(modules, 64);
        for (int m = 0; m < modules; ++m) gModuleRecord[m].ModelType = model;
        gDat.autoinc = 0;
        gIni.nomessages = 1;
        SetDatfile(0, WriteFile("state.ctl", lines));
        const bool laidOut = LoadSpectrumData(0, 1, 0, 0);
        gSections.LayoutChanged = 0;
        DoubleLog().clear();
        return laidOut;
    }

    // Every spectrum with a counts section counts something of its own; 2-D files hold only
    // the cells that count, so some channels stay 0.
    void Fill(std::mt19937& rng, uint32_t most)
    {
        for (int s = 0; s < kMaxSpectra; ++s) {
            uint32_t* c = SpecCounts(s);
            if (!c) continue;
            for (uint64_t i = 0; i < gSections.MappedChannels[s]; ++i) c[i] = rng() % 4 == 0 ? 0 : rng() % (most + 1);
        }
    }
    Spectra All() const
    {
        Spectra all;
        for (int s = 0; s < kMaxSpectra; ++s) all.push_back(Counts(s));
        return all;
    }

    // Saves a LUM file (spectrum -1) or the file of spectrum s in `format`; the name to load.
    std::string Save(int s, int format, bool separate)
    {
        gDat.lumfmt = gDat.fmt = format;
        gDat.sephead = separate ? 1 : 0;
        if (s < 0) {
            CopyText(gDat.lumname, sizeof gDat.lumname, Path("rt.lum").c_str());
            SaveSpectrumData(0, 1, 0);
            return Path("rt.lum");
        }
        SetDatfile(s, Path("one.asc"));
        SaveSpectrumData(s, 0, 0);
        return Path("one.asc");
    }
    // The file `name` named for spectrum s (a LUM file: s -1).
    void Name(const std::string& name, int s)
    {
        if (s < 0) CopyText(gDat.lumname, sizeof gDat.lumname, name.c_str());
        else SetDatfile(s, name);
    }
    // The operation `op` of the file `name` into spectrum s (a LUM file: s -1).
    bool Apply(const std::string& name, int s, int op)
    {
        Name(name, s);
        DoubleLog().clear();
        return LoadSpectrumData(std::max(s, 0), 0, op, s < 0 ? 1 : 0);
    }
};

// Random control lines of the keys that lay the spectra out: per module its range (0 and the
// smallest to large ones), sweep mode (tags, sequential cycles, time differences, folding, the
// clock bit, inputs off), tag bits and cycles, inputs switched on and off by their active word;
// derived copies, sums and maps, some of them across two modules.
std::string RandomLines(std::mt19937& rng, int modules)
{
    static const uint32_t kRanges[] = {0, 1, 63, 64, 100, 256, 1000, 1024};
    std::string lines;
    char line[160];
    for (int m = 0; m < modules; ++m) {
        const char letter = static_cast<char>('A' + m);
        std::snprintf(line, sizeof line, "[VEROR %c]\r\n", letter);
        lines += line;
        std::snprintf(line, sizeof line, "range=%u\r\n", kRanges[rng() % std::size(kRanges)]);
        lines += line;
        uint32_t sweep = 0x80;
        if (rng() % 2) sweep |= SweepMode::TagBits;
        if (rng() % 4 == 0) sweep |= SweepMode::SeqCycles;
        if (m == 0 && rng() % 6 == 0) sweep |= rng() % 2 ? SweepMode::TimeDiff : SweepMode::Folded;
        if (rng() % 3 == 0) sweep |= SweepMode::Res100ps;
        std::snprintf(line, sizeof line, "sweepmode=%x\r\ntagbits=%u\r\ncycles=%u\r\n", sweep,
                      static_cast<unsigned>(rng() % 3), static_cast<unsigned>(1 + rng() % 3));
        lines += line;
        for (int k = 1; k <= kMaxInputs; ++k) {
            std::snprintf(line, sizeof line, "[CHN%c%d]\r\nactive=%x\r\n", letter, k, rng() % 4 == 0 ? 0u : 1u);
            lines += line;
        }
    }
    const int nbase = modules * kMaxInputs;
    const int derived = static_cast<int>(rng() % 4);
    for (int d = 0; d < derived; ++d) {
        const uint32_t a = 0x8000u | static_cast<uint32_t>(rng() % nbase);
        // A second source of the same module, or (one in three) of any module.
        const uint32_t b = 0x8000u | static_cast<uint32_t>(rng() % 3 == 0 ? rng() % nbase
                                                                          : (a & 0xFF) % modules + modules * (rng() % kMaxInputs));
        switch (rng() % 3) {
        case 0: std::snprintf(line, sizeof line, "[COP%d] c%d\r\nactive=%x\r\nparam=%x\r\nrange=%u\r\n", d, d, KindCop, a,
                              64u << (rng() % 3)); break;
        case 1: std::snprintf(line, sizeof line, "[SUM%d] s%d\r\nactive=%x\r\nparam=%x\r\nrange=%u\r\n", d, d, KindSum,
                              a | b << 16, 128u); break;
        default: std::snprintf(line, sizeof line, "[MAP%d] m%d\r\nactive=%x\r\nparam=%x\r\nxdim=16\r\nrange=256\r\n", d, d,
                               KindMap, a | b << 16); break;
        }
        lines += line;
    }
    return lines;
}

// What the file holds, counted into the spectra as the operation says: a load replaces, an add
// adds, a subtract subtracts to 0 at least.
Spectra Combined(const Spectra& live, const Spectra& file, const std::vector<int>& written, int op)
{
    Spectra out = live;
    for (int s : written) {
        std::vector<uint32_t>& o = out[s];
        o.resize(file[s].size());
        for (size_t i = 0; i < o.size(); ++i) {
            const uint32_t l = i < live[s].size() ? live[s][i] : 0;
            o[i] = op == 0 ? file[s][i] : op > 0 ? l + file[s][i] : (l > file[s][i] ? l - file[s][i] : 0);
        }
    }
    return out;
}

// Generated states saved in every format, as a LUM file and as one input's file, then loaded,
// added and subtracted into the same server, into a fresh one and into one of another module
// count: exactly what was saved (combined with the live counts), or refused with the state
// unchanged. Each state is first saved and loaded back once more, so that it is the layout a
// load leaves too.
TEST_F(LayoutRuleTest, WhatTheWriterWritesInAnyGeneratedStateComesBackExactly)
{
    std::printf("seed %u\n", kSeed);
    std::mt19937 rng(kSeed);
    int states = 0, refusedOther = 0, loads = 0;
    for (int n = 0; n < 40 && states < 14; ++n) {
        const int modules = 1 + static_cast<int>(rng() % 3);
        const std::string lines = RandomLines(rng, modules);
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", state " + std::to_string(n) + ", " +
                     std::to_string(modules) + " modules:\n" + lines);
        ShowWaitInfoHook = nullptr;
        if (!Configure(modules, lines)) continue;
        ++states;
        std::vector<int> written;
        for (int s = 0; s < gDef.nused; ++s)
            if ((gSetting[s].active & ActiveBits::ActiveMask) && SpecCounts(s)) written.push_back(s);
        // The layout answers for the live settings what the sections are.
        for (int s = 0; s < kMaxSpectra; ++s)
            if (SpecCounts(s)) {
                ASSERT_EQ(LaidOutChannels(gSetting, gTav, s), gSections.MappedChannels[s]) << "spectrum " << s;
            }
        int input = -1;
        for (int s : written)
            if (s < gDef.nbase) input = s;
        for (int format = 0; format < 4; ++format) {
            SCOPED_TRACE(FormatName(format));
            for (int target : {-1, input}) {
                if (target < 0 && format == 3 && n % 2) continue; // 2-D LUM files of every other state
                SCOPED_TRACE(target < 0 ? "LUM file" : "the file of spectrum " + std::to_string(target));
                Configure(modules, lines);
                Fill(rng, 500);
                const std::string name = Save(target, format, n % 2 == 1);
                const Spectra saved = All();
                const std::vector<int> mine = target < 0 ? written : std::vector<int>{target};
                // The same server: loaded, then added to and subtracted from other counts.
                for (int op : {0, 1, -1}) {
                    SCOPED_TRACE(op);
                    Fill(rng, 800);
                    const Spectra live = All();
                    ASSERT_TRUE(Apply(name, target, op)) << (DoubleLog().empty() ? "" : DoubleLog().back());
                    ++loads;
                    const Spectra want = Combined(live, saved, mine, op);
                    for (int s : mine) EXPECT_EQ(Counts(s), want[s]) << "spectrum " << s;
                }
                // A fresh server of the same modules takes the layout from the file.
                for (int op : {0, 1, -1}) {
                    SCOPED_TRACE("fresh server " + std::to_string(op));
                    UseModules(modules, 64);
                    gIni.nomessages = 1;
                    const Spectra live = All();
                    if (!Apply(name, target, op)) {
                        // Only a spectrum's file may lay its module out otherwise than the
                        // fresh server does and be refused: then nothing changed.
                        EXPECT_GE(target, 0) << DoubleLog().back();
                        EXPECT_EQ(All(), live);
                        continue;
                    }
                    ++loads;
                    for (int s : mine) {
                        const Spectra want = Combined(live, saved, mine, op);
                        EXPECT_EQ(Counts(s), want[s]) << "spectrum " << s;
                    }
                }
                // Another module count: refused unchanged, or exactly what was saved.
                if (target < 0) {
                    const int other = modules % 3 + 1;
                    UseModules(other, 64);
                    gIni.nomessages = 1;
                    Fill(rng, 100);
                    Name(name, target);
                    const LoadState before;
                    if (Apply(name, target, 0)) {
                        for (int s : mine) EXPECT_EQ(Counts(s), saved[s]) << "spectrum " << s;
                    } else {
                        ++refusedOther;
                        EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
                    }
                }
            }
        }
    }
    std::printf("%d states, %d loads, %d files refused by a server of another module count\n", states, loads,
                refusedOther);
    EXPECT_GE(states, 10);
    EXPECT_GT(refusedOther, 0);
}

// The blocks of a LUM file: where each begins (its head) and ends.
struct FileBlock {
    size_t at, end;
};
std::vector<FileBlock> Blocks(const std::string& bytes)
{
    std::vector<size_t> heads;
    for (const char* h : {"[TDAT", "[CDAT"})
        for (size_t p = bytes.find(h); p != std::string::npos; p = bytes.find(h, p + 1)) heads.push_back(p);
    std::sort(heads.begin(), heads.end());
    std::vector<FileBlock> blocks;
    for (size_t k = 0; k < heads.size(); ++k) blocks.push_back({heads[k], k + 1 < heads.size() ? heads[k + 1] : bytes.size()});
    return blocks;
}

// Whole files the writer wrote, changed as no writer writes them: a block twice, two blocks
// swapped, a head renumbered, a range or a module key changed. Each is refused by a load, an add
// and a subtract, and changes nothing.
TEST_F(LayoutRuleTest, AWholeFileChangedAsTheWriterNeverWritesItIsRefused)
{
    const std::string lines = "[VEROR A]\r\nrange=1024\r\nsweepmode=80\r\n[CHNA2]\r\nactive=0\r\n"
                              "[VEROR B]\r\nrange=256\r\nsweepmode=180\r\ntagbits=1\r\n"
                              "[COP0] copy\r\nactive=8\r\nparam=8000\r\nrange=512\r\n";
    std::mt19937 rng(kSeed);
    for (int format : {0, 1}) {
        SCOPED_TRACE(FormatName(format));
        ASSERT_TRUE(Configure(2, lines));
        Fill(rng, 300);
        const std::string name = Save(-1, format, false);
        const std::string file = ReadFile(name);
        const std::vector<FileBlock> b = Blocks(file);
        ASSERT_GE(b.size(), 4u);
        auto part = [&](const FileBlock& x) { return file.substr(x.at, x.end - x.at); };
        // The file's line ends (text mode: CR LF on Windows).
        const std::string eol = file.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        auto lined = [&](std::string text) {
            for (size_t p = text.find('|'); p != std::string::npos; p = text.find('|', p)) {
                text.replace(p, 1, eol);
                p += eol.size();
            }
            return text;
        };
        // The first `from` after `after`, replaced.
        auto replacedIn = [&](std::string f, const std::string& fromText, const std::string& toText,
                              const std::string& after) {
            const std::string from = lined(fromText), to = lined(toText);
            const size_t p = f.find(from, after.empty() ? 0 : f.find(after));
            EXPECT_NE(p, std::string::npos) << from;
            return p == std::string::npos ? f : f.replace(p, from.size(), to);
        };
        auto replaced = [&](const std::string& from, const std::string& to, const std::string& after = "") {
            return replacedIn(file, from, to, after);
        };
        // The heads are "[TDAT0,1024 ]", "[TDAT1,512 ]" (B1, two tag blocks), "[TDAT3,512 ]"...
        const struct {
            const char* what;
            std::string bytes;
        } mutants[] = {
            {"a block twice", file.substr(0, b[2].end) + part(b[2]) + file.substr(b[2].end)},
            {"the last block twice", file + part(b.back())},
            {"two blocks swapped", file.substr(0, b[0].at) + part(b[1]) + part(b[0]) + file.substr(b[1].end)},
            {"a head renumbered", replaced("[TDAT0,1024 ]", "[TDAT2,1024 ]")},
            {"a head renumbered to a block of its size", replaced("[TDAT3,512 ]", "[TDAT5,512 ]")},
            {"a head renumbered to a spectrum written later", replaced("[TDAT1,512 ]", "[TDAT3,512 ]")},
            // A module's range is the one its first input's section gives last.
            {"the range of module A 0", replaced("range=1024", "range=0", "[CHNA1]")},
            {"the range of module A doubled", replaced("range=1024", "range=2048", "[CHNA1]")},
            {"the copy's range halved", replaced("range=512", "range=256", "[COP0]")},
            {"module B's tag bits", replaced("tagbits=1", "tagbits=2")},
            {"module B's tags off", replaced("sweepmode=180", "sweepmode=80")},
            {"module A in sequential cycles", replacedIn(replaced("sweepmode=20080", "sweepmode=20084"), "cycles=1",
                                                         "cycles=3", "")},
            {"an input's section of another module", replaced("[CHNB1]", "[CHNA1]")},
            {"an input switched off", replaced("active=1", "active=0", "[CHNA3]")},
        };
        for (const auto& m : mutants) {
            SCOPED_TRACE(m.what);
            ASSERT_NE(m.bytes, file);
            WriteFile("rt.lum", m.bytes);
            for (int op : {0, 1, -1}) {
                SCOPED_TRACE(op);
                Name(name, -1);
                const LoadState before;
                EXPECT_FALSE(Apply(name, -1, op));
                EXPECT_EQ(CountLogged("ServerMessageBox"), 1) << (DoubleLog().empty() ? "" : DoubleLog().back());
                EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
            }
        }
        // The file as written loads.
        WriteFile("rt.lum", file);
        EXPECT_TRUE(Apply(name, -1, 0)) << DoubleLog().back();
    }
}

// Tags set by lines, a LUM file saved whose input sections give active words without the tag
// bit (the system definition gives it back): its header lays the spectra out twice, first
// without the tag blocks, then with them again, and the sections made anew on the way get the
// addresses and sizes they had. An add or subtract of it keeps the live counts all the same.
TEST_F(LayoutRuleTest, AnAddWhoseHeaderLaysTheSpectraOutTwiceKeepsTheLiveCounts)
{
    ReuseSectionMemory(true);
    ASSERT_TRUE(Configure(1, "range=256\r\nsweepmode=a180\r\ntagbits=2\r\n", 6));
    ASSERT_EQ(gSections.MappedChannels[0], 1024u);
    std::mt19937 rng(kSeed);
    Fill(rng, 100);
    std::vector<int> inputs;
    for (int s = 0; s < gDef.nbase; ++s)
        if (gSetting[s].active & ActiveBits::ActiveMask) inputs.push_back(s);
    for (int s : inputs) gSetting[s].active &= ~SweepMode::TagBits;
    const std::string t0 = Save(-1, FormatAscii, false);
    const Spectra file = All();
    ApplySystemDefinition(gDef.sysdef);
    for (int op : {1, -1}) {
        SCOPED_TRACE(op);
        Fill(rng, 100);
        const Spectra live = All();
        ASSERT_TRUE(Apply(t0, -1, op)) << DoubleLog().back();
        EXPECT_TRUE(Logged("CreateNamedSection KORV_S0_0 1024")) << "the first input's section was made anew";
        const Spectra want = Combined(live, file, inputs, op);
        for (int s : inputs) EXPECT_EQ(Counts(s), want[s]) << "spectrum " << s;
    }
}

// A derived spectrum across two modules is switched off with its message; the files keep its
// definition. A LUM file saved so holds no block of it, and loads back.
TEST_F(LayoutRuleTest, ALumFileWithADefinitionSwitchedOffAcrossModulesLoadsBack)
{
    ASSERT_TRUE(Configure(2, "[SUM0] mix\r\nactive=5\r\nparam=80018000\r\nrange=128\r\n"
                             "[COP1] copB\r\nactive=8\r\nparam=8001\r\nrange=64\r\n"));
    EXPECT_EQ(gSetting[gDef.nbase].active, 0u) << "switched off";
    ASSERT_NE(SpecCounts(gDef.nbase + 1), nullptr);
    std::mt19937 rng(kSeed);
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(FormatName(format));
        Fill(rng, 50);
        const Spectra saved = All();
        const std::string name = Save(-1, format, false);
        EXPECT_NE(ReadFile(name).find("[SUM0] mix"), std::string::npos) << "the definition is kept";
        Fill(rng, 50);
        EXPECT_TRUE(Apply(name, -1, 0)) << DoubleLog().back();
        EXPECT_EQ(Counts(gDef.nbase + 1), saved[gDef.nbase + 1]);
        EXPECT_EQ(Counts(1), saved[1]);
        EXPECT_EQ(gSetting[gDef.nbase].active, 0u) << "switched off again";
        EXPECT_EQ(SpecCounts(gDef.nbase), nullptr);
        EXPECT_TRUE(Logged("ShowWaitInfo Spectrum 17 mix switched off: its sources and condition lie in modules A "
                           "and B, and a derived spectrum combines the events of one module only 3000"))
            << "with its message";
    }
}

// The LUM file of two modules whose inputs 5 to 8 are off holds the blocks of spectra 0 to 7,
// numbered for two modules: a server of one module refuses it, and one of two takes it.
TEST_F(LayoutRuleTest, AFileNumberedForAnotherModuleCountIsRefused)
{
    std::string lines;
    for (const char* m : {"A", "B"})
        for (int k = 5; k <= 8; ++k) lines += std::string("[CHN") + m + std::to_string(k) + "]\r\nactive=0\r\n";
    // Model 6: eight stop inputs, no start input.
    ASSERT_TRUE(Configure(2, lines, 6));
    std::mt19937 rng(kSeed);
    Fill(rng, 50);
    const Spectra saved = All();
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(FormatName(format));
        ASSERT_TRUE(Configure(2, lines, 6));
        for (int s = 0; s < 8; ++s) SetCounts(s, saved[s]);
        const std::string name = Save(-1, format, false);
        Configure(1, "", 6);
        Fill(rng, 50);
        Name(name, -1);
        const LoadState before;
        EXPECT_FALSE(Apply(name, -1, 0));
        EXPECT_EQ(CountLogged("ServerMessageBox"), 1);
        EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
        Configure(2, "", 6);
        EXPECT_TRUE(Apply(name, -1, 0)) << DoubleLog().back();
        for (int s = 0; s < 8; ++s) EXPECT_EQ(Counts(s), saved[s]) << "spectrum " << s;
    }
}

// A spectrum's 2-D data file beside its header lists a cell outside the spectrum: refused, as
// in a LUM file. A value that is no number is no count, not a cut.
TEST_F(LayoutRuleTest, ACellOutsideItsSpectrumOrAValueThatIsNoNumberIsRefused)
{
    ASSERT_TRUE(Configure(1, ""));
    std::mt19937 rng(kSeed);
    Fill(rng, 50);
    const std::string name = Save(0, Format2D, true);
    std::string data;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().stem() == "one" && e.path().extension() != ".qd") data = e.path().string();
    ASSERT_FALSE(data.empty());
    const std::string whole = ReadFile(data);
    const struct {
        std::string path, bytes, message;
    } cases[] = {
        {data, whole + "2000 0 5\r\n", " lists a cell outside the 64 channels of spectrum A1!"},
        {data, whole + "abc\r\n", ": value 2 is no count!"},
    };
    (void)cases;
    WriteFile(std::filesystem::path(data).filename().string(), whole + "2000 0 5\r\n");
    Name(name, 0);
    LoadState before;
    EXPECT_FALSE(Apply(name, 0, 0));
    EXPECT_TRUE(Logged("ServerMessageBox File " + data + " lists a cell outside the 64 channels of spectrum A1! 0"))
        << DoubleLog().back();
    EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});

    // ASCII beside its header, and in a LUM file.
    Configure(1, "");
    const std::string ascii = Save(0, FormatAscii, true);
    std::string lines = ReadFile(Path("one.asc"));
    lines.replace(lines.find('\n') + 1, 0, "abc\r\n");
    WriteFile("one.asc", lines);
    Name(ascii, 0);
    before = LoadState{};
    EXPECT_FALSE(Apply(ascii, 0, 1));
    EXPECT_TRUE(Logged("ServerMessageBox File " + Path("one.asc") + ": value 2 is no count! 0")) << DoubleLog().back();
    EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
    const std::string lum = Save(-1, FormatAscii, false);
    std::string file = ReadFile(lum);
    const size_t second = file.find('\n', file.find('\n', file.find("[TDAT0,")) + 1) + 1;
    file.replace(second, file.find('\n', second) - second, "abc");
    WriteFile("rt.lum", file);
    Name(lum, -1);
    before = LoadState{};
    EXPECT_FALSE(Apply(lum, -1, 0));
    EXPECT_TRUE(Logged("ServerMessageBox File " + lum + ": value 2 of the data block [TDAT0,64 ] is no count! 0"))
        << DoubleLog().back();
    EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
}

} // namespace
