/*
 * Writes the peak log: a header, then a tab-separated line for the spectrum's ROIs that yield a
 * result. FitRois drives it by storing spectrum, display and ROI bounds in gPeakEval, running the
 * evaluation or the Gaussian fit, and passing the result code to WriteRoiLogLine. The column
 * writers take their numbers from gPeakEval and gFit, so a line must be written before the next
 * ROI is processed. Header and lines both choose their columns from the bits of
 * gOptions.lfoptions, and a new column has to be added to both at the same position.
 */
#include "FitLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "AnalysisSeam.h"
#include "AnalysisState.h"
#include "CalibMath.h"
#include "DisplayRules.h"
#include "DisplaySeam.h"
#include "FitEngine.h"
#include "Options.h"
#include "PeakEval.h"
#include "ServerData.h"

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The returned handle closes the file when it leaves scope, which covers the early returns of the
// writers. It is null when the open failed.
File Open(const char* mode)
{
    return File(std::fopen(gOptions.logfile, mode), &std::fclose);
}

const SpectrumTexts* Texts(int s)
{
    // A text section smaller than the structure counts as absent, so callers must handle a null
    // result.
    if (!IsSpectrum(s) || gServer.bytes[s].text < sizeof(SpectrumTexts)) return nullptr;
    return static_cast<const SpectrumTexts*>(gServer.views[s].textview);
}

// A text field of a section, at most n characters.
void Field(char* out, size_t size, const char* text, size_t n)
{
    // The source may fill its whole field without a terminator, so the length is bounded by both n
    // and the output size, and the terminator is added here. size must be at least 1.
    n = strnlen(text, std::min(n, size - 1));
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool FileExists(const char* name)
{
    // Tests by opening for reading, so a file that exists but cannot be read counts as missing.
    if (!name[0]) return false;
    File f(std::fopen(name, "rb"), &std::fclose);
    return f != nullptr;
}

// What the log calls the spectrum: the data file that holds it when that file exists (a data
// name is given to every spectrum before it is ever saved), else the spectrum's name as the
// server publishes it, else the display's title.
std::string SpectrumFileName(int s, const char* dataName, size_t dataBytes, const DisplayRecord* d)
{
    char name[256];
    Field(name, sizeof name, dataName, dataBytes);
    if (FileExists(name)) return name;
    const SpectrumTexts* t = Texts(s);
    if (t && t->cmline[kCmlineName][0]) {
        Field(name, sizeof name, t->cmline[kCmlineName], sizeof t->cmline[kCmlineName]);
        return name;
    }
    // An empty title falls through to the default title, so there is a name even without a
    // display.
    if (d) {
        Field(name, sizeof name, d->title, sizeof d->title);
        if (name[0]) return name;
    }
    DefaultDisplayTitle(name, sizeof name, s, s);
    return name;
}

bool IsMapSpectrum(int s)
{
    // The range tests come first because they guard the index into settings; only the low four
    // bits of active carry the kind.
    return s >= ClampedBaseSpectra() && s < kMaxSpectra && (gServer.settings[s].active & 0xF) == 3;
}

} // namespace

// Starts the log for the spectrum in gPeakEval, which must be set beforehand. Returns false, after
// a message, when the file cannot be opened; FitRois then processes no ROI.
bool WriteLogHeader()
{
    using namespace LogOptionBits;
    // The prompt's OK takes the name and the overwrite choice; OK and Cancel both go on.
    if (static_cast<uint32_t>(gOptions.lfoptions) & AskName) SeamPromptLogFile();
    // Read after the prompt, because the prompt can change the overwrite choice.
    const uint32_t o = static_cast<uint32_t>(gOptions.lfoptions);
    // Overwriting happens only here; WriteRoiLogLine appends, so the lines of one run follow their
    // header.
    File f = Open(o & Overwrite ? "wt" : "at");
    if (!f) {
        char text[200];
        std::snprintf(text, sizeof text, "Cannot open file %s for saving!", gOptions.logfile);
        SeamMessageBox(text, BoxType::IconExclamation);
        return false;
    }
    const int s = gPeakEval.spectrum;
    const SpectrumTexts* t = Texts(s);
    const char* line0 = t ? t->cmline[0] : "";
    char field[64];
    if (o & HeadNewLine) std::fputs("\n", f.get());
    if (o & HeadFilename) {
        const std::string name =
            SpectrumFileName(s, gServer.dat.datname, sizeof gServer.dat.datname, PeakDisplay());
        Field(field, sizeof field, name.c_str(), sizeof field - 1);
        std::fprintf(f.get(), "%s\t", field);
    }
    if (o & NewLineAfterName) std::fputs("\n", f.get());
    if (o & HeadStartTime) {
        // With both bits set, one field of up to 59 characters covers start and stop; the start
        // time alone takes the first 23.
        Field(field, sizeof field, line0, (o & AcqTime) ? 59 : 23);
        std::fprintf(f.get(), (o & AcqTime) ? "Acq time\t%s\t" : "Start time\t%s\t", field);
    } else if (o & AcqTime) {
        // The stop time begins at character 25; a shorter line gives an empty field instead of a
        // read past its text.
        Field(field, sizeof field, strnlen(line0, 60) > 25 ? line0 + 25 : "", 15);
        std::fprintf(f.get(), "Stop time\t%s\t", field);
    }
    if (o & NewLineAfterTime) std::fputs("\n", f.get());
    if (o & HeadRealTime) std::fprintf(f.get(), "RT=\t%10.2lf\t", gServer.status[0].realtime);
    if (o & HeadLiveTime) std::fprintf(f.get(), "LT=\t%10.2lf\t", ValueAt(s, 5));
    if (o & HeadDeadTime) std::fprintf(f.get(), "DT=\t%10.2lf\t", ValueAt(s, 6));
    if (o & HeadTotal) std::fprintf(f.get(), "Total=\t %10.0lf \t", ValueAt(s, SpectrumValue::totalsum));
    if (o & HeadValues) std::fputs("\n", f.get());
    const bool eval = o & Evaluation;
    // fitText replaces text when peaks are fitted, because a fit also logs errors; null means that
    // one title serves both modes.
    struct Title {
        uint32_t bit;
        const char* text;
        const char* fitText;
    };
    static constexpr Title titles[] = {
        {Filename, "Filename\t", nullptr},
        {RoiNumber, "ROI \t", nullptr},
        {RoiSum, "  ROI Counts \t", nullptr},
        {RoiNetSum, "ROI Net Counts\t", nullptr},
        {CalCentroid, "Centroid (unit)\t", nullptr},
        {Centroid, "   Centroid\t", nullptr},
        {Range, "  ROI Range (channels)\t", nullptr},
        {CalPosition, "   Position Unit\t", "   Position \xB1 Error  Unit\t"},
        {Position, "  Pos(chan) \t", "  Pos(chan) \xB1 Error  \t"},
        {Area, "       Area \xB1 Error  \t", nullptr},
        {AreaRate, "Counts/s \xB1 Error %c)\t", nullptr},
        {CalFwhm, "    FWHM Unit\t", "    FWHM \xB1 Error   Unit\t"},
        {Fwhm, " FWHM(chan) \t", " FWHM(chan) \xB1 Error  \t"},
    };
    // The table's order is the order in which the ROI, position, area and width columns are
    // written, so a reordered entry would put titles over the wrong numbers.
    for (const Title& title : titles) {
        if (!(o & title.bit)) continue;
        const char* text = !eval && title.fitText ? title.fitText : title.text;
        if (title.bit == AreaRate)
            std::fprintf(f.get(), text, '%');
        else
            std::fputs(text, f.get());
    }
    // These titles depend on pairs of bits and must keep the same conditions as the end of
    // WriteWidthColumns.
    if (eval) {
        if ((o & CalFwhm) && (o & Fwtm)) std::fputs("    FWTM Unit\t", f.get());
        if ((o & Fwtm) && (o & Fwhm)) std::fputs(" FWTM(chan) \t", f.get());
        if (o & FwtmPerFwhm) std::fputs(" FWTM/FWHM \t", f.get());
    } else if (o & Chi2) {
        std::fputs("  chi**2 \t", f.get());
    }
    std::fputs("\n", f.get());
    return true;
}

namespace {

// The columns that the ROI's channels give: file name, ROI number, sums, centroid and range.
void WriteRoiColumns(FILE* out, uint32_t o, const DisplayRecord* d)
{
    using namespace LogOptionBits;
    const PeakEvalState& e = gPeakEval;
    const int s = e.spectrum;
    const int64_t first = e.firstChannel, end = e.endChannel;
    const bool map = IsMapSpectrum(s);
    if (o & Filename) {
        const SpectrumTexts* t = Texts(s);
        const std::string name = SpectrumFileName(s, t ? t->datfile : "", sizeof t->datfile, d);
        std::fprintf(out, "%s\t", name.c_str());
    }
    if (o & RoiNumber) std::fprintf(out, " %d\t", gLogRoiIndex + 1);
    double sum = 0.0, moment = 0.0;
    // endChannel is exclusive: bounds 100 and 110 sum the ten channels 100 to 109.
    for (int64_t c = first; c < end; ++c) {
        const double v = static_cast<double>(EvalChannelValue(c));
        sum += v;
        moment += v * static_cast<double>(c);
    }
    // The background is a straight line between the two edge channels: edges of 4 and 6 over ten
    // channels take off 50, so a sum of 250 leaves 200.
    const double net = sum - static_cast<double>(EvalChannelValue(end - 1) + EvalChannelValue(first)) *
                                 static_cast<double>(end - first) * 0.5;
    if (o & RoiSum) std::fprintf(out, " %10.0lf\t", map && d ? d->roiSums[0] : sum);
    // Map spectra take both sums from the display record when there is one, and they get no
    // centroid columns.
    if (o & RoiNetSum) std::fprintf(out, " %10.0lf\t", map && d ? d->roiSums[1] : net);
    if (!map) {
        // The centroid is weighted with the gross counts, background included; a zero sum gives 0
        // instead of a division by zero.
        const double centroid = sum != 0.0 ? moment / sum : 0.0;
        if (o & CalCentroid) {
            if (IsSpectrum(s) && (gServer.settings[s].caluse & 1)) {
                const SpectrumTexts* t = Texts(s);
                char unit[sizeof t->calunit + 1];
                Field(unit, sizeof unit, t ? t->calunit : "", sizeof t->calunit);
                std::fprintf(out, " %10.3lf %s\t", ChannelToCalib(s, centroid), unit);
            } else {
                // Blank text with its tab keeps the later columns in place when there is no
                // calibration.
                std::fputs("               \t", out);
            }
        }
        if (o & Centroid) std::fprintf(out, " %10.3lf\t", centroid);
    }
    if (o & Range) std::fprintf(out, " %6u   %6u\t", static_cast<unsigned>(first), static_cast<unsigned>(end));
}

// The peak's position, calibrated and in channels; false when a failed fit or evaluation ended
// the line there.
bool WritePositionColumns(FILE* out, uint32_t o, int result, const PeakAxisCalib& cal)
{
    using namespace LogOptionBits;
    const bool eval = o & Evaluation;
    const PeakEvalState& e = gPeakEval;
    const double p3err = gFit.param[3].error;
    if (cal.calibrated) {
        // On a calibrated axis a failure ends the line here, even when the calibrated position
        // column is not selected.
        if (result == 0) {
            std::fputs(eval ? " Eval. not possible\t\n" : " Fit not possible\t\n", out);
            return false;
        }
        // Errors are scaled by the slope alone, since an offset does not change a difference: 0.2
        // channels at 0.5 units per channel gives 0.1.
        if (o & CalPosition) {
            if (eval)
                std::fprintf(out, " %10.3lf %s\t", cal.position, cal.unit);
            else
                std::fprintf(out, " %10.3lf \xB1 %7.2lg %s\t", cal.position, p3err * cal.slope, cal.unit);
        }
    } else if (o & CalPosition) {
        std::fputs(eval ? "            \t" : "                         \t", out);
    }
    if (o & Position) {
        if (result == 0) {
            std::fputs(eval ? " Eval not possible\t\n" : " Fit not possible\t\n", out);
            return false;
        }
        if (eval)
            std::fprintf(out, " %10.3lf      \t", e.position);
        else
            std::fprintf(out, " %10.3lf \xB1 %7.2lg\t", e.position, p3err);
    }
    return true;
}

// The peak's widths (FWHM calibrated and in channels; an evaluation's FWTM too) or the fit's
// chi-square.
void WriteWidthColumns(FILE* out, uint32_t o, const PeakAxisCalib& cal)
{
    using namespace LogOptionBits;
    const bool eval = o & Evaluation;
    const PeakEvalState& e = gPeakEval;
    const double p4err = gFit.param[4].error;
    // width is logged as it stands after an evaluation but is a sigma after a fit, so only the fit
    // branches multiply by kFwhmPerSigma. A Gaussian with a sigma of 2 channels has an FWHM of
    // about 4.71.
    if (o & CalFwhm) {
        if (!cal.calibrated)
            std::fputs("                      \t", out);
        else if (eval)
            std::fprintf(out, " %7.3lf %s\t", e.width * cal.slope, cal.unit);
        else
            std::fprintf(out, " %7.3lf \xB1 %7.2lg %s\t", e.width * cal.slope * kFwhmPerSigma,
                         p4err * cal.slope * kFwhmPerSigma, cal.unit);
    }
    if (o & Fwhm) {
        if (eval)
            std::fprintf(out, " %7.3lf \t", e.width);
        else
            std::fprintf(out, " %7.3lf \xB1 %7.2lg\t", e.width * kFwhmPerSigma, p4err * kFwhmPerSigma);
    }
    if (eval) {
        const double fwtm = e.tenthRight - e.tenthLeft;
        if ((o & CalFwhm) && (o & Fwtm)) {
            if (cal.calibrated)
                std::fprintf(out, " %7.3lf %s\t", fwtm * cal.slope, cal.unit);
            else
                std::fputs("                      \t", out);
        }
        if ((o & Fwtm) && (o & Fwhm)) std::fprintf(out, " %7.3lf \t", fwtm);
        // The width test keeps a zero width from becoming a divisor.
        if ((o & FwtmPerFwhm) && e.width > 0) std::fprintf(out, " %7.3lf \t", fwtm / e.width);
    } else if (o & Chi2) {
        std::fprintf(out, " %7.3lf\t", gFit.chi2);
    }
}

} // namespace

bool WriteRoiLogLine(int result)
{
    // Opened and closed for each line, so finished lines are already in the file if a later ROI
    // fails.
    File f = Open("a+t");
    if (!f) return false;
    FILE* out = f.get();
    using namespace LogOptionBits;
    const uint32_t o = static_cast<uint32_t>(gOptions.lfoptions);
    const PeakEvalState& e = gPeakEval;
    const DisplayRecord* d = PeakDisplay();
    WriteRoiColumns(out, o, d);
    // The calibration is taken at the peak's position, so on a curved calibration the widths use
    // the local slope.
    const PeakAxisCalib cal = d ? AxisCalibAt(*d, e.position) : PeakAxisCalib{};
    // A line cut short by a failed result has already been ended with a newline and still counts
    // as written.
    if (!WritePositionColumns(out, o, result, cal)) return true;
    if (o & Area) std::fprintf(out, " %10.0lf \xB1 %.0lf\t", e.area, e.areaError);
    if (o & AreaRate) std::fprintf(out, " %lg \xB1 %.2lf    \t", e.areaRate, e.areaRelError);
    WriteWidthColumns(out, o, cal);
    std::fputs("\n", out);
    return true;
}

bool FitRois(DisplayRecord* d, int spectrum, bool interactive)
{
    using namespace LogOptionBits;
    // A negative spectrum number means the display's own spectrum; with neither, the -1 is refused
    // by the next test.
    const int s = spectrum >= 0 ? spectrum : (d ? d->spectrum : -1);
    if (!IsSpectrum(s)) return false;
    // Both must be set before WriteLogHeader, which reads the spectrum and looks up the display
    // through gPeakEval.
    gPeakEval.spectrum = s;
    gPeakEval.display = RefOf(d);
    // Decided from the display's spectrum, which can differ from s, and before the header because
    // d may be gone afterwards.
    const bool map = IsMapSpectrum(d ? d->spectrum : s);
    // The header may ask for the log's name or report a failure: the frame handles the
    // server's notices in that loop, which may close the display. It is found again afterwards.
    if (!WriteLogHeader()) return false;
    // Can be null from here on, hence the tests of d before drawing and before the final flag
    // change.
    d = PeakDisplay();
    const int count = std::clamp(gServer.settings[s].roicount, 0, kMaxRois);
    // When the section is too small for the ROI table the loop does not run: the log gets its
    // header only and the call still returns true.
    const auto* rois = gServer.bytes[s].roi >= sizeof(RoiPairs) ? static_cast<const RoiPairs*>(gServer.views[s].roiview)
                                                                  : nullptr;
    const bool eval = static_cast<uint32_t>(gOptions.lfoptions) & Evaluation;
    for (int k = 0; rois && k < count; ++k) {
        gLogRoiIndex = k;
        const RoiPair pair = rois->pair[k];
        gPeakEval.spectrum = s;
        // Bounds are unsigned in the table and signed in gPeakEval; 4000000000 is limited to
        // 2147483647 instead of turning negative.
        gPeakEval.firstChannel = static_cast<int32_t>(std::min<uint32_t>(pair.first, INT32_MAX));
        gPeakEval.endChannel = static_cast<int32_t>(std::min<uint32_t>(pair.end, INT32_MAX));
        int result = 0;
        // Map ROIs are neither evaluated nor fitted; their line is written with result 0.
        bool write = map;
        if (!map) {
            if (eval) {
                result = EvalRoi();
                // A failed evaluation writes no line. A fit that was set up but then failed does
                // write one, with the failure noted in it.
                write = result != 0;
            } else if (FitRoiGauss()) {
                write = true;
                result = RunGaussFit(false);
            }
        }
        if (!write) continue;
        WriteRoiLogLine(result);
        if (interactive && d) SeamDrawOverlay(*d, eval ? kOverlayEval : kOverlayFit);
    }
    // The index is valid only inside the loop; WriteRoiColumns prints it plus one, so ROIs count
    // from 1 in the log.
    gLogRoiIndex = -1;
    if (interactive && d) d->pixelModes &= ~PixelMode::FittedPeak;
    return true;
}
