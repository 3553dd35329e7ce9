/*
 * Calibrates a spectrum through the working copy gCalibWork, which is loaded from the server's
 * records, given points by hand or from Gaussian fits of the ROIs, fitted, and stored back. The
 * steps share gCalibWork, gFit and gPeakEval, so one calibration must finish before another
 * begins. AutoCalibSilent shows the whole sequence. The last functions find which spectrum an axis
 * of a two-parameter map calibrates, and convert between map cells and that spectrum's channels.
 */
#include "Calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DisplayRules.h"
#include "DisplaySeam.h"
#include "FitEngine.h"
#include "PeakEval.h"
#include "ServerData.h"

const char* const kCalibKindTexts[4] = {"p0 + p1*x", "p0 + p1*x + p2*x^2", "p0 + p1*x + p2*x^2 + p3*x^3",
                                        "((x - p0)/p1)^2"};

namespace {

SpectrumTexts* Texts(int spectrum)
{
    if (!IsSpectrum(spectrum)) return nullptr;
    // A view smaller than the record counts as missing, so callers may use any field of a non-null
    // result.
    if (gServer.bytes[spectrum].text < sizeof(SpectrumTexts)) return nullptr;
    return static_cast<SpectrumTexts*>(gServer.views[spectrum].textview);
}

const RoiPairs* Rois(int spectrum)
{
    if (!IsSpectrum(spectrum)) return nullptr;
    if (gServer.bytes[spectrum].roi < sizeof(RoiPairs)) return nullptr;
    return static_cast<const RoiPairs*>(gServer.views[spectrum].roiview);
}

// Set by FitCalibrationPoints. It stays true when that fit returns 0, so the return value must be
// tested as well.
bool gConverged = true;

} // namespace

int CalibParamCount(int kind)
{
    static constexpr int counts[4] = {2, 3, 4, 2};
    return kind >= 0 && kind < 4 ? counts[kind] : 2;
}

// Starts from the identity, p1 = 1 and the rest 0, which remains when the spectrum has no mapped
// values. An invalid spectrum returns before kind and use are set, so those keep their earlier
// contents.
void LoadCalibWork(int spectrum, bool withPoints)
{
    CalibWork& w = gCalibWork;
    w.spectrum = spectrum;
    w.pointCount = 0;
    w.p0 = w.p2 = w.p3 = 0.0;
    w.p1 = 1.0;
    w.unit[0] = '\0';
    if (!IsSpectrum(spectrum)) return;
    const int32_t caluse = gServer.settings[spectrum].caluse;
    // caluse holds the use flag in bit 0 and the kind above it: 5 gives kind 2 (cubic) with the
    // calibration in use. StoreCalibCoefs packs it the same way.
    w.kind = std::clamp((caluse >> 1) & 0xFFFF, 0, 3);
    w.use = static_cast<uint32_t>(caluse & 1);
    if (const double* v = ValuesOf(spectrum)) {
        w.p0 = v[SpectrumValue::caloff];
        w.p1 = v[SpectrumValue::calfact];
        w.p2 = v[SpectrumValue::calfact2];
        w.p3 = w.kind >= 2 ? v[SpectrumValue::calfact3] : 0.0;
        if (withPoints) {
            const int n = std::clamp(gServer.settings[spectrum].calpoints, 0, kCalibMaxPoints);
            for (int i = 0; i < n; ++i) {
                w.pointChannel[i] = v[SpectrumValue::calch + i];
                w.pointValue[i] = v[SpectrumValue::calvl + i];
            }
            w.pointCount = n;
        }
    }
    if (const SpectrumTexts* t = Texts(spectrum)) {
        const size_t n = strnlen(t->calunit, kCalibUnitBytes - 1);
        std::memcpy(w.unit, t->calunit, n);
        w.unit[n] = '\0';
    }
}

// Writes only to the local settings and the mapped values; the caller publishes the setting
// afterwards.
void StoreCalibPoints(int spectrum)
{
    double* v = ValuesOf(spectrum);
    if (!v) return;
    const CalibWork& w = gCalibWork;
    const int n = std::clamp(w.pointCount, 0, kCalibMaxPoints);
    gServer.settings[spectrum].calpoints = n;
    for (int i = 0; i < n; ++i) {
        v[SpectrumValue::calch + i] = w.pointChannel[i];
        v[SpectrumValue::calvl + i] = w.pointValue[i];
    }
}

void StoreCalibCoefs(int spectrum)
{
    double* v = ValuesOf(spectrum);
    if (!v) return;
    const CalibWork& w = gCalibWork;
    gServer.settings[spectrum].caluse = w.kind * 2 + static_cast<int32_t>(w.use & 1);
    v[SpectrumValue::caloff] = w.p0;
    v[SpectrumValue::calfact] = w.p1;
    v[SpectrumValue::calfact2] = w.p2;
    if (w.kind == 2 || w.kind == 3) v[SpectrumValue::calfact3] = w.p3;
    if (SpectrumTexts* t = Texts(spectrum)) {
        // Clearing the whole field keeps the tail of a longer old unit from showing after a
        // shorter new one.
        std::memset(t->calunit, 0, sizeof t->calunit);
        std::memcpy(t->calunit, w.unit, strnlen(w.unit, kCalibUnitBytes - 1));
    }
}

bool AddCalibWorkPoint(double channel, double value)
{
    CalibWork& w = gCalibWork;
    if (w.pointCount >= kCalibMaxPoints || !std::isfinite(channel) || !std::isfinite(value)) return false;
    w.pointChannel[w.pointCount] = channel;
    w.pointValue[w.pointCount] = value;
    ++w.pointCount;
    return true;
}

// Fits the points starting from the working coefficients and writes back only those the kind uses,
// so a square-law fit leaves p2 and p3 alone. When the fit fails, the coefficients stay as they
// were, apart from a zero p1 being replaced.
int FitCalibrationPoints(bool report)
{
    CalibWork& w = gCalibWork;
    gConverged = true;
    if (w.kind < 0 || w.kind > 3) w.kind = 0;
    // The square law divides by p1, so the fit must not start from zero.
    if (w.p1 == 0.0) w.p1 = 1.0;
    const int n = CalibParamCount(w.kind);
    const double start[4] = {w.p0, w.p1, w.p2, w.p3};
    for (int k = 0; k < kFitMaxParams; ++k) gFit.param[k] = FitParam{k < n ? start[k] : 0.0, 0, 0.0, 0.0, 0.0};
    gFit.model = FitModelCalibration;
    const int points = std::clamp(w.pointCount, 0, kCalibMaxPoints);
    if (!InitFitParams(n, 0, points, nullptr, 1)) {
        if (report) SeamMessageBox(kMsgNotEnoughPoints, BoxType::IconInformation);
        return 0;
    }
    int result = kFitAgain;
    while (result == kFitAgain) result = FitIterate(n, 0, points, w.pointChannel, w.pointValue, nullptr, 1);
    if (result != kFitFinished) {
        if (report) SeamMessageBox(kMsgFitNotPossible, BoxType::IconInformation);
        return 0;
    }
    gConverged = !gFit.limitReached;
    w.p0 = gFit.param[0].value;
    w.p1 = gFit.param[1].value;
    if (w.kind == 1 || w.kind == 2) w.p2 = gFit.param[2].value;
    if (w.kind == 2) w.p3 = gFit.param[3].value;
    return kFitFinished;
}

bool CalibFitConverged()
{
    return gConverged;
}

// Fits a Gaussian to each ROI that has a peak value and pairs the fitted position with that value.
// Overwrites gPeakEval and gFit on the way; gPeakEval.display must be set beforehand, as
// AutoCalibSilent does.
int CollectAutoCalibPoints(int spectrum, void (*onPoint)())
{
    CalibWork& w = gCalibWork;
    w.pointCount = 0;
    const double* v = ValuesOf(spectrum);
    const RoiPairs* rois = Rois(spectrum);
    if (!v || !rois) return 0;
    const int count = std::clamp(gServer.settings[spectrum].roicount, 0, kMaxRois);
    for (int k = 0; k < count && w.pointCount < kCalibMaxPoints; ++k) {
        const double peak = v[SpectrumValue::peak + k];
        if (peak == 0.0) continue;
        const RoiPair pair = rois->pair[k];
        // Skips empty ranges and those whose end does not fit the 32-bit channel fields.
        if (pair.end > INT32_MAX || pair.first >= pair.end) continue;
        gPeakEval.spectrum = spectrum;
        gPeakEval.firstChannel = static_cast<int32_t>(pair.first);
        gPeakEval.endChannel = static_cast<int32_t>(pair.end);
        if (!FitRoiGauss() || RunGaussFit(false) != 2 || gFit.limitReached) continue;
        // The centroid's error must be below 2 channels. Written as a negation so that a NaN error
        // is rejected too.
        if (!(gFit.param[3].error < 2.0)) continue;
        AddCalibWorkPoint(gPeakEval.position, peak);
        if (onPoint) onPoint();
    }
    // One point cannot fix a line, so the origin is added: a peak of 1000 at channel 500 then
    // gives a slope of 2. The returned count includes this extra point.
    if (w.pointCount == 1) AddCalibWorkPoint(0.0, 0.0);
    return w.pointCount;
}

int AutoCalibSilent(int spectrum, DisplayRecord* through)
{
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].countsview || !through) return 0;
    gPeakEval.display = RefOf(through);
    // Loads the stored kind, start coefficients and unit, but not the old points, which are
    // collected anew.
    LoadCalibWork(spectrum, false);
    if (CollectAutoCalibPoints(spectrum, nullptr) < 1) return 0;
    // Stored before the fit, so the new points remain even when the fit fails.
    StoreCalibPoints(spectrum);
    // The calibration changes only with a fit that converged.
    if (FitCalibrationPoints(false) != 2 || !CalibFitConverged()) return 0;
    gCalibWork.use = 1;
    StoreCalibCoefs(spectrum);
    SeamPublishSetting(spectrum);
    return 2;
}

CalibTarget CalibTargetFor(int spectrum, uint16_t derivedKind, int axis)
{
    CalibTarget t{std::clamp(spectrum, 0, kMaxSpectra - 1), false, 0, 0, 0};
    const SettingData& set = gServer.settings[t.spectrum];
    const uint32_t kind = set.active & 0xF;
    t.twoParameter = (kind == 3 || kind == 11) && t.spectrum >= ClampedBaseSpectra();
    if (!t.twoParameter) return t;
    if (axis < 0) {
        // An X slice and a Y projection both run along the map's Y axis, so they calibrate axis 1.
        const uint16_t k = derivedKind & ~DerivedKind::FormulaMask;
        axis = k == DerivedKind::XSlice || k == DerivedKind::YProjection ? 1 : 0;
    }
    t.axis = axis;
    // param packs two 9-bit references, X in the low half and Y in the high half: 0x00030002 means
    // 2 for X and 3 for Y.
    const uint16_t ref = static_cast<uint16_t>((axis == 0 ? set.param : set.param >> 16) & 0x1FF);
    t.offset = axis == 0 ? set.xoffset : set.yoffset;
    t.shift = std::min<uint32_t>(axis == 0 ? set.PlanXShift : set.PlanYShift, 31);
    // For kind 11 a reference of 256 or more is not decoded, and the target stays the map itself.
    if (kind == 3 || ref < 256) {
        const int source = DecodeSpectrumRef(ref, RefContext());
        if (IsSpectrum(source)) t.spectrum = source;
    }
    return t;
}

// With shift 3 and offset 100, cell 5 begins at channel 5 * 8 + 100 = 140; ChannelToCell turns 140
// back into 5.
double CellToChannel(double cell, const CalibTarget& t)
{
    return cell * std::ldexp(1.0, static_cast<int>(t.shift)) + t.offset;
}

double ChannelToCell(double channel, const CalibTarget& t)
{
    return (channel - t.offset) / std::ldexp(1.0, static_cast<int>(t.shift));
}
