// Benchmark of a whole acquisition in korv.exe on simulated modules: the server started in a
// folder of its own (the shell's test kit) with N modules at "rate=max" and binary list files,
// system 1 started with WM_COMMAND 109 as the menu does, halted with 137 after the given time,
// the finish awaited; then per module the list file, the spectra and the simulation's control
// block are compared and the rate printed, with the readout counters that the server appends to
// the file named by KORV_READOUT_LOG as each module's readout ends.
//
//   acquire_bench.exe [modules 1..4] [seconds] [list folder] [rows: all, or names joined by ","]
//                     [further KORV.INI lines, e.g. "blocksize=1048576"]
//
// The rows (kRows): the server's own speed is measured on replayed sweeps (fixed counts at
// pattern times: the simulation copies one sweep with each sweep's counter put in, several GB/s
// per module), in a plain format and in a format with sweep counter with and without four
// derived spectra per module; the row "random" takes random sweeps (Poisson counts, uniform
// times), which the simulation makes at only about 100 MB/s per module: it measures the
// simulation, not the server.
//
// The list folder (default: the run's own folder) may be a memory-backed folder reached through
// Wine's Z: drive, so that the disk does not decide the figure. Exit code 0 when no event was
// lost, 1 otherwise, 2 when a run could not be made.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// One row of the benchmark: what the modules deliver and how the server is set.
struct Row {
    const char* name;
    const char* what;
    const char* simulation; // ferroxsim.ini lines beside "devices=" and "rate=max"
    // Lines of every module's section of its settings file. The default settings (sweepmode
    // 0xb080, range 4096, bitshift 0) give 0x18; without sweepmode bit 12 (no sweep counter
    // needed) the sweep of 4096 >> 6 bins gives 0x1c, and with bitshift 6 (4096 bins) 0x9.
    const char* moduleLines;
    bool derived; // SUM, DIF, MAP and a gated COP of inputs 1 and 2 of every module
};
constexpr char kReplayed[] = "counts=fixed\ntimes=pattern\nevents=1\n";
constexpr char kSweep32[] = "sweepmode=a080\r\n";
constexpr char kSweep64[] = "sweepmode=a080\r\nbitshift=6\r\n";
const Row kRows[] = {
    {"plain", "replayed sweeps, 32-bit words without sweep counter (0x18)", kReplayed, "", false},
    {"sweep32", "replayed sweeps, 32-bit words with sweep counter (0x1c)", kReplayed, kSweep32, false},
    {"sweep64", "replayed sweeps, 64-bit words with sweep counter (0x9)", kReplayed, kSweep64, false},
    {"derived", "as sweep64, with SUM, DIF, MAP and a gated COP of inputs 1 and 2 per module", kReplayed, kSweep64, true},
    {"random", "random sweeps (Poisson counts of mean 4, uniform times), 0x18: the simulation's speed", "events=4\n", "",
     false},
};

// The settings files of the modules ("VEROR.set" for A, "KORVB.set" ... for the others).
constexpr const char* kSettingsFiles[4] = {"VEROR.set", "KORVB.set", "KORVC.set", "KORVD.set"};

// The derived spectra of every module m: inputs 1 and 2 are spectra m and m + M. SUM and DIF
// with shift 1, a 64 x 64 MAP, and a COP of input 1 under condition m: input 2 in its ROI
// [16, 48). The replayed sweeps put every event at the middle of the sweep (time 2048 + input
// bit, channel 32 with bitshift 6), so that every derived spectrum counts once per sweep.
std::string DerivedSpectra(int modules)
{
    std::string out;
    char line[160];
    for (int m = 0; m < modules; ++m) {
        std::snprintf(line, sizeof line, "[CHN%c2]\r\nroi=16 48 ;gate%c\r\n", 'A' + m, 'A' + m);
        out += line;
    }
    for (int m = 0; m < modules; ++m) {
        const unsigned x = 0x8000u + static_cast<unsigned>(m), y = x + static_cast<unsigned>(modules);
        const char* kinds[4][2] = {{"SUM", "105"}, {"DIF", "106"}, {"MAP", "3"}, {"COP", nullptr}};
        for (int k = 0; k < 4; ++k) {
            const int n = 4 * m + k;
            char active[16];
            std::snprintf(active, sizeof active, "%x", k == 3 ? (m + 1) << 16 | 8 : 0);
            std::snprintf(line, sizeof line, "[%s%d] d%d\r\nrange=4096\r\nactive=%s\r\nparam=%x\r\n%s", kinds[k][0], n, n,
                          kinds[k][1] ? kinds[k][1] : active, y << 16 | x, k == 2 ? "xdim=64\r\n" : "");
            out += line;
        }
    }
    std::snprintf(line, sizeof line, "sntofs0=%d\r\n", modules * kInputs);
    out += line;
    for (int m = 0; m < modules; ++m) {
        std::snprintf(line, sizeof line, "condition=1 %x ;c%d : gate%c\r\n", 1 << 16 | (m + modules), m, 'A' + m);
        out += line;
    }
    return out;
}

// The state words and counters of spectra 0 .. n - 1 as another process reads them.
bool SpectrumStates(const std::string& store, int n, std::vector<StatusData>* out)
{
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return false;
    out->assign(static_cast<size_t>(n), StatusData{});
    bool ok = api.GetStatusData != nullptr;
    for (int s = 0; ok && s < n; ++s) api.GetStatusData(&(*out)[s], s);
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

// Idle and all time of the machine's processors (100 ns units).
struct MachineTimes {
    double idle = 0, all = 0;
};
MachineTimes ReadMachineTimes()
{
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user)) return {};
    auto v = [](const FILETIME& f) { return static_cast<double>((uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime); };
    // Kernel time includes the idle time.
    return {v(idle), v(kernel) + v(user)};
}

// The counters of each module from the server's readout log ("module=A name=value ...").
using Counters = std::map<std::string, double>;
std::vector<Counters> ReadoutLog(const std::string& path, int modules)
{
    std::vector<Counters> out(static_cast<size_t>(modules));
    for (const std::string& line : ReadLines(path)) {
        if (line.size() < 8 || line.compare(0, 7, "module=") != 0) continue;
        const int m = line[7] - 'A';
        if (m < 0 || m >= modules) continue;
        for (size_t at = line.find(' '); at != std::string::npos;) {
            const size_t end = line.find(' ', at + 1);
            const std::string item = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            const size_t eq = item.find('=');
            if (eq != std::string::npos) out[m][item.substr(0, eq)] = std::atof(item.c_str() + eq + 1);
            at = end;
        }
    }
    return out;
}

// The list file's event bytes (after "[DATA]") and its word width.
struct ListSize {
    double bytes = 0;
    double wordBytes = 4;
};
ListSize ListOf(const std::string& name)
{
    const std::string text = ReadWholeFile(name);
    const size_t data = text.find("[DATA]");
    const size_t body = data == std::string::npos ? text.size() : text.find('\n', data) + 1;
    // Words of 4 bytes, or 8 when bit 0 of the header's word-format code is set.
    const size_t patch = text.find("time_patch=");
    const unsigned long code = patch == std::string::npos ? 0 : std::strtoul(text.c_str() + patch + 11, nullptr, 16);
    return {static_cast<double>(text.size() - std::min(body, text.size())), (code & 1) ? 8.0 : 4.0};
}

// The list file of module m: the base name with the module letter when there are several.
std::string ListName(const std::string& folder, int modules, int m)
{
    return folder + "BENCH" + (modules > 1 ? std::string(1, static_cast<char>('A' + m)) : "") + ".lst";
}

struct RunResult {
    bool made = false;
    bool lossless = true;
};

// Per module: the rate, the comparison with the simulation, and where the readout's time went.
bool ReportModules(const Row& row, int modules, const std::string& folder, double runSeconds,
                   const FerroxControlBlock& control, const std::vector<Counters>& log)
{
    bool lossless = true;
    std::printf("module  list MB   MB/s    words read    list words  events+sweeps  spectra sum      sweeps%s\n",
                row.derived ? "  derived sums" : "");
    for (int m = 0; m < modules; ++m) {
        const ListSize list = ListOf(ListName(folder, modules, m));
        const FerroxModuleControl& c = control.Module[m];
        double sum = 0;
        for (int k = 0; k < kInputs; ++k) sum += std::max(SpectrumSum(m + k * modules), 0.0);
        // The list holds every word read plus the trailer of counters (at most 9 words). The
        // inputs' spectra hold every event and every start marker (an event of the first input
        // at time 0); each derived spectrum counts once per sweep.
        const double listWords = list.bytes / list.wordBytes;
        const double expected = static_cast<double>(c.Events) + static_cast<double>(c.Sweeps);
        bool ok = listWords >= static_cast<double>(c.WordsRead) && listWords <= static_cast<double>(c.WordsRead) + 9 &&
                  c.WordsDropped == 0 && c.WordsRead == c.WordsGenerated && sum == expected;
        std::string derived;
        for (int k = 0; row.derived && k < 4; ++k) {
            const double d = SpectrumSum(modules * kInputs + 4 * m + k);
            derived += " " + std::to_string(static_cast<long long>(d));
            ok = ok && d == static_cast<double>(c.Sweeps);
        }
        lossless = lossless && ok;
        std::printf("%c     %8.1f %6.1f %13llu %13.0f %14.0f %12.0f %11llu%s %s\n", 'A' + m, list.bytes / 1e6,
                    list.bytes / 1e6 / runSeconds, static_cast<unsigned long long>(c.WordsRead), listWords, expected, sum,
                    static_cast<unsigned long long>(c.Sweeps), derived.c_str(), ok ? "" : "LOST");
    }
    std::printf("Readout threads, share of each thread's life (%%): Fifo Watch: bulk reads, status steps, waits for a\n"
                "free buffer, processor time; Buffer Write: list writing, decoding, waits for data, processor time\n");
    std::printf("module  read status  wait   cpu |  list decode  wait   cpu | blocks   KiB/block\n");
    for (int m = 0; m < modules; ++m) {
        const Counters& r = log[m];
        auto share = [&](const char* key, const char* life) {
            const auto k = r.find(key), l = r.find(life);
            return k == r.end() || l == r.end() || l->second <= 0 ? -1.0 : 100.0 * k->second / l->second;
        };
        const auto at = [&](const char* key) { return r.count(key) ? r.at(key) : 0.0; };
        std::printf("%c     %5.1f %6.1f %5.1f %5.1f | %5.1f %6.1f %5.1f %5.1f | %7.0f %8.1f\n", 'A' + m,
                    share("read_ns", "watch_ns"), share("status_ns", "watch_ns"), share("free_wait_ns", "watch_ns"),
                    share("watch_cpu_ns", "watch_ns"), share("list_ns", "write_ns"), share("eval_ns", "write_ns"),
                    share("filled_wait_ns", "write_ns"), share("write_cpu_ns", "write_ns"), at("blocks"),
                    at("blocks") > 0 ? at("bytes") / at("blocks") / 1024 : 0.0);
    }
    return lossless;
}

// One row: a server of its own, started, halted after `seconds`, finished and compared.
RunResult RunRow(const Row& row, int modules, double seconds, std::string folder, const std::string& iniLines)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string log = std::string(temp) + "korv_acquire_bench_" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("KORV_READOUT_LOG", log.c_str());

    ServerRun run;
    run.ini = "devices=" + std::to_string(modules) + "\nupdaterate=1000\n" + iniLines + "\n";
    run.simulation = "devices=" + std::to_string(modules) + "\nrate=max\n" + row.simulation;
    run.files.push_back({"bench.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=" + folder + "BENCH.lum\r\n"});
    for (int m = 0; m < modules; ++m) {
        std::string settings = *row.moduleLines ? std::string("[VEROR ") + static_cast<char>('A' + m) + "]\r\n" + row.moduleLines : "";
        if (row.derived && m == 0) settings += DerivedSpectra(modules);
        if (!settings.empty()) run.files.push_back({kSettingsFiles[m], settings});
    }
    run.arguments = "/run=bench.ctl";
    // The list files of an earlier row go first: the server would ask before overwriting them.
    for (int m = 0; m < modules; ++m) DeleteFileA(ListName(folder, modules, m).c_str());
    ServerProcess server(run);
    SetEnvironmentVariableA("KORV_READOUT_LOG", nullptr);
    RunResult result;
    HWND window = server.WaitForStartup(kStartupMs);
    if (!window) {
        std::printf("korv.exe did not start\n");
        return result;
    }
    Sleep(1000); // the control file's settings
    if (folder.empty()) folder = server.Folder();

    const ULONGLONG start = GetTickCount64();
    const MachineTimes before = ReadMachineTimes();
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    Sleep(static_cast<DWORD>(seconds * 1000));
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    const ULONGLONG halted = GetTickCount64();
    const MachineTimes after = ReadMachineTimes();
    std::vector<StatusData> status;
    bool finished = false;
    ULONGLONG idleSince = 0;
    while (GetTickCount64() - halted < kFinishMs) {
        Sleep(200);
        if (!SpectrumStates(server.Store(), modules, &status)) continue;
        // Idle, and every module's readout has ended (its line in the readout log; a server
        // that writes no log is taken as finished 5 s after it went idle).
        const bool idle = std::all_of(status.begin(), status.end(), [](const StatusData& s) { return s.state == 0; });
        if (!idle) idleSince = 0;
        else if (!idleSince) idleSince = GetTickCount64();
        const std::vector<Counters> ended = ReadoutLog(log, modules);
        finished = idle && (std::all_of(ended.begin(), ended.end(), [](const Counters& c) { return !c.empty(); }) ||
                            GetTickCount64() - idleSince > 5000);
        if (finished) break;
    }
    const double runSeconds = static_cast<double>(halted - start) / 1000.0;
    const double drainSeconds = static_cast<double>(GetTickCount64() - halted) / 1000.0;
    FerroxControlBlock control{};
    if (!finished || !ReadSimulationControl(server.ControlBlock(), &control)) {
        std::printf("the run did not finish within %d s\n", kFinishMs / 1000);
        return result;
    }
    for (const std::string& line : server.UiLog()) std::printf("  message: %s\n", line.c_str());
    const double idle = after.all > before.all ? 100.0 * (after.idle - before.idle) / (after.all - before.all) : -1;
    std::printf("%d module(s), run %.2f s, drain %.2f s; processors of the machine idle during the run: %.0f %%\n",
                modules, runSeconds, drainSeconds, idle);
    result.made = true;
    result.lossless = ReportModules(row, modules, folder, runSeconds, control, ReadoutLog(log, modules));
    DeleteFileA(log.c_str());
    PostMessageA(window, WM_COMMAND, CmdExit, 0);
    server.WaitExit(20000);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int modules = std::clamp(argc > 1 ? std::atoi(argv[1]) : 4, 1, 4);
    const double seconds = std::max(argc > 2 ? std::atof(argv[2]) : 5.0, 0.5);
    std::string folder = argc > 3 ? argv[3] : "";
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    const std::string rows = argc > 4 ? std::string(",") + argv[4] + "," : ",all,";
    const std::string iniLines = argc > 5 ? argv[5] : "";
    bool made = true, lossless = true;
    for (const Row& row : kRows) {
        if (rows != ",all," && rows.find(std::string(",") + row.name + ",") == std::string::npos) continue;
        std::printf("\n== %s: %s\n", row.name, row.what);
        std::fflush(stdout);
        const RunResult r = RunRow(row, modules, seconds, folder, iniLines);
        made = made && r.made;
        lossless = lossless && r.lossless;
        std::fflush(stdout);
    }
    return !made ? 2 : lossless ? 0 : 1;
}
