// Saving spectrum data files and loading them back: single-spectrum and LUM files in every
// format, for input spectra and a MAP; the names, the overwrite question, failures.
#include "DataFileFixture.h"

#include <cstring>
#include <map>

#include "Evaluation.h"
#include "FileNames.h"
#include "Interpreter.h"
#include "RunControl.h"
#include "SettingsWriter.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "WriterFile.h"

namespace {

constexpr int kMap = 9; // derived spectrum 1 with one module of eight inputs

const char* FormatName(int format)
{
    static const char* const kNames[] = {"ASCII", "binary", "CSV", "2-D"};
    return kNames[format];
}

class SaveTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        gWriterClock = WriterClock{[] { return int64_t{1709647629}; },
                                   [](int64_t, std::tm* out) {
                                       *out = std::tm{};
                                       out->tm_year = 124;
                                       out->tm_mday = 5;
                                       return true;
                                   }};
        DoubleMessageBoxAnswer = 1;
        gShell.CommandHooks.onstop.on = 0;
    }
    void TearDown() override
    {
        gWriterClock = StandardWriterClock();
        DoubleMessageBoxAnswer = 1;
        DataFileTest::TearDown();
    }

    // Eight inputs and a MAP of inputs 1 and 2 (8 x 8), with counts, run values, comments, a
    // calibration and a ROI, each spectrum's data file named in the test's folder.
    void Populate()
    {
        gSetting[kMap].active = KindMap;
        gSetting[kMap].param = (0x8001u << 16) | 0x8000u;
        gSetting[kMap].xdim = 8;
        gSetting[kMap].range = 64;
        UpdateCalcSpectra();
        ApplySystemDefinition(gDef.sysdef);
        ASSERT_EQ(AllocSpectra(), 0);
        ASSERT_NE(SpecCounts(kMap), nullptr);
        gSections.LayoutChanged = 0;
        for (int s : Spectra()) {
            std::vector<uint32_t> c(gSections.MappedChannels[s]);
            for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint32_t>((i * (s + 3)) % 17) * 1000003u;
            SetCounts(s, c);
            SetDatfile(s, Path("spec" + std::to_string(s) + ".asc"));
            std::strcpy(SpecTexts(s)->cmline[3], ("note of " + std::to_string(s)).c_str());
            SpecValues(s)[SpectrumValue::caloff] = 0.5 * s;
            SpecValues(s)[SpectrumValue::calfact] = 0.125;
            gSetting[s].caluse = 1;
        }
        gStatus[0].realtime = 12.5;
        gStatus[0].sweeps = 1000;
        gSetting[2].roimin = 3;
        gSetting[2].roimax = 40;
        // The run values as the status publication leaves them: sums of the counts, the first
        // module's real time and sweeps from its run bases.
        gRun.AccumRealTime[0] = 12.5;
        gRun.SweepBase[0] = 1000;
        for (int s = 0; s < gDef.nbase; ++s) UpdateSpectrumStatus(s);
        std::strcpy(SpecTexts(kMap)->cmline[kCmlineName], "map of 1 and 2");
        CopyText(gDat.lumname, sizeof gDat.lumname, Path("all.lum").c_str());
        gDat.autoinc = 0;
        gIni.nomessages = 1; // the files are written again and again: no overwrite question
        DoubleLog().clear();
    }
    static std::vector<int> Spectra()
    {
        std::vector<int> s;
        for (int k = 0; k < 8; ++k) s.push_back(k);
        s.push_back(kMap);
        return s;
    }

    // What a load must bring back, and a server that has lost it.
    struct Snapshot {
        std::map<int, std::vector<uint32_t>> counts;
        std::map<int, std::string> notes;
        std::map<int, double> offsets;
    };
    Snapshot Take() const
    {
        Snapshot shot;
        for (int s : Spectra()) {
            shot.counts[s] = Counts(s);
            shot.notes[s] = SpecTexts(s)->cmline[3];
            shot.offsets[s] = SpecValues(s)[SpectrumValue::caloff];
        }
        return shot;
    }
    // The spectra lose their counts, comment, calibration offset and ROI.
    void Forget(const std::vector<int>& spectra) const
    {
        for (int s : spectra) {
            SetCounts(s, std::vector<uint32_t>(gSections.MappedChannels[s], 0));
            SpecTexts(s)->cmline[3][0] = '\0';
            SpecValues(s)[SpectrumValue::caloff] = -1;
            gSetting[s].roimin = 0;
        }
    }
    void ExpectRestored(const Snapshot& shot, const std::vector<int>& spectra, bool notes = true) const
    {
        for (int s : spectra) {
            SCOPED_TRACE(s);
            EXPECT_EQ(Counts(s), shot.counts.at(s));
            if (notes) {
                EXPECT_EQ(SpecTexts(s)->cmline[3], shot.notes.at(s));
            }
            EXPECT_EQ(SpecValues(s)[SpectrumValue::caloff], shot.offsets.at(s));
        }
    }
    // A file's text with the line ends of this machine's text mode made plain.
    std::string Text(const std::string& path) const
    {
        std::string text = ReadFile(path);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }
    // The header of a data file: everything before its first block head.
    std::string HeaderOf(const std::string& path) const
    {
        const std::string text = ReadFile(path);
        const size_t t = text.find("[TDAT"), c = text.find("[CDAT");
        return text.substr(0, std::min(t, c));
    }
};

TEST_F(SaveTest, SingleSpectrumFilesComeBackInEveryFormat)
{
    Populate();
    for (int sephead : {0, 1}) {
        for (int format = 0; format < 4; ++format) {
            for (int s : {2, kMap}) {
                SCOPED_TRACE(testing::Message() << FormatName(format) << " sephead " << sephead << " spectrum " << s);
                gDat.fmt = format;
                gDat.sephead = sephead;
                const Snapshot shot = Take();
                SaveSpectrumData(s, 0, 0);
                const std::string qd = Path("spec" + std::to_string(s) + ".qd");
                const std::string header = HeaderOf(qd);
                ASSERT_FALSE(header.empty());
                EXPECT_EQ(ReadFile(qd).size() == header.size(), sephead == 1) << "data beside the header or in it";
                Forget({s});
                LoadSpectrumData(s, 0, 0, 0);
                // The file of a derived spectrum carries no comment lines.
                ExpectRestored(shot, {s}, s < 8);
                if (s == 2) {
                    EXPECT_EQ(gSetting[2].roimin, 3);
                }
                // Saved again, the header is the same.
                SaveSpectrumData(s, 0, 0);
                EXPECT_EQ(HeaderOf(qd), header);
                EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << DoubleLog().back();
                EXPECT_EQ(CountLogged("ShowWaitInfo"), 0);
            }
        }
    }
}

TEST_F(SaveTest, LumFilesComeBackInEveryFormat)
{
    Populate();
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(FormatName(format));
        gDat.lumfmt = format;
        const Snapshot shot = Take();
        SaveSpectrumData(0, 1, 0);
        const std::string lum = Path("all.lum");
        const std::string header = HeaderOf(lum);
        EXPECT_NE(header.find("[MAP1] map of 1 and 2"), std::string::npos);
        Forget(Spectra());
        SpecValues(0)[SpectrumValue::realtime] = 0;
        LoadSpectrumData(0, 0, 0, 1);
        ExpectRestored(shot, Spectra());
        EXPECT_EQ(gSetting[2].roimin, 3);
        EXPECT_EQ(SpecValues(0)[SpectrumValue::realtime], 12.5);
        EXPECT_EQ(gSetting[kMap].xdim, 8);
        EXPECT_EQ(LumIncDone, 0u);
        SaveSpectrumData(0, 1, 0);
        EXPECT_EQ(HeaderOf(lum), header);
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0);
    }
}

// A load reads its file whole before it changes anything: every file the writer makes passes
// that reading and comes back, whatever the layout (sequential cycles, two modules) and format.
TEST_F(SaveTest, EveryLayoutTheWriterMakesComesBackWhole)
{
    struct Layout {
        const char* what;
        int modules;
        uint32_t range;
        int32_t cycles; // 0: no sequential cycles
    } layouts[] = {{"sequential cycles", 1, 128, 3}, {"two modules", 2, 192, 0}};
    for (const Layout& l : layouts) {
        UseModules(l.modules, l.range);
        if (l.cycles) {
            gTav[0].sweepmode = (gTav[0].sweepmode & ~0xEu) | SweepMode::SeqCycles;
            gTav[0].cycles = l.cycles;
            ASSERT_EQ(AllocSpectra(), 0);
        }
        const uint64_t channels = gSections.MappedChannels[1];
        ASSERT_EQ(channels, uint64_t{l.range} * (l.cycles ? l.cycles : 1)) << l.what;
        CopyText(gDat.lumname, sizeof gDat.lumname, Path("layout.lum").c_str());
        gDat.autoinc = 0;
        gIni.nomessages = 1;
        for (int format = 0; format < 4; ++format) {
            for (int kind : {1, 0}) {
                SCOPED_TRACE(testing::Message() << l.what << " " << FormatName(format) << " kind " << kind);
                gDat.lumfmt = gDat.fmt = format;
                gDat.sephead = 0;
                SetDatfile(1, Path("one.asc"));
                for (int s = 0; s < gDef.nbase; ++s) SetCounts(s, Ramp(channels, 7u * s + 1, 3));
                SaveSpectrumData(kind == 1 ? 0 : 1, kind == 1 ? 1 : 0, 0);
                for (int s = 0; s < gDef.nbase; ++s) SetCounts(s, std::vector<uint32_t>(channels, 0));
                DoubleLog().clear();
                EXPECT_TRUE(LoadSpectrumData(1, 0, 0, kind));
                EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << DoubleLog().back();
                for (int s = 0; s < gDef.nbase; ++s) {
                    if (kind != 1 && s != 1) continue;
                    EXPECT_EQ(Counts(s), Ramp(channels, 7u * s + 1, 3)) << s;
                }
            }
        }
    }
}

// The values of a display saved under a spectrum's name are fewer than the spectrum's
// channels: they come back into its first channels.
TEST_F(SaveTest, FewerDisplayValuesThanChannelsComeBack)
{
    Populate();
    gRovud.GetSVal = [](int display, int channel) {
        if (channel == -2) return 1;
        if (channel == -1) return 10;
        return display * 100 + channel;
    };
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(FormatName(format));
        gDat.fmt = format;
        SetDatfile(0, Path("display.asc"));
        SaveSpectrumData(0, 102, 0);
        SetCounts(0, std::vector<uint32_t>(64, 5));
        DoubleLog().clear();
        EXPECT_TRUE(LoadSpectrumData(0, 0, 0, 0));
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << DoubleLog().back();
        std::vector<uint32_t> expected = Ramp(64, 200, 1);
        for (int i = 10; i < 64; ++i) expected[i] = 5;
        EXPECT_EQ(Counts(0), expected);
    }
    gRovud.GetSVal = nullptr;
}

TEST_F(SaveTest, BinaryLumFileHoldsHeadsAndWordsOnly)
{
    Populate();
    gDat.lumfmt = FormatBinary;
    SaveSpectrumData(0, 1, 0);
    const std::string text = ReadFile(Path("all.lum"));
    size_t at = HeaderOf(Path("all.lum")).size();
    for (int s : Spectra()) {
        const std::string head = s < 8 ? "[TDAT" + std::to_string(s) + ",64 ]" : "[CDAT1,64 ]";
        ASSERT_EQ(text.compare(at, head.size(), head), 0) << s;
        at = text.find('\n', at) + 1;
        EXPECT_EQ(text.substr(at, 4 * 64), BinaryWords(Counts(s))) << s;
        at += 4 * 64;
    }
    EXPECT_EQ(at, text.size()) << "nothing after the last word";
}

TEST_F(SaveTest, WhatASaveWrites)
{
    Populate();
    // An inactive spectrum: the header and no block.
    gSetting[kMap + 1].range = 64;
    SetDatfile(kMap + 1, Path("off.asc"));
    SaveSpectrumData(kMap + 1, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("off.qd")));
    EXPECT_EQ(ReadFile(Path("off.qd")).find("DAT"), std::string::npos);
    EXPECT_NE(ReadFile(Path("off.qd")).find("fmt=asc"), std::string::npos);

    // With the data beside the header, the data file holds no block head.
    gDat.sephead = 1;
    gDat.fmt = FormatCsv;
    SaveSpectrumData(4, 0, 0);
    EXPECT_EQ(ReadFile(Path("spec4.qd")).find("[TDAT"), std::string::npos);
    EXPECT_EQ(Text(Path("spec4.csv")).substr(0, 10), "2\t0\n2.125\t") << "x by the spectrum's calibration";

    // With auto-increment the names carry the run number.
    gDat.autoinc = 1;
    gDat.sephead = 0;
    SetDatfile(4, Path("run7.asc"));
    SaveSpectrumData(4, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("run007.qd")));
}

TEST_F(SaveTest, LumFileOfOneSystemGetsItsLetterAndItsModules)
{
    UseModules(2, 64);
    gDef.sysdef = 0x4; // module B in system 2
    ApplySystemDefinition(gDef.sysdef);
    ASSERT_EQ(AllocSpectra(), 0);
    gDat.autoinc = 0;
    CopyText(gDat.lumname, sizeof gDat.lumname, Path("run").c_str());
    SaveSpectrumData(1, 1, 2);
    const std::string text = ReadFile(Path("runB.lum"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("[KORV A]"), std::string::npos);
    EXPECT_NE(text.find("[KORV B]"), std::string::npos);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(text.find("[TDAT" + std::to_string(s) + ",") != std::string::npos, s % 2 == 1) << s;
}

// Each system's save and the save of all systems under one run number: five files, each with
// the modules of its own system.
TEST_F(SaveTest, EverySystemsLumSaveHasItsOwnNameBesideTheSaveOfAllSystems)
{
    UseModules(4, 64);
    gDef.sysdef = 0xE4; // module A in system 1, B in 2, C in 3, D in 4
    ApplySystemDefinition(gDef.sysdef);
    ASSERT_EQ(AllocSpectra(), 0);
    gDat.autoinc = 0;
    CopyText(gDat.lumname, sizeof gDat.lumname, Path("run").c_str());
    const std::string kModules = "ABCD";
    for (int system = 0; system <= 4; ++system) SaveSpectrumData(system > 0 ? system - 1 : 0, 1, system);
    for (int system = 0; system <= 4; ++system) {
        SCOPED_TRACE(system);
        const std::string name = system > 0 ? "run" + kModules.substr(system - 1, 1) + ".lum" : "run.lum";
        const std::string text = ReadFile(Path(name));
        ASSERT_FALSE(text.empty()) << name;
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(text.find("[KORV " + kModules.substr(m, 1) + "]") != std::string::npos, system == 0 || m == system - 1)
                << name << " module " << kModules[m];
    }
}

TEST_F(SaveTest, ALumSaveEndsWithTheLastSpectrumInUse)
{
    Populate();
    gSetting[63].active = KindCop;
    gSetting[63].param = 0x8000;
    gSetting[63].range = 64;
    UpdateCalcSpectra();
    ApplySystemDefinition(gDef.sysdef);
    ASSERT_EQ(AllocSpectra(), 0);
    ASSERT_EQ(gDef.nused, 64);
    SetCounts(63, Ramp(64, 1, 1));
    SaveSpectrumData(0, 1, 0);
    EXPECT_NE(Text(Path("all.lum")).find("[CDAT55,64 ]\n1\n2\n"), std::string::npos);
}

TEST_F(SaveTest, OverwriteQuestion)
{
    Populate();
    gIni.nomessages = 0;
    WriteFile("spec3.qd", "old");
    DoubleMessageBoxAnswer = 7; // No
    SaveSpectrumData(3, 0, 0);
    EXPECT_EQ(ReadFile(Path("spec3.qd")), "old");
    EXPECT_TRUE(Logged("ServerMessageBox Overwrite existing File " + Path("spec3.qd") + "? 4"));

    struct Case { const char* what; std::function<void()> set; bool asked; } cases[] = {
        {"yes", [] { DoubleMessageBoxAnswer = 6; }, true},
        {"auto-increment", [] { gDat.autoinc = 1; }, false},
        {"automation", [] { gShell.AutomationState = 2; }, false},
        {"end-of-run command", [] { gShell.CommandHooks.onstop.on = 1; }, false},
        {"no messages", [] { gIni.nomessages = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoubleMessageBoxAnswer = 7;
        gDat.autoinc = 0;
        gShell.AutomationState = 0;
        gShell.CommandHooks.onstop.on = 0;
        gIni.nomessages = 0;
        SetDatfile(3, Path("spec3.asc"));
        WriteFile("spec3.qd", "old");
        DoubleLog().clear();
        c.set();
        SaveSpectrumData(3, 0, 0);
        EXPECT_EQ(CountLogged("ServerMessageBox Overwrite"), c.asked ? 1 : 0);
        EXPECT_NE(ReadFile(Path(gDat.autoinc ? "spec003.qd" : "spec3.qd")), "old");
    }
    gShell.AutomationState = 0;
}

TEST_F(SaveTest, FailedDataWritesStopTheSave)
{
    Populate();
    // Writes fail in every file but the header's working file.
    static FILE* header;
    gWriterFile.Open = [](const char* name, const char* mode) {
        FILE* f = std::fopen(name, mode);
        const size_t n = std::strlen(name);
        if (n && name[n - 1] == '~') header = f;
        return f;
    };
    gWriterFile.Write = [](const void* data, size_t bytes, FILE* f) {
        return f == header ? std::fwrite(data, 1, bytes, f) : size_t{0};
    };
    // The C library may give the next file the header's closed stream.
    gWriterFile.Close = [](FILE* f) {
        if (f == header) header = nullptr;
        return std::fclose(f);
    };
    for (int format = 0; format < 4; ++format) {
        for (int lum : {0, 1}) {
            SCOPED_TRACE(testing::Message() << FormatName(format) << (lum ? " LUM" : ""));
            gDat.fmt = gDat.lumfmt = format;
            gDat.sephead = 1;
            LumIncDone = 1;
            DoubleLog().clear();
            SaveSpectrumData(2, lum, 0);
            EXPECT_EQ(CountLogged("ServerMessageBox Disk full!"), 1);
            if (lum) {
                EXPECT_EQ(LumIncDone, 0u);
            }
        }
    }
    // A data file that cannot be opened: "Cannot open file", and the save ends.
    gWriterFile = StandardWriterFile();
    gWriterFile.Open = [](const char* name, const char* mode) {
        return std::strchr(mode, 'a') ? nullptr : std::fopen(name, mode);
    };
    DoubleLog().clear();
    gDat.lumfmt = FormatAscii;
    SaveSpectrumData(0, 1, 0);
    EXPECT_EQ(CountLogged("ShowWaitInfo Cannot open file " + Path("all.lum")), 1);
    EXPECT_EQ(ReadFile(Path("all.lum")).find("[TDAT"), std::string::npos);
}

TEST_F(SaveTest, DisplayValuesAreSavedUnderASpectrumsName)
{
    Populate();
    gRovud.GetSVal = [](int display, int channel) {
        if (display != 2) return 0;
        if (channel == -2) return 1;
        if (channel == -1) return 10;
        return channel * 3 - 5;
    };
    SetDatfile(kMap, Path("display.asc"));
    SaveSpectrumData(kMap, 102, 0);
    const std::string text = Text(Path("display.qd"));
    EXPECT_NE(text.find("cmline1=map of 1 and 2\nrange=10\nactive=7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[CDAT1,10 ]\n-5\n-2\n1\n"), std::string::npos);
    EXPECT_EQ(gSetting[kMap].range, 64u) << "the live record is never changed for the header";
    EXPECT_EQ(gSetting[kMap].active & 0xF, static_cast<uint32_t>(KindMap));

    // A display that does not exist: nothing is written.
    SetDatfile(kMap, Path("none.asc"));
    SaveSpectrumData(kMap, 105, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("none.qd")));
    gRovud.GetSVal = nullptr;
}

} // namespace
