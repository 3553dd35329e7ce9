// "Test, &Inspect..." of the module settings dialog: the commit before the inspection dialog
// opens, the commit after it closed with the range that the test modes need, and the
// input-delay calibration that the inspection requested.
#include <algorithm>
#include <atomic>

#include "Dialogs.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HardwDlgModel.h"
#include "InspectModel.h"
#include "Operations.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusDialog.h"
#include "SystemRun.h"
#include "WaitInfo.h"

namespace {

constexpr int kMessageMs = 3000;
constexpr uint32_t kTestRange = 65536;

int Module()
{
    return std::clamp(DlgModule, 0, ModuleCount() - 1);
}

// The commit before and after the inspection: refused, like OK, while a module acquires or
// reads out.
bool Commit(HardwView& view)
{
    if (AnyModuleAcquiring()) {
        ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
        return false;
    }
    // An operation, as OK's commit: a command that arrives during its question runs after it.
    OperationScope operation(ScopeKind::Operation);
    if (!HardwFieldsTaken(view)) return false;
    ReadHardwCombos(view);
    if (!HardwLayoutAgreed(view)) return false;
    ApplyModuleSettings([](void* v, uint32_t range) { static_cast<HardwView*>(v)->ShowRange(range); }, &view);
    LayOutDerivedSpectraAfterCommit();
    return true;
}

void Republish()
{
    // The derived spectra too: the commit lays them out after their sources.
    for (int s = 0; s < kMaxSpectra; ++s) {
        StoreSpectrumSetting(s);
        if (gShell.hStatusDlg && s < gDef.nbase) EnableStatusControls(gShell.hStatusDlg, s);
    }
    PublishAllStatus();
    PostLayoutStatus();
}

} // namespace

bool CommitBeforeInspection(HardwView& view)
{
    if (!Commit(view)) return false;
    FillHardwView(view);
    Republish();
    return true;
}

int CommitAfterInspection(HardwView& view)
{
    const int m = Module();
    ModuleRecord& rec = gModuleRecord[m];
    // The test modes read whole 16-bit patterns, so their range is committed with the rest.
    if (rec.TestFlags & (TestMode::Usb | TestMode::Ram)) DlgSpecHead[m].range = kTestRange;
    FillHardwView(view);
    ShowTagRange(view, DlgModSetting[m]);
    if (!Commit(view)) return -1;
    Republish();
    // An input-delay calibration requested in the inspection: at once when it is not the user's
    // and "fastcalib=" is on, else the dialog ends so that the timer job runs it.
    if (!(rec.CalibRequest & 1u)) return -1;
    rec.TestPulses = 0;
    if (gIni.fastcalib && !rec.CalibByUser) {
        CalibrateDelays(m);
        PostLayoutStatus();
        return -1;
    }
    PostLayoutStatus();
    return 0;
}
