// Start, continue, halt and finish of a system's run, on the user-interface thread: the input
// masks, presets and file names of a start, the list files opened and their headers written,
// the modules armed from the last to the first and launched from the first to the last; the
// halt that stops them (or, called again, forces the end of their read-out); and the end of a
// module's run once its readout has drained.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CycleRules.h"
#include "DataFiles.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "FileCalls.h"
#include "FileNames.h"
#include "FirstChannel.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Interpreter.h"
#include "ModuleEnd.h"
#include "Notify.h"
#include "Operations.h"
#include "Readout.h"
#include "RunControl.h"
#include "SectionTable.h"
#include "SettingsReader.h"
#include "SettingsWriter.h"
#include "Shell.h"
#include "ShellState.h"
#include "SystemRun.h"

namespace {

constexpr uint32_t kRunning = 1;
constexpr uint32_t kReadingOut = 2;
constexpr uint32_t kListFiles = 1u << 1;   // DatSetting savedata: write list files
constexpr uint32_t kSaveAtHalt = 1u << 0;  // DatSetting savedata: save the spectra at the halt
constexpr uint16_t kFifoReadout = 1u << 0; // control-0 copy: the FIFO is read out
constexpr uint32_t kCountRuns = 1u << 1;   // module A's digio: the dig outputs count the runs
constexpr int kFlagWaitMs = 100;           // time for the readout threads to see a flag
constexpr int kCommentChars = 60;

std::atomic_ref<uint32_t> State(int m) { return std::atomic_ref<uint32_t>(gStatus[m].state); }

bool InSystem(int m, int system) { return gTav[m].sysnum == system; }

bool ListFilesOn() { return (gDat.savedata & kListFiles) != 0; }

bool ReplayInUse() { return gIni.replver && ReplayOn(); }

void AddElapsedTime(int m)
{
    gRun.AccumRealTime[m] += static_cast<double>(RunClockMs() - gRun.RunStartClock[m]) / 1000.0;
}

void PublishRealTime(int m)
{
    std::atomic_ref<double>(gStatus[m].realtime).store(gRun.AccumRealTime[m], std::memory_order_relaxed);
}

// The run of an absent module ends at once (idle), that of a replay with the replay; true for
// either. The replay's end takes the run's real time itself: the one its list file recorded,
// else the time the replay took.
bool EndAbsentOrReplay(int m)
{
    if (gModuleRecord[m].Absent && !ReplayOn()) {
        State(m).store(0, std::memory_order_relaxed);
        AddElapsedTime(m);
        PublishRealTime(m);
        return true;
    }
    if (!ReplayInUse()) return false;
    StopReplay();
    return true;
}

// The local date and time with milliseconds.
struct LocalStamp {
    std::tm tm{};
    int ms = 0;
};
LocalStamp Now()
{
    const auto now = std::chrono::system_clock::now();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    LocalStamp stamp;
    ToLocalTime(ms / 1000, &stamp.tm);
    stamp.ms = static_cast<int>(ms % 1000);
    return stamp;
}

// The start stamp of the module into comment line 0 of every spectrum in use of the system.
void WriteStartStamp(int m, int system)
{
    const LocalStamp t = Now();
    char stamp[kCommentChars];
    if (ConfiguredModules() == 1)
        std::snprintf(stamp, sizeof stamp, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d.%03d ", t.tm.tm_mon + 1, t.tm.tm_mday,
                      t.tm.tm_year + 1900, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.ms);
    else
        std::snprintf(stamp, sizeof stamp, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d.%03d ZM_%c", t.tm.tm_mon + 1, t.tm.tm_mday,
                      t.tm.tm_year + 1900, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.ms, 'A' + m);
    const int used = std::clamp(gDef.nused, 0, kMaxSpectra);
    for (int s = 0; s < used; ++s) {
        if (gSetting[s].active != static_cast<uint32_t>(system)) continue;
        if (SpectrumTexts* texts = SpecTexts(s)) {
            // The whole line cleared first: nothing of the last run's stop time stays behind.
            std::memset(texts->cmline[0], 0, sizeof texts->cmline[0]);
            std::memcpy(texts->cmline[0], stamp, strnlen(stamp, sizeof texts->cmline[0] - 1));
        }
    }
}

// Opens the module's list file for appending ("a+t" text, "a+b" binary) and, on a continue,
// goes back to the position where the last run ended. False when it cannot be opened.
void CannotOpenListFile(int m)
{
    char text[600];
    std::snprintf(text, sizeof text, "Cannot open file %s", gModuleRecord[m].ListFileName);
    ShowWaitInfo(3000, text);
}

bool OpenListFile(int m, int continueFlag)
{
    ModuleRecord& rec = gModuleRecord[m];
    FILE* file = std::fopen(rec.ListFileName, gDat.lumfmt == 0 ? "a+t" : "a+b");
    if (!file) {
        CannotOpenListFile(m);
        return false;
    }
    rec.ListFileStream = file;
    if (continueFlag && rec.ListFilePos != 0 && !FileSeek(file, rec.ListFilePos)) ShowWaitInfo(1000, "fsetpos error");
    ResetListFileCounters(m);
    return true;
}

// The position behind the last byte written. A stream opened for appending reports a position
// counted from where it was opened until it is moved, so it is flushed and moved to its end
// first.
int64_t WrittenEnd(FILE* file)
{
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    return FileTell(file);
}

// Closes a list file after its trailer, keeping its position for a continue. `pause`: the 10 ms
// after the flush, with messages flowing (the end of a run's readout).
void CloseListFileAfterTrailer(int m, bool pause)
{
    ModuleRecord& rec = gModuleRecord[m];
    if (rec.ListFileStream) {
        WriteListTrailer(m);
        std::fflush(rec.ListFileStream);
        if (pause) ShowWaitInfo(10, nullptr);
    }
    // Looked at again after the pause: its message loop ran other code.
    if (rec.ListFileStream) {
        rec.ListFilePos = WrittenEnd(rec.ListFileStream);
        std::fclose(rec.ListFileStream);
    } else {
        rec.ListFilePos = 0;
    }
    rec.ListFileStream = nullptr;
}

// The module's list-file name: the base name cut at its last ".", the module letter with more
// than one module, ".lst". False when it does not fit the module record.
bool MakeListFileName(int m)
{
    char base[sizeof gDat.lumname];
    std::memcpy(base, gDat.lumname, sizeof base);
    base[sizeof base - 1] = '\0';
    if (char* dot = std::strrchr(base, '.')) *dot = '\0';
    char name[sizeof gModuleRecord[m].ListFileName];
    int n;
    if (ConfiguredModules() > 1) n = std::snprintf(name, sizeof name, "%s%c.lst", base, 'A' + m);
    else n = std::snprintf(name, sizeof name, "%s.lst", base);
    if (n < 0 || static_cast<size_t>(n) >= sizeof name) return false;
    std::memcpy(gModuleRecord[m].ListFileName, name, static_cast<size_t>(n) + 1);
    return true;
}

// The list file that a continue of module m writes on: the one its run began, whatever base
// name another system's start has raised since. False when the module has no run's list file.
bool TakeRunListFileName(int m)
{
    const char* run = gRun.RunListFile[m];
    const size_t n = strnlen(run, sizeof gRun.RunListFile[m]);
    if (n == 0 || n >= sizeof gModuleRecord[m].ListFileName) return false;
    std::memcpy(gModuleRecord[m].ListFileName, run, n + 1);
    return true;
}

bool FileExists(const char* name)
{
    FILE* file = std::fopen(name, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// A question before a start that the user answers; Yes goes on.
bool AskYes(const char* text)
{
    MainWindowToFront();
    return ServerMessageBox(text, kMbYesNo) == kIdYes;
}

// The inputs of module m that its decoders and the evaluation plan take.
void SetInputMasks(int m)
{
    TAVSetting& tav = gTav[m];
    const int inputs = std::clamp(gModule[m].tofnum, 1, kMaxInputs);
    const uint32_t enabled = ~(tav.sweepmode >> SweepMode::InputOffShift);
    if (gModuleRecord[m].ModelType == 6) {
        gRun.InputMask[m] = enabled & 0xFF;
        gRun.PlanInputMask[m] = enabled & 0xFF;
    } else {
        gRun.InputMask[m] = enabled & 0x7F;
        gRun.PlanInputMask[m] = enabled & 0x7F;
        if (tav.sweepmode & SweepMode::StartSpectrum) {
            gRun.InputMask[m] |= 0x80;
            gRun.PlanInputMask[m] |= 1u << (inputs - 1);
        }
    }
}

// The file names of a start or continue of module m: the base name advanced once per start,
// then the module's data-file names, the start channel's once more; its list-file name, and the
// question before an existing list file is overwritten. False ends the start.
bool PrepareFileNames(int m, int continueFlag)
{
    const int modules = ConfiguredModules();
    const int raise = continueFlag ? 0 : 1;
    MakeAutoIncName(gDat.lumname, raise, 1, gDat, sizeof gDat.lumname);
    gRun.BaseNameAdvanced = 1;
    auto raiseDataName = [&](int64_t s) {
        if (!IsSpectrum(s)) return;
        if (SpectrumTexts* texts = SpecTexts(static_cast<int>(s)))
            MakeAutoIncName(texts->datfile, raise, 0, gDat, sizeof texts->datfile);
    };
    for (int k = 0; k < kMaxInputs; ++k) raiseDataName(m + int64_t{k} * modules);
    raiseDataName(m + int64_t{gRun.LastInputOffset[m]});
    if (ListFilesOn()) {
        if (continueFlag ? !TakeRunListFileName(m) : !MakeListFileName(m)) {
            SendFrameCommand(1090);
            ShowWaitInfo(3000, "Please use a shorter filename!");
            return false;
        }
        if (!continueFlag && !gIni.nomessages && FileExists(gModuleRecord[m].ListFileName)) {
            char text[600];
            std::snprintf(text, sizeof text, "Overwrite existing File %s?", gModuleRecord[m].ListFileName);
            if (!AskYes(text)) return false;
        }
    }
    return true;
}

// Whether the module's list file can be written, found out without leaving a trace: an existing
// file is opened for appending, a new one is made and removed again.
bool ListFileWritable(int m)
{
    const char* name = gModuleRecord[m].ListFileName;
    const bool existed = FileExists(name);
    FILE* file = std::fopen(name, "ab");
    if (!file) return false;
    std::fclose(file);
    if (!existed) std::remove(name);
    return true;
}

// The systems whose start has its file names made and its list files checked (bit n: system n),
// so that the start that follows keeps them.
uint32_t gStartFilesReady = 0;

// The replay start with the module m whose list file is replayed; true when the replay runs.
bool StartReplayRun(int m, int continueFlag)
{
    gShell.ReplayState.module = m;
    BeginRunPart(gRun, m);
    ReadTimePatch(gReplay.filename, m);
    SetDataFormat(m, gModuleRecord[m].time_patch, &gTav[m]);
    if (ListFilesOn()) {
        if (WriteSettingsFile(gModuleRecord[m].ListFileName, 2, 1, m, 0) != 0) return false;
        if (!OpenListFile(m, continueFlag)) return false;
        if (!continueFlag)
            std::snprintf(gRun.RunListFile[m], sizeof gRun.RunListFile[m], "%s", gModuleRecord[m].ListFileName);
    }
    gRun.RunStartClock[m] = RunClockMs();
    StartReplay(continueFlag);
    return State(m).load(std::memory_order_relaxed) != 0;
}

// A module of the system measures.
bool SystemMeasures(int system)
{
    for (int m = 0; m < ConfiguredModules(); ++m)
        if (InSystem(m, system) && (State(m).load(std::memory_order_relaxed) & kRunning)) return true;
    return false;
}

// The end of a launch that failed after the readout threads were started: the threads ended
// and joined, the list files opened by this launch closed, nothing left prepared.
void UndoLaunch(int system, const bool* opened)
{
    const int modules = ConfiguredModules();
    StartStopBusy.store(1, std::memory_order_relaxed);
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system)) continue;
        ReadoutStop[m].store(1, std::memory_order_relaxed);
        ReadoutDone[m].store(1, std::memory_order_relaxed);
        EndModuleThreads(m);
        if (opened[m] && gModuleRecord[m].ListFileStream) {
            std::fclose(gModuleRecord[m].ListFileStream);
            gModuleRecord[m].ListFileStream = nullptr;
        }
        ModulePrepared[m].store(0, std::memory_order_relaxed);
        State(m).store(0, std::memory_order_relaxed);
    }
    StartStopBusy.store(0, std::memory_order_relaxed);
}

// Adds the completed part of a sequential run to SequenceSum.
void AddRunPartToSequenceSum(int m)
{
    auto add = [m](double v) {
        gRun.SequenceSum[m].store(gRun.SequenceSum[m].load(std::memory_order_relaxed) + v, std::memory_order_relaxed);
    };
    if (gEval.StartPresetOn[m].load(std::memory_order_relaxed)) {
        std::atomic_ref<double> starts(gStatus[m].starts);
        add(starts.load(std::memory_order_relaxed));
        starts.store(0, std::memory_order_relaxed);
    } else if (gEval.RoiPresetOn[m].load(std::memory_order_relaxed)) {
        std::atomic_ref<double> roisum(gStatus[m].roisum);
        add(roisum.load(std::memory_order_relaxed));
        roisum.store(0, std::memory_order_relaxed);
    } else if (gTav[m].prena & PresetEnable::RealTime) {
        add(gRun.AccumRealTime[m]);
        gRun.AccumRealTime[m] = 0;
    }
}

// Sets a readout flag that is still clear and gives the threads time to see it.
void RaiseFlag(std::atomic<uint32_t>& flag)
{
    if (flag.load(std::memory_order_relaxed)) return;
    flag.store(1, std::memory_order_relaxed);
    ShowWaitInfo(kFlagWaitMs, nullptr);
}

// The end-of-run command lines of module A and the resumption of what waited for the run.
void EndOfRunAutomation()
{
    CommandHooks& hooks = gShell.CommandHooks;
    if (hooks.onstop.on) {
        const bool last = hooks.onlast.on && gIni.RunCounter >= gIni.lastrun;
        char line[kHookChars + 1];
        std::snprintf(line, sizeof line, "%s", last ? hooks.onlast.text : hooks.onstop.text);
        int index = 0;
        ExecCmdLine(line, &index, nullptr, 0);
        ++gIni.RunCounter;
    }
    if (gShell.SuspendedCmdFile.state == 1) RunCmdFile(nullptr, gShell.SuspendedCmdFile.index);
    else if (gReader.SuspendCode == 1) LoadSpectrumData(0, 1, 0, 1);
    if (GoLineStopped.load(std::memory_order_relaxed)) {
        GoLineStopped.store(0, std::memory_order_relaxed);
        TriggerWait.store(16, std::memory_order_relaxed);
        PollDigInputs();
    }
}

// What the end of a system's run leaves that may ask the user: the save at the halt of the run
// that module m's part `part` ended (not when a new part of the module began since: its counts
// are that part's), and module A's end-of-run lines and what waited for the run.
void EndOfRun(int m, uint32_t part, int system, bool save)
{
    const int modules = ConfiguredModules();
    if (save && (gDat.savedata & kSaveAtHalt) && gRun.Generation[m].load(std::memory_order_relaxed) == part)
        SaveSpectrumData(m, 1, modules > 1 ? system : 0);
    if (gTav[0].sysnum == system) EndOfRunAutomation();
}

} // namespace

bool ContinuePossible(int system)
{
    const bool listFiles = ListFilesOn() && !ReplayInUse();
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (!InSystem(m, system)) continue;
        if (gRun.CountsLost[m]) return false;
        if (listFiles && !gModuleRecord[m].Absent && gRun.RunListFile[m][0] == '\0') return false;
    }
    return true;
}

int FirstModuleOfSystem(int system)
{
    for (int m = 0; m < ConfiguredModules(); ++m)
        if (InSystem(m, system)) return m;
    return -1;
}

int StartSystemModules(int system, int continueFlag)
{
    const int modules = ModuleCount();
    constexpr int kNotInSystem = -1;
    int prepared[kMaxModules];
    bool anyPrepared = false;
    // The system's modules prepared.
    for (int m = 0; m < modules; ++m) {
        prepared[m] = gTav[m].sysnum == system ? PrepareModuleStart(m) : kNotInSystem;
        anyPrepared |= prepared[m] == 0;
    }
    if (!anyPrepared) return 0;
    // The readout threads of the prepared modules started.
    bool started = false;
    for (int m = 0; m < modules; ++m) {
        if (prepared[m] != 0) continue;
        // A start or continue begins a new part of the module's run; its readout's notices
        // carry it.
        ReadoutGeneration[m].store(BeginRunPart(gRun, m), std::memory_order_relaxed);
        if (StartReadoutThreads(m, continueFlag) != 0) continue;
        ModulePrepared[m].store(1, std::memory_order_relaxed);
        started = true;
    }
    // A module refused by its preparation (absent, running, threads not yet joined) has
    // nothing of this start to free.
    if (!started) {
        for (int m = 0; m < modules; ++m) {
            if (prepared[m] != 0 && prepared[m] != 1) continue;
            FreeReadoutBuffers(m);
            ModulePrepared[m].store(0, std::memory_order_relaxed);
        }
        StartStopBusy.store(0, std::memory_order_relaxed);
        TriggerWait.store(0, std::memory_order_relaxed);
        return 0;
    }
    StartStopBusy.store(0, std::memory_order_relaxed);
    return 1;
}

bool PrepareStartFiles(int system)
{
    if (system < 1 || system > 4) return false;
    const uint32_t bit = 1u << system;
    if (gStartFilesReady & bit) return true;
    const int modules = ConfiguredModules();
    gRun.BaseNameAdvanced = 0;
    LumIncDone = 0;
    // The names as the start makes them (a replay's on the replayed module only), then the
    // list files that the launch (or the replay) will write.
    const bool replay = ReplayInUse();
    const int replayed = replay ? ReplayModule() : -1;
    auto started = [&](int m) { return InSystem(m, system) && (!replay || m == replayed); };
    for (int m = 0; m < modules; ++m) {
        gRun.LastInputOffset[m] = (std::clamp(gModule[m].tofnum, 1, kMaxInputs) - 1) * modules;
        if (started(m) && !PrepareFileNames(m, 0)) return false;
    }
    for (int m = 0; m < modules && ListFilesOn(); ++m) {
        if (!started(m)) continue;
        if ((replay || !gModuleRecord[m].Absent) && !ListFileWritable(m)) {
            CannotOpenListFile(m);
            return false;
        }
    }
    gStartFilesReady |= bit;
    return true;
}

bool StartSystem(int system, int continueFlag)
{
    if (FirstModuleOfSystem(system) < 0) return false;
    const int modules = ConfiguredModules();
    // 1. The input offsets of the layout; the base names not advanced yet, unless the files of
    // this start were prepared before its erase.
    const uint32_t bit = 1u << system;
    const bool filesReady = !continueFlag && (gStartFilesReady & bit);
    gStartFilesReady &= ~bit;
    SetInputOffsets(gRun, modules);
    if (!filesReady) {
        gRun.BaseNameAdvanced = 0;
        LumIncDone = 0;
    }
    // 2. Names and programming of the system's modules (a replay starts here instead, with
    // the module whose list file it replays; a system without that module starts nothing).
    const int replayed = ReplayInUse() ? ReplayModule() : -1;
    if (ReplayInUse() && (replayed < 0 || !InSystem(replayed, system))) return false;
    for (int m = 0; m < modules; ++m) {
        gRun.LastInputOffset[m] = (std::clamp(gModule[m].tofnum, 1, kMaxInputs) - 1) * modules;
        if (!InSystem(m, system) || (replayed >= 0 && m != replayed)) continue;
        // Sequential cycles set by a control or settings file get what the settings dialog
        // gives them: the sweep counter in the data and a sweep preset, before the presets and
        // the word format are taken.
        ApplySequentialCycleRules(gTav[m].sweepmode, gTav[m].prena);
        SetInputMasks(m);
        if (CheckPresetsOnContinue(m) == 1) return false;
        if (!filesReady && !PrepareFileNames(m, continueFlag)) return false;
        if (replayed >= 0) return StartReplayRun(m, continueFlag);
        ModuleRecord& rec = gModuleRecord[m];
        if (rec.ModelType == 6 && rec.TestPatternMode) {
            gTav[m].sweepmode &= ~SweepMode::FirstChannelOption;
            const double first = RuledFirstChannel(rec.ModelType, gTav[m].sweepmode, gTav[m].fstchan);
            if (first != gTav[m].fstchan) {
                gTav[m].fstchan = first;
                CalcBinFactors(m);
            }
            ResetInputModeBits(m);
        }
        SetModuleHardware(m, 0);
    }
    // 3. The modules' start; nothing began when it fails.
    if (StartSystemModules(system, continueFlag) == 0) return false;
    // 4. A start that waits for the GO-Line ends here, module A idle.
    if (TriggerWait.load(std::memory_order_relaxed)) {
        gModuleRecord[0].ModuleStopped.store(0, std::memory_order_relaxed);
        gModuleRecord[0].FinalReadPending.store(0, std::memory_order_relaxed);
        State(0).store(0, std::memory_order_relaxed);
        UpdateDigOutputs();
        return true;
    }
    // 5. Absent modules are not launched: a system of absent modules starts no run.
    return LaunchSystemModules(system, continueFlag) == 0 && SystemMeasures(system);
}

bool ContinueSystem(int system) { return StartSystem(system, 1); }

int LaunchSystemModules(int system, int continueFlag)
{
    const int modules = ConfiguredModules();
    bool opened[kMaxModules] = {};
    auto launched = [&](int m) { return InSystem(m, system) && !gModuleRecord[m].Absent; };
    // 1. Start stamps, list-file headers, list files.
    for (int m = 0; m < modules; ++m) {
        if (!launched(m)) continue;
        const bool listFile = ListFilesOn() && (gModuleRecord[m].Ctrl0Copy & kFifoReadout);
        if (!continueFlag) {
            WriteStartStamp(m, system);
            if (listFile && WriteSettingsFile(gModuleRecord[m].ListFileName, 2, 1, m, 0) != 0) {
                UndoLaunch(system, opened);
                return 1;
            }
            // The list file of this run, which its continues write on.
            gRun.RunListFile[m][0] = '\0';
            if (listFile)
                std::snprintf(gRun.RunListFile[m], sizeof gRun.RunListFile[m], "%s", gModuleRecord[m].ListFileName);
        }
        if (listFile) {
            if (!OpenListFile(m, continueFlag)) {
                UndoLaunch(system, opened);
                return 1;
            }
            opened[m] = true;
        }
    }
    // 2. Armed from the last to the first, 3. software starts likewise.
    for (int m = modules - 1; m >= 0; --m)
        if (launched(m)) ArmModule(m);
    for (int m = modules - 1; m >= 0; --m)
        if (launched(m) && (gTav[m].sweepmode & SweepMode::SoftwareStart)) SoftwareStart(m);
    // 4. Run clocks and states from the first to the last; the readout takes its first buffer.
    for (int m = 0; m < modules; ++m) {
        if (!launched(m)) continue;
        gRun.RunStartClock[m] = RunClockMs();
        State(m).store(kRunning, std::memory_order_relaxed);
        gRun.CycleStartClock[m] = gRun.RunStartClock[m];
        ReleaseFirstBuffer(m);
        ModulePrepared[m].store(0, std::memory_order_relaxed);
    }
    // 5. The digital outputs follow the run.
    UpdateDigOutputs();
    StartStopBusy.store(0, std::memory_order_relaxed);
    return 0;
}

void HaltSystem(int system)
{
    if (system < 1 || system > 4) return;
    // A start whose files were prepared but that has not begun is over.
    gStartFilesReady &= ~(1u << system);
    const int modules = ConfiguredModules();
    // A system none of whose modules runs, reads out, waits prepared or has a part of a run that
    // has not ended (a replay that ended by itself, a readout whose end is on its way) has
    // nothing to halt.
    bool active = false;
    for (int m = 0; m < modules; ++m)
        if (InSystem(m, system) && (State(m).load(std::memory_order_relaxed) || ModulePrepared[m].load(std::memory_order_relaxed) ||
                                    RunPartOpen(gRun, m)))
            active = true;
    if (!active) return;
    // 1. The system's modules disarmed, the last first.
    for (int m = modules - 1; m >= 0; --m)
        if (InSystem(m, system)) DisarmModule(m);
    // 2. The running modules stopped, together; one still reading out keeps the system busy.
    bool stoppedNow = false;
    bool busy = false;
    uint32_t toStop = 0;
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system) || !(State(m).load(std::memory_order_relaxed) & kRunning)) continue;
        ModuleRecord& rec = gModuleRecord[m];
        if ((rec.Ctrl0Copy & kFifoReadout) && !ReadoutDone[m].load(std::memory_order_relaxed)) busy = true;
        if (!EndAbsentOrReplay(m) && !rec.ModuleStopped.load(std::memory_order_relaxed)) {
            stoppedNow = true;
            gRun.InSequence[m].store(0, std::memory_order_relaxed);
            toStop |= 1u << m;
        }
    }
    StopModulesTogether(toStop);
    // 3. Each stopped module ends through FinishModule once its readout has drained.
    if (stoppedNow) return;
    // 4. Forced end. A stopped module whose readout has ended by itself (its end notice is on
    // its way) ends now as that notice would end it, with its trailer and its end of run.
    if (!ReplayInUse())
        for (int m = 0; m < modules; ++m)
            if (InSystem(m, system) && RunPartOpen(gRun, m) && gModuleRecord[m].ModuleStopped.load(std::memory_order_relaxed) &&
                (ReadoutStop[m].load(std::memory_order_relaxed) || ReadoutDone[m].load(std::memory_order_relaxed)))
                FinishModule(m);
    // The other parts end here: their notices, which may come during the waits below, do
    // nothing.
    uint32_t forced = 0;
    for (int m = 0; m < modules; ++m)
        if (InSystem(m, system) && EndRunPart(gRun, m, 0)) forced |= 1u << m;
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system) || !(State(m).load(std::memory_order_relaxed) & kRunning)) continue;
        if (!gModuleRecord[m].ModuleStopped.load(std::memory_order_relaxed)) {
            AddElapsedTime(m);
            PublishRealTime(m);
            WriteStopTime(m);
            State(m).store(0, std::memory_order_relaxed);
            busy = true;
        }
    }
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system)) continue;
        if (!ReadoutStop[m].load(std::memory_order_relaxed) && !ReadoutDone[m].load(std::memory_order_relaxed))
            busy = true;
        else
            State(m).store(0, std::memory_order_relaxed);
    }
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system)) continue;
        if (gRun.InSequence[m].load(std::memory_order_relaxed)) AddRunPartToSequenceSum(m);
        gRun.InSequence[m].store(0, std::memory_order_relaxed);
    }
    if (!busy && forced == 0) return;
    UpdateDigOutputs();
    StartStopBusy.store(1, std::memory_order_relaxed);
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system)) continue;
        const bool fifo = (gModuleRecord[m].Ctrl0Copy & kFifoReadout) != 0;
        if (fifo) RaiseFlag(ReadoutStop[m]);
        if (fifo) RaiseFlag(ReadoutDone[m]);
    }
    for (int m = 0; m < modules; ++m)
        if (InSystem(m, system)) EndModuleThreads(m);
    StartStopBusy.store(0, std::memory_order_relaxed);
    for (int m = 0; m < modules; ++m) {
        if (!InSystem(m, system)) continue;
        // Whatever the threads left: the state word of a module whose threads are gone is 0.
        State(m).store(0, std::memory_order_relaxed);
        // Every part of a list file is closed by its trailer, with the sweeps the module counted;
        // the list file of a part that ended before keeps the position its end saved.
        if (ListFilesOn() && (forced & (1u << m))) CloseListFileAfterTrailer(m, false);
    }
}

void FinishModule(int module, uint32_t part)
{
    if (!ConfiguredModule(module)) return;
    const int m = module;
    // The notice of an earlier part, or of a part that has ended already, does nothing.
    if (!EndRunPart(gRun, m, part)) return;
    ModuleRecord& rec = gModuleRecord[m];
    const bool launched = ModulePrepared[m].load(std::memory_order_relaxed) == 0;
    // 1. An absent module or a replay ends without its hardware.
    EndAbsentOrReplay(m);
    // 2. A launched module: elapsed time, real time and the stop time in its comment.
    if (launched) {
        if (!rec.ModuleStopped.load(std::memory_order_relaxed)) {
            AddElapsedTime(m);
            rec.ModuleStopped.store(1, std::memory_order_relaxed);
        }
        PublishRealTime(m);
        WriteStopTime(m);
    }
    // 3., 4.
    State(m).store(0, std::memory_order_relaxed);
    if (gRun.InSequence[m].load(std::memory_order_relaxed)) AddRunPartToSequenceSum(m);
    gRun.InSequence[m].store(0, std::memory_order_relaxed);
    // 5. The readout threads ended and joined.
    UpdateDigOutputs();
    StartStopBusy.store(1, std::memory_order_relaxed);
    RaiseFlag(ReadoutStop[m]);
    RaiseFlag(ReadoutDone[m]);
    EndModuleThreads(m);
    StartStopBusy.store(0, std::memory_order_relaxed);
    // 6. The list file closed with its trailer.
    if (ListFilesOn()) CloseListFileAfterTrailer(m, true);
    // 7. The dig outputs count the runs.
    if (m == 0 && launched && (gTav[0].digio & kCountRuns)) {
        gTav[0].digval = (gTav[0].digval + 1) % 256;
        UpdateDigOutputs();
    }
    // 8. The status of the system's base spectra.
    const int modules = ConfiguredModules();
    const int system = gTav[m].sysnum;
    const int bases = std::clamp(gDef.nbase, 0, kMaxSpectra);
    for (int s = 0; s < bases; ++s)
        if (gTav[s % modules].sysnum == system) UpdateSpectrumStatus(s);
    // 9. The system's run is over when every module of it is idle.
    bool over = true;
    for (int k = 0; k < modules; ++k)
        if (InSystem(k, system) && State(k).load(std::memory_order_relaxed) != 0) over = false;
    if (over) {
        ModulePrepared[m].store(0, std::memory_order_relaxed);
        // The save at the halt, and the end-of-run lines and what waits for the run (module A's
        // system: when its last module has ended, whichever module that is), may ask the user:
        // they wait their turn as an operation, before every other that waits.
        const uint32_t ended = gRun.Generation[m].load(std::memory_order_relaxed);
        QueueRunEndOperation([m, ended, system, launched] { EndOfRun(m, ended, system, launched); });
    }
    // 10. The clients told that the run ended.
    PostStatusToAll(162, 0);
}
