// Section heads of settings files. A module head selects the module whose keys follow; a
// spectrum head selects the spectrum whose keys follow and clears its definition first; a data
// block head ends the header of a data file. A head that names no spectrum or module of this
// system makes the section skipped (SectionSkip): its keys are not applied.
#include <algorithm>
#include <cstring>

#include "Hardware.h"
#include "ProiLib.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

constexpr int kNewSpectraKind = 2; // LoadKind: every spectrum head takes the next free spectrum
constexpr size_t kUnlimited = static_cast<size_t>(-1);

int BaseSpectra()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

// The name of a derived spectrum follows its head: the text after the head's "]" from its second
// character on (the writer puts one blank between head and name). The name itself may hold a
// "]".
void TakeSpectrumName(int s, const char* line)
{
    const char* bracket = std::strchr(line, ']');
    SpectrumTexts* texts = SpecTexts(s);
    if (!bracket || !texts) return;
    const char* name = bracket[1] ? bracket + 2 : bracket + 1;
    CopyText(texts->cmline[kCmlineName], sizeof texts->cmline[kCmlineName], name);
}

// Loading into new spectra: every spectrum head takes the next spectrum after those in use.
int TakeNextFreeSpectrum(SettingLine& line)
{
    const int s = NextFreeSpectrum(gDef.nused);
    line.index = s;
    gDef.nused = s + 1;
    TakeSpectrumName(s, line.text);
    return 0;
}

int SkipSection()
{
    gReader.SectionSkip = 1;
    return 0;
}

// Reading one module's list-file header for its replay: the sections of other modules and of
// the derived spectra are not taken.
bool OneModuleHeader() { return gReader.LoadMode == LoadModuleListHeader; }

} // namespace

int NextFreeSpectrum(int nused)
{
    return std::min(std::max(nused, BaseSpectra()), kMaxSpectra - 1);
}

int ModuleHeadLetter(const char* line, size_t reach)
{
    static const char* const kHeadWords[] = {"[KORV", "[DUZIR1", "[VEROR"};
    for (const char* word : kHeadWords) {
        if (!KeyMatches(line, word)) continue;
        const char* p = line + std::strlen(word);
        // "[VEROR]" is the short head of module A in hand-written files.
        if (word == kHeadWords[2] && *p == ']') return 0;
        for (size_t i = 0; i < reach && p[i] != '\0'; ++i) {
            if (p[i] != ']') continue;
            const char c = i > 0 ? p[i - 1] : '\0';
            if (c >= 'A' && c <= 'D') return c - 'A';
            if (c >= 'a' && c <= 'd') return c - 'a';
            return kNoModuleLetter;
        }
        return kNoModuleLetter;
    }
    return kNoModuleHead;
}

void ClearSpectrumDefinition(int s)
{
    s = std::max(s, 0);
    if (s >= kMaxSpectra) return;
    gSetting[s].roicount = 0;
    gSetting[s].calpoints = 0;
    if (double* values = SpecValues(s))
        std::fill(values + SpectrumValue::peak, values + SpectrumValue::peak + SpectrumValue::kPeaks, 0.0);
    if (SpectrumTexts* texts = SpecTexts(s)) {
        for (int i = 0; i < static_cast<int>(std::size(texts->cmline)); ++i)
            if (i != kCmlineName) std::memset(texts->cmline[i], 0, sizeof texts->cmline[i]);
        std::memset(texts->cmlin11, 0, sizeof texts->cmlin11);
        std::memset(texts->cmlin12, 0, sizeof texts->cmlin12);
    }
    if (RoiNames* names = gSections.roinameview[s]) std::memset(names, 0, sizeof *names);
}

int HeadScaler(SettingLine& line)
{
    const char c = line.value[0];
    if (c < 'A' || c > 'D') {
        gReader.ScalerSkip = 1;
        return 0;
    }
    gReader.ScalerModule = c - 'A';
    if (OneModuleHeader() && gReader.ScalerModule != gReader.ListModule) {
        gReader.ScalerSkip = 1;
    } else if (gReader.ScalerModule < gShell.ScalerModuleCount) {
        gReader.ScalerSkip = 0;
    } else if (gShell.ScalerModuleCount == 0 && gModuleRecord[0].Absent) {
        // Without hardware the scaler settings of a file are still kept.
        gShell.ScalerModuleCount = 1;
        gReader.ScalerSkip = 0;
    } else {
        gReader.ScalerSkip = 1;
    }
    return 0;
}

int HeadModule(SettingLine& line)
{
    const int m = ModuleHeadLetter(line.text, kUnlimited);
    if (m < 0) return kKeyGoOn;
    // The section of a module this server does not have would otherwise write the module that
    // shares its spectrum index.
    if (m >= ModuleCount() || (OneModuleHeader() && m != gReader.ListModule)) return SkipSection();
    line.index = m;
    gReader.SectionSkip = 0;
    return 0;
}

HeadMove InputHeadMove(const char* value, int index, int onlyModule)
{
    const int devices = ModuleCount();
    const char* p = value;
    int letter = -1;
    if (*p >= 'A' && *p <= 'D') letter = *p++ - 'A';
    // One module's list header: a head without a letter (one module wrote it) is an input of
    // the module replayed; another module's inputs are not taken.
    if (onlyModule >= 0) {
        if (letter < 0) letter = onlyModule;
        else if (letter != onlyModule) return {index, true};
    }
    int32_t n;
    if (!ScanInt(p, n) || letter >= devices) return {index, true};
    const int64_t s = letter >= 0 ? letter + (static_cast<int64_t>(n) - 1) * devices : static_cast<int64_t>(n) - 1;
    if (s < 0 || s >= BaseSpectra()) return {index, true};
    // An input the module does not have: the index moves there, but its keys are not applied.
    return {static_cast<int>(s), s / devices >= gModule[s % devices].tofnum};
}

HeadMove AdcHeadMove(const char* value, int index)
{
    int32_t n;
    if (ScanInt(value, n) && n <= kMaxSpectra) index = n > 1 ? n - 1 : 0;
    return {index, true};
}

HeadMove DerivedHeadMove(const char* value, int index)
{
    int32_t n;
    if (!ScanInt(value, n)) return {index, true};
    const int64_t s = static_cast<int64_t>(BaseSpectra()) + n;
    if (n < 0 || s >= kMaxSpectra) return {index, true};
    return {static_cast<int>(s), false};
}

int DataBlockHeadIndex(const char* value, int index, bool derived)
{
    int32_t n;
    // "[DATA]" of a list file keeps the index.
    if (!ScanInt(value, n)) return derived ? -1 : index;
    const int64_t s = static_cast<int64_t>(derived ? BaseSpectra() : 0) + n;
    return n < 0 || s >= kMaxSpectra ? -1 : static_cast<int>(s);
}

int HeadInput(SettingLine& line)
{
    if (gReader.LoadKind == kNewSpectraKind) return TakeNextFreeSpectrum(line);
    const HeadMove move = InputHeadMove(line.value, line.index, OneModuleHeader() ? gReader.ListModule : -1);
    line.index = move.index;
    if (move.skip) return SkipSection();
    ClearSpectrumDefinition(line.index);
    gReader.SectionSkip = 0;
    return 0;
}

int HeadAdc(SettingLine& line)
{
    if (gReader.LoadKind == kNewSpectraKind) return TakeNextFreeSpectrum(line);
    line.index = AdcHeadMove(line.value, line.index).index;
    return SkipSection();
}

int HeadDerived(SettingLine& line)
{
    if (gReader.LoadKind == kNewSpectraKind) return TakeNextFreeSpectrum(line);
    if (OneModuleHeader()) return SkipSection();
    const HeadMove move = DerivedHeadMove(line.value, line.index);
    if (move.skip) return SkipSection();
    line.index = move.index;
    gReader.SectionSkip = 0;
    if (line.index >= gDef.nused) gDef.nused = line.index + 1;
    ClearSpectrumDefinition(line.index);
    // The section defines the spectrum's shaped ROIs anew (every module's settings file holds
    // the derived spectra): the old ones would stay beside them, nameless.
    if (gProi.DeleteDspProis) gProi.DeleteDspProis(line.index);
    TakeSpectrumName(line.index, line.text);
    return 0;
}

int HeadDataBlock(SettingLine& line)
{
    const int s = DataBlockHeadIndex(line.value, line.index, line.arg == 1);
    if (s >= 0) line.index = s;
    gReader.DataBlockIndex = s;
    return 2;
}
