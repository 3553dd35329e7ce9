// Settings and commands made effective: one line of the control language from any way in, one
// line of a control file, the application of changed settings, "loadcnf", and the command text
// that clients store in DatSetting (WM_COMMAND 1123..1126).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "CmdFiles.h"
#include "ControlLanguage.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "MainJobs.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "Notify.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "WaitInfo.h"

namespace {

// What KORV Settings says when its OK is pressed during a run.
constexpr char kMeasurementRunning[] = "Measurement is running! Please stop first!";

// How often ApplySettings has run: a line whose own command applied its settings (a "run" of a
// control file, "loadcnf") needs no second application.
uint64_t gApplications;
// Set while the message of a refusal waits to be shown or is shown.
bool gRefusalMessagePending;

template <typename T, size_t N>
bool Differ(const T (&a)[N], const T (&b)[N])
{
    return std::memcmp(a, b, sizeof a) != 0;
}

template <typename T>
bool Differ(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) != 0;
}

} // namespace

namespace {

// Whether the threshold words of module m (every module for -1) differ from `before`.
bool ThresholdsChanged(const SettingsImage& before, int m)
{
    for (int k = 0; k < kMaxModules; ++k) {
        if (m >= 0 && k != m) continue;
        if (Differ(before.tav[k].vdac, gTav[k].vdac) || Differ(before.thresholds[k], gModuleRecord[k].Thresholds)) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<SettingsImage> TakeSettingsImage()
{
    std::unique_ptr<SettingsImage> image(new (std::nothrow) SettingsImage);
    if (!image) return nullptr;
    std::copy(std::begin(gSetting), std::end(gSetting), image->setting);
    std::copy(std::begin(gTav), std::end(gTav), image->tav);
    image->def = gDef;
    image->cdef = gCDef;
    image->dat = gDat;
    image->replay = gReplay;
    std::copy(std::begin(gScSetting), std::end(gScSetting), image->sc);
    std::copy(std::begin(gScInfo), std::end(gScInfo), image->scinfo);
    for (int m = 0; m < kMaxModules; ++m)
        std::copy(std::begin(gModuleRecord[m].Thresholds), std::end(gModuleRecord[m].Thresholds), image->thresholds[m]);
    return image;
}

bool SettingsChanged(const SettingsImage& before)
{
    return Differ(before.setting, gSetting) || Differ(before.tav, gTav) || Differ(before.def, gDef) ||
           Differ(before.cdef, gCDef) || Differ(before.dat, gDat) || Differ(before.replay, gReplay) ||
           Differ(before.sc, gScSetting) || Differ(before.scinfo, gScInfo) || ThresholdsChanged(before, -1);
}

void ApplySettings(const SettingsImage* before)
{
    ++gApplications;
    // The readout threads of a module that acquires write through the sections laid out at its
    // start: nothing that lays them out may have changed (RefusedWhileAcquiring), and nothing is
    // laid out under them.
    if (!AnyModuleAcquiring()) {
        LayOutSpectra();
        // Thresholds reach the modules however they were set (a settings file's load writes them
        // all, a line of the volts writes at once, one of the DAC words did not).
        if (before)
            for (int m = 0; m < ModuleCount(); ++m)
                if (ThresholdsChanged(*before, m) && !gModuleRecord[m].Absent) SetDacThresholds(m);
    } else {
        PublishTavSettings(ModuleCount());
        PublishDatSetting();
    }
    RefreshOpenSettingsDialogs();
    // Derived spectra follow their sources: every spectrum's setting, not only the inputs'.
    for (int s = 0; s < kMaxSpectra; ++s) StoreSpectrumSetting(s);
    // The ratemeter's own display record (its scales, its place) is handed over only when a line
    // changed it: it is the ratemeter's to keep otherwise.
    const bool info = before && Differ(before->scinfo, gScInfo);
    if (!before || info || Differ(before->sc, gScSetting)) PublishScalerSettings(false, info);
    if (gSections.LayoutChanged.exchange(0)) {
        // Sent, so that the clients have re-attached their sections when it returns.
        SendStatusToAll(StatusLayoutChanged);
        PublishAllStatus();
    }
    PostStatusToAll(StatusChanged);
}

void RefuseMeasurementRunning(ReplyBuffer& reply)
{
    reply.Replace(kReplyFailed);
    // The message is shown by a job of the main window once the line has been answered: the
    // sender of a "LUMNEARCONTROL" or serial line gets its reply at once, and no message loop
    // runs inside its message, where the run's own end would wait. The refusals that come while
    // it waits or shows are told by it. It is a refusal's message: what waits runs while it
    // shows, and the next lines are taken (a message that held them would refuse them in turn).
    if (gRefusalMessagePending) return;
    gRefusalMessagePending = true;
    const bool posted = PostMainJob([] {
        RefusalMessage(kMeasurementRunning);
        gRefusalMessagePending = false;
    });
    if (posted) return;
    gRefusalMessagePending = false;
    RefusalMessage(kMeasurementRunning);
}

bool RefusedWhileAcquiring(const char* line, int spectrum, ReplyBuffer& reply)
{
    const SettingKey* key = FindSettingKey(line, spectrum);
    if (!key || key->effect == KeyEffect::None || !AnyModuleAcquiring()) return false;
    RefuseMeasurementRunning(reply);
    return true;
}

ControlLineResult RunControlLine(const char* line, int* spectrum, ReplyBuffer& reply, bool answerSettings)
{
    ControlLineResult out{-1, kCmdDone, false};
    if (!line || !spectrum) return out;
    if (RefusedWhileAcquiring(line, *spectrum, reply)) {
        out.read = 0;
        out.refused = true;
        return out;
    }
    const std::unique_ptr<SettingsImage> before = TakeSettingsImage();
    const uint64_t applications = gApplications;
    out.read = ReadSettingLine(line, spectrum);
    if (out.read == -1) return out;
    if (out.read == kKeyRefused) {
        // Nothing changed: a value that is not wholly its key's, or one its key cannot take.
        reply.Replace(kReplyFailed);
        out.read = 0;
        out.refused = true;
        return out;
    }
    if (out.read != 0) {
        out.result = ExecCmd(line, *spectrum, reply.Text(), reply.Size());
    } else if (answerSettings) {
        reply.Replace(kReplyOk);
    }
    // Once, unless the line's own command has applied what it changed.
    const bool changed = !before || SettingsChanged(*before) || gSections.LayoutChanged.load() != 0;
    if (changed && applications == gApplications) ApplySettings(before.get());
    return out;
}

int ExecCmdFileLine(const char* line, int* spectrum)
{
    if (!line || !spectrum) return 0;
    ReplyBuffer none(nullptr, 0);
    // Refused lines are passed over: the file goes on with its next line.
    if (RefusedWhileAcquiring(line, *spectrum, none)) return 0;
    const int read = ReadSettingLine(line, spectrum);
    if (read == 0) return 0;
    if (read == kKeyRefused) {
        // A handler that refuses tells why itself.
        if (ValueRefused(line, *spectrum)) ShowRefusal(RefusedLineMessage(nullptr, line, false));
        return 0;
    }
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

void LoadConfig(const char* name, int spectrum)
{
    const std::unique_ptr<SettingsImage> before = TakeSettingsImage();
    if (LoadSettingsFile(name, spectrum) != 0) return;
    // A file saved under another clock, bin width or first channel holds stale time
    // calibrations: derived again for the settings now in force.
    if (!AnyModuleAcquiring())
        for (int m = 0; m < ModuleCount(); ++m) SetClockCalibrations(m);
    ApplySettings(before.get());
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
    ReplyBuffer none(nullptr, 0);
    RunControlLine(text, &index, none, false);
    if (IsSpectrum(index)) {
        CalcSpectrumSums(index);
        if (gRovud.StoreStatusData) gRovud.StoreStatusData(&gStatus[index], index);
    }
    if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    PostLayoutStatus();
}
