// The sections of the settings writer that describe spectra: input channels, derived
// spectra, rectangular and shaped ROIs, conditions; and the shaped-ROI control file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FileDialogs.h"
#include "Messages.h"
#include "Notify.h"
#include "Conditions.h"
#include "Settings.h"
#include "SettingsWriter.h"
#include "ProiLib.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "WriterFile.h"

namespace {

constexpr int kNameWidth = 59;   // characters of a spectrum name
constexpr int kProiControlCode = 10;
constexpr uint32_t kCondOnRoi = CondRect | CondProi;
// The comment lines of a DLL spectrum: init function, its text, exit function, evaluation
// function, library.
constexpr int kDllFirstCommentLine = 4;
constexpr int kDllLastCommentLine = 8;

int BaseSpectra()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

const char* SpectrumName(int s)
{
    const SpectrumTexts* t = SpecTexts(s);
    return t ? t->cmline[kCmlineName] : "";
}

// The head word of a derived spectrum by kind. Kinds without a head of their own get the word
// of a copy, so that the reader still puts their keys into their own spectrum and not into the
// section before them.
const char* HeadWord(uint32_t kind)
{
    switch (kind) {
    case KindMap: return "MAP";
    case KindPos: return "POS";
    case KindSum: return "SUM";
    case KindDif: return "DIF";
    case KindCop: return "COP";
    case KindSweepHistory: return "SW_";
    case KindSca: return "SCA";
    default: return "COP";
    }
}

// "caloff=" to the calibration points.
void WriteCalibration(SettingsOut& f, int s)
{
    static const double kNone[SpectrumValue::Count] = {};
    const double* v = SpecValues(s) ? SpecValues(s) : kNone;
    const SpectrumTexts* t = SpecTexts(s);
    PutNumber(f, "caloff=", "%lf", v[SpectrumValue::caloff]);
    PutNumber(f, "calfact=", "%lf", v[SpectrumValue::calfact]);
    PutNumber(f, "calfact2=", "%lg", v[SpectrumValue::calfact2]);
    PutNumber(f, "calfact3=", "%lg", v[SpectrumValue::calfact3]);
    f.Printf("calunit=%.*s\n", 39, t ? t->calunit : "");
    f.Printf("caluse=%-2d\n", gSetting[s].caluse);
    const int points = std::clamp(gSetting[s].calpoints, 0, SpectrumValue::kCalPoints);
    for (int i = 0; i < points; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "calch%02d=", i);
        PutNumber(f, key, "%.2lf", v[SpectrumValue::calch + i]);
        std::snprintf(key, sizeof key, "calvl%02d=", i);
        PutNumber(f, key, "%lf", v[SpectrumValue::calvl + i]);
    }
}

// The "roi=" lines of spectrum s. An empty slot (0, 0) is passed over, or written as
// "roi=0 0" with `keepNumbers`, so that every ROI is read back under its own number.
void WriteRoiLines(SettingsOut& f, int s, bool keepNumbers = false)
{
    const RoiPairs* rois = SpecRois(s);
    if (!rois) return;
    const RoiNames* names = gSections.roinameview[s];
    const double* values = SpecValues(s);
    const int count = std::clamp(gSetting[s].roicount, 0, kMaxRois);
    for (int r = 0; r < count; ++r) {
        const RoiPair& p = rois->pair[r];
        if (p.first == 0 && p.end == 0) {
            if (keepNumbers) f.Put("roi=0 0\n", 8);
            continue;
        }
        f.Printf("roi=%lld %lld", static_cast<long long>(p.first), static_cast<long long>(p.end));
        const int nameLen = names ? static_cast<int>(strnlen(names->name[r], kRoiNameLen - 1)) : 0;
        if (nameLen > 0) f.Printf(" ;%.*s", nameLen, names->name[r]);
        f.Put("\n", 1);
        const double peak = values ? values[SpectrumValue::peak + r] : 0.0;
        if (peak != 0.0) PutNumber(f, "peak=", "%lf", peak);
    }
}

// True when a condition tests a rectangular ROI of spectrum s.
bool TestedByCondition(int s)
{
    const int count = std::clamp(ConditionCount, 0, kMaxConditions);
    for (int i = 0; i < count; ++i) {
        const ConditionDef& c = ConditionTable[i];
        if ((c.flags & CondRect) && (c.ref & 0xFFFF) == static_cast<uint32_t>(s)) return true;
    }
    return false;
}

const char* ShapeHead(int32_t shape)
{
    switch (shape) {
    case 3: return "polyroi=";
    case 4: return "circleroi=";
    case 5: return "ringroi=";
    case 6: return "pieroi=";
    default: return nullptr;
    }
}

} // namespace

std::string ChannelHead(int s)
{
    const int devices = ModuleCount();
    char head[32];
    if (devices == 1) std::snprintf(head, sizeof head, "[CHN%d]\n", s + 1);
    else std::snprintf(head, sizeof head, "[CHN%c%d]\n", 'A' + s % devices, s / devices + 1);
    return head;
}

std::string DerivedHead(int s)
{
    if (!IsSpectrum(s)) return "";
    const uint32_t kind = WrittenActive(s) & ActiveBits::KindMask;
    if (kind == KindNone) return "";
    char head[128];
    std::snprintf(head, sizeof head, "[%s%d] %.*s\n", HeadWord(kind), s - BaseSpectra(), kNameWidth, SpectrumName(s));
    return head;
}

void WriteChannelSection(SettingsOut& f, int mode, int s)
{
    if (!IsSpectrum(s)) return;
    const int devices = ModuleCount();
    const int m = s % devices;
    SettingData& d = gSetting[s];
    f.Printf("range=%u\n", WrittenRange(s));
    f.Printf("active=%x\n", WrittenActive(s));
    // The last input of a module with fewer than eight inputs carries the pair distance that
    // the eighth slot holds.
    const int last = m + (gModule[m].tofnum - 1) * devices;
    const int eighth = m + (kMaxInputs - 1) * devices;
    if (s == last && eighth < kMaxSpectra && (gSetting[eighth].bitshift >> 16) != 0) d.bitshift = gSetting[eighth].bitshift;
    f.Printf("bitshift=%x\n", d.bitshift);
    f.Printf("cftfak=%x\n", d.cftfak);
    PutNumber(f, "evpreset=", "%-12.0lf", d.evpreset);
    f.Printf("roimin=%d\n", d.roimin);
    f.Printf("roimax=%d\n", d.roimax);
    WriteCalibration(f, s);
    // A settings file keeps the ROIs of an input that a condition tests, each under its number,
    // so that the condition tests the same ROI after the file is read again.
    if (mode != SettingsMode) WriteRoiLines(f, s);
    else if (TestedByCondition(s)) WriteRoiLines(f, s, true);
}

void WriteCalcSection(SettingsOut& f, int mode, int s)
{
    if (!IsSpectrum(s)) return;
    const SettingData& d = gSetting[s];
    f.Printf("range=%u\n", WrittenRange(s));
    f.Printf("active=%x\n", WrittenActive(s));
    f.Printf("param=%x\n", d.param);
    f.Printf("xdim=%d\n", d.xdim);
    f.Printf("xoffset=%d\n", d.xoffset);
    f.Printf("yoffset=%d\n", d.yoffset);
    const uint32_t kind = WrittenActive(s) & ActiveBits::KindMask;
    // Kinds whose own bit shift is part of their definition: a DLL spectrum's third source
    // (high half), a TOF spectrum's bin width, a scaler spectrum's compression and y size.
    if (kind == KindDll || kind == KindTof || kind == KindSca) f.Printf("bitshift=%x\n", d.bitshift);
    // A DLL spectrum's library and functions are its comment lines 4 to 8, which a header
    // writes with the others before this section and a settings file only here.
    if (kind == KindDll && mode == SettingsMode) {
        const SpectrumTexts* t = SpecTexts(s);
        for (int n = kDllFirstCommentLine; n <= kDllLastCommentLine; ++n)
            f.Printf("cmline%d=%.*s\n", n, 59, t ? t->cmline[n] : "");
    }
    WriteRoiLines(f, s);
    if (gProi.GetDspProis) WriteProiLines(f, s);
    // The calibration stays with the definition, in settings files too.
    WriteCalibration(f, s);
}

void WriteProiLines(SettingsOut& f, int s)
{
    if (!gProi.GetDspProis || !IsSpectrum(s)) return;
    ShapedRoiView rois[kMaxShapedRoisOfDisplay];
    const int count = std::clamp(gProi.GetDspProis(s, rois, kMaxShapedRoisOfDisplay), 0, kMaxShapedRoisOfDisplay);
    const RoiNames* names = gSections.roinameview[s];
    for (int i = 0; i < count; ++i) {
        const ShapedRoiView& roi = rois[i];
        const char* head = ShapeHead(roi.shape);
        if (!head) continue;
        const int points = roi.xy ? std::max(roi.points, 0) : 0;
        f.Printf("%s%d ;", head, points);
        const int number = roi.id % 100;
        if (names && IsSpectrum(number)) {
            const char* name = names->name[kProiNameBase + number];
            f.Printf("%.*s", static_cast<int>(strnlen(name, kRoiNameLen - 1)), name);
        }
        f.Put("\n", 1);
        int p = 0;
        const int segments = roi.counts ? std::max(roi.segments, 0) : 0;
        for (int seg = 0; seg < segments && p < points; ++seg) {
            const int n = std::max(roi.counts[seg], 0);
            for (int k = 0; k < n && p < points; ++k, ++p) f.Printf("point=%d %d\n", roi.xy[2 * p], roi.xy[2 * p + 1]);
            if (p < points) f.Put("nextseg\n", 8);
        }
        for (; p < points; ++p) f.Printf("point=%d %d\n", roi.xy[2 * p], roi.xy[2 * p + 1]);
    }
}

void WriteConditions(SettingsOut& f)
{
    const int count = std::clamp(ConditionCount, 0, kMaxConditions);
    if (count == 0) return;
    f.Printf("sntofs0=%d\n", gDef.nbase);
    for (int i = 0; i < count; ++i) {
        const ConditionDef& c = ConditionTable[i];
        const int nameLen = static_cast<int>(strnlen(c.name, sizeof c.name - 1));
        const int roiLen = static_cast<int>(strnlen(c.roiname, sizeof c.roiname - 1));
        if ((c.flags & kCondOnRoi) && roiLen > 0)
            f.Printf("condition=%x %x ;%.*s : %.*s\n", c.flags, c.ref, nameLen, c.name, roiLen, c.roiname);
        else
            f.Printf("condition=%x %x ;%.*s\n", c.flags, c.ref, nameLen, c.name);
    }
}

void SaveProiFile(int s)
{
    if (s < 0 || s >= std::clamp(gDef.nused, 0, kMaxSpectra)) return;
    char title[128];
    std::snprintf(title, sizeof title, "Save Polygonal ROIs of %.*s", kNameWidth, SpectrumName(s));
    MainWindowToFront();
    SendFrameCommand(FrameBeforeMessage);
    char name[kFileDialogNameChars] = "PROI.CTL";
    if (AskSaveFileName(gShell.MainWindow, kProiControlCode, name, title) == 0) return;
    if ((gSetting[s].active & ActiveBits::KindMask) == 0) return;

    SettingsOut f;
    if (!f.Create(name)) {
        ReportCannotOpen(name);
        return;
    }
    if (s >= BaseSpectra()) f.Put(DerivedHead(s));
    WriteProiLines(f, s);
    if (f.Failed()) {
        f.Discard();
        f.ReportFull();
        return;
    }
    f.Commit();
}
