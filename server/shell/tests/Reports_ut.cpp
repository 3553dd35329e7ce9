// The report commands byte for byte, through the interpreter's rows, with the serial link's
// recording WriteToComm.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "CommandFixture.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "SettingsLoader.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"

namespace {

// Fixture of the report tests: its helpers write the modules' global records and spectrum values
// directly, Run then leaves a command's answer in `reply`, and what goes over the serial link is
// collected in DoubleCommTexts.
class ReportTest : public CommandTest {
protected:
    // Module m with `inputs` inputs, its clock at 10 GHz (a counter tick of 3.2 us).
    static void SetModule(int m, int inputs, uint32_t unit, uint32_t state)
    {
        gModule[m].tofnum = inputs;
        gModule[m].PllValue = FreqToPllValue(1e10);
        gModule[m].speedsel = 2;
        gModuleRecord[m].UnitNumber = unit;
        gStatus[m].state = state;
    }
    static void SetValue(int s, int index, double v) { SpecValues(s)[index] = v; }
    // Module A: unit 1234, running, inputs 1 to 3 with input 2 inactive, and its values.
    void ModuleA()
    {
        SetModule(0, 3, 1234, 1);
        // Spectra count from 0 and the report's inputs from 1, so this switches off A2, which
        // therefore has no line in kStatusA.
        gSetting[1].active = 0;
        gModuleRecord[0].RealTimeCount = 1000000;
        gModuleRecord[0].RealTimeOffset = 250000; // 1.25e6 ticks: 4 s
        gTav[0].memmode = 3;
        SetValue(0, SpectrumValue::monitor17, 64);
        SetValue(0, SpectrumValue::monitor15, 31);
        SetValue(0, SpectrumValue::temperature, 41.5);
        SetValue(0, SpectrumValue::sweeps, 1000);
        SetValue(0, SpectrumValue::starts, 2000);
        // Printed as "Time:  12.50"; the "Realtime=4" of the head line comes from the module
        // record's ticks above instead (1.25e6 x 3.2 us).
        SetValue(0, SpectrumValue::realtime, 12.5);
        SetValue(0, SpectrumValue::fifofull, 3);
        SetValue(0, SpectrumValue::totalsum, 456);
        SetValue(0, SpectrumValue::roisum, 78);
        SetValue(0, SpectrumValue::roirate, 9.25);
    }
    // Writes the bytes unchanged (binary, so "\n" and "\r\n" stay distinct) and keeps the name for
    // TearDown. A second call in the same test overwrites the first file.
    std::string TempFile(const std::string& bytes)
    {
        // Named after the test: ctest runs the tests of this file at once in one folder.
        const std::string name =
            "korv_report_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a command reads it.
        std::ofstream(name, std::ios::binary) << bytes;
        name_ = name;
        return name;
    }
    void TearDown() override
    {
        // Done here and not in the test body, so the file also goes when an assertion ends the
        // test early.
        if (!name_.empty()) std::remove(name_.c_str());
        CommandTest::TearDown();
    }
    std::string name_;
};

const char kStatusA[] = "A #1234\tON \tRealtime=4\tFifo=3 64.00 31 41.5\r\n"
                        "Sweeps: 1000\tStarts: 2000\tTime:  12.50\r\n"
                        "A1:\tFifofull: 3\tTotal: 456\tROI:   78\tRate:  9.25\r\n"
                        "A3:\tFifofull: 0\tTotal: 0\tROI:   0\tRate:  0.00\r\n";
// The link's version of kStatusA: without Realtime and Fifo in the head line and without Fifofull
// in the input lines.
const char kSerialA[] = "A #1234\tON \t\r\n"
                        "Sweeps: 1000\tStarts: 2000\tTime:  12.50\r\n"
                        "A1:\tTotal: 456\tROI:   78\tRate:  9.25\r\n"
                        "A3:\tTotal: 0\tROI:   0\tRate:  0.00\r\n";

} // namespace

TEST_F(ReportTest, StatusOfOneModuleAndItsSerialPart)
{
    ModuleA();
    Run("?");
    EXPECT_EQ(reply, kStatusA);
    EXPECT_TRUE(DoubleCommTexts.empty());

    DoubleRemotePortOpen = true;
    Run("?");
    EXPECT_EQ(reply, kStatusA);
    EXPECT_EQ(DoubleCommTexts, (std::vector<std::string>{kSerialA}));
    // The link alone.
    DoubleCommTexts.clear();
    // Without a reply buffer the text still goes to the open link, and the call returns 1.
    EXPECT_EQ(GetStatusText(nullptr, 0), 1);
    EXPECT_EQ(DoubleCommTexts, (std::vector<std::string>{kSerialA}));
}

TEST_F(ReportTest, StatusOfFourModulesInTheirOrderWithTheirActiveInputs)
{
    SetModules(4);
    // Shown negated in place of a missing unit number: module C, with unit 0, is reported as
    // "#-12".
    gIni.iplowbyte = 12;
    SetModule(0, 1, 7, 0);
    SetModule(1, 2, 8, 3);
    SetModule(2, 1, 0, 8); // no unit number; initialising shows as off
    SetModule(3, 2, 9, 1);
    gSetting[InputSpectrum(3, 1)].active = 0;
    // The second input of module B, so the 5 must appear in line B2 and nowhere else.
    SetValue(InputSpectrum(1, 1), SpectrumValue::totalsum, 5);
    Run("?");
    EXPECT_EQ(reply, "A #7\tOFF\tRealtime=0\tFifo=0 0.00 0 0.0\r\nSweeps: 0\tStarts: 0\tTime:  0.00\r\n"
                     "A1:\tFifofull: 0\tTotal: 0\tROI:   0\tRate:  0.00\r\n"
                     "B #8\tREAD OUT \tRealtime=0\tFifo=0 0.00 0 0.0\r\nSweeps: 0\tStarts: 0\tTime:  0.00\r\n"
                     "B1:\tFifofull: 0\tTotal: 0\tROI:   0\tRate:  0.00\r\n"
                     "B2:\tFifofull: 0\tTotal: 5\tROI:   0\tRate:  0.00\r\n"
                     "C #-12\tOFF\tRealtime=0\tFifo=0 0.00 0 0.0\r\nSweeps: 0\tStarts: 0\tTime:  0.00\r\n"
                     "C1:\tFifofull: 0\tTotal: 0\tROI:   0\tRate:  0.00\r\n"
                     "D #9\tON \tRealtime=0\tFifo=0 0.00 0 0.0\r\nSweeps: 0\tStarts: 0\tTime:  0.00\r\n"
                     "D1:\tFifofull: 0\tTotal: 0\tROI:   0\tRate:  0.00\r\n");

    // The argument counts modules from 0: 2 is module C.
    Run("sendkey 2");
    EXPECT_EQ(reply, "C #-12\t0\t1e8480\tb080 2\r\n");
    DoubleRemotePortOpen = true;
    GetStatusText(nullptr, 0);
    // One text per module, in module order, so index 2 is module C.
    ASSERT_EQ(DoubleCommTexts.size(), 4u);
    EXPECT_EQ(DoubleCommTexts[2], "C #-12\tOFF\t\r\nSweeps: 0\tStarts: 0\tTime:  0.00\r\nC1:\tTotal: 0\tROI:   0\tRate:  0.00\r\n");
}

TEST_F(ReportTest, ModuleLine)
{
    ModuleA();
    gModuleRecord[0].Capabilities = 0x1A0000;
    Run("sendkey 0");
    EXPECT_EQ(reply, "A #1234\t1a0000\t1e8480\tb080 2\r\n");
}

TEST_F(ReportTest, AReportThatDoesNotFitIsCutAndTerminated)
{
    ModuleA();
    // The size includes the terminating zero: size 1 gives an empty reply, and the last size,
    // equal to the text's length, loses just the final "\n".
    for (size_t size : {size_t{1}, size_t{2}, size_t{20}, sizeof kStatusA - 1}) {
        Run("?", 0, size);
        EXPECT_EQ(reply, std::string(kStatusA).substr(0, size - 1)) << size;
    }
}

TEST_F(ReportTest, ChannelListing)
{
    ModuleA();
    LayOutSpectra(); // the counts sections (the module runs: ApplySettings lays nothing out)
    uint32_t* counts = SpecCounts(0);
    ASSERT_NE(counts, nullptr);
    Run("senddat 0");
    EXPECT_EQ(reply, "[A #1234 0]\r\n"); // all counts 0: the header alone

    // 300 channels with counts, 10 to 309, more than one listing takes.
    for (int c = 10; c < 310; ++c) counts[c] = static_cast<uint32_t>(c);
    counts[999] = 1;
    // Above 2147483647, so a signed conversion would print it as negative.
    counts[1000] = 4000000000u;
    counts[4095] = 2;
    std::ostringstream expected;
    expected << "[A #1234 0]\r\n";
    // The listing stops after 256 lines, at channel 265; these need under 3000 bytes, so the limit
    // is not the buffer of 15360.
    for (int c = 10; c < 266; ++c) expected << c << '\t' << c << "\r\n";
    Run("senddat 0", 0, 15360);
    EXPECT_EQ(reply, expected.str()); // 256 lines

    // The second argument is the first channel to list, itself included: 999 is left out, 1000 is
    // listed, and channels with count 0 are skipped.
    Run("senddat 0 1000");
    EXPECT_EQ(reply, "[A #1234 0]\r\n1000\t4000000000\r\n4095\t2\r\n");
    Run("senddat 0 4096");
    EXPECT_EQ(reply, "[A #1234 0]\r\n");
}

TEST_F(ReportTest, FileListingCutsLongLinesAndGoesOverTheLink)
{
    // Covers an overlong line, both kinds of line end, an empty line and a last line without an
    // end. The 79 characters beyond 1021 are dropped, not carried into a line of their own.
    const std::string name = TempFile(std::string(1100, 'x') + "\nb\r\n\nlast");
    const std::string listed = std::string(1021, 'x') + "\r\nb\r\n\r\nlast\r\n";
    Run("sendfile " + name, 0, 4096);
    EXPECT_EQ(reply, listed);

    DoubleRemotePortOpen = true;
    // With size 0 the listing is checked on the link alone, where each line is a text of its own.
    Run("sendfile " + name, 0, 0);
    EXPECT_EQ(DoubleCommTexts,
              (std::vector<std::string>{std::string(1021, 'x') + "\r\n", "b\r\n", "\r\n", "last\r\n"}));
}

TEST_F(ReportTest, SendconfLeavesItsFileAndListsIt)
{
    SetModules(2);
    // A file left by an earlier run would otherwise let the test pass without the command writing
    // one.
    std::remove("tempcnf1.cnf");
    Run("sendconf 1", 0, 15360);
    std::ifstream file("tempcnf1.cnf", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::string line, listed;
    while (std::getline(file, line)) {
        // The stream is binary, so getline leaves the "\r"; it is removed and "\r\n" added, giving
        // every line the end the reply uses.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        listed += line + "\r\n";
    }
    EXPECT_NE(listed.find(" B] "), std::string::npos); // the head of module B
    // At most 15359 characters fit beside the terminating zero; a shorter listing is compared
    // whole.
    EXPECT_EQ(reply, listed.substr(0, 15359));
    // Windows does not delete a file that this stream still holds open.
    file.close();
    std::remove("tempcnf1.cnf");
}
