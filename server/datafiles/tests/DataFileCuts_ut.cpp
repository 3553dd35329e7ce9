// Files as the writer saves them, cut short or spoiled: a load, add or subtract takes a file only
// as the writer wrote it, whole; any other file changes nothing but the message that names it.
#include "DataFileFixture.h"

#include <algorithm>
#include <random>
#include <set>

#include "CycleRules.h"
#include "Notify.h"
#include "SettingsLoader.h"
#include "WholeDataFile.h"
#include "ShellState.h"

namespace {

const char* FormatName(int format)
{
    static const char* const kNames[] = {"ASCII", "binary", "CSV", "2-D"};
    return kNames[format];
}

// A layout of the server that a file is saved from.
struct Layout {
    const char* what;
    int modules;
    uint32_t range;
    int32_t cycles; // sequential cycles; 0 none
    bool derived;   // a copy of A1 as derived spectrum 0
    int32_t tagbits = -1; // tag bits on with this many bits (a block per tag value); -1 off
};

// One saved file: what is loaded, and the file that is cut (the LUM file, the header with its
// data, or the data file beside a header).
struct Saved {
    int kind;         // 1 a LUM file; 0 the file of `spectrum`
    int spectrum;
    int format;
    bool separate;    // the data beside the header
    std::string path; // the file that is cut
    std::string bytes;
    std::vector<int> written; // the spectra whose counts it holds
};

class CutTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        DoubleMessageBoxAnswer = 1;
    }
    void TearDown() override
    {
        DoubleMessageBoxAnswer = 1;
        DataFileTest::TearDown();
    }

    // The server laid out as `l` says, every spectrum counting something of its own.
    void LayOut(const Layout& l)
    {
        UseModules(l.modules, l.range);
        if (l.cycles) {
            gTav[0].sweepmode = (gTav[0].sweepmode & ~0xEu) | SweepMode::SeqCycles;
            gTav[0].cycles = l.cycles;
            ASSERT_EQ(AllocSpectra(), 0);
        }
        if (l.tagbits >= 0) {
            for (int m = 0; m < l.modules; ++m) {
                gTav[m].sweepmode |= SweepMode::TagBits;
                gTav[m].tagbits = l.tagbits;
                ApplyTagCycleRule(gTav[m], false);
            }
            ApplySystemDefinition(gDef.sysdef);
            ASSERT_EQ(AllocSpectra(), 0);
            ASSERT_GT(gSections.MappedChannels[0], uint64_t{l.range});
        }
        if (l.derived) AddCopySpectrum(gDef.nbase, 0);
        for (int s = 0; s < gDef.nused; ++s)
            if (SpecCounts(s)) SetCounts(s, Ramp(gSections.MappedChannels[s], 1000u * s + 7, 13u + s));
        gDat.autoinc = 0;
        gIni.nomessages = 1;
        DoubleLog().clear();
    }

    // Saves a LUM file (kind 1) or the file of spectrum 1 in `format`.
    Saved Save(int kind, int format, bool separate)
    {
        // The files of the case before go.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Saved saved{kind, 1, format, separate, "", "", {}};
        gDat.lumfmt = gDat.fmt = format;
        gDat.sephead = separate ? 1 : 0;
        if (kind == 1) {
            CopyText(gDat.lumname, sizeof gDat.lumname, Path("cut.lum").c_str());
            SaveSpectrumData(0, 1, 0);
            saved.path = Path("cut.lum");
            for (int s = 0; s < gDef.nused; ++s)
                if (SpecCounts(s)) saved.written.push_back(s);
        } else {
            SetDatfile(saved.spectrum, Path("one.asc"));
            SaveSpectrumData(saved.spectrum, 0, 0);
            saved.path = Path("one.qd");
            if (separate) {
                static const char* const kExtensions[] = {".asc", ".dat", ".csv", ".2d"};
                for (const auto& entry : std::filesystem::directory_iterator(dir_))
                    if (entry.path().stem() == "one" && entry.path().extension() != ".qd") saved.path = entry.path().string();
                EXPECT_NE(saved.path, Path("one.qd")) << "no data file beside the header; " << kExtensions[format];
            }
            saved.written.push_back(saved.spectrum);
        }
        saved.bytes = ReadFile(saved.path);
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0);
        return saved;
    }

    // The file's name set as the save set it (a server laid out anew has forgotten it).
    void Name(const Saved& saved) const
    {
        if (saved.kind == 1) CopyText(gDat.lumname, sizeof gDat.lumname, Path("cut.lum").c_str());
        else SetDatfile(saved.spectrum, Path("one.asc"));
    }
    bool Load(const Saved& saved, int op)
    {
        Name(saved);
        return LoadSpectrumData(saved.spectrum, 0, op, saved.kind);
    }
};

// Where a file is cut: before and inside every block head, just behind it, behind the first value
// line and before and inside the last, at word boundaries of binary blocks, and at random places
// (a fixed seed). A 2-D block lists only the cells that count something and says nothing of how
// many: a cut between the cell lines of the file's last block leaves a file as the writer could
// have written it, and is left out.
std::vector<size_t> Cuts(const Saved& saved, std::mt19937& random)
{
    const std::string& b = saved.bytes;
    std::set<size_t> cuts;
    size_t lastData = std::string::npos; // where the cells of the last 2-D block begin
    auto valueLines = [&](size_t from, size_t end) {
        if (from >= end) return;
        const size_t first = b.find('\n', from);
        if (first < end) cuts.insert(first + 1);
        const size_t last = b.rfind('\n', end - 2);
        if (last != std::string::npos && last >= from) {
            cuts.insert(last + 1);
            cuts.insert(end - 2);
        }
    };
    if (saved.separate) {
        if (saved.format == FormatBinary) {
            for (size_t w : {size_t{1}, b.size() / 8, b.size() / 4 - 1}) cuts.insert(4 * w);
            cuts.insert(b.size() - 2);
        } else {
            valueLines(0, b.size());
            if (saved.format == Format2D) lastData = b.find("[DATA]") + 7;
        }
    } else {
        size_t head = std::min(b.find("[TDAT"), b.find("[CDAT"));
        while (head < b.size()) {
            const size_t values = b.find('\n', head) + 1;
            for (size_t at : {head, head + 3, head + 7, values - 3, values}) cuts.insert(at);
            size_t end;
            if (saved.format == FormatBinary) {
                const uint64_t count = BlockHeadCount(b.substr(head, values - head - 1).c_str());
                end = values + 4 * count;
                for (uint64_t w : {uint64_t{1}, count / 2, count - 1}) cuts.insert(values + 4 * w);
                cuts.insert(end - 2);
            } else {
                end = std::min({b.find("\n[TDAT", values), b.find("\n[CDAT", values), b.size() - 1}) + 1;
                valueLines(saved.format == Format2D ? b.find("[DATA]", values) + 7 : values, end);
                if (saved.format == Format2D) lastData = b.find("[DATA]", values) + 7;
            }
            head = end;
        }
    }
    std::uniform_int_distribution<size_t> anywhere(0, b.size() - 1);
    for (int k = 0; k < 20; ++k) cuts.insert(anywhere(random));
    std::vector<size_t> out;
    for (size_t at : cuts) {
        if (at >= b.size()) continue;
        if (lastData != std::string::npos && at >= lastData && b[at - 1] == '\n') continue;
        out.push_back(at);
    }
    return out;
}

// Every file the writer makes, cut anywhere, is refused by a load, an add and a subtract, and
// the server is byte for byte as before; the whole file loads to exactly what was saved.
TEST_F(CutTest, EveryCutOfASavedFileIsRefusedAndChangesNothing)
{
    const Layout layouts[] = {
        {"one module", 1, 64, 0, true},
        {"two modules", 2, 64, 0, true},
        {"sequential cycles", 1, 64, 3, false},
        {"tags, two modules", 2, 64, 0, false, 2},
    };
    struct Kind {
        int kind;
        bool separate;
    } kinds[] = {{1, false}, {0, false}, {0, true}};
    std::mt19937 random(79);
    for (const Layout& l : layouts) {
        for (const Kind& k : kinds) {
            for (int format = 0; format < 4; ++format) {
                SCOPED_TRACE(testing::Message() << l.what << ", " << FormatName(format)
                                                << (k.kind == 1 ? " LUM file" : k.separate ? " separate" : " combined"));
                LayOut(l);
                const Saved saved = Save(k.kind, format, k.separate);
                if (k.kind == 1 && l.derived) {
                    ASSERT_NE(saved.bytes.find("[CDAT0,"), std::string::npos);
                }
                std::vector<std::vector<uint32_t>> counts;
                for (int s : saved.written) counts.push_back(Counts(s));
                for (int s : saved.written) SetCounts(s, Ramp(gSections.MappedChannels[s], 5, 0));
                Name(saved);
                const LoadState before;
                for (size_t at : Cuts(saved, random)) {
                    SCOPED_TRACE(testing::Message() << "cut at " << at << " of " << saved.bytes.size());
                    WriteFile(std::filesystem::path(saved.path).filename().string(), saved.bytes.substr(0, at));
                    for (int op : {0, 1, -1}) {
                        DoubleLog().clear();
                        EXPECT_FALSE(Load(saved, op)) << op;
                        EXPECT_EQ(CountLogged("ServerMessageBox File "), 1) << op;
                    }
                    const std::vector<std::string> changed = before.Differences(LoadState{});
                    ASSERT_EQ(changed, std::vector<std::string>{});
                }
                WriteFile(std::filesystem::path(saved.path).filename().string(), saved.bytes);
                DoubleLog().clear();
                EXPECT_TRUE(Load(saved, 0));
                EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << (DoubleLog().empty() ? "" : DoubleLog().back());
                for (size_t i = 0; i < saved.written.size(); ++i) EXPECT_EQ(Counts(saved.written[i]), counts[i]) << i;
            }
        }
    }
}

// Files that the writer would not have written that way: refused with what is wrong, by a load,
// an add and a subtract, and nothing changes.
TEST_F(CutTest, WhatTheWriterDoesNotWriteIsRefused)
{
    struct Case {
        const char* what;
        int kind;
        bool separate;
        std::string (*spoil)(const std::string& bytes);
        std::string message; // after "File <path>"
        int modules = 1;     // the server that loads it
    };
    // The third value line of A5's block replaced.
    static auto valueOfA5 = [](const std::string& b, const std::string& value) {
        size_t at = b.find('\n', b.find("[TDAT4,")) + 1;
        for (int k = 0; k < 2; ++k) at = b.find('\n', at) + 1;
        return b.substr(0, at) + value + b.substr(b.find('\n', at));
    };
    const Case cases[] = {
        {"a count below 0", 1, false, [](const std::string& b) { return valueOfA5(b, "-5\r"); },
         ": value 3 of the data block [TDAT4,64 ] is no count!"},
        {"a count beyond 32 bits", 1, false, [](const std::string& b) { return valueOfA5(b, "99999999999\r"); },
         ": value 3 of the data block [TDAT4,64 ] is no count!"},
        {"a fraction", 1, false, [](const std::string& b) { return valueOfA5(b, "2.5\r"); },
         ": value 3 of the data block [TDAT4,64 ] is no count!"},
        {"a count below 0 beside the header", 0, true,
         [](const std::string& b) { return "-5\r\n" + b.substr(b.find('\n') + 1); }, ": value 1 is no count!"},
        {"cut before a block head", 1, false, [](const std::string& b) { return b.substr(0, b.find("[TDAT5,")); },
         " is cut: the data block of spectrum A6 is missing!"},
        {"cut inside a block head", 1, false,
         [](const std::string& b) { return b.substr(0, b.find("[TDAT5,") + 9); },
         " is cut: the data block [TDAT5,64 holds no values!"},
        {"cut before the last derived block", 1, false, [](const std::string& b) { return b.substr(0, b.find("[CDAT0,")); },
         " is cut: the data block of spectrum #8 is missing!"},
        {"the data beside the header cut at a line end", 0, true,
         [](const std::string& b) {
             size_t at = 0;
             for (int k = 0; k < 30; ++k) at = b.find('\n', at) + 1;
             return b.substr(0, at);
         },
         " is cut: it holds 30 of the 64 channels of spectrum A2!"},
        {"a block of a derived spectrum that does not exist", 1, false,
         [](const std::string& b) { return b + "[CDAT5,64 ]\r\n" + AsciiLines(std::vector<uint32_t>(64, 1)); },
         ": the data block [CDAT5,64 ] names no spectrum of this server!"},
        {"a one-module file into two modules", 1, false, [](const std::string& b) { return b; },
         " holds the spectra of one module, this server has 2 modules!", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayOut({"one module", 1, 64, 0, true});
        const Saved saved = Save(c.kind, FormatAscii, c.separate);
        WriteFile(std::filesystem::path(saved.path).filename().string(), c.spoil(saved.bytes));
        if (c.modules != 1) LayOut({"loading", c.modules, 64, 0, true});
        Name(saved);
        const LoadState before;
        for (int op : {0, 1, -1, 2}) {
            SCOPED_TRACE(op);
            DoubleLog().clear();
            EXPECT_FALSE(Load(saved, op));
            EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"MainWindowToFront",
                                                              "ServerMessageBox File " + saved.path + c.message + " 0"}));
            EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
        }
    }
}

// The file of an input of a one-module server loaded into a new spectrum of a server of two
// modules: the file's section heads name no module, and none is needed.
TEST_F(CutTest, AOneModuleFileGoesIntoANewSpectrumOfTwoModules)
{
    LayOut({"saved", 1, 64, 0, false});
    const Saved saved = Save(0, FormatAscii, false);
    const std::vector<uint32_t> a2 = Counts(1);
    LayOut({"loading", 2, 64, 0, false});
    const int fresh = gDef.nbase;
    ASSERT_EQ(gSetting[fresh].active, 0u);
    Name(saved);
    SetDatfile(fresh, Path("one.asc"));
    EXPECT_TRUE(LoadSpectrumData(fresh, 0, 0, 2));
    EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << DoubleLog().back();
    EXPECT_EQ(Counts(fresh), a2);
}

// A spectrum's data file beside its header, cut at a line end, is refused whatever spectrum it
// goes into: an input's file into a new spectrum, a derived spectrum's own file into it.
TEST_F(CutTest, ACutDataFileIsRefusedAlsoByANewOrADerivedSpectrum)
{
    struct Case {
        const char* what;
        int saved;  // the spectrum whose file is saved: 1 input A2, -1 the derived copy
        int kind;   // 0 into a spectrum, 2 a new spectrum
        bool intoDerived = false; // the file of A2 into the derived copy
    } cases[] = {{"an input's file into a new spectrum", 1, 2},
                 {"a derived spectrum's own file", -1, 0},
                 {"an input's file into a derived spectrum", 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayOut({"one module", 1, 64, 0, true});
        const int s = c.saved >= 0 ? c.saved : gDef.nbase;
        gDat.fmt = FormatAscii;
        gDat.sephead = 1;
        SetDatfile(s, Path("one.asc"));
        SaveSpectrumData(s, 0, 0);
        const std::string data = ReadFile(Path("one.asc"));
        ASSERT_FALSE(data.empty());
        size_t at = 0;
        for (int k = 0; k < 30; ++k) at = data.find('\n', at) + 1;
        WriteFile("one.asc", data.substr(0, at));
        const int into = c.kind == 2 ? gDef.nused : c.intoDerived ? gDef.nbase : s;
        SetDatfile(into, Path("one.asc"));
        const LoadState before;
        DoubleLog().clear();
        EXPECT_FALSE(LoadSpectrumData(into, 0, 0, c.kind));
        EXPECT_EQ(CountLogged("ServerMessageBox File " + Path("one.asc") + " is cut: it holds 30 of the 64 channels"), 1)
            << (DoubleLog().empty() ? "" : DoubleLog().back());
        EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
        // The whole file loads.
        WriteFile("one.asc", data);
        DoubleLog().clear();
        EXPECT_TRUE(LoadSpectrumData(into, 0, 0, c.kind));
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << DoubleLog().back();
    }
}

// The whole file of an input of module B (64 channels) into input A1 of 128: the rest of A1
// would keep older counts. Refused before anything changes, combined or beside its header.
TEST_F(CutTest, AnInputsFileIntoALargerInputOfAnotherModuleIsRefused)
{
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        LayOut({"two modules", 2, 64, 0, false});
        gDat.fmt = FormatAscii;
        gDat.sephead = separate ? 1 : 0;
        SetDatfile(1, Path("b1.asc"));
        SaveSpectrumData(1, 0, 0);
        for (int s = 0; s < gDef.nbase; s += 2) gSetting[s].range = gSetting[s].roimax = 128;
        ASSERT_EQ(AllocSpectra(), 0);
        SetDatfile(0, Path("b1.asc"));
        const LoadState before;
        DoubleLog().clear();
        EXPECT_FALSE(LoadSpectrumData(0, 0, 0, 0));
        EXPECT_EQ(CountLogged("ServerMessageBox File "), 1);
        EXPECT_NE(DoubleLog().back().find("holds 64 of the 128 channels of spectrum A1!"), std::string::npos)
            << DoubleLog().back();
        EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
    }
}

// A file of one input whose module range differs lays the whole module out anew: the user is
// asked first, as the other inputs' counts go. No: nothing changes, and the load fails.
TEST_F(CutTest, AnInputsFileOfAnotherRangeAsksBeforeTheOtherInputsLoseTheirCounts)
{
    LayOut({"saved", 1, 128, 0, false});
    const Saved saved = Save(0, FormatAscii, false);
    const std::vector<uint32_t> a2 = Counts(1);
    LayOut({"loading", 1, 64, 0, false});
    const std::string question = "ServerMessageBox " + Path("one.qd") +
                                 " lays module A out with 128 channels in place of 64: the counts of its other inputs "
                                 "are lost. Load it? " +
                                 std::to_string(kMbYesNo);
    Name(saved);
    const LoadState before;
    DoubleMessageBoxAnswer = 7;
    EXPECT_FALSE(Load(saved, 0));
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"MainWindowToFront", question}));
    EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});

    // Added or subtracted, the other inputs keep their counts: no question.
    DoubleLog().clear();
    EXPECT_TRUE(Load(saved, 1));
    EXPECT_EQ(CountLogged("ServerMessageBox"), 0);

    // Empty inputs lose nothing: no question either.
    LayOut({"loading", 1, 64, 0, false});
    for (int s = 0; s < gDef.nbase; ++s) SetCounts(s, std::vector<uint32_t>(64, 0));
    EXPECT_TRUE(Load(saved, 0));
    EXPECT_EQ(CountLogged("ServerMessageBox"), 0);
    EXPECT_EQ(Counts(1), a2);

    LayOut({"loading", 1, 64, 0, false});
    DoubleMessageBoxAnswer = kIdYes;
    DoubleLog().clear();
    EXPECT_TRUE(Load(saved, 0));
    EXPECT_EQ(CountLogged(question), 1);
    EXPECT_EQ(Counts(1), a2);
}

// The load applies what the reading of the whole file read: a file that another program writes
// anew while the user is asked whether to load it is not read a second time.
TEST_F(CutTest, TheLoadAppliesTheValuesItReadWhateverTheFileBecomesMeanwhile)
{
    LayOut({"saved", 1, 128, 0, false});
    const Saved saved = Save(0, FormatAscii, false);
    const std::vector<uint32_t> a2 = Counts(1);
    LayOut({"loading", 1, 64, 0, false});
    static std::string spoiled;
    static std::string path;
    path = saved.path;
    spoiled = saved.bytes.substr(0, saved.bytes.find("[TDAT")) + "[TDAT1,128 ]\r\n" +
              AsciiLines(std::vector<uint32_t>(128, 9));
    MessageBoxHook = [] { std::ofstream(path, std::ios::binary) << spoiled; };
    DoubleMessageBoxAnswer = kIdYes;
    Name(saved);
    EXPECT_TRUE(LoadSpectrumData(saved.spectrum, 0, 0, 0));
    MessageBoxHook = nullptr;
    EXPECT_EQ(CountLogged("ServerMessageBox"), 1);
    EXPECT_EQ(Counts(1), a2);
}

// Derived spectra defined by settings not laid out yet (a control file's lines before its
// "savelum"): the save lays them out and writes every block whole.
TEST_F(CutTest, ASaveRightAfterNewDerivedSpectraWritesTheirBlocks)
{
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(FormatName(format));
        LayOut({"one module", 1, 64, 0, false});
        const int copy = gDef.nbase;
        gSetting[copy].active = KindCop;
        gSetting[copy].param = 0x8000u;
        gSetting[copy].range = 64;
        gDef.nused = copy + 1;
        ASSERT_EQ(SpecCounts(copy), nullptr);
        const Saved saved = Save(1, format, false);
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << DoubleLog().back();
        EXPECT_NE(saved.bytes.find("[CDAT0,64 ]"), std::string::npos);
        DoubleLog().clear();
        EXPECT_TRUE(Load(saved, 0));
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0);
    }
}

} // namespace
