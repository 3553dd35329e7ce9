// The main window's commands besides the acquisition of the systems: settings taken back from
// the data-exchange library, status, data files, settings dialogs, the output pattern of a
// module, the shaped-ROI notices and the end of a module's readout.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "DataFiles.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "FileNames.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "MainCommands_win.h"
#include "Messages.h"
#include "Notify.h"
#include "ProiLib.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsReader.h"
#include "SettingsWriter.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "SpectrumDefDlg.h"
#include "SpectrumMemory.h"
#include "SysDefDlg.h"
#include "SystemDefinition.h"
#include "SystemRun.h"

namespace {

constexpr size_t kNameSlotChars = 100;
// A current data name longer than this leaves no room for the run number and extension.
constexpr size_t kLongestDataName = 95;
constexpr uint32_t kCalibratedAdd = 1u << 0; // DatSetting dataopts
constexpr uint32_t kGoLineBits = 0xF0;       // module A's digio bits 4..7

int UsedSpectra() { return std::clamp(gDef.nused, 0, kMaxSpectra); }
int BaseSpectra() { return std::clamp(gDef.nbase, 0, kMaxSpectra); }

// The spectrum of a data command's low word; commands come from any local process.
bool SpectrumOk(int s) { return IsSpectrum(s); }

void CopyName(char* slot, const char* name)
{
    const size_t n = strnlen(name, kNameSlotChars - 1);
    std::memcpy(slot, name, n);
    slot[n] = '\0';
}

void ShorterName() { RefusalMessage("Please use a shorter filename!"); }

// A dialog of the settings, refused while it is open already.
struct DialogRow {
    uint32_t menuId;
    uint32_t clientId;
    const char* templateName; // null: the System Definition template of the module count
    void** handle;            // open-dialog handle
    DLGPROC proc;
};
const DialogRow kDialogRows[] = {
    {CmdDataDlg, CmdClientDataDlg, "LDATADLG", &hDataDlg, DataDlgProc},
    {CmdSystemDlg, CmdClientSysDefDlg, nullptr, &hSysDefDlg, SysDefDlgProc},
    {CmdMapSpectraDlg, CmdClientSetDisplayDlg, "SETDISPLAY", &hSetDisplayDlg, SetDisplayDlgProc},
};

const char* SysDefTemplate()
{
    static const char* const kNames[] = {"SYS0DLG", "COMBDLG", "COMB3DLG", "COMB4DLG"};
    return kNames[ConfiguredModules() - 1];
}

INT_PTR RunDialog(HWND window, const DialogRow& row)
{
    const char* name = row.templateName ? row.templateName : SysDefTemplate();
    return DoDialog(static_cast<HINSTANCE>(gShell.ServerInstance), name, window, row.proc, 0);
}

} // namespace

LRESULT SaveSettingsCmd(HWND, uint32_t, LPARAM)
{
    SaveAllSettings();
    return 1;
}

LRESULT NewSettingCmd(HWND, uint32_t, LPARAM)
{
    // 1. The ranges stay the server's.
    for (int s = 0; s < UsedSpectra(); ++s) {
        const uint32_t range = gSetting[s].range;
        if (gRovud.GetSettingData) gRovud.GetSettingData(&gSetting[s], s);
        gSetting[s].range = range;
    }
    // 2. The data, replay and module A's settings taken from the data-exchange library.
    if (gRovud.GetDatSetting) gRovud.GetDatSetting(&gDat);
    if (gIni.replver && gRovud.GetReplaySetting) gRovud.GetReplaySetting(&gReplay);
    if (gRovud.GetTAVSetting) gRovud.GetTAVSetting(&gTav[0], 0);
    // 3. - 5.
    AllocSpectra();
    RefreshOpenSettingsDialogs();
    if (gSections.LayoutChanged.load()) {
        ApplySystemDefinition(gDef.sysdef);
        PostStatusToAll(StatusLayoutChanged);
        gSections.LayoutChanged.store(0);
    }
    PostStatusToAll(StatusChanged);
    return 1;
}

LRESULT GetStatusCmd(HWND, uint32_t, LPARAM)
{
    RunTimerJobs();
    for (int s = 0; s < BaseSpectra(); ++s) UpdateSpectrumStatus(s);
    return 1;
}

LRESULT SaveDataCmd(HWND, uint32_t, LPARAM lParam)
{
    const int s = LOWORD(lParam);
    const int mode = HIWORD(lParam);
    if (!SpectrumOk(s)) return 0;
    SpectrumTexts* texts = SpecTexts(s);
    if (mode == 1) {
        MakeAutoIncName(gDat.lumname, 0, 1, gDat, sizeof gDat.lumname);
        SaveSpectrumData(s, 1, 0);
    } else if (mode == 2) {
        for (int k = 0; k < UsedSpectra(); ++k)
            if (gSetting[k].active & 0xFF) SaveSpectrumData(k, 0, 0);
    } else if (mode >= 100) {
        if (strnlen(gDat.datname, sizeof gDat.datname) > kLongestDataName) {
            ShorterName();
            return 1;
        }
        if (!texts) return 1;
        // The display's values go out under this spectrum's name slot and comment line 1.
        char slot[sizeof texts->datfile];
        char name[sizeof texts->cmline[1]];
        std::memcpy(slot, texts->datfile, sizeof slot);
        std::memcpy(name, texts->cmline[1], sizeof name);
        CopyName(texts->datfile, gDat.datname);
        lstrcpynA(texts->cmline[1], gDat.cmdtext, sizeof texts->cmline[1]);
        MakeAutoIncName(texts->datfile, 0, 0, gDat, sizeof texts->datfile);
        SaveSpectrumData(s, mode, 0);
        std::memcpy(texts->datfile, slot, sizeof slot);
        std::memcpy(texts->cmline[1], name, sizeof name);
    } else {
        if (!texts) return 1;
        if (gShell.AutomationState.load(std::memory_order_relaxed) == 0) {
            if (strnlen(gDat.datname, sizeof gDat.datname) > kLongestDataName) {
                ShorterName();
                return 1;
            }
            CopyName(texts->datfile, gDat.datname);
        }
        MakeAutoIncName(texts->datfile, 0, 0, gDat, sizeof texts->datfile);
        SaveSpectrumData(s, mode, 0);
    }
    return 1;
}

LRESULT LoadDataCmd(HWND, uint32_t id, LPARAM lParam)
{
    const int s = LOWORD(lParam);
    const int kind = HIWORD(lParam);
    if (!SpectrumOk(s)) return 0;
    // 1. - 2. Auto-increment off while the name is completed and the file read.
    const int32_t autoinc = gDat.autoinc;
    gDat.autoinc = 0;
    NameIsSettingsFile = 0;
    if (kind == 1) {
        MakeAutoIncName(gDat.lumname, 0, 1, gDat, sizeof gDat.lumname);
    } else if (SpectrumTexts* texts = SpecTexts(s)) {
        CopyName(texts->datfile, gDat.datname);
        MakeAutoIncName(texts->datfile, 0, 0, gDat, sizeof texts->datfile);
    }
    // 3. Load, add or subtract (the calibrated form when the data settings ask for it).
    const int calibrated = (gDat.dataopts & kCalibratedAdd) ? 2 : 1;
    bool done;
    if (id == CmdLoadData) {
        // Only after a settings or control file that the data dialog ran through the LUM name,
        // and when its reading has ended: one that waits for a run gets the name back at its
        // end (LoadSpectrumData) or when a user's Halt drops it.
        if (LumRestorePending) LumRestorePending = LumRestoreAtEnd;
        done = LoadSpectrumData(s, NameIsSettingsFile ? 1 : 0, 0, kind);
        if (LumRestorePending == LumRestoreAtEnd && gReader.SuspendCode == 0) RestoreLumFileName();
    } else {
        const int sign = id == CmdAddData ? 1 : -1;
        done = LoadSpectrumData(s, 0, sign * calibrated, kind);
        if (done) SplitComment(s, sign);
    }
    // 4. The auto-increment as it was.
    gDat.autoinc = autoinc;
    // 0: nothing was loaded, added or subtracted (the load has said why); the control commands
    // that send this reply "failed\n".
    return done ? 1 : 0;
}

LRESULT DialogCmd(HWND window, uint32_t id, LPARAM)
{
    for (const DialogRow& row : kDialogRows) {
        const bool client = id == row.clientId;
        if (id != row.menuId && !client) continue;
        if (*row.handle) return 1;
        if (client) {
            gShell.ClientDialogOpen = 1;
            MainWindowToFront();
        }
        RunDialog(window, row);
        if (client) {
            FrameToFront();
        }
        if (row.handle == &hSysDefDlg && !(gTav[0].digio & kGoLineBits)) TriggerWait.store(0, std::memory_order_relaxed);
        return id == CmdClientDataDlg || id == CmdDataDlg ? 1 : 0;
    }
    return 0;
}

LRESULT ReplayDlgCmd(HWND window, uint32_t id, LPARAM)
{
    const bool client = id == CmdClientReplayDlg;
    if (client) {
        MainWindowToFront();
        if (!gIni.replver || gShell.ClientDialogOpen) return 0;
        gShell.ClientDialogOpen = 1;
    } else if (!gIni.replver) {
        return 0;
    }
    DoDialog(static_cast<HINSTANCE>(gShell.ServerInstance), "REPLAYDLG", window, ReplayDlgProc, 0);
    if (client) {
        FrameToFront();
    }
    return 0;
}

LRESULT OutputPatternCmd(HWND, uint32_t id, LPARAM)
{
    const int m = static_cast<int>(id - CmdLedBlink);
    if (!ConfiguredModule(m)) return 1;
    if (std::atomic_ref<uint32_t>(gStatus[m].state).load(std::memory_order_relaxed) != 0 || gModuleRecord[m].Absent)
        return 1;
    WriteAuxRegister(m, 255);
    Sleep(2000);
    WriteAuxRegister(m, 0);
    return 1;
}

LRESULT ProiNoticeCmd(HWND, uint32_t id, LPARAM lParam)
{
    if (id == CmdProiCreated) {
        if (gProi.OpenNewProi) gProi.OpenNewProi(static_cast<int32_t>(lParam));
    } else if (id == CmdProiDeleted) {
        if (gProi.CloseProi) gProi.CloseProi(static_cast<int32_t>(lParam));
    } else {
        const int s = LOWORD(lParam);
        if (SpectrumOk(s)) SaveProiFile(s);
    }
    return 0;
}

LRESULT FinishModuleCmd(HWND, uint32_t id, LPARAM lParam)
{
    // lParam: the part of the run that the readout belonged to.
    for (int m = 0; m < kMaxModules; ++m)
        if (kFinishModuleCmd[m] == id) FinishModule(m, static_cast<uint32_t>(lParam));
    return 1;
}
