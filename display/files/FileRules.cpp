/*
 * Holds the rules for file names, formats and control-file text, working from its arguments
 * without opening a dialog or a file. A filter code joins a group (tens) and a filter (units), and
 * the device family decides which table the group comes from. Loading uses ClassifyDataFile to
 * turn an extension into a request; saving uses ProposeDataSaveName to get a name and the matching
 * code. The two CtlText functions return the whole text, which the caller writes.
 */
#include "FileRules.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "DeviceFamily.h"
#include "Options.h"
#include "TextLines.h"

namespace {

// One filter group: up to six filters, "text (pattern)"; the pattern is the part in
// parentheses.
struct FilterGroup {
    // Unused places are null and end the loop in FilterString; a group may also fill all six.
    const char* filters[6];
};

// The index is the code divided by 10, so the order of the groups is fixed. In groups 3, 4 and 6
// the place of a filter is also the format number, because the save commands store the chosen
// filter less 1: CSV, in fifth place, is format 4.
constexpr FilterGroup kFirstTable[10] = {
    {{"Setup Files (*.CFG)"}},
    {{"Control Files (*.CTL)"}},
    {{"Color Files (*.COL)"}},
    {{"ASCII Files (*.ASC)", "BINARY Files (*.DAT)", "GANAAS Files (*.SPE)", "EMSA Files (*.EMSA)",
      "CSV Files (*.CSV)"}},
    {{"ASCII Files (*.QD)", "BINARY Files (*.QD)", "GANAAS Files (*.QD)", "EMSA Files (*.QD)", "CSV Files (*.QD)"}},
    {{"LUM Files (*.LUM)", "Spectrum Files (*.QD)", "GANAAS Files (*.SPE)", "EMSA Files (*.EMSA)",
      "Control Files (*.CTL)", "Config Files (*.CNF)"}},
    {{"ASCII (*.LUM)", "Binary (*.LUM)", "GANAAS (*.LUM)", "EMSA (*.LUM)", "CSV (*.LUM)"}},
    {{"LUM Files (*.LUM)", "Spectrum Files (*.QD)", "GANAAS Files (*.SPE)", "Control Files (*.CTL)",
      "Config Files (*.SET)"}},
    {{"Header Files (*.WEP)", "GANAAS Files (*.SPE)", "Control Files (*.CTL)"}},
    {{"ASCII Files (*.ASC)", "BINARY Files (*.DAT)", "GANAAS Files (*.SPE)", "CSV Files (*.CSV)"}},
};

// Without the GANAAS and EMSA filters CSV moves up to third place, so format 2 means CSV with this
// table. ProposeDataSaveName relies on this for its extensions.
constexpr FilterGroup kSecondTable[10] = {
    {{"Setup Files (*.CFG)"}},
    {{"Control Files (*.CTL)"}},
    {{"Color Files (*.COL)"}},
    {{"ASCII Files (*.ASC)", "BINARY Files (*.DAT)", "CSV Files (*.CSV)"}},
    {{"ASCII Files (*.QD)", "BINARY Files (*.QD)", "CSV Files (*.QD)", "ASCII (2D) Files (*.QD)"}},
    {{"LUM Files (*.LUM)", "Spectrum Files (*.QD)", "Control Files (*.CTL)", "Config Files (*.CNF)"}},
    {{"ASCII (*.LUM)", "Binary (*.LUM)", "CSV (*.LUM)", "ASCII (2D) (*.LUM)"}},
    {{"LUM Files (*.LUM)", "Spectrum Files (*.QD)", "Control Files (*.CTL)", "Config Files (*.SET)"}},
    {{"Header Files (*.WEP)", "Control Files (*.CTL)"}},
    {{"ASCII Files (*.ASC)", "BINARY Files (*.DAT)", "CSV Files (*.CSV)"}},
};

// Compared without regard to case over the pattern's length (".QD" also names ".QD4").
bool ExtensionIs(const char* extension, const char* pattern)
{
    return PrefixMatches(extension, pattern);
}

// The attribute lets the compiler check the arguments against the format string.
void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& text, const char* format, ...)
{
    // A line longer than 511 characters is cut by vsnprintf, not written past the buffer.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
    text += '\n';
}

} // namespace

// FamilyLum4 uses the second table for opening but the first for saving, so its save formats keep
// the longer list.
bool UsesSecondFilterTable(int family, bool openDialog)
{
    return family == FamilyPeln || family == FamilyRizev || family == FamilyKorv ||
           (openDialog && family == FamilyLum4);
}

// Builds the double-zero-ended list the Windows dialogs expect: "Color Files (*.COL)", a zero,
// "*.COL", a zero, and one more zero after the last pair. A code outside the table gives an empty
// string.
std::string FilterString(int code, int family, bool openDialog)
{
    const int group = FilterGroupOf(code);
    std::string filters;
    if (code < 0 || group > 9) return filters;
    const FilterGroup& g = (UsesSecondFilterTable(family, openDialog) ? kSecondTable : kFirstTable)[group];
    for (const char* filter : g.filters) {
        if (!filter) break;
        // The last parentheses are searched for because a text such as "ASCII (2D) Files (*.QD)"
        // has an earlier pair.
        const char* open = std::strrchr(filter, '(');
        const char* close = std::strrchr(filter, ')');
        filters.append(filter);
        filters.push_back('\0');
        filters.append(open + 1, close);
        filters.push_back('\0');
    }
    filters.push_back('\0');
    return filters;
}

// Returns a pointer into `name`, at the dot or at the terminating zero, so subtracting `name`
// gives the length of the stem.
const char* FileExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    // A dot with a separator after it belongs to a folder: "v1.2\data" has no extension.
    if (!dot || std::strpbrk(dot, "\\/:")) return name + std::strlen(name);
    return dot;
}

std::string WithExtension(const char* name, const char* extension)
{
    // The extension as the user typed it, when it is already this one ("myopts.cfg").
    const char* typed = FileExtension(name);
    // The lengths are compared as well because ExtensionIs accepts longer extensions: ".CTLX"
    // would otherwise pass for ".CTL".
    if (std::strlen(typed) == std::strlen(extension) && ExtensionIs(typed, extension) &&
        std::strlen(name) < kFileNameBytes)
        return name;
    std::string stem(name, static_cast<size_t>(FileExtension(name) - name));
    // Shortens the stem, not the extension, so that the result fits kFileNameBytes with its zero.
    // The min keeps the unsigned subtraction from wrapping.
    const size_t room = kFileNameBytes - 1 - std::min(std::strlen(extension), kFileNameBytes - 1);
    if (stem.size() > room) stem.resize(room);
    return stem + extension;
}

DataFileRequest ClassifyDataFile(const char* name, bool add, int family, int spectrum, int spectraInUse)
{
    // Starts as kind 2 with format -1, which an unknown extension keeps. Kind 1 marks files that
    // go in as the base name, and kind 0 is given to some extensions when data is added.
    DataFileRequest r{2, spectrum, -1, false, false};
    const char* ext = FileExtension(name);
    // The KORV server has no formats for these two: such names are data files as any other.
    const bool foreignFormats = family != FamilyKorv;
    if (foreignFormats && ExtensionIs(ext, ".SPE")) {
        r.fmt = 2;
        if (add) r.kind = 0;
    } else if (foreignFormats && ExtensionIs(ext, ".EMSA")) {
        r.fmt = 3;
        if (add) r.kind = 0;
    } else if (ExtensionIs(ext, ".CTL") || ExtensionIs(ext, ".CNF") || ExtensionIs(ext, ".SET")) {
        r.kind = 1;
        r.controlFile = true;
    } else if (ExtensionIs(ext, ".LUM")) {
        r.kind = 1;
    } else if (ExtensionIs(ext, ".QD") && add) {
        r.kind = 0;
    }
    r.baseName = r.kind == 1;
    if (r.kind == 2 && (family == FamilyLum3 || family == FamilyRivos || family == FamilyKorv))
        r.spectrum = std::clamp(spectraInUse, 0, 63);
    return r;
}

// Replaces the extension by the one for the current format and adds the index of a derived
// display: "run1.asc" with index 3 and sephead 0 becomes "run1_3.QD". The code returned preselects
// the filter for the same format.
SaveProposal ProposeDataSaveName(const char* datfile, size_t datfileBytes, int displayIndex, const DatSetting& dat,
                                 int family)
{
    char name[kFileNameBytes];
    CopyBounded(name, sizeof name, datfile, datfileBytes);
    std::string proposal(name, static_cast<size_t>(FileExtension(name) - name));
    if (displayIndex >= 0) proposal += "_" + std::to_string(displayIndex);
    const char* extension = "";
    int32_t code = 0;
    if (dat.sephead == 0) {
        extension = ".QD";
        code = dat.fmt + 40;
    } else {
        code = dat.fmt + 30;
        if (family == FamilyKorv) {
            // The KORV server's formats: ASCII, binary, CSV and two-dimensional ASCII.
            static constexpr const char* kKorv[4] = {".ASC", ".DAT", ".CSV", ".ASC"};
            // A format outside the table leaves the name without an extension.
            if (dat.fmt >= 0 && dat.fmt < 4) extension = kKorv[dat.fmt];
        } else {
            static constexpr const char* kOthers[5] = {".ASC", ".DAT", ".SPE", ".EMSA", ".CSV"};
            if (dat.fmt >= 0 && dat.fmt < 5) extension = kOthers[dat.fmt];
            // These two families use the second filter table, where the third filter is CSV.
            if (dat.fmt == 2 && (family == FamilyPeln || family == FamilyRizev)) extension = ".CSV";
        }
    }
    // The stem is cut to make room, so a long name still ends in its extension.
    const size_t room = kFileNameBytes - 1 - std::strlen(extension);
    if (proposal.size() > room) proposal.resize(room);
    return {proposal + extension, std::max(code, 0)};
}

std::string CalibCtlText(int spectrum, const SettingData& setting, const double* values, const char* unit,
                         size_t unitBytes)
{
    namespace V = SpectrumValue;
    std::string text;
    AppendLine(text, "[ADC%d]", spectrum + 1);
    AppendLine(text, "caluse=%-2d", setting.caluse);
    // Kept to the number of points the value arrays hold, so a wrong count cannot make the loop
    // read past them.
    const int points = std::clamp(setting.calpoints, 0, V::kCalPoints);
    for (int i = 0; i < points; ++i) {
        AppendLine(text, "calch%02d=%.2lf", i, values[V::calch + i]);
        AppendLine(text, "calvl%02d=%lf", i, values[V::calvl + i]);
    }
    AppendLine(text, "caloff=%lf", values[V::caloff]);
    AppendLine(text, "calfact=%lf", values[V::calfact]);
    // Written with %lg because small factors would vanish with %lf: 1.5e-8 would become 0.000000.
    AppendLine(text, "calfact2=%lg", values[V::calfact2]);
    AppendLine(text, "calfact3=%lg", values[V::calfact3]);
    char unitText[41];
    CopyBounded(unitText, sizeof unitText, unit, unitBytes);
    AppendLine(text, "calunit=%s", unitText);
    return text;
}

std::string RoiCtlText(const RoiCtlSource& s)
{
    std::string text;
    char title[61];
    CopyBounded(title, sizeof title, s.title, s.titleBytes);
    if (s.headKind < 0) {
        AppendLine(text, "[ADC%d]", s.spectrum + 1);
    } else {
        // The heads share one call, so each must take the number first and the title second. A
        // kind not listed gets no head, but its ROI lines are still written.
        const char* head = nullptr;
        switch (s.headKind) {
        case 3: head = "[MAP%d] %s"; break;
        case 11: head = "[TIM%d] %s"; break;
        case 4: head = "[POS%d] %s"; break;
        case 5: head = "[SUM%d] %s"; break;
        case 6: head = "[DIV%d] %s"; break;
        case 8: head = "[COP%d] %s"; break;
        default: break;
        }
        if (head) AppendLine(text, head, s.derivedNumber, title);
    }
    const int count = std::clamp(s.roiCount, 0, kMaxRois);
    for (int i = 0; s.pairs && i < count; ++i) {
        const RoiPair& p = s.pairs->pair[i];
        // An entry with both ends 0 is a cleared one and is skipped; 0 to 5 is written.
        if (p.first == 0 && p.end == 0) continue;
        char line[96];
        std::snprintf(line, sizeof line, "roi=%u %u", p.first, p.end);
        text += line;
        if (s.names) {
            char name[kRoiNameLen + 1];
            CopyBounded(name, sizeof name, s.names->name[i], kRoiNameLen);
            if (name[0]) text += std::string(" ;") + name;
        }
        text += '\n';
        // The peak line directly follows its ROI line, as in "roi=85 130 ;name" and then
        // "peak=170.000000". A peak of 0 is left out.
        if (s.values && s.values[SpectrumValue::peak + i] != 0)
            AppendLine(text, "peak=%lf", s.values[SpectrumValue::peak + i]);
    }
    return text;
}

// The control ids run on from kFcmdsFirstEdit in the same order as in FcmdsDlgProc, and the upper
// bound is the same number as its typing limit; both must change together.
std::vector<FieldRule> FcmdsFields()
{
    static const char* const names[kFunctionKeys] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    std::vector<FieldRule> rules;
    for (int i = 0; i < kFunctionKeys; ++i)
        rules.push_back({kFcmdsFirstEdit + i, names[i], FieldKind::Name, 0, kFunctionKeyBytes - 2.0, nullptr, nullptr});
    return rules;
}
