// Settings and commands made effective: one line of a control file, the application of
// changed settings, "loadcnf", and the command text that clients store in DatSetting
// (WM_COMMAND 1123..1126).
#include <algorithm>
#include <cstring>

#include "CmdFiles.h"
#include "ControlLanguage.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "WaitInfo.h"

void PublishSettingsLine(int spectrum, bool dat)
{
    if (IsSpectrum(spectrum)) StoreSpectrumSetting(spectrum);
    const int modules = ModuleCount();
    if (gRovud.StoreTAVSetting)
        for (int m = 0; m < modules; ++m) gRovud.StoreTAVSetting(&gTav[m], m);
    if (dat && gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    if (gIni.replver && gRovud.StoreReplaySetting) gRovud.StoreReplaySetting(&gReplay);
}

int ExecCmdFileLine(const char* line, int* spectrum)
{
    if (!line || !spectrum) return 0;
    if (ReadSettingLine(line, spectrum) == 0) return 0;
    // "End" pressed on a message before this line, or by the command of this line, stops the
    // file.
    if (gShell.WaitInfoCancel) {
        gShell.WaitInfoCancel = 0;
        return 1;
    }
    const int r = ExecCmd(line, *spectrum, nullptr, 0);
    if (r < 0) return r;
    if (gShell.WaitInfoCancel) {
        gShell.WaitInfoCancel = 0;
        return 1;
    }
    if (gShell.SelectionPending) {
        *spectrum = gShell.CurrentSelection;
        gShell.SelectionPending = 0;
    }
    return 0;
}

void ApplySettings()
{
    LayOutSpectra();
    RefreshOpenSettingsDialogs();
    const int base = std::clamp(gDef.nbase, 0, kMaxSpectra);
    for (int s = 0; s < base; ++s) StoreSpectrumSetting(s);
    if (gSections.LayoutChanged.exchange(0)) {
        // Sent, so that the clients have re-attached their sections when it returns.
        SendStatusToAll(StatusLayoutChanged);
        PublishAllStatus();
        PostStatusToAll(StatusChanged);
    }
}

void LoadConfig(const char* name, int spectrum)
{
    if (LoadSettingsFile(name, spectrum) != 0) return;
    // A file saved under another clock, bin width or first channel holds stale time
    // calibrations: derived again for the settings now in force.
    if (!AnyModuleAcquiring())
        for (int m = 0; m < ModuleCount(); ++m) SetClockCalibrations(m);
    ApplySettings();
}

void RunDatCommandText(int spectrum)
{
    // The server runs its own copy of the text: a client that stored a new one must have the
    // settings taken back (139) first.
    char text[sizeof gDat.cmdtext];
    const size_t n = strnlen(gDat.cmdtext, sizeof text - 1);
    std::memcpy(text, gDat.cmdtext, n);
    text[n] = '\0';

    int index = spectrum;
    if (ReadSettingLine(text, &index) != 0) {
        ExecCmd(text, index, nullptr, 0);
    } else {
        AllocSpectra();
        RefreshOpenSettingsDialogs();
        PublishSettingsLine(index, true);
    }
    if (IsSpectrum(index)) {
        CalcSpectrumSums(index);
        if (gRovud.StoreStatusData) gRovud.StoreStatusData(&gStatus[index], index);
    }
    if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    if (gSections.LayoutChanged.exchange(0)) PostStatusToAll(StatusLayoutChanged);
    PostStatusToAll(StatusChanged);
}
