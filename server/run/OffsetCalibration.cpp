// The threshold-offset calibration, one stage per pass of the timer job: the first control file
// has the display program measure input 1, the second the other inputs; the offsets move by the
// distance of each peak from its spectrum's middle, and the user may save them in the EEPROM.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "CalibrationState.h"
#include "CmdFiles.h"
#include "DataLib.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Notify.h"
#include "RunClock.h"
#include "SectionTable.h"
#include "ShellState.h"
#include "SystemRun.h"
#include "WaitInfo.h"

namespace {

constexpr uint32_t kOffsetRequest = 1u << 2;
constexpr uint32_t kStage2Waits = 1u << 3;
constexpr uint32_t kStage3Waits = 1u << 4;
constexpr int kCalibTicks = 80;
constexpr int kMessageMs = 3000;
constexpr int kStuckInput1 = -20;
constexpr int kStuckInput1Correction = -3;

// When the waiting stage began to wait for the display program's spectrum (the run clock).
int64_t gWaitSince;
bool gWaiting;

int SValue(int n, int channel)
{
    return gRovud.GetSVal ? gRovud.GetSVal(n, channel) : 0;
}

// The display program's channel count of spectrum n; 0 for none, and for a count that cannot
// be a spectrum of this system.
int ChannelCount(int n)
{
    const int c = SValue(n, -1);
    return c < 0 || static_cast<uint64_t>(c) > kMaxCountsChannels ? 0 : c;
}

int16_t Reduced(int16_t offset, int by)
{
    return static_cast<int16_t>(std::clamp(static_cast<int>(offset) - by, int{INT16_MIN}, int{INT16_MAX}));
}

void RestoreTicks()
{
    gShell.TimerJobTicks = 10000 / std::max(gIni.updaterate, 10);
}

// The calibration given up: the request cleared, the timer back to its pace.
void Drop(ModuleRecord& rec)
{
    rec.CalibRequest = 0;
    OffsetStage = 0;
    gWaiting = false;
    RestoreTicks();
}

// Runs a stage's control file; false (after telling the user) when it cannot be run.
bool RunStageFile(ModuleRecord& rec, const char* name)
{
    if (RunCmdFile(name, 0) == 0) return true;
    HardwareWaitInfo(kMessageMs, "Cannot open file %s", name);
    Drop(rec);
    return false;
}

// True while the stage must wait for spectrum n of the display program; a wait that lasts too
// long (a control file that ended before it made the spectrum) drops the calibration.
bool MustWait(ModuleRecord& rec, int n, int marker)
{
    if (ChannelCount(n) != 0 && OffsetStage != marker) {
        gWaiting = false;
        return false;
    }
    const int64_t now = RunClockMs();
    if (!gWaiting) {
        gWaiting = true;
        gWaitSince = now;
    } else if (now - gWaitSince >= kOffsetWaitMs) {
        HardwareWaitInfo(kMessageMs, "Offset calibration: spectrum %d of VORLIX stays empty", n);
        Drop(rec);
    }
    return true;
}

const char* FirstFile(uint32_t model)
{
    if (model == 6) return "getoffs0.ctl";
    if (model == 5) return "getoffsA1_0.ctl";
    return "getoffs8_0.ctl";
}

} // namespace

int FindPeakOffset(int n)
{
    const int c = ChannelCount(n);
    if (c == 0) return 0;
    int peak = 0;
    int64_t highest = 0;
    for (int i = 0; i < c; ++i) {
        const int64_t v = SValue(n, i);
        if (v > highest) {
            highest = v;
            peak = i;
        }
    }
    return highest == 0 ? 0 : peak - c / 2;
}

int CalibrateOffsets(int module)
{
    ModuleRecord* const found = CalibrationModule(module);
    if (!found) return 0;
    ModuleRecord& rec = *found;
    const int m = module;
    const uint32_t model = rec.ModelType;
    const uint32_t request = rec.CalibRequest;
    if (request & kStage3Waits) {
        // 3. Stage 3: the peaks of the last control file's spectra.
        char text[160];
        if (model == 5) {
            if (MustWait(rec, 4, 2)) return 0;
            OffsetStage = 2;
            rec.CalibRequest = 0;
            OffsetResults[1] = FindPeakOffset(4);
            std::snprintf(text, sizeof text, "Result: %d   %d", OffsetResults[0], OffsetResults[1]);
        } else {
            const int n = 2 * std::clamp(gModule[m].tofnum, 1, kMaxInputs);
            if (MustWait(rec, n, 2)) return 0;
            OffsetStage = 2;
            rec.CalibRequest = 0;
            for (int i = 1; i <= 8; ++i) OffsetResults[i] = FindPeakOffset(n + i - 1);
            const int* r = OffsetResults;
            if (model == 6)
                std::snprintf(text, sizeof text, "Result: %d   %d %d %d %d %d %d %d %d", r[0], r[1], r[2], r[3], r[4],
                              r[5], r[6], r[7], r[8]);
            else
                std::snprintf(text, sizeof text, "Result: %d   %d %d %d %d %d %d %d", r[0], r[1], r[2], r[3], r[4], r[5],
                              r[6], r[7]);
        }
        // 4. The results shown.
        ServerMessageBox(text, kMbOk);
        OffsetStage = 0;
        // 5. The offsets reduced by the results.
        int16_t* off = rec.DacOffsets;
        for (int i = 1; i <= 5; ++i) off[i] = Reduced(off[i], OffsetResults[i]);
        const bool eightInputs = model == 6 && gModule[m].tofnum >= 8;
        off[6] = Reduced(off[6], eightInputs ? (OffsetResults[6] + OffsetResults[8]) / 2 : OffsetResults[6]);
        off[7] = Reduced(off[7], OffsetResults[7]);
        // 6. The new offsets written to the EEPROM when the user agrees.
        std::snprintf(text, sizeof text, "New offsets: %d   %d %d %d %d %d %d %d\nSave to eeprom?", off[0], off[1], off[2],
                      off[3], off[4], off[5], off[6], off[7]);
        if (ServerMessageBox(text, kMbYesNo) == kIdYes) WriteDacOffsets(m);
        // 7. The timer ticks of the timer jobs back.
        RestoreTicks();
        return 0;
    }
    if (request & kStage2Waits) {
        // 2. Stage 2: the first peak, then the stage's control file.
        const int n = model == 5 ? 4 : 2;
        if (MustWait(rec, n, 1)) return 0;
        OffsetStage = 1;
        rec.CalibRequest = 0;
        std::fill(std::begin(OffsetResults), std::end(OffsetResults), 0);
        int r0 = FindPeakOffset(n);
        if (r0 == kStuckInput1) r0 = kStuckInput1Correction;
        OffsetResults[0] = r0;
        rec.DacOffsets[0] = Reduced(rec.DacOffsets[0], r0);
        if (!RunStageFile(rec, model == 4 ? "getoffs8.ctl" : "getoffs.ctl")) return 0;
        rec.CalibRequest = kOffsetRequest | kStage3Waits;
        return 0;
    }
    if (request & kOffsetRequest) {
        // 1. Stage 1: the display program must run; the first control file.
        if (!FrameExists()) {
            ShowWaitInfo(kMessageMs, "VORLIX must be running!");
            rec.CalibRequest = 0;
            return 0;
        }
        gShell.TimerJobTicks = kCalibTicks;
        OffsetStage = 0;
        gWaiting = false;
        if (!RunStageFile(rec, FirstFile(model))) return 0;
        rec.CalibRequest = kOffsetRequest | kStage2Waits;
    }
    return 0;
}
