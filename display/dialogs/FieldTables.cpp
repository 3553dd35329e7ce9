#include "FieldTables.h"

#include <algorithm>
#include <string>

#include "AnalysisIds.h"
#include "AnalysisState.h"
#include "CustomTransform.h"
#include "DisplayTexts.h"
#include "Options.h"

namespace {

constexpr double kLargestInt = 2147483647.0;
constexpr double kSmallestInt = -2147483648.0;
// Counts, channels and calibrated values far beyond any a spectrum holds, within what a double
// keeps exactly.
constexpr double kLargestValue = 1e15;
// Seven characters, as many as the ISOVIEW fields take.
constexpr double kSevenDigits = 9999999.0;
// A file name: a path, without the characters no file name holds.
constexpr char kNotInFileNames[] = "*?\"<>|";

FieldRule Whole(int id, const char* name, double min, double max, const char* unit = nullptr)
{
    return {id, name, FieldKind::Whole, min, max, unit, nullptr};
}

FieldRule Number(int id, const char* name, double min, double max, const char* unit = nullptr)
{
    return {id, name, FieldKind::Number, min, max, unit, nullptr};
}

FieldRule Name(int id, const char* name, double maxChars, double minChars = 0, const char* forbidden = nullptr)
{
    return {id, name, FieldKind::Name, minChars, maxChars, nullptr, forbidden};
}

double LastChannel(int64_t channels)
{
    return static_cast<double>(std::min<int64_t>(channels > 0 ? channels : 1LL << 31, (1LL << 31) - 1) - 1);
}

// A label as the messages name its field: without "&", the closing ":" and the blanks.
std::string LabelName(const char* label)
{
    std::string name;
    for (const char* c = label ? label : ""; *c; ++c)
        if (*c != '&') name += *c;
    while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
    const size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first);
}

} // namespace

// The order in which OK reads them.
const AxisField kAxisFields[8] = {
    {Whole(306, "xGrid Width", 0, 20), &AxisParams::xGridDepth},
    {Whole(312, "yGrid Width", 0, 20), &AxisParams::yGridDepth},
    {Whole(318, "xTick Width", 0, 20), &AxisParams::xTickDepth},
    {Whole(323, "yTick Width", 0, 20), &AxisParams::yTickDepth},
    {Whole(315, "xTick Size", 0, 100), &AxisParams::xTickSize},
    {Whole(321, "yTick Size", 0, 100), &AxisParams::yTickSize},
    {Whole(330, "Frame yWidth", 0, 20), &AxisParams::FramexDepth},
    {Whole(333, "Frame xWidth", 0, 20), &AxisParams::FrameyDepth},
};

std::vector<FieldRule> AxisFields()
{
    std::vector<FieldRule> rules;
    for (const AxisField& f : kAxisFields) rules.push_back(f.rule);
    return rules;
}

std::vector<FieldRule> ScaleFields()
{
    // The maximum is an unsigned count, the minimum a signed one.
    return {Whole(504, "Maximal", 0, 4294967295.0), Whole(505, "Minimal", kSmallestInt, kLargestInt)};
}

std::vector<FieldRule> SingleViewFields(int64_t channels)
{
    // The size list offers 1 to 10; a typed size of two digits is taken from 1 to 20.
    return {Whole(503, "Size", 0, 99), Whole(1122, "Threshold", kSmallestInt, kLargestInt),
            Whole(1245, "x Dimension", 0, LastChannel(channels) + 1)};
}

std::vector<FieldRule> MapViewFields(int64_t channels)
{
    return {Whole(1245, "x Dimension", 0, LastChannel(channels) + 1)};
}

std::vector<FieldRule> IsoViewFields()
{
    // Precession snaps to a quarter, tilt is taken from 1 to 89 degrees and height up to 99 per
    // cent, as the view draws them.
    return {Number(1248, "Precession", 0, kSevenDigits, "degrees"), Number(1249, "Tilt", 0, kSevenDigits, "degrees"),
            Number(1250, "Height", 0, kSevenDigits, "%")};
}

std::vector<FieldRule> PeakFields(int64_t range)
{
    // The end beyond the spectrum is taken as its end; a FWHM below 0.2 as 0.2.
    const double last = LastChannel(range);
    return {Whole(IDC_PEAK_FIRST, "Range a", 0, last), Whole(IDC_PEAK_END, "Range b", 1, kLargestInt),
            Number(IDC_PEAK_POSITION, "Position", 0, last + 1), Number(IDC_PEAK_FWHM, "FWHM", 0, last + 1)};
}

std::vector<FieldRule> PeakLogFields()
{
    return {Name(IDC_PEAK_LOGFILE, "Logfile", 80, 1, kNotInFileNames)};
}

std::vector<FieldRule> LogNameFields()
{
    return {Name(IDC_LOG_NAME, "Log Filename", static_cast<double>(kLogFileBytes - 1), 1, kNotInFileNames)};
}

std::vector<FieldRule> CalibPointFields()
{
    return {Number(IDC_CAL_CHANNEL, "Channel", -kLargestValue, kLargestValue),
            Number(IDC_CAL_VALUE, "Value", -kLargestValue, kLargestValue)};
}

std::vector<FieldRule> CalibFields()
{
    constexpr double kLargest = kLargestValue;
    return {Number(IDC_CAL_P0, "p0", -kLargest, kLargest), Number(IDC_CAL_P1, "p1", -kLargest, kLargest),
            Number(IDC_CAL_P2, "p2", -kLargest, kLargest), Number(IDC_CAL_P3, "p3", -kLargest, kLargest),
            Name(IDC_CAL_UNIT, "Unit", kCalibUnitBytes - 1)};
}

std::vector<FieldRule> CustomFields(const char* const labels[4])
{
    static std::string names[4];
    constexpr int edits[4] = {IDC_CUST_PARAM1, IDC_CUST_PARAM2, IDC_CUST_PARAM3, IDC_CUST_PARAM4};
    std::vector<FieldRule> rules = {Name(IDC_CUST_TITLE, "Title", kCustomTitleBytes - 1),
                                    Whole(IDC_CUST_LENGTH, "Spectra Length", 1, kLargestInt)};
    for (int k = 0; k < 4; ++k) {
        names[k] = LabelName(labels[k]);
        if (names[k].empty()) names[k] = "Param." + std::to_string(k + 1);
        rules.push_back(Whole(edits[k], names[k].c_str(), kSmallestInt, kLargestInt));
    }
    return rules;
}

std::vector<FieldRule> PaletteFields()
{
    return {Whole(kPaletteFirstEdit, "Red", 0, 255), Whole(kPaletteFirstEdit + 1, "Green", 0, 255),
            Whole(kPaletteFirstEdit + 2, "Blue", 0, 255)};
}

std::vector<FieldRule> CommentFields(const char* const labels[13])
{
    static std::string names[13];
    std::vector<FieldRule> rules;
    for (int i = 0; i < 13; ++i) {
        names[i] = LabelName(labels[i]);
        if (names[i].empty()) names[i] = "Line " + std::to_string(i + 1);
        rules.push_back(Name(kCommentTextIds[i], names[i].c_str(), kCommentLineBytes - 1));
    }
    return rules;
}

std::vector<FieldRule> SliceFields()
{
    // A position beyond the slices is taken as the first or the last.
    return {Whole(kSliceEdit, "Position", kSmallestInt, kLargestInt)};
}
