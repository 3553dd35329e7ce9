// LUM files that cannot be read whole, loaded in korv.exe with "loadlum" after a run on the
// simulated modules, as a control program does it over "LUMNEARCONTROL": the reply is "failed"
// with its line end, the message names the file and what is wrong, the spectra keep their
// counts and their 4096 channels, and the next run measures on the full range again, its peaks
// where the simulation puts them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kLogMs = 2000;
constexpr int kInputs = 8;
constexpr int kChannels = 4096; // the built-in range of the input spectra

std::vector<std::vector<uint32_t>> InputCounts()
{
    std::vector<std::vector<uint32_t>> counts;
    for (int s = 0; s < kInputs; ++s) counts.push_back(SpectrumCounts(s, kChannels));
    return counts;
}

uint64_t CountsAround(int s, int channel, int halfWidth)
{
    const std::vector<uint32_t> counts = SpectrumCounts(s, kChannels);
    uint64_t sum = 0;
    for (int c = std::max(channel - halfWidth, 1); c <= channel + halfWidth && c < static_cast<int>(counts.size()); ++c)
        sum += counts[c];
    return sum;
}

// The channel of the largest count of spectrum s, channel 0 left out.
int PeakChannel(int s)
{
    const std::vector<uint32_t> counts = SpectrumCounts(s, kChannels);
    if (counts.size() < 2) return -1;
    return static_cast<int>(std::max_element(counts.begin() + 1, counts.end()) - counts.begin());
}

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A run from the server's menu until every input's peak stands out, then halted.
bool RunUntilThePeaksStandOut(const ServerProcess& server, HWND window)
{
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    if (!WaitUntil([&] { return PublishedState(server.Store(), 0) == 1; }, kWaitMs)) return false;
    const bool peaks = WaitUntil(
        [&] {
            for (int s = 0; s < kInputs; ++s)
                if (CountsAround(s, kPeaks[s % 4], 2 * kPeakWidth) < 400) return false;
            return true;
        },
        kWaitMs);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    return WaitUntil([&] { return PublishedState(server.Store(), 0) == 0; }, kWaitMs) && peaks;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(DamagedLoadProgram, ALumFileThatCannotBeReadWholeChangesNothingAndTheNextRunMeasuresOnTheFullRange)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\n";
    run.simulation = "devices=1\n" + kPeakSimulation;
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    NearControlClient control(window);
    ASSERT_TRUE(control.WaitForSection(kWaitMs));
    ASSERT_TRUE(RunUntilThePeaksStandOut(server, window));

    // The run saved whole, in ASCII and in binary: the files the damaged ones are cut from.
    for (const char* line : {"autoinc=0", "lumfmt=asc", "lumname=WHOLE.lum", "savelum", "lumfmt=dat",
                             "lumname=WHOLEB.lum", "savelum"}) {
        const NearControlClient::Answer a = control.Run(line);
        ASSERT_TRUE(a.answered) << line;
        EXPECT_EQ(a.reply, "OK") << line;
    }
    const std::string folder = server.Folder();
    const std::string ascii = ReadWholeFile(folder + "WHOLE.lum");
    const std::string binary = ReadWholeFile(folder + "WHOLEB.lum");
    const size_t asciiA5 = ascii.find("[TDAT4,4096 ]");
    const size_t binaryA5 = binary.find("[TDAT4,4096 ]");
    ASSERT_NE(asciiA5, std::string::npos);
    ASSERT_NE(binaryA5, std::string::npos);
    ASSERT_GT(ascii.find("[TDAT0,"), 1500u) << "a cut at 1500 bytes lies in the header";
    WriteBytes(folder + "EMPTY.lum", "");
    WriteBytes(folder + "TEXT.lum", "Measurement notes, not a LUM file.\r\n");
    WriteBytes(folder + "HEADCUT.lum", ascii.substr(0, 1500));
    WriteBytes(folder + "DATACUT.lum", ascii.substr(0, asciiA5 + 15 + 1200 * 2));
    WriteBytes(folder + "BINCUT.lum", binary.substr(0, binaryA5 + 15 + 4 * 1200 + 2));

    const std::vector<std::vector<uint32_t>> counts = InputCounts();
    for (const std::vector<uint32_t>& c : counts) ASSERT_EQ(c.size(), static_cast<size_t>(kChannels));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"DATACUT.lum", "File DATACUT.lum is cut: the data block [TDAT4,4096 ] ends after "},
        {"BINCUT.lum", "File BINCUT.lum is cut: the data block [TDAT4,4096 ] ends after 1200 of its 4096 values!"},
        {"EMPTY.lum", "File EMPTY.lum is empty!"},
        {"HEADCUT.lum", "File HEADCUT.lum is no data file, or its header is cut: no data block follows its settings!"},
        {"TEXT.lum", "File TEXT.lum is no data file, or its header is cut: no data block follows its settings!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(control.Run(std::string("lumname=") + c.file).answered);
        const NearControlClient::Answer load = control.Run("loadlum");
        ASSERT_TRUE(load.answered);
        EXPECT_EQ(load.reply, "failed\n");
        // Shown before the reply: a short wait for the log only.
        EXPECT_TRUE(WaitUntil([&] { return Contains(server.UiLog(), c.message); }, kLogMs));
        // Every input keeps its 4096 channels and its counts.
        EXPECT_TRUE(InputCounts() == counts);
    }

    // The next run measures on the full range: every peak where the simulation puts it.
    ASSERT_TRUE(control.Run("erase").answered);
    ASSERT_TRUE(RunUntilThePeaksStandOut(server, window));
    for (int s = 0; s < kInputs; ++s) {
        ASSERT_EQ(SpectrumCounts(s, kChannels).size(), static_cast<size_t>(kChannels)) << "input " << s + 1;
        // Within three standard deviations: a few hundred counts of a peak put the largest one
        // more than one deviation off now and then (a range of 64 channels puts it nowhere near).
        EXPECT_NEAR(PeakChannel(s), kPeaks[s % 4], 3 * kPeakWidth) << "input " << s + 1;
    }

    // The whole file loads: what was refused above was the damage, not the form.
    ASSERT_TRUE(control.Run("lumname=WHOLEB.lum").answered);
    EXPECT_EQ(control.Run("loadlum").reply, "OK");
    EXPECT_TRUE(InputCounts() == counts);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
}
