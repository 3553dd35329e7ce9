// Test kit for the server program: korv.exe started in a folder of its own, the windows that
// the tests put beside it (a display frame, a listener of the broadcasts) and a watcher of its
// self-closing messages. Every test that uses it creates or finds the system's windows and
// holds the ctest lock korv_windows.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SettingsRecords.h"

// How to start the server.
struct ServerRun {
    std::string ini = "devices=1\n";     // KORV.INI (empty: no file)
    std::string simulation = "devices=1\n"; // ferroxsim.ini; a "control=" line of its own is added
    std::string arguments;              // the command line after the program name
    std::string uiAnswer = "1";         // KORV_UI_AUTO: the answer of every message box ("" unset)
    // The server starts the display program (ClientExec) as it does for a user, in the start
    // folder, which then gets the program folder's VORLIX.COL; otherwise ROVUD_NO_CLIENT keeps
    // it from doing so.
    bool displayProgram = false;
    // Libraries left out of the program folder: the program and the others are then copied into
    // a folder of the run's own.
    std::vector<std::string> omit;
    // Further files of the start folder: name, content.
    std::vector<std::pair<std::string, std::string>> files;
};

// A korv.exe that runs while the object lives; the destructor ends it, and a display program or
// ratemeter of another process that outlived it, on every path and removes its folder. The
// environment names a data-exchange store, ROVUD log, UI log and simulation configuration of its
// own, inherited by the programs the server starts.
class ServerProcess {
public:
    explicit ServerProcess(const ServerRun& run = ServerRun{});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD Pid() const { return pid_; }
    // The start folder (KORV.INI, the logs); ends with a backslash.
    const std::string& Folder() const { return folder_; }
    // The main window "KORV Server" of this process, or null after the time-out.
    HWND WaitForWindow(int timeoutMs) const;
    // The main window of a server that has finished its start-up (the display program asked
    // for: "ClientExec" in the ROVUD log), or null after the time-out. Commands posted before
    // would meet the start-up's pauses, which let messages through.
    HWND WaitForStartup(int timeoutMs) const;
    // True when the process ended within the time-out; its exit code then.
    bool WaitExit(int timeoutMs, DWORD* code = nullptr) const;
    // The lines of the ROVUD log without the process id, and of the UI log ("kind|caption|text"):
    // the requests (message boxes, dialogs, programs), or the lines only logged (self-closing
    // messages shown, kind 7, and notes on the run, kind 8).
    std::vector<std::string> RovudLog() const;
    std::vector<std::string> UiLog() const;
    std::vector<std::string> LogOnlyLines() const;
    // The name of the simulation's control block.
    const std::string& ControlBlock() const { return control_; }
    // The name of the run's own data-exchange store (ROVUD_STORE): a process that loads
    // ROVUD.DLL with it set reads the server's records.
    const std::string& Store() const { return store_; }

private:
    std::string folder_;
    std::string control_;
    std::string store_;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// The simulation of tools/run/ferroxsim.ini at twice its rate (for "ServerRun::simulation",
// after its "devices=" line): one peak on each input in turn, at these channels of a spectrum
// with bitshift 0, kPeakWidth channels wide.
inline constexpr int kPeaks[4] = {200, 400, 600, 800};
inline constexpr int kPeakWidth = 8;
inline const std::string kPeakSimulation = "rate=2000\nevents=2\ntimes=peaks\npeaks=200,400,600,800\npeakwidth=8\n";

// The programs together as a user starts them: one simulated module with the peaks above, the
// server starting the display program, every question answered with `answer` ("7": No, as to
// the closing "Save Settings ?").
inline ServerRun UserSession(const std::string& ini, const std::string& answer = "7")
{
    ServerRun run;
    run.ini = ini;
    run.simulation = "devices=1\n" + kPeakSimulation;
    run.displayProgram = true;
    run.uiAnswer = answer;
    return run;
}

// Reads a file's lines (without line ends); none when it does not exist.
std::vector<std::string> ReadLines(const std::string& path);
// A file's bytes; empty when it does not exist.
std::string ReadWholeFile(const std::string& path);
// The control block of the simulated modules ("control=" of ferroxsim.ini, ServerProcess's
// ControlBlock()) as it stands; false when it is not there.
struct FerroxControlBlock;
bool ReadSimulationControl(const std::string& name, FerroxControlBlock* out);
// From the simulated modules' register-write log (the writes still in its ring): the last
// values written to registers 0x40..0x43 of module A, the input delays (-1: not written).
using DelayWords = std::array<int, 4>;
DelayWords DelayRegisters(const FerroxControlBlock& block);
// The code last written to a DAC channel of module m (0x38 = code << 4, then 0x37 = channel |
// 0x30), read from the named control block; -1 when none is in the log or there is no block.
int LastDacCode(const std::string& controlBlock, int module, int channel);
// The visible dialog of process `pid` with that caption, or null.
HWND ProcessDialog(DWORD pid, const char* caption);
// The folder of the running test program (build/win/bin), ending with a backslash.
std::string ProgramFolder();
// The first `channels` counts of spectrum s as another process reads them ("KORV_S0_%d");
// empty when the section is not there or is shorter.
std::vector<uint32_t> SpectrumCounts(int s, size_t channels);
// The values of spectrum s as another process reads them ("KORV_CT_%d", by the SpectrumValue
// indices: real time, sums, calibration); empty when the section is not there.
std::vector<double> SpectrumValuesOf(int s);
// The status record of spectrum s as the server published it, read from its data-exchange
// store (ServerProcess::Store()); false when it cannot be read.
struct StatusData;
bool StoredStatusRecord(const std::string& store, int s, StatusData* out);
// The state word of spectrum s's published status record (0 while none is stored); 0xFFFFFFFF
// when the data-exchange library cannot be loaded.
uint32_t PublishedState(const std::string& store, int s);
// The settings records as the server published them in its data-exchange store, as the display
// program and the ratemeter read them; `read` false when the library cannot be loaded.
struct PublishedRecords {
    bool read = false;
    SettingData setting[kMaxSpectra] = {};
    TAVSetting tav[kMaxModules] = {};
    DefData def = {};
    DatSetting dat = {};
    ReplaySetting replay = {};
    ScSetting sc[kMaxModules] = {};
};
PublishedRecords ReadPublishedRecords(const std::string& store);

// Finds the server's "KORV - Info" dialogs (of one process, or any with pid 0), reads their
// text (control 166) and presses OK or End, or nothing.
class InfoWatcher {
public:
    enum class Press { Nothing, Ok, End };
    explicit InfoWatcher(DWORD pid, Press press = Press::Nothing);
    ~InfoWatcher();
    InfoWatcher(const InfoWatcher&) = delete;
    InfoWatcher& operator=(const InfoWatcher&) = delete;

    // Every text seen so far, one entry per dialog, in the order the dialogs appeared.
    std::vector<std::string> Texts();
    // Waits until a dialog with this text has appeared.
    bool WaitForText(const std::string& text, int timeoutMs);
    // Waits until no "KORV - Info" dialog of the process is visible.
    bool WaitUntilNoneShown(int timeoutMs);

private:
    void Run();
    DWORD pid_;
    Press press_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<HWND> seen_;
    std::vector<std::string> texts_;
    std::atomic<int> shown_{0};
    std::thread thread_;
};

// A top-level window of the test process on a thread of its own, logging what it gets:
// "WM_COMMAND <id> <lParam>" and "KORVStatus <code> <lParam>" (sent or broadcast). With the
// class "zekframe-KORV" it plays the display frame: it answers a sent "KORVStatus" 160 at once.
class PeerWindow {
public:
    explicit PeerWindow(const char* className);
    ~PeerWindow();
    PeerWindow(const PeerWindow&) = delete;
    PeerWindow& operator=(const PeerWindow&) = delete;

    HWND Window() const { return window_; }
    std::vector<std::string> Log();
    // Waits until the log holds `line`.
    bool WaitFor(const std::string& line, int timeoutMs);

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run();
    std::string className_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    UINT statusMessage_ = 0;
    std::mutex lock_;
    std::vector<std::string> log_;
    std::thread thread_;
};

// The program that owns a top-level window of this class (one the server started, such as the
// display program or the ratemeter), held while the object lives and ended on every path that
// leaves it running.
class ProgramOfWindow {
public:
    explicit ProgramOfWindow(const char* className) : className_(className) {}
    ~ProgramOfWindow();
    ProgramOfWindow(const ProgramOfWindow&) = delete;
    ProgramOfWindow& operator=(const ProgramOfWindow&) = delete;

    // Waits for the window; the program is held from then on.
    HWND Wait(int timeoutMs);
    bool Ended(int timeoutMs) const;

private:
    const char* className_;
    HWND window_ = nullptr;
    HANDLE process_ = nullptr;
};

// The other side of "LUMNEARCONTROL", as any program drives the server with it: a command line
// written into the command slot of spectrum 0's text section "KORV_CM_0" (80 bytes at offset
// 800), the message sent with a code and lParam (with a time-out), the result and the reply
// (from offset 1024 to the section's end) read back. The section is opened at the first use.
class NearControlClient {
public:
    explicit NearControlClient(HWND server);
    ~NearControlClient();
    NearControlClient(const NearControlClient&) = delete;
    NearControlClient& operator=(const NearControlClient&) = delete;

    struct Answer {
        bool answered = false; // false: no section, or the message timed out
        LRESULT result = 0;
        std::string reply;
    };
    // Waits until the server has made the section (it does so after its window appears).
    bool WaitForSection(int timeoutMs);
    // Writes `line` (at most 79 characters, terminated) and sends `code` (777, 1123..1126, 1139).
    Answer Run(const std::string& line, UINT code = 777, LPARAM lParam = 1, int timeoutMs = 10000);
    // Runs `line` with code 777 once the server takes it: while another command's question or
    // message holds the server, a line that changes something is refused ("failed") and sent
    // again after 50 ms, up to `timeoutMs`.
    Answer RunWhenFree(const std::string& line, int timeoutMs = 20000);
    // Sends `code` as it is, the slot and the reply area untouched (1137, 1141, 1301, others).
    Answer Send(UINT code, LPARAM lParam, int timeoutMs = 10000);
    // The raw slot: up to 80 bytes, nothing added (a writer that leaves no terminator), and the
    // bytes behind it (the next field of the section).
    bool WriteSlot(const std::string& bytes, const std::string& after = "");
    // The reply area: written (to see what a code leaves alone) and read.
    bool WriteReply(const std::string& text);
    std::string Reply();

private:
    char* Texts();
    HWND server_;
    UINT message_;
    HANDLE map_ = nullptr;
    char* view_ = nullptr;
};

// Polls `done` every 10 ms until it holds or the time is up.
template <typename F>
bool WaitUntil(F done, int timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(10);
    }
}

// Waits until the first spectra of modules 0 to `modules` - 1 publish `state`.
bool WaitPublishedStates(const ServerProcess& server, int modules, uint32_t state, int timeoutMs);
