/*
 * Brings the server's global state back to a known start between tests, in groups: settings, run,
 * files, dialogs, shell, sections, library tables and fakes. ResetServerState clears them all; the
 * other resets wrap it, saving the library tables and, on request, the section table before it and
 * putting them back after. ResetServer then sets up modules and active spectra on top. The last
 * functions help tests map sections, search the log and edit the current evaluation plan.
 */
#include "ServerState.h"

#include <algorithm>
#include <new>

#include "Conditions.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "Dde.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "EvalDll.h"
#include "EvalPlan.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "CalibrationState.h"
#include "FakeProi.h"
#include "FakeSettingsPlatform.h"
#include "FileNames.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "Operations.h"
#include "ProiLib.h"
#include "RemotePort.h"
#include "ReportBlock.h"
#include "RunControl.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsReader.h"
#include "SettingsWriter.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"
#include "WriterFile.h"

namespace {

// Records that hold atomics are built anew in place rather than assigned.
template <class Record>
void Rebuild(Record& record)
{
    // The record is rebuilt at the same address, so references to it stay usable, but no other
    // thread may be using it meanwhile.
    record.~Record();
    new (&record) Record();
}

void ResetSettingsRecords()
{
    for (SettingData& d : gSetting) d = SettingData{};
    for (TAVSetting& t : gTav) t = TAVSetting{};
    for (ScSetting& s : gScSetting) s = ScSetting{};
    for (ScInfo& i : gScInfo) i = ScInfo{};
    gDat = DatSetting{};
    gReplay = ReplaySetting{};
    gDef = DefData{};
    gCDef = CDefData{};
    InitStartupValues(); // gIni and gModule, with the DefData and CDefData words they set
}

void ResetRunRecords()
{
    Rebuild(gEval);
    Rebuild(gRun);
    // An empty plan is put in place before the replaced ones are released, so there is a current
    // plan throughout.
    PublishEvalPlan(new EvalPlan{});
    ReleaseReplacedEvalPlans();
    for (auto& row : EvalValue) std::fill(std::begin(row), std::end(row), 0);
    for (auto& row : Evaluated) std::fill(std::begin(row), std::end(row), 0u);
    for (auto& row : CondEvaluated) std::fill(std::begin(row), std::end(row), 0u);
    for (auto& row : CondResult) std::fill(std::begin(row), std::end(row), 0u);
    for (SlotExtraValues& v : SlotExtra) v = SlotExtraValues{};
    for (StatusData& st : gStatus) st = StatusData{};
    for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
    ClearRunFlags();
    for (int m = 0; m < kMaxModules; ++m) ResetListFileCounters(m);
    ListReopenBusy = 0;
    for (ConditionDef& c : ConditionTable) c = ConditionDef{};
    ConditionCount = 0;
    std::fill(std::begin(RateRefSum), std::end(RateRefSum), 0.0);
    HwCalibRunning = 0;
    MeasureCalibRunning = 0;
    CalibrationHoldsGate = 0;
    SetRunClock(nullptr);
    gCondWork = ConditionWorkState{};
    CalibBusy = 0;
    GoLineStopped = 0;
    TriggerWait = 0;
    StartStopBusy = 0;
    ClearRunFlags();
    // Puts the standard functions back in case a test had swapped in its own; gWriterFile and
    // gWriterClock are treated the same way in ResetFilesAndNames.
    gEvalTableMemory = StandardEvalTableMemory();
}

void ResetFilesAndNames()
{
    FreeEvalDll();
    gReader = ReaderState{};
    SetSettingsFileName("VEROR.set");
    SettingsLoadResult = 0;
    gWriterFile = StandardWriterFile();
    gWriterClock = StandardWriterClock();
    RunNumber = 0;
    LumIncDone = 0;
    NameIsSettingsFile = 0;
    SettingsShortName[0] = '\0';
    SavedLumName[0] = '\0';
    LumRestorePending = 0;
    for (StatusData& st : StatusBackup) st = StatusData{};
    CommentHistory[0] = '\0';
    DataShortName[0] = '\0';
}

void ResetDialogs()
{
    for (TAVSetting& t : DlgModSetting) t = TAVSetting{};
    for (SettingData& d : DlgSpecHead) d = SettingData{};
    std::fill(std::begin(DlgLstChan), std::end(DlgLstChan), 0);
    for (InputSetting& in : DlgInputSetting) in = InputSetting{};
    HardwDlgFilling = 0;
    DlgListCount = 0;
    std::fill(std::begin(DlgListMap), std::end(DlgListMap), 0);
    ResetSpectrumDefState();
    // Only forgets the window handles; no dialog is closed here.
    hHardwDlg = hSysDefDlg = hDataDlg = hDacDlg = nullptr;
    DlgModule = 0;
    std::fill(std::begin(OffsetCalibFlag), std::end(OffsetCalibFlag), 0);
}

// With the hooks gone, answers come from the Double variables again: message boxes and
// SendMainCommand give 1, starting a program and posting over DDE succeed, and there is no frame
// and no open remote port.
void ResetFakes()
{
    ExecCmdHook = nullptr;
    MessageBoxHook = nullptr;
    std::fill(std::begin(DoubleCreateBuffersResult), std::end(DoubleCreateBuffersResult), 0);
    std::fill(std::begin(DoubleStartThreadsResult), std::end(DoubleStartThreadsResult), 0);
    std::fill(std::begin(DoubleReadoutThreads), std::end(DoubleReadoutThreads), false);
    CreateStatusDialogHook = nullptr;
    DoubleMessageBoxAnswer = 1;
    DoubleFrameExists = false;
    DoubleMainWindowShown = false;
    std::fill(std::begin(DoubleMainWindowRect), std::end(DoubleMainWindowRect), 0);
    AskFileNameHook = nullptr;
    DoubleSendMainResult = 1;
    SendMainCommandHook = nullptr;
    // Without a main window, the fake OnUiThread answers true on any thread and WakeMainWindow
    // answers false.
    FakeMainWindowOn = false;
    DoubleRemotePortOpen = false;
    DoubleCommTexts.clear();
    DoubleDdePostResult = true;
    ShowWaitInfoHook = nullptr;
    DoubleWinExecResult = true;
    gFakeRatemeterShown = false;
    std::fill(std::begin(gFakeEvalBufCall), std::end(gFakeEvalBufCall), 0);
    gFakeProiCalls.clear();
    gFakeProis.clear();
    gFakeProiResult = 0;
    gFakeOpenNewProiResult = 0;
    DoubleLog().clear();
}

} // namespace

void ResetServerState()
{
    ResetSettingsRecords();
    ResetRunRecords();
    ResetFilesAndNames();
    ResetDialogs();
    Rebuild(gShell);
    gRemote = RemoteLinkState{};
    DdeResetTables();
    ResetOperations();
    // The pointers in the table are lost here, so mapped sections need ReleaseSections beforehand
    // or a reset that keeps them.
    Rebuild(gSections);
    gRovud = RovudApi{};
    gProi = ProiLibApi{};
    // Runs last because it empties the log, including lines the steps above may have added.
    ResetFakes();
}

namespace {

// The section table without its atomic, kept across a reset.
struct KeptSections {
    // Plain copies of pointers and sizes; the mapped memory itself is neither copied nor owned.
    // LayoutChanged is not carried over.
    SpectrumViews views[kMaxSpectra];
    RoiNames* roinameview[kMaxSpectra];
    void* roinamemap[kMaxSpectra];
    uint32_t MappedRange[kMaxSpectra];
    uint64_t MappedChannels[kMaxSpectra];
    uint64_t SpecChannels[kMaxSpectra];
    uint64_t MappedBlock[kMaxSpectra];
};

// Both arrays share the one N, so a kept array whose length differs from its source does not
// compile.
template <class T, size_t N>
void CopyArray(const T (&from)[N], T (&to)[N])
{
    std::copy(std::begin(from), std::end(from), to);
}

// The two library tables survive in either case; keepSections decides only about the section
// table. A fake ROI library therefore stays bound, though ResetFakes forgets its calls and ROIs,
// while what FakeRovud has recorded is not cleared.
void ResetKeepingLibraries(bool keepSections)
{
    KeptSections kept = {};
    if (keepSections) {
        CopyArray(gSections.views, kept.views);
        CopyArray(gSections.roinameview, kept.roinameview);
        CopyArray(gSections.roinamemap, kept.roinamemap);
        CopyArray(gSections.MappedRange, kept.MappedRange);
        CopyArray(gSections.MappedChannels, kept.MappedChannels);
        CopyArray(gSections.SpecChannels, kept.SpecChannels);
        CopyArray(gSections.MappedBlock, kept.MappedBlock);
    }
    // Must be copied before ResetServerState, which empties both tables.
    const RovudApi rovud = gRovud;
    const ProiLibApi proi = gProi;
    ResetServerState();
    gRovud = rovud;
    gProi = proi;
    if (keepSections) {
        CopyArray(kept.views, gSections.views);
        CopyArray(kept.roinameview, gSections.roinameview);
        CopyArray(kept.roinamemap, gSections.roinamemap);
        CopyArray(kept.MappedRange, gSections.MappedRange);
        CopyArray(kept.MappedChannels, gSections.MappedChannels);
        CopyArray(kept.SpecChannels, gSections.SpecChannels);
        CopyArray(kept.MappedBlock, gSections.MappedBlock);
    }
}

} // namespace

void ResetServerStateKeepingSections()
{
    ResetKeepingLibraries(true);
}

// Builds a server with the given number of devices, ready to run. The module defaults go to all
// kMaxModules, but only spectra below nbase become active: with 2 devices those are 0 to 2 *
// kMaxInputs - 1.
void ResetServer(int devices, bool keepSections)
{
    ResetKeepingLibraries(keepSections);

    gIni.devices = devices;
    // Set after the reset, which clears gDef, and before the spectrum loop, which takes its end
    // from it.
    gDef.nbase = kMaxInputs * devices;
    for (int m = 0; m < kMaxModules; ++m) {
        gTav[m].sweepmode = 0xB080;
        gTav[m].cycles = 1;
        gTav[m].sequences = 1;
        for (uint32_t& v : gTav[m].vdac) v = 0x92C;
        gModuleRecord[m].ModelType = 4;
        // The same value as the vdac words above, so the settings and the module record start out
        // in agreement.
        gModuleRecord[m].Thresholds[6] = 0x92C;
        gModuleRecord[m].Thresholds[7] = 0x92C;
    }
    for (int s = 0; s < gDef.nbase; ++s) {
        gSetting[s].range = 4096;
        // Equal to range, so roimax starts at the end of the spectrum.
        gSetting[s].roimax = 4096;
        gSetting[s].active = 1;
        gDef.activewords[s] = 1;
        gDef.sysnums[s] = 1;
    }
}

void ReleaseSections()
{
    for (int s = kMaxSpectra - 1; s >= 0; --s) FreeSpectrumMemory(s);
    CloseSharedSections();
    // The shared sections are closed only after the memory of each spectrum has been freed, from
    // the highest index down.
    gSections.LayoutChanged = 0;
}

// Sets the views directly in gSections and leaves the mapping records, such as MappedRange and
// MappedBlock, as they are. Null takes the views away again, which is needed before the storage
// goes.
void MapPlainSections(PlainSections* sections)
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        gSections.views[s] = SpectrumViews{};
        gSections.views[s].roiview = sections ? &sections->rois[s] : nullptr;
        gSections.views[s].valueview = sections ? sections->values[s] : nullptr;
        gSections.views[s].textview = sections ? &sections->texts[s] : nullptr;
        gSections.roinameview[s] = sections ? &sections->names[s] : nullptr;
    }
}

// Finds the first line equal to the whole text, so comparing two results gives the order of two
// events. A missing line gives -1, which would sort before any real one; check for it first.
int LogIndex(const std::string& line)
{
    const auto& log = DoubleLog();
    const auto it = std::find(log.begin(), log.end(), line);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

// Counts whole lines only: "StartScalers 1" does not count "StartScalers 12".
int LogCount(const std::string& line)
{
    const auto& log = DoubleLog();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// Lets a test change the published plan in place. The reference belongs to the plan current at the
// call, so fetch it again after a reset, which publishes a new plan and releases replaced ones.
EvalPlan& TestEvalPlan()
{
    return const_cast<EvalPlan&>(CurrentEvalPlan());
}
