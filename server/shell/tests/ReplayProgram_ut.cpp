// Replay equals live, in korv.exe under Wine on a simulated module: a live run without presets
// writes its list file; the replay of that file (replay mode set through the data-exchange
// library and the dialog of row 40002, Start of system 1) gives exactly the same counts in every
// spectrum, the derived spectra included. For a 32-bit and a 64-bit word format, binary and ASCII
// lists, with and without derived spectra.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kInputs = 8;
constexpr int kSpectra = kInputs + 6; // the inputs and the derived spectra of kDerived

// Derived spectra of module A's settings file, which the list file's header carries to the
// replay: a sum, a difference, a copy under a condition on a ROI of input 3, a map holding a
// shaped ROI, a map under a condition on that ROI, and a sweep history. They put the sweep
// counter into the data: a short sweep of 32-bit words then takes the format 0x1c.
constexpr char kDerived[] = "[CHN4]\r\nroi=16 48 ;win\r\n"
                            "[SUM0] sum\r\nrange=8192\r\nactive=5\r\nparam=80028001\r\n"
                            "[DIF1] dif\r\nrange=8192\r\nactive=6\r\nparam=80028001\r\n"
                            "[COP2] cop\r\nrange=4096\r\nactive=10008\r\nparam=80038001\r\n"
                            "[MAP3] map\r\nrange=4096\r\nactive=3\r\nparam=80028001\r\nxdim=64\r\n"
                            "polyroi=4 ;tri\r\npoint=0 0\r\npoint=47 0\r\npoint=0 47\r\npoint=0 0\r\n"
                            "[MAP4] gated\r\nrange=4096\r\nactive=20003\r\nparam=80058004\r\nxdim=64\r\n"
                            "[SW_5] history\r\nrange=1024\r\nactive=a\r\nparam=80018001\r\n"
                            "sntofs0=8\r\ncondition=1 10003 ;c0 : win\r\ncondition=2 4b0000b ;c1 : tri\r\n";

// The counts of spectrum s as another process reads them (empty when it is not mapped).
std::vector<uint32_t> Counts(int s)
{
    char name[32];
    std::snprintf(name, sizeof name, kCountsSectionFmt, s);
    std::vector<uint32_t> out;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return out;
    if (const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(view, &info, sizeof info);
        const auto* c = static_cast<const uint32_t*>(view);
        out.assign(c, c + info.RegionSize / 4);
        UnmapViewOfFile(view);
    }
    CloseHandle(map);
    return out;
}

std::vector<std::vector<uint32_t>> AllCounts()
{
    std::vector<std::vector<uint32_t>> out;
    for (int s = 0; s < kSpectra; ++s) out.push_back(Counts(s));
    return out;
}

uint64_t Total(const std::vector<std::vector<uint32_t>>& counts)
{
    uint64_t sum = 0;
    for (const auto& s : counts)
        for (uint32_t v : s) sum += v;
    return sum;
}

// The data-exchange library on the server's store while the object lives.
class Rovud {
public:
    explicit Rovud(const std::string& store)
    {
        SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
        library_ = LoadRovud(&api);
        SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    }
    ~Rovud()
    {
        if (library_) FreeLibrary(library_);
    }
    RovudApi api{};

private:
    HMODULE library_ = nullptr;
};

struct FindDialog {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindReplayDialog(HWND window, LPARAM lParam)
{
    auto* f = reinterpret_cast<FindDialog*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char caption[32] = {}, cls[32] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, cls, sizeof cls);
    if (pid == f->pid && std::strcmp(caption, "Replay") == 0 && std::strcmp(cls, "#32770") == 0 && IsWindowVisible(window)) {
        f->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForReplayDialog(DWORD pid, int timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    do {
        FindDialog f{pid, nullptr};
        EnumWindows(FindReplayDialog, reinterpret_cast<LPARAM>(&f));
        if (f.found) return f.found;
        Sleep(100);
    } while (GetTickCount64() - start < static_cast<ULONGLONG>(timeoutMs));
    return nullptr;
}

struct ReplayCase {
    const char* name;
    const char* sweepmode; // with or without sweep counter, which chooses the word format
    const char* lumfmt;  // 1 binary, asc ASCII
    int width;           // bytes per event of the format chosen
    bool derived;        // with the derived spectra of kDerived
};

class ReplayProgram : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayProgram, ReplayOfALiveRunGivesTheSameCounts)
{
    const ReplayCase& c = GetParam();
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\nreplver=1\n";
    run.simulation = "devices=1\nrate=2000\nevents=3\n";
    // The first channel asked for is 0: with the first-channel option (bit 29 of the sweep
    // mode, Multi-Start) the live run measures with 0, without it with 1 (the module starts its
    // sweeps at the start input); the replay decodes with the first channel the header brings.
    const bool multiStart = std::string(c.sweepmode).rfind("2000", 0) == 0;
    run.files.push_back({"setup.ctl", std::string("savedata=2\r\nautoinc=0\r\nlumfmt=") + c.lumfmt +
                                          "\r\nlumname=RUN007.lum\r\nrange=4096\r\nsweepmode=" + c.sweepmode +
                                          "\r\nfstchan=0\r\n"});
    if (c.derived) run.files.push_back({"VEROR.set", kDerived});
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    Sleep(500);

    // Live.
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    Sleep(500);
    const std::vector<std::vector<uint32_t>> live = AllCounts();
    ASSERT_GT(Total(live), 1000u);
    const std::string list = server.Folder() + "RUN007.lst";
    const std::string text = ReadWholeFile(list);
    const size_t patch = text.find("time_patch=");
    ASSERT_NE(patch, std::string::npos);
    const unsigned long code = std::strtoul(text.c_str() + patch + 11, nullptr, 16);
    EXPECT_EQ((code & 1) ? 8 : 4, c.width) << "time_patch " << code;
    EXPECT_NE(text.find(multiStart ? "\nfstchan=0\r\n" : "\nfstchan=1\r\n"), std::string::npos)
        << "the run's first channel in the header";

    // Replay mode on for the list file, through the store and the dialog's OK.
    {
        Rovud rovud(server.Store());
        ASSERT_NE(rovud.api.GetReplaySetting, nullptr);
        ReplaySetting r{};
        rovud.api.GetReplaySetting(&r);
        r.use = 1;
        r.flags = 0;
        r.rangemode = 0;
        r.speed = 0;
        std::snprintf(r.filename, sizeof r.filename, "%s", list.c_str());
        rovud.api.StoreReplaySetting(&r);
    }
    SendMessageA(window, WM_COMMAND, CmdNewSetting, 0);
    PostMessageA(window, WM_COMMAND, CmdReplayDlg, 0);
    HWND dialog = WaitForReplayDialog(server.Pid(), 10000);
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(100);
    ASSERT_FALSE(IsWindow(dialog));

    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    // The replay ends by itself at the end of the data.
    Sleep(1000);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    Sleep(500);
    const std::vector<std::vector<uint32_t>> replayed = AllCounts();
    EXPECT_EQ(Total(replayed), Total(live));
    for (int s = 0; s < kSpectra; ++s) EXPECT_EQ(replayed[s], live[s]) << "spectrum " << s;
    uint64_t derived = 0;
    for (int s = kInputs; s < kSpectra; ++s)
        for (uint32_t v : live[s]) derived += v;
    EXPECT_EQ(derived > 0, c.derived) << "the derived spectra counted";
    // The list file was not written again.
    EXPECT_EQ(ReadWholeFile(list), text);
}

INSTANTIATE_TEST_SUITE_P(ReplayProgram, ReplayProgram,
                         ::testing::Values(ReplayCase{"Binary32", "2000b080", "1", 4, false},
                                           ReplayCase{"Ascii32Derived", "2000b080", "asc", 4, true},
                                           ReplayCase{"Binary64Derived", "2000a080\r\nbitshift=4", "1", 8, true},
                                           ReplayCase{"Ascii64Derived", "2000a080\r\nbitshift=4", "asc", 8, true},
                                           ReplayCase{"Binary32WithoutFirstChannelOption", "b080", "1", 4, false},
                                           ReplayCase{"Binary64DerivedWithoutFirstChannelOption", "a080\r\nbitshift=4", "1", 8, true}),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

} // namespace
