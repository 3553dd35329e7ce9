#include "StatusRules.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kStartRecordedLast = 1u << 15;
constexpr uint32_t kModelWithStart = 6;
constexpr uint32_t kStateInitialising = 8;
constexpr uint32_t kStateCalibrating = 16;

// Templates of one module by the number of rows (index 1..8).
constexpr const char* kSingleFull[9] = {nullptr, "STATUS1DLG", "STATUS2DLG", "STATUS3DLG", "STATUS4DLG",
                                        "STATUS5DLG", "STATUS6DLG", "STATUS7DLG", "STATUS8DLG"};
// "STATUS4DLG" has no "Fifofull:" lines and serves both forms.
constexpr const char* kSingleShort[9] = {nullptr, "STATUS1DLG1", "STATUS2DLG1", "STATUS3DLG1", "STATUS4DLG",
                                         "STATUS5DLG1", "STATUS6DLG1", "STATUS7DLG1", "STATUS8DLG1"};

// A 64-bit word format (odd code) or one of the formats from 0x18 up carries the FIFO-full marks.
bool FullForm(const StatusLayoutInput& in)
{
    const int shown = in.modules < 3 ? in.modules : 3;
    for (int m = 0; m < shown; ++m)
        if ((in.timePatch[m] & 1) || in.timePatch[m] >= 0x18) return true;
    return false;
}

} // namespace

StatusLayout ChooseStatusTemplate(const StatusLayoutInput& in)
{
    const bool full = FullForm(in);
    switch (in.modules) {
    case 2: return {full ? (in.baseSpectra < 5 ? "STATUS2X2DLG" : "STATUS16DLG") : "STATUS16DLG1", false};
    case 3: return {full ? (in.baseSpectra < 7 ? "STATUS3X2DLG" : "STATUS24DLG") : "STATUS24DLG1", false};
    case 4: return {in.baseSpectra < 9 ? "STATUSM2DLG" : "STATUSMDLG", true};
    default: break;
    }
    // One module: the start input takes a row of its own only when it is recorded as an input.
    int rows = in.inputs < 8 ? in.inputs : 8;
    if (!(in.sweepmode & kStartRecordedLast) && in.modelType != kModelWithStart) rows = rows > 2 ? rows - 1 : 1;
    else if (rows < 2) rows = 2;
    return {full ? kSingleFull[rows] : kSingleShort[rows], false};
}

const char* StatusStateText(uint32_t state)
{
    if (state & kStateCalibrating) return "Calibrating...";
    switch (state & 15) {
    case 1: return "ON ";
    case 3: return "READ OUT";
    case kStateInitialising: return "Initializing...";
    default: return "OFF";
    }
}

void FormatStatusValue(char* out, size_t size, double value, int decimals)
{
    if (!out || size == 0) return;
    std::snprintf(out, size, decimals ? "%.2lf" : "%.0lf", value);
}

void StatusDataName(char out[kStatusDataNameChars], const char* lumBase, uint32_t state)
{
    if (state & (kStateInitialising | kStateCalibrating)) {
        std::snprintf(out, kStatusDataNameChars, "%s", "Please wait...");
        return;
    }
    char name[kStatusDataNameChars];
    const size_t n = lumBase ? strnlen(lumBase, kStatusDataNameChars - 1) : 0;
    std::memcpy(name, lumBase ? lumBase : "", n);
    name[n] = '\0';
    // The file name after the folders, without its extension (a "." in a folder name is no
    // extension).
    char* file = std::strrchr(name, '\\');
    file = file ? file + 1 : name;
    if (char* dot = std::strrchr(file, '.')) *dot = '\0';
    std::snprintf(out, kStatusDataNameChars, "%s", file);
}

int StatusRow(int spectrum, int modules, bool moduleSelect, int selectedModule)
{
    if (spectrum < 0 || modules < 1) return -1;
    if (!moduleSelect) return spectrum;
    if (spectrum % modules != selectedModule) return -1;
    return spectrum / modules;
}
