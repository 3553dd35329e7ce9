/*
 * Converts a spectrum's stored ROIs to list-box text and back, for a dialog of channel ranges and
 * one of rectangles. The stored ranges exclude their end while the lines and edits show the last
 * channel, so reading subtracts one and writing adds it again. Stored entries are read into line
 * structures and formatted as text; on the way back the text is parsed and the whole list is
 * written at once, while typed numbers are checked and cut separately before they become a line.
 * Pairs, peak values and names are parallel arrays under one index, with roicount telling how many
 * are in use. The writers change the server's data in place and publish nothing, so that is left
 * to the caller.
 */
#include "RoiEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Options.h"
#include "RoiEditIds.h"
#include "RoiList.h"
#include "ServerData.h"

namespace {

// A number that is no spectrum gives 0, so no pair or typed range can fit it. The 64-bit result
// lets callers compare it with unsigned ends and with last + 1 without wrapping.
int64_t Range(int s)
{
    return IsSpectrum(s) ? static_cast<int64_t>(gServer.settings[s].range) : 0;
}

// A whole number of the edits, read whole (FieldText.h); the limits are checked by the callers.
bool ParseInt(const char* text, int32_t* value)
{
    const FieldRule rule{0, "", FieldKind::Whole, -2147483648.0, 2147483647.0, nullptr, nullptr};
    double v = 0;
    if (!text || !ReadFieldNumber(rule, text, v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// A peak of the edits; false for a text that is no number (a blank one keeps the line's).
bool ParsePeak(const char* text, double* value)
{
    const FieldRule rule{0, "", FieldKind::Number, -1e300, 1e300, nullptr, nullptr};
    return text && ReadFieldNumber(rule, text, *value);
}

constexpr double kLargestChannel = 2147483647.0;
constexpr double kLargestPeak = 1e15;

} // namespace

// For first 5, last 9 and peak 1.5 the text is three tab-led fields, the two channels padded to
// seven places. In names mode the fourth tab is written even for an empty name, which is what
// ParseRoiEditLine counts.
std::string FormatRoiEditLine(const RoiEditLine& line, bool names)
{
    char text[128];
    std::snprintf(text, sizeof text, "\t%7d\t%7d\t%lg", line.first, line.last, line.peak);
    std::string out = text;
    if (names) out += "\t" + line.name.substr(0, kRoiEditNameChars);
    return out;
}

bool ParseRoiEditLine(const std::string& text, bool names, RoiEditLine* line)
{
    int first = 0, last = 0;
    double peak = 0;
    // sscanf skips the tabs and the padding as white space. All three numbers must be present, and
    // until they are, the caller's line is left untouched.
    if (std::sscanf(text.c_str(), "%d %d %lf", &first, &last, &peak) != 3) return false;
    line->first = first;
    line->last = last;
    line->peak = peak;
    line->name.clear();
    if (names) {
        const size_t tab = text.rfind('\t');
        // The fourth tab starts the name; a line of three fields has none.
        if (tab != std::string::npos && std::count(text.begin(), text.end(), '\t') >= 4)
            line->name = text.substr(tab + 1, kRoiEditNameChars);
    }
    return true;
}

std::vector<RoiEditLine> ReadRoiEditLines(int spectrum, bool names)
{
    std::vector<RoiEditLine> lines;
    const RoiPairs* pairs = RoisOf(spectrum);
    if (!pairs) return lines;
    const double* peaks = PeakValuesOf(spectrum);
    const RoiNames* slots = names ? RoiNamesOf(spectrum) : nullptr;
    const int32_t n = RectRoiCount(spectrum);
    for (int32_t i = 0; i < n; ++i) {
        const RoiPair p = pairs->pair[i];
        // The last test keeps end - 1 within int32_t: an end of 0x80000000 gives 2147483647, the
        // largest channel a line can hold.
        if (p.end > Range(spectrum) || p.first >= p.end || p.end > 0x80000000u) continue;
        RoiEditLine line;
        line.first = static_cast<int32_t>(p.first);
        line.last = static_cast<int32_t>(p.end - 1);
        // Peak and name are taken by the stored index i, not by the position in lines, so they
        // stay with their pair when earlier entries are skipped.
        line.peak = peaks ? peaks[i] : 0;
        // strnlen stops after kRoiEditNameChars, so a name that fills those characters needs no
        // terminator among them.
        if (slots) line.name.assign(slots->name[i], strnlen(slots->name[i], kRoiEditNameChars));
        lines.push_back(line);
    }
    return lines;
}

// Reads the edits into line, which changes only on success. With a range of 4096, a Last of 5000
// becomes 4095 and lastCut is set. lastCut is also valid after an empty range, but is not written
// when a channel fails to parse.
bool ReadRoiEditRange(int spectrum, const char* firstText, const char* lastText, const char* peakText,
                      RoiEditLine* line, bool* lastCut)
{
    int32_t first = 0, last = 0;
    double peak = 0;
    if (!ParseInt(firstText, &first) || !ParseInt(lastText, &last)) return false;
    // A peak that does not parse keeps the value already in line, so the caller must fill line
    // beforehand; a null peakText gives 0.
    if (peakText && !ParsePeak(peakText, &peak)) peak = line->peak;
    // The sum is made in 64 bits because a Last of 2147483647 would overflow int32_t.
    int64_t end = static_cast<int64_t>(last) + 1;
    *lastCut = false;
    if (end > Range(spectrum)) {
        end = Range(spectrum);
        *lastCut = true;
    }
    first = std::max(first, gOptions.firstChannel);
    // This runs after both adjustments, since raising first or cutting the end can leave the range
    // empty. A number that is no spectrum also ends here, as its range is 0.
    if (first < 0 || first >= end) return false;
    line->first = first;
    line->last = static_cast<int32_t>(end - 1);
    line->peak = peak;
    return true;
}

// Replaces the whole list first and sets the active window afterwards. False therefore does not
// mean that nothing was written: the ROIs are already stored when Min or Max fails to parse or the
// window is empty.
bool WriteRoiEditLines(int spectrum, const std::vector<RoiEditLine>& lines, bool names, const char* minText,
                       const char* maxText)
{
    RoiPairs* pairs = RoisOf(spectrum);
    if (!pairs) return false;
    double* peaks = PeakValuesOf(spectrum);
    RoiNames* slots = names ? RoiNamesOf(spectrum) : nullptr;
    // Lines beyond kMaxRois are dropped, as the arrays have no entries for them.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(lines.size(), kMaxRois));
    SettingData& set = gServer.settings[spectrum];
    set.roicount = n;
    // The loop covers the whole table, so entries left from a longer list are zeroed without
    // knowing the old count.
    for (int32_t i = 0; i < kMaxRois; ++i) {
        const bool used = i < n;
        pairs->pair[i] = used ? RoiPair{static_cast<uint32_t>(lines[i].first), static_cast<uint32_t>(lines[i].last) + 1}
                              : RoiPair{0, 0};
        if (peaks) peaks[i] = used ? lines[i].peak : 0;
        if (slots) {
            // The slot is zeroed over its full length first, so that a shorter name leaves no tail
            // of the previous one.
            std::memset(slots->name[i], 0, kRoiNameLen);
            if (used) std::memcpy(slots->name[i], lines[i].name.data(), std::min<size_t>(lines[i].name.size(), kRoiEditNameChars));
        }
    }
    int32_t low = 0, high = 0;
    if (!ParseInt(minText, &low) || !ParseInt(maxText, &high)) return false;
    low = std::max(low, gOptions.firstChannel);
    if (!(static_cast<int64_t>(low) < static_cast<int64_t>(high) + 1)) return false;
    const int32_t newMin = low;
    // roimax is an exclusive end like the pairs': a Max of 500 is stored as 501, or as the range
    // if that is smaller.
    const int32_t newMax = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(high) + 1, Range(spectrum)));
    // The comparison has to come before the assignments, which overwrite the old window.
    const bool changed = newMin != set.roimin || newMax != set.roimax;
    set.roimin = newMin;
    set.roimax = newMax;
    return changed;
}

// Splits the range into rows: 4096 channels with an xdim of 64 make 64 rows, and with an xdim of 0
// one row of 4096. xsize is at least 1, so callers can divide by it; an empty range gives 0 rows,
// which ReadRoiRectRange refuses.
RoiRectGeometry RoiRectGeometryOf(int spectrum)
{
    RoiRectGeometry g;
    const int64_t range = std::max<int64_t>(Range(spectrum), 0);
    const int64_t xdim = IsSpectrum(spectrum) ? gServer.settings[spectrum].xdim : 0;
    g.xsize = xdim > 0 ? xdim : std::max<int64_t>(range, 1);
    g.rows = range / g.xsize;
    return g;
}

std::string FormatRoiRectLine(const RoiRectEditLine& line, bool names)
{
    char text[160];
    std::snprintf(text, sizeof text, "\t%7d\t%7d\t%7d\t%7d\t%lg", line.y1, line.y2, line.x1, line.x2, line.peak);
    std::string out = text;
    if (names) out += "\t" + line.name.substr(0, kRoiEditNameChars);
    return out;
}

// The text has y before x while the structure has x before y, so the initializer reorders the
// values. Five numbers take five tabs, and a sixth marks a name.
bool ParseRoiRectLine(const std::string& text, bool names, RoiRectEditLine* line)
{
    int y1 = 0, y2 = 0, x1 = 0, x2 = 0;
    double peak = 0;
    if (std::sscanf(text.c_str(), "%d %d %d %d %lf", &y1, &y2, &x1, &x2, &peak) != 5) return false;
    *line = RoiRectEditLine{x1, x2, y1, y2, peak, {}};
    if (names && std::count(text.begin(), text.end(), '\t') >= 6)
        line->name = text.substr(text.rfind('\t') + 1, kRoiEditNameChars);
    return true;
}

std::vector<RoiRectEditLine> ReadRoiRectLines(int spectrum, bool names)
{
    std::vector<RoiRectEditLine> lines;
    const RoiPairs* pairs = RoisOf(spectrum);
    if (!pairs) return lines;
    const double* peaks = PeakValuesOf(spectrum);
    const RoiNames* slots = names ? RoiNamesOf(spectrum) : nullptr;
    const RoiRectGeometry g = RoiRectGeometryOf(spectrum);
    const int32_t n = RectRoiCount(spectrum);
    for (int32_t i = 0; i < n; ++i) {
        const RoiPair p = pairs->pair[i];
        if (p.end > Range(spectrum) || p.first >= p.end) continue;
        const int64_t last = static_cast<int64_t>(p.end) - 1;
        RoiRectEditLine line;
        // The quotient is the row and the remainder the column. With a row length of 64, the pair
        // 130, 200 gives y1 = 2 and x1 = 2, and its last channel 199 gives y2 = 3 and x2 = 7.
        line.y1 = static_cast<int32_t>(p.first / g.xsize);
        line.x1 = static_cast<int32_t>(p.first % g.xsize);
        line.y2 = static_cast<int32_t>(last / g.xsize);
        line.x2 = static_cast<int32_t>(last % g.xsize);
        line.peak = peaks ? peaks[i] : 0;
        if (slots) line.name.assign(slots->name[i], strnlen(slots->name[i], kRoiEditNameChars));
        lines.push_back(line);
    }
    return lines;
}

// Stores the rectangle in line only when all checks pass. Cutting x2 is reported through x2Cut,
// while cutting y2 or raising x1 and y1 has no flag, so a caller sees those by comparing the
// values in line.
bool ReadRoiRectRange(int spectrum, const char* x1Text, const char* x2Text, const char* y1Text, const char* y2Text,
                      const char* peakText, RoiRectEditLine* line, bool* x2Cut)
{
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double peak = 0;
    *x2Cut = false;
    if (!ParseInt(x1Text, &x1) || !ParseInt(x2Text, &x2) || !ParseInt(y1Text, &y1) || !ParseInt(y2Text, &y2))
        return false;
    if (peakText && !ParsePeak(peakText, &peak)) peak = line->peak;
    const RoiRectGeometry g = RoiRectGeometryOf(spectrum);
    if (g.rows <= 0) return false;
    if (x2 > g.xsize - 1) {
        x2 = static_cast<int32_t>(g.xsize - 1);
        *x2Cut = true;
    }
    // A rectangle above the last row would name channels beyond the spectrum.
    y2 = static_cast<int32_t>(std::min<int64_t>(y2, g.rows - 1));
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // A rectangle needs at least two columns but may be a single row. As x1 and y1 are at least 0
    // by now, a negative x2 or y2 fails here too.
    if (x1 >= x2 || y1 > y2) return false;
    line->x1 = x1;
    line->x2 = x2;
    line->y1 = y1;
    line->y2 = y2;
    line->peak = peak;
    return true;
}

void WriteRoiRectLines(int spectrum, const std::vector<RoiRectEditLine>& lines, bool names, int32_t oldCount)
{
    RoiPairs* pairs = RoisOf(spectrum);
    if (!pairs) return;
    double* peaks = PeakValuesOf(spectrum);
    RoiNames* slots = names ? RoiNamesOf(spectrum) : nullptr;
    const RoiRectGeometry g = RoiRectGeometryOf(spectrum);
    const int32_t n = static_cast<int32_t>(std::min<size_t>(lines.size(), kMaxRois));
    // std::clamp needs its lower bound not above the upper, which the limit on n ensures. With
    // three lines and an old count of 5, entries 3 and 4 are cleared; an old count below n still
    // writes all n lines.
    const int32_t clearTo = std::clamp(oldCount, n, kMaxRois);
    gServer.settings[spectrum].roicount = n;
    for (int32_t i = 0; i < clearTo; ++i) {
        const bool used = i < n;
        RoiPair pair{0, 0};
        if (used) {
            const RoiRectEditLine& l = lines[static_cast<size_t>(i)];
            // Reverses the split of ReadRoiRectLines: x 2, y 2 with a row length of 64 is channel
            // 130, and x 7, y 3 gives the exclusive end 200. xsize is 64-bit, so the product is
            // formed in 64 bits before the cast.
            pair.first = static_cast<uint32_t>(l.x1 + l.y1 * g.xsize);
            pair.end = static_cast<uint32_t>(l.x2 + l.y2 * g.xsize + 1);
        }
        pairs->pair[i] = pair;
        if (peaks) peaks[i] = used ? lines[static_cast<size_t>(i)].peak : 0;
        if (slots) {
            std::memset(slots->name[i], 0, kRoiNameLen);
            if (used) {
                const std::string& name = lines[static_cast<size_t>(i)].name;
                std::memcpy(slots->name[i], name.data(), std::min<size_t>(name.size(), kRoiEditNameChars));
            }
        }
    }
}

std::vector<FieldRule> RoiEditFields()
{
    // A last channel beyond the spectrum is cut to its end (and shown so).
    return {{IDC_ROIEDIT_FIRST, "First", FieldKind::Whole, 0, kLargestChannel, nullptr, nullptr},
            {IDC_ROIEDIT_LAST, "Last", FieldKind::Whole, 0, kLargestChannel, nullptr, nullptr},
            {IDC_ROIEDIT_PEAK, "Calibr. Peak", FieldKind::Number, -kLargestPeak, kLargestPeak, nullptr, nullptr}};
}

std::vector<FieldRule> RoiRectEditFields(int spectrum)
{
    const RoiRectGeometry g = RoiRectGeometryOf(spectrum);
    // The limit is held at 0 or above, so a spectrum without rows gives the field the limits 0 to
    // 0 and not an upper limit below the lower.
    const double lastColumn = static_cast<double>(std::max<int64_t>(g.xsize - 1, 0));
    const double lastRow = static_cast<double>(std::max<int64_t>(g.rows - 1, 0));
    // x2 and y2 beyond the map are cut to its last column and row (and shown so).
    return {{IDC_ROIEDIT_FIRST, "x1", FieldKind::Whole, 0, lastColumn, nullptr, nullptr},
            {IDC_ROIEDIT_LAST, "x2", FieldKind::Whole, 0, kLargestChannel, nullptr, nullptr},
            {IDC_ROIEDIT_Y1, "y1", FieldKind::Whole, 0, lastRow, nullptr, nullptr},
            {IDC_ROIEDIT_Y2, "y2", FieldKind::Whole, 0, kLargestChannel, nullptr, nullptr},
            {IDC_ROIEDIT_PEAK, "Calibr. Peak", FieldKind::Number, -kLargestPeak, kLargestPeak, nullptr, nullptr}};
}

// Both fields take channels beyond the spectrum, because WriteRoiEditLines raises Min to the first
// channel of the options and cuts the stored end to the range.
std::vector<FieldRule> RoiWindowFields()
{
    return {{IDC_ROIEDIT_MIN, "Min", FieldKind::Whole, 0, kLargestChannel, nullptr, nullptr},
            {IDC_ROIEDIT_MAX, "Max", FieldKind::Whole, 0, kLargestChannel, nullptr, nullptr}};
}
