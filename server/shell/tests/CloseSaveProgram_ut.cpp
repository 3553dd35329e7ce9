// The closing question "Save Settings ?" in korv.exe under Wine, with shaped ROIs on a map: a Yes
// writes the settings as they were when the question came, shaped ROIs among them, so the next
// start has them again; a No leaves the files that "savecnf" wrote. With one and two modules.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 30000;
constexpr char kYes[] = "6";
constexpr char kNo[] = "7";

// A map of inputs 2 and 3 of the last module with a rectangular ROI and three shaped ones.
std::string SettingsFile(int devices)
{
    const std::string inputs = devices == 1 ? "A2xA3" : "B2xB3";
    const std::string param = devices == 1 ? "80038002" : "80058003";
    return "[MAP0] MAP " + inputs + "\r\nrange=4096\r\nactive=3\r\nparam=" + param +
           "\r\nxdim=64\r\n"
           "roi=100 400 ;box\r\n"
           "polyroi=3 ;tri\r\npoint=0 0\r\npoint=47 0\r\npoint=0 47\r\n"
           "circleroi=2 ;round\r\npoint=32 32\r\npoint=40 32\r\n"
           "ringroi=3 ;ring\r\npoint=20 20\r\npoint=24 20\r\npoint=30 20\r\n";
}

std::vector<std::string> FileNames(int devices)
{
    const std::vector<std::string> all = {"VEROR.SET", "KORVB.SET"};
    return {all.begin(), all.begin() + devices};
}

std::vector<std::string> Files(const ServerProcess& server, int devices)
{
    std::vector<std::string> out;
    for (const std::string& name : FileNames(devices)) out.push_back(ReadWholeFile(server.Folder() + name));
    return out;
}

ServerRun Session(int devices, const std::string& answer)
{
    ServerRun run;
    run.ini = "devices=" + std::to_string(devices) + "\n";
    run.simulation = "devices=" + std::to_string(devices) + "\n";
    run.uiAnswer = answer;
    return run;
}

// Starts the server on `files`, writes its settings with "savecnf" and closes it with `answer`
// to "Save Settings ?". Returns the files "savecnf" wrote and, in `closed`, those after the close.
std::vector<std::string> SaveAndClose(ServerRun run, int devices, std::vector<std::string>* closed)
{
    std::vector<std::string> saved;
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    EXPECT_NE(window, nullptr);
    if (!window) return saved;
    NearControlClient client(window);
    EXPECT_TRUE(client.WaitForSection(kWaitMs));
    EXPECT_EQ(client.Run("savecnf").reply, "OK");
    saved = Files(server, devices);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
    *closed = Files(server, devices);
    return saved;
}

bool HoldsShapes(const std::string& text)
{
    for (const char* line : {"polyroi=3 ;tri", "circleroi=2 ;round", "ringroi=3 ;ring", "point=32 32", "roi=100 400 ;box"})
        if (text.find(line) == std::string::npos) return false;
    return true;
}

// The map sections of the files, where the shaped ROIs are written.
std::string Maps(const std::vector<std::string>& files)
{
    std::string out;
    for (const std::string& f : files) {
        const size_t at = f.find("[MAP");
        out += at == std::string::npos ? "(no map)\n" : f.substr(at);
    }
    return out;
}

} // namespace

class CloseSaveProgram : public ::testing::TestWithParam<int> {};

TEST_P(CloseSaveProgram, AYesKeepsTheShapedRoisAcrossTheExitAndTheNextStartAndANoLeavesTheSavedFiles)
{
    const int devices = GetParam();
    const struct {
        const char* answer;
        const char* name;
    } answers[] = {{kYes, "Yes"}, {kNo, "No"}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        ServerRun first = Session(devices, a.answer);
        first.files.push_back({"VEROR.set", SettingsFile(devices)});
        std::vector<std::string> closed;
        const std::vector<std::string> saved = SaveAndClose(first, devices, &closed);
        ASSERT_EQ(saved.size(), static_cast<size_t>(devices));
        // The map and its ROIs are module A's settings.
        ASSERT_TRUE(HoldsShapes(saved[0])) << saved[0];
        // Nothing changed between "savecnf" and the close: a Yes writes the same again.
        EXPECT_TRUE(closed == saved) << Maps(closed);

        // The next start from those files has the ROIs again, and its own Yes keeps them.
        ServerRun next = Session(devices, kYes);
        for (int m = 0; m < devices; ++m) next.files.push_back({FileNames(devices)[m], closed[m]});
        std::vector<std::string> again;
        SaveAndClose(next, devices, &again);
        EXPECT_TRUE(again == saved) << Maps(again);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, CloseSaveProgram, ::testing::Values(1, 2));
