// The module settings' working copies: filled from the live records, written back by the commit
// of the module settings dialog.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Dialogs.h"
#include "Hardware.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace {

int InputCount(int m)
{
    return std::clamp(gModule[m].tofnum, 1, kMaxInputs);
}

// Spectrum of input i of module m; every slot of the eight is a spectrum (8 x 4 < 64).
int InputSlot(int m, int i)
{
    return InputSpectrum(m, i);
}

uint32_t SmallestPowerOfTwoNotBelow(uint32_t range)
{
    uint32_t p = 1;
    while (p < range && p < 0x80000000u) p <<= 1;
    return p;
}

} // namespace

InputSetting DlgInputSetting[kMaxModules];

void CopySettingsToDlg()
{
    for (int m = 0; m < ModuleCount(); ++m) {
        std::memcpy(&DlgSpecHead[m], &gSetting[m], kSettingDialogBytes);
        DlgModSetting[m] = gTav[m];
        DlgLstChan[m] = gModule[m].lstchan;
    }
    CopyInputsToDlg();
}

void CopyInputsToDlg()
{
    DlgInputSetting[0].savedata = gDat.savedata;
    for (int m = 0; m < ModuleCount(); ++m) {
        InputSetting& in = DlgInputSetting[m];
        in.prena = gTav[m].prena;
        for (int k = 0; k < 6; ++k) in.vdac[k] = gTav[m].vdac[k];
        in.vdac[6] = gModuleRecord[m].Thresholds[6];
        in.vdac[7] = gModuleRecord[m].Thresholds[7];
        for (int i = 0; i < kMaxInputs; ++i) {
            const SettingData& sd = gSetting[InputSlot(m, i)];
            in.roimin[i] = static_cast<uint32_t>(sd.roimin);
            in.roimax[i] = static_cast<uint32_t>(sd.roimax);
            in.active[i] = sd.active;
            in.roicount[i] = static_cast<uint32_t>(sd.roicount);
            in.xdim[i] = static_cast<uint32_t>(sd.xdim);
            in.evpreset[i] = sd.evpreset;
            in.cftlow[i] = sd.cftfak & 0xFFFF;
            in.cfthigh[i] = sd.cftfak >> 16;
        }
    }
}

void ApplyInputsFromDlg()
{
    gDat.savedata = DlgInputSetting[0].savedata;
    for (int m = 0; m < ModuleCount(); ++m) {
        InputSetting& in = DlgInputSetting[m];
        gTav[m].prena = in.prena;
        for (int k = 0; k < 6; ++k) gTav[m].vdac[k] = in.vdac[k];
        gModuleRecord[m].Thresholds[6] = static_cast<uint16_t>(in.vdac[6] & 0xFFFF);
        gModuleRecord[m].Thresholds[7] = static_cast<uint16_t>(in.vdac[7] & 0xFFFF);
        // "CH 1" not sampled: its preset window is the whole spectrum.
        if (gTav[m].sweepmode & (1u << SweepMode::InputOffShift)) in.roimax[0] = gSetting[m].range;
        for (int i = 0; i < InputCount(m); ++i) {
            SettingData& sd = gSetting[InputSlot(m, i)];
            sd.roimin = static_cast<int32_t>(in.roimin[i]);
            sd.roimax = static_cast<int32_t>(in.roimax[i]);
            sd.evpreset = in.evpreset[i];
            sd.active = in.active[i];
            sd.roicount = static_cast<int32_t>(in.roicount[i]);
            sd.xdim = static_cast<int32_t>(in.xdim[i]);
            sd.cftfak = (in.cfthigh[i] << 16) | (in.cftlow[i] & 0xFFFF);
        }
    }
}

namespace {

// Step 1 of the commit for module m: the working copies checked, corrected and written live.
int ApplyModule(int m, ShowRangeFn showRange, void* context)
{
    int corrected = 0;
    TAVSetting& work = DlgModSetting[m];
    SettingData& head = DlgSpecHead[m];
    const uint32_t liveRange = gSetting[m].range;
    const double liveFstchan = gTav[m].fstchan;
    const uint32_t liveBinShift = gSetting[m].bitshift & 0xFFFF;
    // The dialog edits no calibration: every input keeps its own kind and points.
    int32_t liveCaluse[kMaxInputs], liveCalpoints[kMaxInputs];
    for (int i = 0; i < InputCount(m); ++i) {
        liveCaluse[i] = gSetting[InputSlot(m, i)].caluse;
        liveCalpoints[i] = gSetting[InputSlot(m, i)].calpoints;
    }

    // Endless sweeps without time differences fill a power-of-two ring.
    if ((work.sweepmode & SweepMode::Endless) && !(work.sweepmode & SweepMode::TimeDiff)) {
        const uint32_t rounded = SmallestPowerOfTwoNotBelow(std::max<uint32_t>(head.range, 1));
        if (rounded != head.range) {
            head.range = rounded;
            corrected = 1;
            if (m == DlgModule && showRange) showRange(context, rounded);
        }
    }
    gModule[m].lstchan = DlgLstChan[m];
    std::memcpy(&gSetting[m], &head, kSettingDialogBytes);
    gSetting[m].caluse = liveCaluse[0];
    gSetting[m].calpoints = liveCalpoints[0];
    UpdateTimePatch(m, work, gSetting[m]);

    if (work.sweepmode & SweepMode::TagBits) {
        const int bits = std::clamp(work.tagbits, 0, 16);
        if (work.sweepmode & SweepMode::OneHotTags) work.cycles = bits + 2;
        else if (work.sweepmode & SweepMode::TagsHidden) work.cycles = 1;
        else work.cycles = 1 << bits;
    }

    InputSetting& in = DlgInputSetting[m];
    for (int i = 0; i < InputCount(m); ++i) {
        const int s = InputSlot(m, i);
        if (in.roimax[i] <= in.roimin[i]) {
            in.roimin[i] = static_cast<uint32_t>(gSetting[s].roimin);
            in.roimax[i] = static_cast<uint32_t>(gSetting[s].roimax);
        }
        if (in.roimin[i] == static_cast<uint32_t>(gSetting[s].roimin) &&
            in.roimax[i] == static_cast<uint32_t>(gSetting[s].roimax) && gSetting[m].range != liveRange) {
            in.roimin[i] = 0;
            in.roimax[i] = gSetting[m].range;
        }
    }
    if (work.sequences < 1) work.sequences = 1;
    // Without tag bits the y-range is the number of cycles: below 1 no section can be made.
    if (work.cycles < 1) {
        work.cycles = 1;
        corrected = 1;
    }
    if (work.holdafter < 0) work.holdafter = 0;
    gTav[m] = work;

    // All inputs share the first one's head but keep their own upper half of the shift word
    // and their own calibration.
    for (int i = 1; i < InputCount(m); ++i) {
        const int s = InputSlot(m, i);
        const uint32_t ownHigh = gSetting[s].bitshift & 0xFFFF0000u;
        std::memcpy(&gSetting[s], &gSetting[m], kSettingDialogBytes);
        gSetting[s].bitshift = (gSetting[s].bitshift & 0xFFFF) | ownHigh;
        gSetting[s].caluse = liveCaluse[i];
        gSetting[s].calpoints = liveCalpoints[i];
    }
    // A new bin width or first channel changes the time of every channel: the inputs that hold
    // the clock's time calibration follow it; a user's calibration stays as it is. While both
    // stay, no calibration changes.
    const bool binWidthChanged = (gSetting[m].bitshift & 0xFFFF) != liveBinShift;
    if (binWidthChanged || work.fstchan != liveFstchan) SetClockCalibrations(m);
    return corrected;
}

} // namespace

int ApplyModuleSettings(ShowRangeFn showRange, void* context)
{
    int corrected = 0;
    int retried = 0;
    for (;;) {
        for (int m = 0; m < ModuleCount(); ++m) corrected |= ApplyModule(m, showRange, context);
        ApplyInputsFromDlg();
        // A failed layout restores the range, so the layout after it succeeds: either failure
        // counts, or the dialog would close with the user's range silently dropped.
        const int first = AllocSpectra();
        ApplySystemDefinition(gDef.sysdef);
        const int second = AllocSpectra();
        if ((first != -1 && second != -1) || retried) break;
        retried = 1;
    }
    return retried ? retried : corrected;
}
