// The report block of data headers and the number forms of the writer.
#include <cstdlib>

#include "WriterFixture.h"

namespace {

// Fills the records of two modules by hand and compares the report text built from them letter by
// letter, so a blank more or less in the padding fails a test. SetUp gives spectrum 0 a full set
// of values and comments and spectrum 2 a sparse one; the tests then read the same records through
// the data header, the list header and the comment lines alone.
class ReportBlockTest : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        // With two modules the spectra alternate between them: 0 is A1, 1 is B1, 2 is A2. That is
        // why the second input of module A is filled at index 2 below.
        UseModules(2);
        SpectrumTexts& a1 = sections_->texts[0];
        std::snprintf(a1.cmline[0], sizeof a1.cmline[0], "Start 03/05/2024 12:00:00 Stop 03/05/2024 13:00:00");
        std::snprintf(a1.cmline[1], sizeof a1.cmline[1], "A1");
        std::snprintf(a1.cmline[5], sizeof a1.cmline[5], "target 3");
        std::snprintf(a1.cmlin11, sizeof a1.cmlin11, "beam on");
        double* v = sections_->values[0];
        v[SpectrumValue::realtime] = 12.5;
        v[SpectrumValue::totalsum] = 1000;
        v[SpectrumValue::roisum] = 200;
        v[SpectrumValue::sweeps] = 77;
        v[SpectrumValue::starts] = 1234;
        // MAXVAL is taken from the status record, not from the value section. Nothing sets it for
        // spectrum 2, whose report therefore shows 0.
        gStatus[0].maxval = 55;
        double* a2 = sections_->values[2];
        a2[SpectrumValue::realtime] = 99.0; // never reported: the module's time is spectrum 0's
        a2[SpectrumValue::totalsum] = 30;
        a2[SpectrumValue::sweeps] = 5;
        std::snprintf(sections_->texts[2].cmline[1], 60, "A2");
    }
};

TEST_F(ReportBlockTest, FirstSpectrumOfAModuleReportsTheRun)
{
    EXPECT_EQ(ReportBlockText(0, DataHeaderMode),
              "REPORT-FILE from Start 03/05/2024 12:00:00 Stop 03/05/2024 13:00:00 written 03/05/2024 14:07:09\n"
              "REALTIME: 12.500      \n"
              "TOTALSUM: 1000        \n"
              "ROISUM: 200         \n"
              "MAXVAL: 55          \n"
              "SWEEPS: 77          \n"
              "STARTS: 1234        \n"
              "cmline0=Start 03/05/2024 12:00:00 Stop 03/05/2024 13:00:00\n"
              "cmline1=A1\n"
              "cmline5=target 3\n"
              "cmlin11=beam on\n");
}

TEST_F(ReportBlockTest, OtherInputsTakeTheModulesRealTimeAndNoSweeps)
{
    EXPECT_EQ(ReportBlockText(2, DataHeaderMode),
              "REPORT-FILE from  written 03/05/2024 14:07:09\n"
              "REALTIME: 12.500      \n"
              "TOTALSUM: 30          \n"
              "ROISUM: 0           \n"
              "MAXVAL: 0           \n"
              "cmline1=A2\n");
}

TEST_F(ReportBlockTest, ListHeadersHaveTheFirstLineAndTheComments)
{
    EXPECT_EQ(ReportBlockText(0, ListHeaderMode),
              "REPORT-FILE from Start 03/05/2024 12:00:00 Stop 03/05/2024 13:00:00 written 03/05/2024 14:07:09\n"
              "cmline0=Start 03/05/2024 12:00:00 Stop 03/05/2024 13:00:00\n"
              "cmline1=A1\n"
              "cmline5=target 3\n"
              "cmlin11=beam on\n");
    EXPECT_EQ(CommentLinesText(2), "cmline1=A2\n");
    EXPECT_EQ(CommentLinesText(3), "") << "a spectrum without comments gets no lines";
}

// Every value line in its own format, whatever digits the value has: the sum of an add
// (7.5809999999999995), a time finer than a millisecond, a count that is no whole number.
TEST_F(ReportBlockTest, EveryValueIsWrittenInItsFormat)
{
    double* v = sections_->values[0];
    // The second row sits on the rounding edges: 0.0004 falls to 0.000, and 0.5 without decimals
    // becomes 0 because a tie goes to the even digit. STARTS stays at the 1234 from SetUp.
    struct Case { double realtime, sum, sweeps; const char* lines[4]; } cases[] = {
        {1.1 + 6.481, 1000.4, 77.0, {"REALTIME: 7.581       ", "TOTALSUM: 1000        ", "SWEEPS: 77          ", "STARTS: 1234        "}},
        {0.0004, 0.5, 77.25, {"REALTIME: 0.000       ", "TOTALSUM: 0           ", "SWEEPS: 77          ", "STARTS: 1234        "}},
    };
    for (const Case& c : cases) {
        v[SpectrumValue::realtime] = c.realtime;
        v[SpectrumValue::totalsum] = c.sum;
        v[SpectrumValue::sweeps] = c.sweeps;
        const std::vector<std::string> lines = Lines(ReportBlockText(0, DataHeaderMode));
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[1], c.lines[0]);
        EXPECT_EQ(lines[2], c.lines[1]);
        EXPECT_EQ(lines[5], c.lines[2]);
        EXPECT_EQ(lines[6], c.lines[3]);
    }
}

TEST_F(ReportBlockTest, AShortWriteShowsDiskFullOnce)
{
    // Every write reports half its bytes as written. Both calls below fail this way, yet the
    // message may appear only once for the whole output.
    gWriterFile.Write = [](const void*, size_t bytes, FILE*) { return bytes / 2; };
    SettingsOut out;
    ASSERT_TRUE(out.Create(Path("head.lum").c_str()));
    EXPECT_EQ(WriteReportHeader(out, 0, DataHeaderMode), 0);
    EXPECT_EQ(WriteCommentLines(out, 0), 0);
    EXPECT_EQ(CountLogged("ServerMessageBox Disk Full!"), 1);
    EXPECT_TRUE(Logged("MainWindowToFront"));
    out.Discard();
    EXPECT_FALSE(Exists(Path("head.lum~")));
}

// Unlike the report block, ExactNumber may not round: it leaves the format as soon as the text
// would read back as another value. For 0.5 the format "%-12.0lf" would give 0, so the result is
// 0.5, still padded to twelve places.
TEST(ExactNumber, KeepsTheFormatWhereItLosesNothing)
{
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"%-12.0lf", 1000.0, "1000        "},
        {"%-12.0lf", 0.5, "0.5         "},
        {"%-12.3lf", 1000.0, "1000.000    "},
        {"%-12.3lf", 0.0625, "0.0625      "},
        {"%lg", 4095.0, "4095"},
        {"%lg", 16777215.0, "16777215"},
        {"%lf", 0.08, "0.080000"},
        {"%lf", 0.0125, "0.012500"},
        {"%lf", 1e-7, "1e-07"},
        {"%.2lf", 12.345, "12.345"},
        {"%-10.0lf", 5000.0, "5000      "},
    };
    for (const Case& c : cases) EXPECT_EQ(ExactNumber(c.format, c.value), c.text) << c.format << " " << c.value;
    // These values have no short decimal form, so only the way back through strtod is checked and
    // not the text.
    for (double v : {1.0 / 3, 2.0 / 7, 6.02214076e23, -1.5e-300, 123456.789})
        EXPECT_EQ(std::strtod(ExactNumber("%lg", v).c_str(), nullptr), v);
}

} // namespace
