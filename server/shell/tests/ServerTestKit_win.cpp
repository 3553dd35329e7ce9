/*
 * Starts the server in a temporary folder of its own and lets a test watch and drive it from
 * outside, through files, windows, shared memory and window messages. The run's constructor writes
 * the configuration, hands the folder and store names over in the environment and starts the
 * program; the log and store readers then find the output by those same names. The dialog watcher
 * and the peer window each run a thread that fills a list under a mutex, while the test thread
 * polls copies of it with WaitUntil. Commands go through a slot in a shared section followed by a
 * message, and the reply is read back from the same section. The destructors end the processes and
 * threads, and the run's folder goes last.
 */
#include "ServerTestKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ChildJob_win.h"
#include "FerroxSimControl.h"
#include "Messages.h"
#include "ModalUi.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

namespace {

// Raised before each use, so the first run of a process is number 1. Being atomic, it gives runs
// started from different threads different numbers.
std::atomic<int> gRunNumber;

// The set copied when a run omits libraries. A name in ServerRun::omit that is not listed here has
// no effect.
constexpr const char* kProgramFiles[] = {"korv.exe", "ROVUD.dll", "KORVROI.dll", "ferrox.dll", "PORTEX.dll"};

// Used for file names and environment variable names, both of which Windows compares without
// regard to case.
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return _stricmp(a.c_str(), b.c_str()) == 0;
}

// The register writes still in the simulation's ring, oldest first.
template <typename F>
void ForEachLoggedWrite(const FerroxControlBlock& block, F visit)
{
    // WriteLogNext is used as a running count, not as a position in the ring; the modulo below
    // turns it into one. With a ring of N entries and a count of N + 3, the loop runs from 3 to N
    // + 2 and so reads slots 3 to N - 1, then 0 to 2.
    const uint32_t end = block.WriteLogNext;
    const uint32_t from = end > kFerroxWriteLogSize ? end - kFerroxWriteLogSize : 0u;
    for (uint32_t i = from; i < end; ++i) visit(block.WriteLog[i % kFerroxWriteLogSize]);
}

// Binary mode keeps line feeds as they are, and an existing file of that name is replaced.
void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The folder must end with a backslash, because names are appended to it directly. The contents go
// first, since RemoveDirectoryA removes only an empty directory.
void RemoveFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Without this the recursion would enter the folder itself again and then its parent.
            if (name == "." || name == "..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(folder + name + "\\");
            else DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(find, &found));
        // Closed before the folder is removed: an open search handle can keep the directory in
        // place.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

// The test process's environment with the variables of `overrides` replaced.
std::string EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    // The layout CreateProcess expects: "name=value" entries that each end with a null, and one
    // more null after the last.
    std::string block;
    char* env = GetEnvironmentStringsA();
    for (const char* p = env; *p; p += std::strlen(p) + 1) {
        const std::string entry = p;
        // Windows keeps per-drive directories in entries such as "=C:=C:\dir". Their name comes
        // out empty here, matches no override, and they are passed on unchanged.
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& o : overrides) replaced = replaced || SameNameNoCase(o.first, name);
        if (!replaced) block += entry + '\0';
    }
    FreeEnvironmentStringsA(env);
    // An override with an empty value removes the variable. A run with the display program gives
    // ROVUD_NO_CLIENT that way, so a value set in the test's own environment does not reach the
    // server.
    for (const auto& o : overrides)
        if (!o.second.empty()) block += o.first + "=" + o.second + '\0';
    block += '\0';
    return block;
}

// Walks the top-level windows of the class, each search going on behind the window found before. A
// pid of 0 accepts a window of any process.
HWND FindWindowOfProcess(const char* className, DWORD pid)
{
    for (HWND w = FindWindowExA(nullptr, nullptr, className, nullptr); w;
         w = FindWindowExA(nullptr, w, className, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (pid == 0 || owner == pid) return w;
    }
    return nullptr;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

} // namespace

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    // Cutting behind the last backslash keeps it: "C:\t\bin\a.exe" gives "C:\t\bin\".
    return folder.substr(0, folder.rfind('\\') + 1);
}

HWND ProcessDialog(DWORD pid, const char* caption)
{
    // "#32770" is the window class of system dialogs. The search goes on past dialogs of other
    // processes and hidden ones, so one of those with the same caption does not hide the wanted
    // one.
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", caption)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == pid && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

std::vector<uint32_t> SpectrumCounts(int s, size_t channels)
{
    char name[32];
    std::snprintf(name, sizeof name, kCountsSectionFmt, s);
    std::vector<uint32_t> counts;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return counts;
    // A length of 0 maps the whole section, whatever its size. VirtualQuery then tells how much
    // was mapped, counted in whole pages.
    if (const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(view, &info, sizeof info);
        if (info.RegionSize >= channels * sizeof(uint32_t)) {
            const auto* first = static_cast<const uint32_t*>(view);
            counts.assign(first, first + channels);
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(map);
    return counts;
}

std::vector<double> SpectrumValuesOf(int s)
{
    char name[32];
    std::snprintf(name, sizeof name, kValueSectionFmt, s);
    std::vector<double> values;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return values;
    if (const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, kValueSectionBytes)) {
        const auto* first = static_cast<const double*>(view);
        // The result holds either all SpectrumValue::Count values or none, so a caller that has
        // checked for empty can use any of those indices.
        values.assign(first, first + SpectrumValue::Count);
        UnmapViewOfFile(view);
    }
    CloseHandle(map);
    return values;
}

namespace {

// GetStatusData of the data-exchange library on `store` for spectrum s: -1 when the library
// or the function is missing, else what the function returns.
int GetStoredStatus(const std::string& store, int s, StatusData* out)
{
    // The library names its store by the variable when it is loaded.
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    // Loading and freeing on each call lets the next call name another store. If the library were
    // already loaded in this process, LoadLibraryA would only raise its reference count and the
    // variable would not be read again.
    HMODULE library = LoadLibraryA("ROVUD.dll");
    // The environment belongs to the whole process, so calls for different stores must not overlap
    // on several threads.
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return -1;
    using GetStatusFn = int (*)(StatusData*, int);
    const auto get = reinterpret_cast<GetStatusFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetStatusData")));
    const int r = get ? get(out, s) : -1;
    FreeLibrary(library);
    return r;
}

} // namespace

bool StoredStatusRecord(const std::string& store, int s, StatusData* out)
{
    const int r = GetStoredStatus(store, s, out);
    // Both -1 (no library or function) and a returned 0 count as no record. Callers should use
    // `out` only after true.
    return r != -1 && r != 0;
}

uint32_t PublishedState(const std::string& store, int s)
{
    // Zeroed first, so the state reads 0 if the library's function fills nothing in. The separate
    // value for -1 keeps a library that did not load from passing for state 0.
    StatusData st{};
    return GetStoredStatus(store, s, &st) == -1 ? 0xFFFFFFFFu : st.state;
}

PublishedRecords ReadPublishedRecords(const std::string& store)
{
    // Starts zeroed with `read` false. One load of the library serves all the records, so they
    // come from the same store.
    PublishedRecords out;
    SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
    HMODULE library = LoadLibraryA("ROVUD.dll");
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return out;
    auto bound = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    const auto setting = reinterpret_cast<int (*)(SettingData*, int)>(bound("GetSettingData"));
    const auto tav = reinterpret_cast<int (*)(TAVSetting*, int)>(bound("GetTAVSetting"));
    const auto def = reinterpret_cast<int (*)(DefData*)>(bound("GetDefData"));
    const auto dat = reinterpret_cast<int (*)(DatSetting*)>(bound("GetDatSetting"));
    const auto replay = reinterpret_cast<int (*)(ReplaySetting*)>(bound("GetReplaySetting"));
    const auto sc = reinterpret_cast<int (*)(ScSetting*, int)>(bound("GetScSetting"));
    // All or nothing: if one function is missing, none is called and `read` stays false. The
    // functions' results are not looked at, so `read` tells that they were called, not that each
    // record was stored.
    if (setting && tav && def && dat && replay && sc) {
        for (int s = 0; s < kMaxSpectra; ++s) setting(&out.setting[s], s);
        for (int m = 0; m < kMaxModules; ++m) {
            tav(&out.tav[m], m);
            sc(&out.sc[m], m);
        }
        def(&out.def);
        dat(&out.dat);
        replay(&out.replay);
        out.read = true;
    }
    FreeLibrary(library);
    return out;
}

bool WaitPublishedStates(const ServerProcess& server, int modules, uint32_t state, int timeoutMs)
{
    return WaitUntil(
        [&] {
            // All modules must show the state within one pass; one that had it earlier and has
            // moved on since counts as not there. Each check loads the library anew through
            // PublishedState.
            for (int m = 0; m < modules; ++m)
                if (PublishedState(server.Store(), m) != state) return false;
            return true;
        },
        timeoutMs);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Takes off the carriage return that binary mode leaves: "a\r\n" gives "a". Blank lines
        // stay as empty entries, and a last line without a line end is still returned.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ReadSimulationControl(const std::string& name, FerroxControlBlock* out)
{
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!map) return false;
    bool ok = false;
    if (const void* p = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) {
        // Copied whole, so the caller works on a snapshot after the view is gone. The mark is
        // checked on the copy, so `out` may have been overwritten even when the result is false.
        std::memcpy(out, p, sizeof *out);
        ok = out->Magic == kFerroxControlMagic;
        UnmapViewOfFile(p);
    }
    CloseHandle(map);
    return ok;
}

DelayWords DelayRegisters(const FerroxControlBlock& block)
{
    // Entries come oldest first, so a later write to a register replaces the earlier one. A write
    // of 7 to register 0x42 sets w[2] to 7.
    DelayWords w{-1, -1, -1, -1};
    ForEachLoggedWrite(block, [&](const FerroxWriteLogEntry& e) {
        if (e.Module == 0 && e.Reg >= 0x40 && e.Reg <= 0x43) w[e.Reg - 0x40] = e.Value;
    });
    return w;
}

int LastDacCode(const std::string& controlBlock, int module, int channel)
{
    // 64 kB of log: not on the stack of a test thread.
    auto block = std::make_unique<FerroxControlBlock>();
    if (!ReadSimulationControl(controlBlock, block.get())) return -1;
    // A DAC write takes two steps: register 0x38 supplies the code, then 0x37 names the channel
    // that receives it. Writing 0x1230 to 0x38 makes the code 0x123; 0x32 to 0x37 then gives it to
    // channel 2. If the 0x38 write has already left the ring, `code` is still -1 and so is the
    // result.
    int code = -1, last = -1;
    ForEachLoggedWrite(*block, [&](const FerroxWriteLogEntry& e) {
        if (e.Module != module) return;
        if (e.Reg == 0x38) code = e.Value >> 4;
        if (e.Reg == 0x37 && (e.Value & 0x0F) == channel) last = code;
    });
    return last;
}

// Everything the server reads at its start is written before the process is created. If the start
// fails, process_ stays null, Started() is false, and the destructor still removes the folder.
ServerProcess::ServerProcess(const ServerRun& run)
{
    // Process id and run number keep the names of runs apart. In process 4120 the first run gets
    // the folder "korvrun_4120_1", the control block "KORVSIM_4120_1" and the store "kt4120_1".
    const std::string tag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++gRunNumber);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "korvrun_" + tag + "\\";
    // Process ids come back under Wine: a folder that a killed test left under this name goes
    // first, so that no file of another run reaches this server.
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, and a missing folder
    // is no error.
    std::filesystem::remove_all(folder_, ignored);
    CreateDirectoryA(folder_.c_str(), nullptr);
    control_ = "KORVSIM_" + tag;
    store_ = "kt" + tag;
    if (!run.ini.empty()) WriteFileText(folder_ + "KORV.INI", run.ini);
    WriteFileText(folder_ + "ferroxsim.ini", "control=" + control_ + "\n" + run.simulation);
    // Written after the two configuration files, so an entry named KORV.INI or ferroxsim.ini
    // replaces the one above.
    for (const auto& file : run.files) WriteFileText(folder_ + file.first, file.second);
    std::string programFolder = ProgramFolder();
    // The display program works in the start folder: its colours there, as tools/run.sh puts
    // them (a file of the run's own stays).
    if (run.displayProgram) CopyFileA((programFolder + "VORLIX.COL").c_str(), (folder_ + "VORLIX.COL").c_str(), TRUE);

    // Windows looks for a program's libraries in the program's own folder first. To make one
    // missing, the program itself has to start from a folder without it.
    if (!run.omit.empty()) {
        const std::string own = folder_ + "bin\\";
        CreateDirectoryA(own.c_str(), nullptr);
        for (const char* file : kProgramFiles) {
            bool omitted = false;
            for (const std::string& o : run.omit) omitted = omitted || SameNameNoCase(o, file);
            if (!omitted) CopyFileA((programFolder + file).c_str(), (own + file).c_str(), FALSE);
        }
        programFolder = own;
    }
    const std::string program = programFolder + "korv.exe";
    // The quotes keep a path with spaces together as the first argument.
    std::string commandLine = "\"" + program + "\"";
    if (!run.arguments.empty()) commandLine += " " + run.arguments;
    std::string env = EnvironmentBlock({{"ROVUD_STORE", store_},
                                        {"ROVUD_LOG", folder_ + "rovud.log"},
                                        {"ROVUD_NO_CLIENT", run.displayProgram ? "" : "1"},
                                        {"KORV_UI_AUTO", run.uiAnswer},
                                        {"KORV_UI_LOG", folder_ + "ui.log"},
                                        {"FERROXSIM_INI", folder_ + "ferroxsim.ini"}});
    PROCESS_INFORMATION pi = {};
    if (StartEndingWithThisProcess(program.c_str(), commandLine, pi, env.data(), folder_.c_str())) {
        // Only the process handle is kept; the waits, the exit code and the destructor need it.
        // Closing the thread handle does not affect the running thread.
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        pid_ = pi.dwProcessId;
    }
}

ServerProcess::~ServerProcess()
{
    if (process_) {
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 99);
            // TerminateProcess returns before the process is gone. The wait lets it release its
            // files, which could not be deleted while it holds them.
            WaitForSingleObject(process_, 10000);
        }
        CloseHandle(process_);
    }
    // A ratemeter or display program that the server started outlives it and would hold the
    // sections that the next test's server creates: they go too (windows of this process stay).
    for (const char* className : {kScalerClass, kFrameClass}) {
        // The search goes by window class over the whole desktop, not by who started the program.
        // Tests running side by side would end each other's programs, which is why they share one
        // lock.
        for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, className, nullptr)) != nullptr;) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == GetCurrentProcessId()) continue;
            if (HANDLE program = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
                TerminateProcess(program, 99);
                WaitForSingleObject(program, 10000);
                CloseHandle(program);
            }
        }
    }
    RemoveFolder(folder_);
}

HWND ServerProcess::WaitForWindow(int timeoutMs) const
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowOfProcess(kServerClass, pid_)) != nullptr; }, timeoutMs);
    return found;
}

HWND ServerProcess::WaitForStartup(int timeoutMs) const
{
    // One deadline covers both waits. With 5000 ms and a window that appears after 1200 ms, about
    // 3800 ms remain for the log; with nothing left, WaitUntil still checks the log once.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
    HWND window = WaitForWindow(timeoutMs);
    if (!window) return nullptr;
    auto started = [&] {
        const std::vector<std::string> log = RovudLog();
        return std::find(log.begin(), log.end(), "ClientExec") != log.end();
    };
    const ULONGLONG now = GetTickCount64();
    return WaitUntil(started, now < end ? static_cast<int>(end - now) : 0) ? window : nullptr;
}

bool ServerProcess::WaitExit(int timeoutMs, DWORD* code) const
{
    // A time-out of -1 becomes INFINITE in the cast and waits without limit. `code` is written
    // only when the process has ended.
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return false;
    if (code) GetExitCodeProcess(process_, code);
    return true;
}

std::vector<std::string> ServerProcess::RovudLog() const
{
    std::vector<std::string> lines = ReadLines(folder_ + "rovud.log");
    // "4120 ClientExec" becomes "ClientExec". A line without a space stays whole, because npos + 1
    // is 0.
    for (std::string& line : lines) line = line.substr(line.find(' ') + 1);
    return lines;
}

namespace {

// The lines of the UI log whose entries are (or are not) only logged: self-closing messages and
// notes (kinds 7 and 8). A line that does not begin with "<kind>|" continues the entry above it
// (a text with a line feed).
std::vector<std::string> UiLogLines(const std::string& path, bool logOnly)
{
    std::vector<std::string> out;
    // Carries the decision for an entry over to its continuation lines. Lines before the first
    // entry belong to none and are dropped.
    bool take = false;
    for (const std::string& line : ReadLines(path)) {
        const size_t bar = line.find('|');
        // Only digits may stand before the first bar. In "7|Info|Text" the bar and the first
        // non-digit are both at 1, so an entry begins; in "a|b" they are at 1 and 0, so the line
        // continues the one above.
        if (bar != std::string::npos && bar > 0 && line.find_first_not_of("0123456789") == bar) {
            const int kind = std::atoi(line.c_str());
            take = (kind == ModalShown || kind == ModalNote) == logOnly;
        }
        if (take) out.push_back(line);
    }
    return out;
}

} // namespace

std::vector<std::string> ServerProcess::UiLog() const
{
    // Uses the same split as LogOnlyLines with the opposite choice, so an entry appears in exactly
    // one of the two lists.
    return UiLogLines(folder_ + "ui.log", false);
}

std::vector<std::string> ServerProcess::LogOnlyLines() const
{
    return UiLogLines(folder_ + "ui.log", true);
}

ProgramOfWindow::~ProgramOfWindow()
{
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
}

HWND ProgramOfWindow::Wait(int timeoutMs)
{
    WaitUntil([&] { return (window_ = FindWindowA(className_, nullptr)) != nullptr; }, timeoutMs);
    // The process is opened once. A later call may return a newer window, but the program held,
    // and ended by the destructor, remains the first.
    if (window_ && !process_) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window_, &pid);
        process_ = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    }
    return window_;
}

bool ProgramOfWindow::Ended(int timeoutMs) const
{
    // Also false when no program is held, so false alone does not prove that one is still running.
    return process_ && WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

// The thread starts in the last initialiser. thread_ is declared last in the class, so the lock,
// lists and counters that Run uses exist by then; keep it there.
InfoWatcher::InfoWatcher(DWORD pid, Press press) : pid_(pid), press_(press), thread_([this] { Run(); }) {}

InfoWatcher::~InfoWatcher()
{
    // The flag is read once per pass, so the join may take a pass and its pause of 20 ms. Joining
    // is required: destroying a thread object that is still joinable ends the program.
    stop_ = true;
    thread_.join();
}

void InfoWatcher::Run()
{
    while (!stop_) {
        int shown = 0;
        for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", "KORV - Info"); w;
             w = FindWindowExA(nullptr, w, "#32770", "KORV - Info")) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            // A dialog becomes visible once its text is set.
            if ((pid_ != 0 && owner != pid_) || !IsWindowVisible(w)) continue;
            ++shown;
            // Counted before its text is published, so that a waiter who saw the text never
            // reads the count of the pass before.
            if (shown > shown_) shown_ = shown;
            std::lock_guard<std::mutex> guard(lock_);
            bool known = false;
            // A dialog is recognised by its window handle, so one that stays open over many passes
            // gives one text and gets one button press.
            for (HWND s : seen_) known = known || s == w;
            if (known) continue;
            // Holds 1099 characters and the terminator; a longer text is cut there.
            char text[1100] = {};
            GetDlgItemTextA(w, 166, text, sizeof text);
            seen_.push_back(w);
            texts_.push_back(text);
            // Posted, not sent: the watcher holds the lock here and must not wait for the dialog
            // to act on the button.
            if (press_ != Press::Nothing) PostMessageA(w, WM_COMMAND, press_ == Press::Ok ? IDOK : IDCANCEL, 0);
        }
        // Within a pass the count can only rise; it falls here, once all dialogs have been looked
        // at. If one of two closes, the count stays 2 until the pass ends and then becomes 1.
        shown_ = shown;
        Sleep(20);
    }
}

std::vector<std::string> InfoWatcher::Texts()
{
    std::lock_guard<std::mutex> guard(lock_);
    return texts_;
}

bool InfoWatcher::WaitForText(const std::string& text, int timeoutMs)
{
    return WaitUntil([&] { return HasLine(Texts(), text); }, timeoutMs);
}

bool InfoWatcher::WaitUntilNoneShown(int timeoutMs)
{
    // The count is 0 before the first dialog has been noticed too, so wait for a dialog's text
    // before waiting for it to go.
    return WaitUntil([&] { return shown_ == 0; }, timeoutMs);
}

PeerWindow::PeerWindow(const char* className) : className_(className)
{
    // Set before the thread starts, because WndProc compares each message with it.
    statusMessage_ = RegisterWindowMessageA(kStatusMessageName);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A window's messages go to the thread that created it, so the window is created on the thread
    // that runs the loop. The constructor waits for the event so that Window() can be used when it
    // returns.
    thread_ = std::thread([this, ready] {
        threadId_ = GetCurrentThreadId();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className_.c_str();
        // A second object with the same class name fails to register it again and uses the
        // existing class, which has the same window procedure.
        RegisterClassA(&wc);
        // Hidden, but an ordinary top-level window: a message-only window would not receive
        // broadcasts.
        window_ = CreateWindowExA(0, className_.c_str(), className_.c_str(), WS_OVERLAPPED, 0, 0, 100, 100,
                                  nullptr, nullptr, wc.hInstance, this);
        SetEvent(ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    });
    WaitForSingleObject(ready, 10000);
    CloseHandle(ready);
}

PeerWindow::~PeerWindow()
{
    // Only the creating thread may destroy the window, so it is asked to close: WM_CLOSE leads to
    // WM_DESTROY, which posts the quit message that ends the loop. Without a window the quit
    // message goes straight to the thread.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    else PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

LRESULT CALLBACK PeerWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object arrives with WM_NCCREATE and is stored in the window. Some messages come earlier,
    // which is why `self` is checked for null below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<PeerWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && (message == WM_COMMAND || message == self->statusMessage_)) {
        const char* kind = message == WM_COMMAND ? "WM_COMMAND" : "KORVStatus";
        char line[96];
        // Only the low word of wParam is logged, so 0x000100A0 appears as 160; lParam is signed,
        // so -1 appears as "-1".
        std::snprintf(line, sizeof line, "%s %u %lld", kind, static_cast<unsigned>(LOWORD(wParam)),
                      static_cast<long long>(lParam));
        std::lock_guard<std::mutex> guard(self->lock_);
        self->log_.push_back(line);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<std::string> PeerWindow::Log()
{
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

bool PeerWindow::WaitFor(const std::string& line, int timeoutMs)
{
    // Compares whole lines, such as "WM_COMMAND 101 0". The log is never cleared, so a line that
    // came before the call counts as well.
    return WaitUntil([&] { return HasLine(Log(), line); }, timeoutMs);
}

namespace {

// The slot covers bytes 800 to 879. The 144 bytes from 880 up to the reply at 1024 belong to what
// follows the slot.
constexpr size_t kSlotOffset = 800;
constexpr size_t kSlotBytes = 80;
constexpr size_t kReplyOffset = 1024;

} // namespace

// Windows gives every process the same number for the same message name, so client and server
// agree on it without exchanging it.
NearControlClient::NearControlClient(HWND server)
    : server_(server), message_(RegisterWindowMessageA(kNearControlMessageName))
{
}

NearControlClient::~NearControlClient()
{
    if (view_) UnmapViewOfFile(view_);
    if (map_) CloseHandle(map_);
}

char* NearControlClient::Texts()
{
    // Opened on demand and then kept. While the server has not made the section the result is null
    // and the next call tries again, which WaitForSection relies on.
    if (!view_) {
        map_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "KORV_CM_0");
        if (!map_) return nullptr;
        view_ = static_cast<char*>(MapViewOfFile(map_, FILE_MAP_ALL_ACCESS, 0, 0, kTextSectionBytes0));
    }
    return view_;
}

bool NearControlClient::WaitForSection(int timeoutMs)
{
    return WaitUntil([&] { return Texts() != nullptr; }, timeoutMs);
}

bool NearControlClient::WriteSlot(const std::string& bytes, const std::string& after)
{
    char* texts = Texts();
    // Both sizes are checked before anything is copied, so a refused call changes nothing. `after`
    // may have up to 144 bytes and thus cannot reach the reply area.
    if (!texts || bytes.size() > kSlotBytes || after.size() > kReplyOffset - kSlotOffset - kSlotBytes) return false;
    std::memcpy(texts + kSlotOffset, bytes.data(), bytes.size());
    std::memcpy(texts + kSlotOffset + kSlotBytes, after.data(), after.size());
    return true;
}

bool NearControlClient::WriteReply(const std::string& text)
{
    char* texts = Texts();
    // A text as long as the area is refused, because the terminator needs the last byte.
    if (!texts || text.size() >= kTextSectionBytes0 - kReplyOffset) return false;
    std::memcpy(texts + kReplyOffset, text.c_str(), text.size() + 1);
    return true;
}

std::string NearControlClient::Reply()
{
    const char* texts = Texts();
    if (!texts) return {};
    const char* reply = texts + kReplyOffset;
    // The length is limited to the area, so a reply without a terminator ends at the section's
    // end.
    return std::string(reply, strnlen(reply, kTextSectionBytes0 - kReplyOffset));
}

NearControlClient::Answer NearControlClient::Run(const std::string& line, UINT code, LPARAM lParam, int timeoutMs)
{
    // A line of 100 characters is cut to 79, and the terminator fills the 80th byte. A shorter
    // line leaves the old bytes behind its terminator as they were.
    std::string slot = line.substr(0, kSlotBytes - 1);
    slot.push_back('\0');
    if (!WriteSlot(slot)) return {};
    return Send(code, lParam, timeoutMs);
}

NearControlClient::Answer NearControlClient::RunWhenFree(const std::string& line, int timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        Answer answer = Run(line);
        // Any reply of exactly "failed\n" is tried again, whatever its cause; when the time is up,
        // that last refusal is returned. Each attempt has the 10 s time-out of Run, so a call can
        // last longer than `timeoutMs`.
        if (!answer.answered || answer.reply != "failed\n" || GetTickCount64() >= end) return answer;
        Sleep(50);
    }
}

NearControlClient::Answer NearControlClient::Send(UINT code, LPARAM lParam, int timeoutMs)
{
    Answer answer;
    if (!Texts()) return answer;
    DWORD_PTR result = 0;
    // Returns 0 on a time-out, and gives up early if Windows considers the server hung.
    answer.answered = SendMessageTimeoutA(server_, message_, code, lParam, SMTO_ABORTIFHUNG,
                                          static_cast<UINT>(timeoutMs), &result) != 0;
    answer.result = static_cast<LRESULT>(result);
    // Read after the message has returned, when the server has handled it. If `answered` is false,
    // this may be the reply to an earlier command.
    answer.reply = Reply();
    return answer;
}
