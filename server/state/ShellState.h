// The server shell's state in one record, gShell: the program frame, the self-closing
// messages, the command interpreter's flags and hooks, the suspended command file, the timer
// jobs, the status dialog, the replay, the scalers and the options of scripted runs (the
// remote link keeps its own, gRemote in RemotePort.h). The shell owns it; the settings code,
// the decoders and the data files read and set the fields that concern them. Zero at program
// start, except where a field says.
#pragma once

#include <atomic>
#include <cstdint>

#include <cstdio>

#include "SettingsRecords.h"
#include "SpectrumSections.h"
#include "WaitInfo.h"

// --- The records of the shell's concerns, kept here with the state that holds them ------

// The current directory at start-up (ServerFrame.h).
inline constexpr int kStartDirectoryChars = 1024;

// Options of our own for scripted runs (ServerOptions.h reads them from the command line).
inline constexpr int kRunFileChars = 260;
struct ServerOptions {
    // "/exitafter=<ms>": that long after the start-up the server ends through ExitServer; -1 off.
    int32_t exitAfterMs = -1;
    // "/run=<control file>": run from the message loop once the start-up has ended, as "run"
    // would for spectrum 0; empty off. A name of kRunFileChars or more is refused.
    char runFile[kRunFileChars] = {};
};

// The bits of gShell.AutomationState.
namespace AutomationBits {
inline constexpr uint32_t LoadingData = 1u << 0;   // a data file is being loaded
inline constexpr uint32_t CmdFileActive = 1u << 1; // a command file runs
inline constexpr uint32_t HaltRequested = 1u << 2; // the current halt was requested by the run itself
} // namespace AutomationBits

// The command lines run at run events: onstart, onstop, onlast (instead of onstop at the last
// run of a series), onsequence, and the oncycle list (entry cycle modulo count).
inline constexpr int kHookChars = 60;
inline constexpr int kCycleHooks = 512;
inline constexpr int kCycleHookChars = 20;
struct CommandHook {
    int32_t on;
    char text[kHookChars];
};
struct CycleHooks {
    int32_t on;
    int32_t count;
    char entries[kCycleHooks][kCycleHookChars];
};
struct CommandHooks {
    CommandHook onstart;
    CommandHook onstop;
    CommandHook onlast;
    CommandHook onsequence;
    CycleHooks oncycle;
};

// The one suspended control file (CmdFiles.h): state 0 none, 1 suspended; the name (also that
// of the running file), the byte offset of the line after the suspending one, and the spectrum
// index then. A name holds up to 259 characters (a Windows path); a longer one is refused like
// a file that cannot be opened, so a resumption never opens another file than the one started.
// `startCmd` is the start or continue (its WM_COMMAND id) that the suspending line posted, until
// the main window has run it; 0 otherwise.
inline constexpr int kCmdFileNameChars = 260;
struct SuspendedCmdFile {
    int32_t state;
    char name[kCmdFileNameChars];
    int64_t pos;
    int32_t index;
    uint32_t startCmd;
};

// The list-file replay's own state (Replay.h).
struct ReplayState {
    FILE* file;           // the open list file, null when none
    int64_t dataPos;      // byte offset of the first data byte, just after "[DATA]"
    uint8_t* buffer;      // read buffer of kReplayBufferBytes, kept until the server ends
    uintptr_t timer;      // the thread timer of the replay ticks, 0 when none
    int32_t tick;         // 0 idle, 1 a tick is running, 2 stopping
    int32_t endReached;
    int32_t listFormat;   // 0 ASCII list, any other value binary
    int32_t convertedList; // "&Write converted .ls file": the data-block handler writes one
    // The module whose list file is replayed (its header's module section), taken at the
    // load of its settings and at every start; its spectra alone take the replay.
    int32_t module;
};
inline constexpr int kReplayBufferBytes = 8192;
inline constexpr int kReplayBlockBytes = 4096;

struct ShellState {
    // --- Program frame -----------------------------------------------------------------
    // Main window "KORV Server" (HWND; null when absent) and the program's instance
    // (HINSTANCE).
    void* MainWindow = nullptr;
    void* ServerInstance = nullptr;
    // Main window geometry, written back by the settings writer.
    int32_t wndwidth = 0;
    int32_t wndheight = 0;
    int32_t wndposx = 0;
    int32_t wndposy = 0;
    // The current directory when the server started; made current again before the display
    // program is started and before the settings are saved at exit.
    char StartDirectory[kStartDirectoryChars] = {};
    // The registered messages "KORVStatus" and "LUMNEARCONTROL". Registered numbers lie in
    // 0xC000..0xFFFF; they are kept and compared as 16-bit values, 0 until registered.
    uint16_t StatusMessageId = 0;
    uint16_t NearControlCode = 0;
    // Set while a settings dialog runs that the display program asked for (161, 401..404);
    // the dialog procedures clear it when they close.
    int32_t ClientDialogOpen = 0;
    // Errors of mathematical functions on worker threads (the first one's text is shown once).
    std::atomic<uint32_t> MathErrorsOnWorkers{0};
    // The options of scripted runs.
    ::ServerOptions Options = {};

    // --- Self-closing messages ---------------------------------------------------------
    // Set by the "End" button of a message: a settings or command file stops at its next
    // command line and clears it; a settings reading that starts afresh clears it first.
    int32_t WaitInfoCancel = 0;
    // The text being shown, shared by both variants; empty while a pause runs.
    char WaitInfoText[kWaitInfoChars] = {};
    // The thread timer of ShowWaitInfo (0 when none runs), its tick count and the open dialog
    // (HWND, null when none).
    uintptr_t WaitInfoTimer = 0;
    int32_t WaitInfoTicks = 0;
    void* WaitInfoDialog = nullptr;
    // The slot variant: a timer per slot, one tick count and one open dialog for all slots.
    uintptr_t WaitInfoSlotTimer[kWaitInfoSlots] = {};
    int32_t WaitInfoSlotTicks = 0;
    void* WaitInfoSlotDialog = nullptr;

    // --- Command interpreter and command files -----------------------------------------
    // "ZM_A" to "ZM_D": the selected module (0..3), and the request that the reader of a
    // settings or command file take it as its current index.
    int32_t CurrentSelection = 0;
    int32_t SelectionPending = 0;
    // Bit 0 a data file is being loaded, bit 1 a command file runs, bit 2 the current halt
    // was requested by the run itself.
    std::atomic<uint32_t> AutomationState{0};
    // The command lines run at run events.
    ::CommandHooks CommandHooks = {};
    // The one suspended control file.
    ::SuspendedCmdFile SuspendedCmdFile = {};

    // --- Timer jobs ----------------------------------------------------------------------
    // Ticks of timer 1 in 10 seconds: 10000 / "updaterate=".
    int32_t TimerJobTicks = 0;
    // Per module the ticks counted towards its next job.
    int32_t TimerJobCount[kMaxModules] = {};

    // --- Status dialog, replay, scalers -------------------------------------
    // The status dialog (HWND), null while it does not exist.
    void* hStatusDlg = nullptr;
    // The replay's own state.
    ::ReplayState ReplayState = {};
    // Per module the mapped "KORV_CNT_%d" block, or null while it is not mapped.
    ScalerBlock* ScalerBlocks[kMaxModules] = {};
    // Per module the time of one clock tick in seconds (32000 / clock in Hz), kept by
    // SetScalerTimebase.
    double ScalerTimebase[kMaxModules] = {};
    int32_t ScalerModuleCount = 0;
    // Per module the start time of the scalers ("scrtstart=") and the real-time offset of
    // the scaler readout (the scaler time in ms collected before the current run, "scrtime=").
    double scrtstart[kMaxModules] = {};
    double ScalerRtOffset[kMaxModules] = {};
    // The ratemeter window "KORV-Scaler" (HWND) as last looked for; null when absent.
    void* ScalerWindow = nullptr;
    // Per module the block's section handle, and the wall-clock time in ms of the last read
    // while the scalers run (0 halted).
    void* ScalerSections[kMaxModules] = {};
    double ScalerLastRead[kMaxModules] = {};
    // The status dialog's four-module templates are in use, and the module whose inputs they
    // show (0..3, kept across rebuilds).
    int32_t StatusModuleSelect = 0;
    int32_t StatusSelectedModule = 0;
};

// The one shell state of the server.
extern ShellState gShell;

// True while an end-of-run command line is set ("onstop "; cleared by "onstop off" and by a
// halt that the run did not request itself).
bool OnStopActive();
