// VORLIX.EXE against the server peer: the server's FITROIS (144 with 100 + s) writes the log,
// its AUTOCAL (152 with 100 + s) stores a calibration that the server reads back. The log and
// the counts are left in the program folder for fit_rois_reference.py, which fits the same
// peaks with scipy.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "RovudTestSupport.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=1\r\n";

// Input 1 with two peaks, their ROIs and peak values (511 and 1533 keV); input 2 a ramp.
constexpr char kScenario[] =
    "[KORV A]\r\n"
    "sweepmode=783080\r\n"
    "[CHN1]\r\n"
    "range=4096\r\n"
    "cmline1=Peaks\r\n"
    "roi=960 1041\r\n"
    "peak=511\r\n"
    "roi=2930 3071\r\n"
    "peak=1533\r\n"
    "roi=3500 3520\r\n"
    ";@fill 0 peaks 20 1000.4:500:12.5 3000:1500:20.3\r\n"
    ";@fill 1 ramp 0.25\r\n";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(FitRoisPeerTest, ServerCommandsFitTheRoisIntoTheLogAndCalibrate)
{
    WorkFolder folder{"", kIni};
    SetEnvironmentVariableA("KORV_UI_AUTO", "1");
    {
        ServerPeer peer(kScenario);
        ASSERT_TRUE(peer.ready);
        rovud_test::ChildProcess program;
        ASSERT_TRUE(program.Start(rovud_test::ProgramFolder() + "\\VORLIX.exe", "/device=KORV"));
        HWND frame = nullptr;
        PumpUntil([&] { return (frame = FindWindowA("zekframe-KORV", nullptr)) != nullptr; }, 30000);
        ASSERT_NE(frame, nullptr);
        PumpUntil([&] { return peer.Send("getval 5 -1") == 4096; }, 20000);

        EXPECT_EQ(peer.Send("frame 144 100"), 0);
        const std::string log = rovud_test::ReadWholeFile(folder.path() + "\\DATA.TXT");
        const std::vector<std::string> lines = Lines(log);
        // The default options: no header block, the column titles, one line per fitted ROI (the
        // flat ROI has no start values and no line).
        ASSERT_EQ(lines.size(), 3u) << log;
        EXPECT_EQ(lines[0].rfind("Filename\t  ROI Range (channels)\t", 0), 0u);
        EXPECT_NE(lines[1].find("    960     1041\t"), std::string::npos);
        EXPECT_NE(lines[2].find("   2930     3071\t"), std::string::npos);

        // The log and the counts for the reference script.
        const std::string bin = rovud_test::ProgramFolder();
        FILE* out = std::fopen((bin + "\\fitrois_log.txt").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(log.c_str(), out);
        std::fclose(out);
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "KORV_S0_0");
        ASSERT_NE(mapping, nullptr);
        const auto* counts = static_cast<const uint32_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(counts, nullptr);
        out = std::fopen((bin + "\\fitrois_counts.txt").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 4096; ++i) std::fprintf(out, "%u\n", counts[i]);
        std::fclose(out);
        UnmapViewOfFile(counts);
        CloseHandle(mapping);

        // AUTOCAL: the two peaks give a linear calibration in use, which the server reads.
        EXPECT_EQ(peer.Send("frame 152 100"), 0);
        EXPECT_EQ(peer.Send("calib 0"), 1);
        std::string calib;
        for (const std::string& line : peer.Log())
            if (line.rfind("calib 0 ", 0) == 0) calib = line;
        int caluse = 0, points = 0;
        double caloff = 0, calfact = 0, calfact2 = 0;
        ASSERT_EQ(std::sscanf(calib.c_str(), "calib 0 %d %d %lf %lf %lf", &caluse, &points, &caloff, &calfact, &calfact2),
                  5)
            << calib;
        EXPECT_EQ(points, 2);
        const double slope = (1533.0 - 511.0) / (3000.0 - 1000.4);
        EXPECT_NEAR(calfact, slope, 1e-4);
        EXPECT_NEAR(caloff, 511.0 - slope * 1000.4, 0.05);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitPumping(30000));
        EXPECT_EQ(program.ExitCode(), 0u);
    }
    SetEnvironmentVariableA("KORV_UI_AUTO", nullptr);
}

} // namespace
