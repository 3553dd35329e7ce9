// The Fit-ROIs log: header, column titles and the line formats of fits and evaluations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AnalysisFixture.h"
#include "FitLog.h"
#include "Options.h"

namespace {

class FitLogTest : public AnalysisFixture {
protected:
    void SetUp() override
    {
        AnalysisFixture::SetUp();
        std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "DATA.TXT");
        gOptions.lfoptions = 0xff;
    }
    // Spectrum 0: peaks at 100.5 (sigma 3) and 300 (sigma 4) over 600 channels, a data-file name.
    DisplayRecord& Peaks()
    {
        std::vector<uint32_t> c = GaussCounts(1000, 10, 200, 100.5, 3.0);
        const std::vector<uint32_t> p = GaussCounts(1000, 0, 100, 300.0, 4.0);
        for (size_t i = 0; i < c.size(); ++i) c[i] += p[i];
        DisplayRecord& d = Spectrum(0, c);
        std::strcpy(texts_[0].datfile, "run0001.dat");
        dir_.Write("run0001.dat", "saved\n");
        return d;
    }
    ScopedWorkDir dir_{"fitlog"};
};

// The log is a text file: its lines end in CR LF on Windows.
std::string Unix(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// "value \xB1 error" of a column.
bool ValueAndError(const std::string& field, double* value, double* error)
{
    const size_t pm = field.find('\xB1');
    if (pm == std::string::npos) return false;
    *value = std::atof(field.substr(0, pm).c_str());
    *error = std::atof(field.substr(pm + 1).c_str());
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(Unix(text));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(FitLogTest, DefaultOptionsFitEveryRoi)
{
    DisplayRecord& d = Peaks();
    AddRoi(0, 85, 116);
    AddRoi(0, 280, 321);
    AddRoi(0, 60, 700);   // wider than the fit's 600 points
    AddRoi(0, 700, 720);  // flat: no start values, no line
    ASSERT_TRUE(FitRois(&d, -1, true));
    const auto lines = Lines(dir_.Read("DATA.TXT"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Filename\t  ROI Range (channels)\t   Position \xB1 Error  Unit\t  Pos(chan) \xB1 Error  \t"
                        "       Area \xB1 Error  \t    FWHM \xB1 Error   Unit\t FWHM(chan) \xB1 Error  \t  chi**2 \t");
    // The fields, tab-separated: name, range, calibrated position (blank), position, area,
    // calibrated FWHM (blank), FWHM, chi-square.
    std::vector<std::string> f;
    std::istringstream fields(lines[1]);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    ASSERT_EQ(f.size(), 8u) << lines[1];
    double first = 0, end = 0, pos = 0, perr = 0, area = 0, aerr = 0, fwhm = 0, ferr = 0, chi2 = 0;
    const char* name = f[0].c_str();
    ASSERT_EQ(std::sscanf(f[1].c_str(), " %lf %lf", &first, &end), 2);
    EXPECT_EQ(f[2], std::string(25, ' '));
    ASSERT_TRUE(ValueAndError(f[3], &pos, &perr)) << f[3];
    ASSERT_TRUE(ValueAndError(f[4], &area, &aerr)) << f[4];
    EXPECT_EQ(f[5], std::string(22, ' '));
    ASSERT_TRUE(ValueAndError(f[6], &fwhm, &ferr)) << f[6];
    ASSERT_EQ(std::sscanf(f[7].c_str(), " %lf", &chi2), 1);
    EXPECT_GT(perr, 0);
    EXPECT_GT(chi2, 0);
    EXPECT_STREQ(name, "run0001.dat");
    EXPECT_EQ(first, 85);
    EXPECT_EQ(end, 116);
    EXPECT_NEAR(pos, 100.5, 0.01);
    EXPECT_NEAR(fwhm, 3.0 * 2.35482, 0.02);
    EXPECT_NEAR(area, 200 * 3.0 * 2.5066, 15);
    EXPECT_EQ(lines[3], "run0001.dat\t     60      700\t                         \t Fit not possible\t");
    // Both written ROIs drew their fit overlay once.
    EXPECT_EQ(gAnalysisFake.overlays, (std::vector<unsigned>{0x10, 0x10, 0x10}));
}

// The log names the spectrum by what exists: the data file it was saved to, else the name the
// server publishes for it, else the display's title; never a data name given to a spectrum
// that was never saved. The header's name takes the same rule.
TEST_F(FitLogTest, TheSpectrumIsNamedByItsSavedFileOrByItsName)
{
    using namespace LogOptionBits;
    struct Case {
        const char* datfile;
        const char* fileOnDisk; // null: nothing saved
        const char* published;  // comment line 1
        const char* title;
        const char* logged;
    };
    const Case cases[] = {
        {"specA1.qd", "specA1.qd", "Gamma", "G1", "specA1.qd"},
        {"TEST003.asc", "TEST003.asc", "", "G1", "TEST003.asc"},
        {"specA1.qd", nullptr, "Gamma", "G1", "Gamma"},
        {"specA1.qd", "specA2.qd", "Gamma", "G1", "Gamma"},
        {"specA1.qd", nullptr, "", "G1", "G1"},
        {"", nullptr, "Gamma", "G1", "Gamma"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> counts(40, 10);
        counts[20] = 90;
        DisplayRecord& d = Spectrum(1, counts);
        std::snprintf(texts_[1].datfile, sizeof texts_[1].datfile, "%s", c.datfile);
        std::snprintf(texts_[1].cmline[1], sizeof texts_[1].cmline[1], "%s", c.published);
        std::snprintf(d.title, sizeof d.title, "%s", c.title);
        std::snprintf(gServer.dat.datname, sizeof gServer.dat.datname, "%s", c.datfile);
        const std::string log = "LOG" + std::to_string(n++) + ".TXT";
        std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "%s", log.c_str());
        if (c.fileOnDisk) dir_.Write(c.fileOnDisk, "saved\n");
        gServer.settings[1].roicount = 0;
        AddRoi(1, 15, 26);
        gOptions.lfoptions = static_cast<int32_t>(Evaluation | HeadFilename | Filename | RoiSum);
        ASSERT_TRUE(FitRois(&d, 1, false));
        const auto lines = Lines(dir_.Read(log.c_str()));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::string(c.logged) + "\t");
        EXPECT_EQ(lines[2].substr(0, lines[2].find('\t')), c.logged);
        if (c.fileOnDisk) std::remove(c.fileOnDisk);
    }
}

TEST_F(FitLogTest, EvaluationColumnsAndHeader)
{
    using namespace LogOptionBits;
    std::vector<uint32_t> c(40, 10);
    c[6] = 30, c[7] = 50, c[8] = 30;
    DisplayRecord& d = Spectrum(2, c);
    std::strcpy(texts_[2].cmline[0], "12.03.2026 10:11:12.345   12.03.2026 11:00:00");
    values_[2][SpectrumValue::totalsum] = 12345;
    gServer.settings[2].caluse = 1;
    values_[2][SpectrumValue::caloff] = 1.0;
    values_[2][SpectrumValue::calfact] = 2.0;
    AddRoi(2, 3, 12);
    gOptions.lfoptions = static_cast<int32_t>(Evaluation | HeadStartTime | HeadTotal | RoiNumber | Range | CalPosition |
                                              Position | Fwhm | Fwtm | FwtmPerFwhm | RoiSum | Centroid);
    ASSERT_TRUE(FitRois(&d, 2, false));
    const auto lines = Lines(dir_.Read("DATA.TXT"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Start time\t12.03.2026 10:11:12.345\tTotal=\t      12345 \t");
    EXPECT_EQ(lines[1], "ROI \t  ROI Counts \t   Centroid\t  ROI Range (channels)\t   Position Unit\t  Pos(chan) \t"
                        " FWHM(chan) \t FWTM(chan) \t FWTM/FWHM \t");
    // Sum 170, centroid (10*3+..)/170; calibrated position 1 + 2*7 = 15.
    char expected[300];
    std::snprintf(expected, sizeof expected, " 1\t %10.0lf\t %10.3lf\t %6u   %6u\t %10.3lf %s\t %10.3lf      \t %7.3lf \t %7.3lf \t %7.3lf \t",
                  170.0, (10.0 * (3 + 4 + 5 + 9 + 10 + 11) + 30 * 6 + 50 * 7 + 30 * 8) / 170, 3u, 12u, 15.0, "keV", 7.0,
                  2.0, 3.6, 1.8);
    EXPECT_EQ(lines[2], expected);
}

TEST_F(FitLogTest, HeaderOnlyAndAFileThatCannotBeOpened)
{
    DisplayRecord& d = Peaks();
    ASSERT_TRUE(FitRois(&d, -1, true));
    EXPECT_EQ(Lines(dir_.Read("DATA.TXT")).size(), 1u);
    std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "no/such/folder/DATA.TXT");
    EXPECT_FALSE(FitRois(&d, -1, true));
    ASSERT_EQ(gSeamFake.messages.size(), 1u);
    EXPECT_NE(gSeamFake.messages[0].find("Cannot open file no/such/folder/DATA.TXT for saving!"), std::string::npos);
    // The prompt's name and overwrite choice take effect before the header.
    gOptions.lfoptions = static_cast<int32_t>(LogOptionBits::AskName | LogOptionBits::Filename);
    gAnalysisFake.promptName = "OTHER.TXT";
    ASSERT_TRUE(FitRois(&d, -1, true));
    EXPECT_EQ(gAnalysisFake.prompts, 1);
    EXPECT_EQ(Unix(dir_.Read("OTHER.TXT")), "Filename\t\n");
}

// The display closes while the prompt for the log's name is open (the frame handles the server's
// notices in its loop): its record is freed, and the ROIs are neither fitted through it nor is
// anything written to it afterwards.
TEST_F(FitLogTest, ADisplayClosedDuringThePromptIsLeftAlone)
{
    DisplayRecord& d = Peaks();
    AddRoi(0, 90, 112);
    gOptions.lfoptions = static_cast<int32_t>(LogOptionBits::AskName | LogOptionBits::Filename);
    gAnalysisFake.duringPrompt = [this] {
        gDisplays.records[0] = nullptr;
        records_.erase(0);
    };
    EXPECT_TRUE(FitRois(&d, -1, true));
    EXPECT_EQ(gAnalysisFake.prompts, 1);
    EXPECT_TRUE(gAnalysisFake.overlays.empty());
    EXPECT_EQ(Unix(dir_.Read("DATA.TXT")), "Filename\t\n") << "the header alone";
}

} // namespace
