// A module that "KORV.INI" configures but that does not answer, beside one that does: korv.exe
// under Wine names it when it starts, and a run measures with the modules that are there.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Rovud.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kRunMs = 30000;
const std::string kMissingB = "7|KORV - Info|KORV B not found or device driver not installed!";

bool Logged(const ServerProcess& server, const std::string& line)
{
    const std::vector<std::string> lines = server.LogOnlyLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> NotFoundLines(const ServerProcess& server)
{
    std::vector<std::string> out;
    for (const std::string& line : server.LogOnlyLines())
        if (line.find("not found") != std::string::npos) out.push_back(line);
    return out;
}

} // namespace

TEST(MissingModuleProgram, AConfiguredModuleThatDoesNotAnswerIsNamed)
{
    const struct {
        const char* name;
        int simulated;
        std::vector<std::string> shown;
    } cases[] = {
        {"B not there", 1, {kMissingB}},
        {"both there", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRun run;
        run.ini = "devices=2\nupdaterate=200\n";
        run.simulation = "devices=" + std::to_string(c.simulated) + "\nrate=1000\nevents=2\n";
        run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=RUN005.lum\r\n"
                                          "prena=1\r\ntimepreset=1\r\nstart\r\nwaitinfo 1000 run over\r\n"});
        run.arguments = "/run=setup.ctl";
        ServerProcess server(run);
        // The message comes before the display program is asked for.
        ASSERT_NE(server.WaitForStartup(kStartupMs), nullptr);
        EXPECT_EQ(NotFoundLines(server), c.shown);
        // A run measures with the modules that answer: module A's list file, and B's only when
        // B is there.
        ASSERT_TRUE(WaitUntil([&] { return Logged(server, "7|KORV - Info|run over"); }, kRunMs));
        StatusData a{};
        ASSERT_TRUE(StoredStatusRecord(server.Store(), 0, &a));
        EXPECT_GT(a.sweeps, 500);
        EXPECT_NE(ReadWholeFile(server.Folder() + "RUN005A.lst").find("[DATA]"), std::string::npos);
        const bool listB = GetFileAttributesA((server.Folder() + "RUN005B.lst").c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(listB, c.simulated == 2);
    }
}
