// Derived spectra over two simulated modules in korv.exe under Wine: the events of a sweep are
// matched per module, so a definition whose sources or condition lie in both modules could never
// count. A settings file that holds such definitions loads with a message for each, those
// spectra switched off, and every other definition as the file gives it, counting in a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kBase = 16; // two modules of eight inputs: A1 = 0, B1 = 1, A2 = 2, B2 = 3 ...

// The settings record of spectrum s as the server published it, read from its data-exchange
// store; false when it cannot be read.
bool PublishedSetting(const std::string& store, int s, SettingData* out)
{
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    HMODULE library = LoadLibraryA("ROVUD.dll");
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return false;
    using GetSettingFn = int (*)(SettingData*, int);
    const auto get = reinterpret_cast<GetSettingFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetSettingData")));
    const int r = get ? get(out, s) : 0;
    FreeLibrary(library);
    return r != 0;
}

uint64_t Total(const std::vector<uint32_t>& v)
{
    uint64_t t = 0;
    for (uint32_t c : v) t += c;
    return t;
}

struct Definition {
    const char* name;
    const char* section; // its lines in module A's settings file
    uint32_t active;     // as the server keeps it after the load: 0 switched off
};

// Module B's map (spectrum 23) holds a triangle, shaped ROI 2400 (its first); conditions: 1 on
// B3's ROI, 2 on A3's, 3 on the triangle, 4 = 2 OR 1.
const Definition kDefinitions[] = {
    {"SUM A2+B2", "[SUM0] SUM A2+B2\r\nrange=8192\r\nactive=5\r\nparam=80038002\r\n", 0},
    {"MAP A2xB2", "[MAP1] MAP A2xB2\r\nrange=4096\r\nactive=3\r\nparam=80038002\r\nxdim=64\r\n", 0},
    {"DIF B2-A3", "[DIF2] DIF B2-A3\r\nrange=4096\r\nactive=6\r\nparam=80048003\r\n", 0},
    {"COP A2 on B3", "[COP3] COP A2 on B3\r\nrange=4096\r\nactive=10008\r\nparam=80028002\r\n", 0},
    {"SUM A2+A3", "[SUM4] SUM A2+A3\r\nrange=8192\r\nactive=5\r\nparam=80048002\r\n", 5},
    {"COP A2 on A3", "[COP5] COP A2 on A3\r\nrange=4096\r\nactive=20008\r\nparam=80028002\r\n", 0x20008},
    {"SUM B2+B3", "[SUM6] SUM B2+B3\r\nrange=8192\r\nactive=5\r\nparam=80058003\r\n", 5},
    {"MAP B2xB3", "[MAP7] MAP B2xB3\r\nrange=4096\r\nactive=33\r\nparam=80058003\r\nxdim=64\r\n"
                  "polyroi=3 ;tri\r\npoint=0 0\r\npoint=47 0\r\npoint=0 47\r\n", 0x33},
    {"COP A2 on the shape", "[COP8] COP A2 on the shape\r\nrange=4096\r\nactive=30008\r\nparam=80028002\r\n", 0},
    {"COP A2 on A3 or B3", "[COP9] COP A2 on A3 or B3\r\nrange=4096\r\nactive=40008\r\nparam=80028002\r\n", 0},
};

std::string SettingsFile()
{
    std::string text = "[CHNA3]\r\nroi=1 4000 ;awin\r\n[CHNB3]\r\nroi=1 4000 ;bwin\r\n";
    for (const Definition& d : kDefinitions) text += d.section;
    text += "sntofs0=16\r\ncondition=1 10005 ;onB3 : bwin\r\ncondition=1 10004 ;onA3 : awin\r\n"
            "condition=2 9600017 ;onShape : tri\r\ncondition=20 1 ;either\r\n";
    return text;
}

} // namespace

TEST(DerivedModulesProgram, DefinitionsAcrossTwoModulesLoadSwitchedOffWithAMessage)
{
    ServerRun run;
    run.ini = "devices=2\nupdaterate=200\n";
    run.simulation = "devices=2\nrate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=32\npeakwidth=16\n";
    run.files.push_back({"VEROR.set", SettingsFile()});
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);

    const std::vector<std::string> logged = server.LogOnlyLines();
    for (size_t i = 0; i < std::size(kDefinitions); ++i) {
        const Definition& d = kDefinitions[i];
        SCOPED_TRACE(d.name);
        const int s = kBase + static_cast<int>(i);
        SettingData setting{};
        ASSERT_TRUE(PublishedSetting(server.Store(), s, &setting));
        EXPECT_EQ(setting.active, d.active);
        const std::string message = "7|KORV - Info|Spectrum " + std::to_string(s + 1) + " " + d.name +
                                    " switched off: its sources and condition lie in modules A and B, and a derived "
                                    "spectrum combines the events of one module only";
        EXPECT_EQ(std::count(logged.begin(), logged.end(), message), d.active == 0 ? 1 : 0);
    }

    // A run: the definitions kept count, within their module.
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 2, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 2, 0, kWaitMs));
    Sleep(300);
    for (size_t i = 0; i < std::size(kDefinitions); ++i) {
        const Definition& d = kDefinitions[i];
        SCOPED_TRACE(d.name);
        const int s = kBase + static_cast<int>(i);
        const uint64_t total = Total(SpectrumCounts(s, 4096));
        if (d.active != 0) EXPECT_GT(total, 100u);
        else EXPECT_EQ(total, 0u);
    }
}

// The same definitions in a control file that starts a run after them: every definition is
// checked (and switched off with its message) before the run starts, which the file's start
// waits for, so the run counts as after a start-up from the settings file.
TEST(DerivedModulesProgram, AControlFileChecksItsDefinitionsBeforeItsStartRuns)
{
    ServerRun run;
    run.ini = "devices=2\nupdaterate=200\n";
    run.simulation = "devices=2\nrate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=32\npeakwidth=16\n";
    run.files.push_back({"defs.ctl", SettingsFile() + "ZM_A\r\nprena=1\r\ntimepreset=2\r\nZM_B\r\nprena=1\r\ntimepreset=2\r\nstart\r\n"});
    run.arguments = "/run=defs.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitPublishedStates(server, 2, 1, kWaitMs));
    ASSERT_TRUE(WaitPublishedStates(server, 2, 0, kWaitMs));
    Sleep(500);

    const std::vector<std::string> logged = server.LogOnlyLines();
    for (size_t i = 0; i < std::size(kDefinitions); ++i) {
        const Definition& d = kDefinitions[i];
        SCOPED_TRACE(d.name);
        const int s = kBase + static_cast<int>(i);
        SettingData setting{};
        ASSERT_TRUE(PublishedSetting(server.Store(), s, &setting));
        EXPECT_EQ(setting.active, d.active);
        const uint64_t total = Total(SpectrumCounts(s, 4096));
        if (d.active != 0) EXPECT_GT(total, 100u);
        else EXPECT_EQ(total, 0u);
    }
}
