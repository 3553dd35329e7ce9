// The rows of the control language that drive runs, data files and automation: the
// acquisition commands go to the main window exactly as its menu items do (posted, so the
// command returns before the run starts; the data commands sent, so they have run when it
// returns); "run", "if(odd)"/"if(even)", "ZM_" and "exit".
#include <algorithm>
#include <cstring>

#include "CmdFiles.h"
#include "ControlLanguage.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "Evaluation.h"
#include "FileNames.h"
#include "Interpreter.h"
#include "Notify.h"
#include "ServerFrame.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "Smoothing.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace {

// The loads run with auto-increment off, so that neither the name completed here nor a
// "lumname=" line of the loaded header gets a new run number; the user's setting is back (and
// published again) when the load has ended, whatever the file's header said.
class AutoIncOff {
public:
    AutoIncOff() : saved_(gDat.autoinc) { gDat.autoinc = 0; }
    ~AutoIncOff()
    {
        gDat.autoinc = saved_;
        if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    }
    AutoIncOff(const AutoIncOff&) = delete;
    AutoIncOff& operator=(const AutoIncOff&) = delete;

private:
    int32_t saved_;
};

} // namespace

int CmdPostStart(const CommandCall& call)
{
    NoteCmdFileStart(call.row.value);
    PostMainCommand(call.row.value);
    call.reply.Replace(kReplyOk);
    return kCmdStarted;
}

int CmdHalt(const CommandCall& call)
{
    // A halt the run asked for keeps the hooks and a suspended file; a user's halt drops them.
    gShell.AutomationState.fetch_or(AutomationBits::HaltRequested, std::memory_order_relaxed);
    PostMainCommand(call.row.value);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdContinue(const CommandCall& call)
{
    ApplySettings();
    NoteCmdFileStart(call.row.value);
    PostMainCommand(call.row.value);
    call.reply.Replace(kReplyOk);
    return kCmdStarted;
}

int CmdMakeDef(const CommandCall& call)
{
    // The readout threads of a module that acquires write through the sections of its start.
    if (AnyModuleAcquiring()) {
        RefuseMeasurementRunning(call.reply);
        return kCmdDone;
    }
    AllocSpectra();
    ApplySystemDefinition(gDef.sysdef);
    AllocSpectra();
    // The display frame is told now; the next ApplySettings broadcasts 139 and 162.
    WarnLayoutChange();
    return kCmdDone;
}

int CmdSendMain(const CommandCall& call)
{
    SendMainCommand(call.row.value, call.row.param);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdSendMainIndex(const CommandCall& call)
{
    if (RefuseSpectrum(call)) return kCmdDone;
    SendMainCommand(call.row.value, call.index);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdSendMainData(const CommandCall& call)
{
    const bool done = SendMainCommand(call.row.value, call.row.param) != 0;
    // The add or subtract has said why it did nothing; a caller waiting for the reply must not
    // read a success.
    call.reply.Replace(done ? kReplyOk : kReplyFailed);
    return kCmdDone;
}

int CmdSendMainDataIndex(const CommandCall& call)
{
    if (RefuseSpectrum(call)) return kCmdDone;
    const bool done = SendMainCommand(call.row.value, call.index) != 0;
    call.reply.Replace(done ? kReplyOk : kReplyFailed);
    return kCmdDone;
}

int CmdLoadLum(const CommandCall& call)
{
    bool loaded = false;
    {
        AutoIncOff off;
        loaded = LoadSpectrumData(0, 0, 0, 1);
    }
    // The load has said why it did nothing; a caller waiting for the reply must not read a success.
    call.reply.Replace(loaded ? kReplyOk : kReplyFailed);
    return kCmdDone;
}

int CmdLoadDat(const CommandCall& call)
{
    if (RefuseSpectrum(call)) return kCmdDone;
    bool loaded = false;
    {
        AutoIncOff off;
        if (SpectrumTexts* texts = SpecTexts(call.index)) {
            const size_t n = strnlen(gDat.datname, sizeof texts->datfile - 1);
            std::memcpy(texts->datfile, gDat.datname, n);
            texts->datfile[n] = '\0';
            MakeAutoIncName(texts->datfile, 0, 0, gDat, sizeof texts->datfile);
        }
        loaded = LoadSpectrumData(call.index, 0, 0, 0);
    }
    call.reply.Replace(loaded ? kReplyOk : kReplyFailed);
    return kCmdDone;
}

int CmdLoadCnf(const CommandCall& call)
{
    // The index is the module whose settings file this is.
    if (RefuseModule(call)) return kCmdDone;
    // A settings file lays the spectra out anew and reprograms: never under a module that
    // acquires, nor one that calibrates or starts up.
    if (AnyModuleAcquiring() || gStatus[call.index].state != 0) {
        RefuseMeasurementRunning(call.reply);
        return kCmdDone;
    }
    const char* text = call.Argument();
    char name[256];
    const size_t n = std::min({std::strcspn(text, " \t"), sizeof name - 1});
    std::memcpy(name, text, n);
    name[n] = '\0';
    LoadConfig(name, call.index);
    return kCmdDone;
}

int CmdIfRun(const CommandCall& call)
{
    if ((static_cast<uint32_t>(gIni.RunCounter) & 1) == call.row.value) {
        // The inner line's result is dropped: a start here does not suspend the file.
        int index = call.index;
        ExecCmdFileLine(call.Argument(), &index);
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdSmooth(const CommandCall& call)
{
    if (RefuseSpectrum(call)) return kCmdDone;
    SmoothSpectrum(call.index, static_cast<uint32_t>(gDat.smoothpts));
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdExitServer(const CommandCall& call)
{
    // The reply stands before the window goes; the sections live until the release.
    call.reply.Replace(kReplyOk);
    ExitServer();
    return kCmdDone;
}

int CmdRun(const CommandCall& call)
{
    // One control file at a time: a file that runs or waits refuses every further "run".
    if ((gShell.AutomationState.load(std::memory_order_relaxed) & AutomationBits::CmdFileActive) != 0)
        call.reply.Replace(kReplyFailed);
    else if (RunCmdFile(call.Argument(), call.index) != 0)
        call.reply.Replace(kReplyNoFile);
    else
        call.reply.Replace(kReplyOk);
    return gShell.SuspendedCmdFile.state == 1 ? kCmdSuspended : kCmdDone;
}

int CmdSelect(const CommandCall& call)
{
    const int k = static_cast<int>(call.row.value);
    // "ZM_A" and "ZM_B" need more than one base spectrum, "ZM_C" more than two, "ZM_D" three.
    if (gDef.nbase > std::max(k, 1)) {
        gShell.CurrentSelection = k;
        gShell.SelectionPending = 1;
    } else if (k == 0) {
        gShell.CurrentSelection = 0;
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}
