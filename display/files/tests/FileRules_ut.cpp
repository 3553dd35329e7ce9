// The file commands' rules: filter tables, the file kind of a load, the name Save As proposes,
// and the control-file texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DeviceFamily.h"
#include "FileRules.h"

namespace {

std::string Filters(const char* text)
{
    // Literal filters with "|" for the zero bytes.
    std::string s(text);
    for (char& c : s)
        if (c == '|') c = '\0';
    return s;
}

TEST(FileRules, FilterTablesByFamilyAndDialog)
{
    struct Case {
        int code, family;
        bool open;
        const char* filters;
    };
    const Case cases[] = {
        {0, FamilyKorv, true, "Setup Files (*.CFG)|*.CFG||"},
        {31, FamilyKorv, false, "ASCII Files (*.ASC)|*.ASC|BINARY Files (*.DAT)|*.DAT|CSV Files (*.CSV)|*.CSV||"},
        {30, FamilyLum3, false,
         "ASCII Files (*.ASC)|*.ASC|BINARY Files (*.DAT)|*.DAT|GANAAS Files (*.SPE)|*.SPE|EMSA Files (*.EMSA)|*.EMSA|"
         "CSV Files (*.CSV)|*.CSV||"},
        {43, FamilyKorv, false,
         "ASCII Files (*.QD)|*.QD|BINARY Files (*.QD)|*.QD|CSV Files (*.QD)|*.QD|ASCII (2D) Files (*.QD)|*.QD||"},
        // LUM4 opens with the second table and saves with the first.
        {80, FamilyLum4, true, "Header Files (*.WEP)|*.WEP|Control Files (*.CTL)|*.CTL||"},
        {80, FamilyLum4, false,
         "Header Files (*.WEP)|*.WEP|GANAAS Files (*.SPE)|*.SPE|Control Files (*.CTL)|*.CTL||"},
        {100, FamilyKorv, true, ""},
        {-1, FamilyKorv, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterString(c.code, c.family, c.open), Filters(c.filters)) << c.code << " family " << c.family;
    EXPECT_EQ(FilterIndexOf(43), 4);
    EXPECT_EQ(FilterGroupOf(43), 4);
}

TEST(FileRules, FileKindOfALoadOrAdd)
{
    struct Case {
        const char* name;
        bool add;
        int family;
        DataFileRequest expected;
    };
    // Spectrum 2 of a server with 12 spectra in use.
    const Case cases[] = {
        {"run.SPE", true, FamilyLum3, {0, 2, 2, false, false}},
        {"run.spe", false, FamilyLum3, {2, 12, 2, false, false}},
        {"run.EMSA", true, FamilyPeln, {0, 2, 3, false, false}},
        // The KORV server has no such formats: a data file as any other.
        {"run.SPE", true, FamilyKorv, {2, 12, -1, false, false}},
        {"run.EMSA", false, FamilyKorv, {2, 12, -1, false, false}},
        {"setup.ctl", false, FamilyKorv, {1, 2, -1, true, true}},
        {"setup.CNF", true, FamilyKorv, {1, 2, -1, true, true}},
        {"module.set", false, FamilyKorv, {1, 2, -1, true, true}},
        {"data.LUM", false, FamilyKorv, {1, 2, -1, true, false}},
        {"spec.QD", true, FamilyKorv, {0, 2, -1, false, false}},
        {"spec.qd4", true, FamilyKorv, {0, 2, -1, false, false}},
        {"spec.QD", false, FamilyPeln, {2, 2, -1, false, false}},
        {"noextension", false, FamilyKorv, {2, 12, -1, false, false}},
        // Only the last extension counts, and a dot in a folder is none.
        {"a.ctl.asc", false, FamilyKorv, {2, 12, -1, false, false}},
        {"c:\\dir.ctl\\file", false, FamilyKorv, {2, 12, -1, false, false}},
    };
    for (const Case& c : cases) {
        const DataFileRequest r = ClassifyDataFile(c.name, c.add, c.family, 2, 12);
        EXPECT_EQ(r.kind, c.expected.kind) << c.name;
        EXPECT_EQ(r.spectrum, c.expected.spectrum) << c.name;
        EXPECT_EQ(r.fmt, c.expected.fmt) << c.name;
        EXPECT_EQ(r.baseName, c.expected.baseName) << c.name;
        EXPECT_EQ(r.controlFile, c.expected.controlFile) << c.name;
    }
    // With all 64 spectra in use the argument is 63.
    EXPECT_EQ(ClassifyDataFile("x.asc", false, FamilyKorv, 0, 64).spectrum, 63);
}

TEST(FileRules, SaveAsProposesTheDataFileNameWithTheFormatsExtension)
{
    struct Case {
        const char* datfile;
        int displayIndex, sephead, fmt, family;
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"c:\\data\\run12.asc", 7, 1, 0, FamilyKorv, "c:\\data\\run12_7.ASC", 30},
        {"run12.asc", -1, 1, 2, FamilyKorv, "run12.CSV", 32},
        {"run12.asc", -1, 1, 3, FamilyKorv, "run12.ASC", 33},
        {"run12.asc", -1, 1, 2, FamilyLum3, "run12.SPE", 32},
        {"run12.asc", -1, 1, 2, FamilyPeln, "run12.CSV", 32},
        {"run12.asc", -1, 1, 9, FamilyLum3, "run12", 39},
        {"run12", -1, 0, 1, FamilyKorv, "run12.QD", 41},
    };
    for (const Case& c : cases) {
        DatSetting dat{};
        dat.sephead = c.sephead;
        dat.fmt = c.fmt;
        const SaveProposal p = ProposeDataSaveName(c.datfile, 100, c.displayIndex, dat, c.family);
        EXPECT_EQ(p.name, c.name) << c.datfile;
        EXPECT_EQ(p.code, c.code) << c.datfile;
    }
    // A field without a terminator is read within its 100 bytes.
    char field[100];
    std::memset(field, 'a', sizeof field);
    DatSetting dat{};
    dat.sephead = 1;
    EXPECT_EQ(ProposeDataSaveName(field, sizeof field, -1, dat, FamilyKorv).name, std::string(100, 'a') + ".ASC");
    // A name too long for the buffer is cut so that the extension fits.
    EXPECT_EQ(WithExtension(std::string(300, 'b').c_str(), ".CTL"), std::string(251, 'b') + ".CTL");
    EXPECT_EQ(WithExtension("calib.txt", ".CTL"), "calib.CTL");
    // The extension, when it is already the one asked for, stays as it was typed.
    EXPECT_EQ(WithExtension("myopts.cfg", ".CFG"), "myopts.cfg");
    EXPECT_EQ(WithExtension("C:\\run\\My.Cfg", ".CFG"), "C:\\run\\My.Cfg");
    EXPECT_EQ(WithExtension("myopts", ".CFG"), "myopts.CFG");
    EXPECT_EQ(WithExtension("my.cfg.txt", ".CFG"), "my.cfg.CFG");
    EXPECT_EQ(WithExtension("my.cfgx", ".CFG"), "my.CFG");
    EXPECT_EQ(WithExtension("C:\\a.cfg\\opts", ".CFG"), "C:\\a.cfg\\opts.CFG");
}

TEST(FileRules, CalibrationControlFile)
{
    SettingData setting{};
    setting.caluse = 1;
    setting.calpoints = 3;
    double values[SpectrumValue::Count] = {};
    const double channels[3] = {100.251, 200.5, 300.756};
    for (int i = 0; i < 3; ++i) {
        values[SpectrumValue::calch + i] = channels[i];
        values[SpectrumValue::calvl + i] = 511.0 * (i + 1);
    }
    values[SpectrumValue::caloff] = -1.5;
    values[SpectrumValue::calfact] = 2.0;
    values[SpectrumValue::calfact2] = 1e-7;
    const char unit[40] = "keV";
    EXPECT_EQ(CalibCtlText(2, setting, values, unit, sizeof unit),
              "[ADC3]\ncaluse=1 \n"
              "calch00=100.25\ncalvl00=511.000000\n"
              "calch01=200.50\ncalvl01=1022.000000\n"
              "calch02=300.76\ncalvl02=1533.000000\n"
              "caloff=-1.500000\ncalfact=2.000000\ncalfact2=1e-07\ncalfact3=0\ncalunit=keV\n");
    // A point count from the record beyond the 16 points writes 16.
    setting.calpoints = 1000;
    const std::string text = CalibCtlText(0, setting, values, unit, sizeof unit);
    EXPECT_NE(text.find("calch15="), std::string::npos);
    EXPECT_EQ(text.find("calch16="), std::string::npos);
}

TEST(FileRules, RoiControlFile)
{
    RoiPairs pairs{};
    pairs.pair[0] = {10, 20};
    pairs.pair[1] = {0, 0};   // an empty slot is not written
    pairs.pair[2] = {100, 201};
    double values[SpectrumValue::Count] = {};
    values[SpectrumValue::peak + 2] = 150.5;
    RoiNames names{};
    std::strcpy(names.name[0], "Peak");
    const char title[60] = "MapOfAB (9)";
    RoiCtlSource source{1, -1, 0, title, sizeof title, 3, &pairs, values, nullptr};
    EXPECT_EQ(RoiCtlText(source), "[ADC2]\nroi=10 20\nroi=100 201\npeak=150.500000\n");
    source = {9, 3, 1, title, sizeof title, 3, &pairs, values, &names};
    EXPECT_EQ(RoiCtlText(source), "[MAP1] MapOfAB (9)\nroi=10 20 ;Peak\nroi=100 201\npeak=150.500000\n");
    // A kind without a head line, and a count from the record beyond the list.
    source = {9, 7, 1, title, sizeof title, 100000, &pairs, values, nullptr};
    EXPECT_EQ(RoiCtlText(source), "roi=10 20\nroi=100 201\npeak=150.500000\n");
}

} // namespace
