// Benchmark of a whole acquisition in korv.exe on simulated modules: the server started in a
// folder of its own (the shell's test kit) with N modules at "rate=max" and binary list files,
// system 1 started with WM_COMMAND 109 as the menu does, halted with 137 after the given time,
// the finish awaited; then per module the list file, the spectra and the simulation's control
// block are compared and the rate printed.
//
//   acquire_bench.exe [modules 1..4] [seconds] [list folder]
//
// The list folder (default: the run's own folder) may be a memory-backed folder reached through
// Wine's Z: drive, so that the disk does not decide the figure. Exit code 0 when no event was
// lost, 1 otherwise, 2 when the run could not be made.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kFinishMs = 120000;
constexpr int kInputs = 8;

// The state words of the modules' first spectra as another process reads them.
bool ModuleStates(const std::string& store, int modules, std::vector<StatusData>* out)
{
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return false;
    out->assign(static_cast<size_t>(modules) * kInputs, StatusData{});
    bool ok = api.GetStatusData != nullptr;
    for (int s = 0; ok && s < modules * kInputs; ++s) api.GetStatusData(&(*out)[s], s);
    FreeLibrary(library);
    return ok;
}

// Sum of the counts of spectrum s ("KORV_S0_<s>") while the server still maps it.
double SpectrumSum(int s)
{
    char name[32];
    std::snprintf(name, sizeof name, "KORV_S0_%d", s);
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return -1;
    double sum = 0;
    if (const void* p = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(p, &info, sizeof info);
        const auto* counts = static_cast<const uint32_t*>(p);
        for (size_t i = 0; i < info.RegionSize / 4; ++i) sum += counts[i];
        UnmapViewOfFile(p);
    }
    CloseHandle(map);
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    const int modules = std::clamp(argc > 1 ? std::atoi(argv[1]) : 4, 1, 4);
    const double seconds = std::max(argc > 2 ? std::atof(argv[2]) : 5.0, 0.5);
    std::string folder = argc > 3 ? argv[3] : "";
    if (!folder.empty() && folder.back() != '\\') folder += '\\';

    ServerRun run;
    run.ini = "devices=" + std::to_string(modules) + "\nupdaterate=1000\n";
    run.simulation = "devices=" + std::to_string(modules) + "\nrate=max\nevents=4\n";
    run.files.push_back({"bench.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=" + folder + "BENCH.lum\r\n"});
    run.arguments = "/run=bench.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    if (!window) {
        std::printf("korv.exe did not start\n");
        return 2;
    }
    Sleep(1000); // the control file's settings
    if (folder.empty()) folder = server.Folder();

    const ULONGLONG start = GetTickCount64();
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    Sleep(static_cast<DWORD>(seconds * 1000));
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    const ULONGLONG halted = GetTickCount64();
    std::vector<StatusData> status;
    bool finished = false;
    while (GetTickCount64() - halted < kFinishMs) {
        Sleep(200);
        if (!ModuleStates(server.Store(), modules, &status)) continue;
        finished = std::all_of(status.begin(), status.begin() + modules, [](const StatusData& s) { return s.state == 0; });
        if (finished) break;
    }
    const double runSeconds = static_cast<double>(halted - start) / 1000.0;
    const double drainSeconds = static_cast<double>(GetTickCount64() - halted) / 1000.0;
    FerroxControlBlock control{};
    if (!finished || !ReadSimulationControl(server.ControlBlock(), &control)) {
        std::printf("the run did not finish within %d s\n", kFinishMs / 1000);
        return 2;
    }

    std::printf("modules %d, run %.2f s, drain %.2f s\n", modules, runSeconds, drainSeconds);
    std::printf("module  list MB  MB/s   words read    list words   events   spectra sum\n");
    bool lossless = true;
    for (int m = 0; m < modules; ++m) {
        const std::string name = folder + "BENCH" + (modules > 1 ? std::string(1, static_cast<char>('A' + m)) : "") + ".lst";
        const std::string text = ReadWholeFile(name);
        const size_t data = text.find("[DATA]");
        const size_t body = data == std::string::npos ? 0 : text.find('\n', data) + 1;
        const double bytes = static_cast<double>(text.size() - std::min(body, text.size()));
        const FerroxModuleControl& c = control.Module[m];
        // Words of 4 bytes, or 8 when bit 0 of the header's word-format code is set.
        const size_t patch = text.find("time_patch=");
        const unsigned long code = patch == std::string::npos ? 1 : std::strtoul(text.c_str() + patch + 11, nullptr, 16);
        const double wordBytes = (code & 1) ? 8.0 : 4.0;
        double sum = 0;
        for (int k = 0; k < kInputs; ++k) sum += std::max(SpectrumSum(m + k * modules), 0.0);
        // The list holds every word read plus the trailer of counters (at most 9 words).
        const double listWords = bytes / wordBytes;
        const bool ok = listWords >= static_cast<double>(c.WordsRead) && listWords <= static_cast<double>(c.WordsRead) + 9 &&
                        c.WordsDropped == 0;
        lossless = lossless && ok;
        std::printf("%c     %8.1f %6.1f %12llu %12.0f %8llu %12.0f %s\n", 'A' + m, bytes / 1e6, bytes / 1e6 / runSeconds,
                    static_cast<unsigned long long>(c.WordsRead), listWords, static_cast<unsigned long long>(c.Events),
                    sum, ok ? "" : "LOST");
    }
    PostMessageA(window, WM_COMMAND, CmdExit, 0);
    server.WaitExit(20000);
    return lossless ? 0 : 1;
}
