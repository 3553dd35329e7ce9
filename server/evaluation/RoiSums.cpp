// Single ROIs for the clients: deleting one, summing one into the spectrum's values, and the
// report commands "RROI(" and "PROI(". The pairs come from the display program: a box reads only
// the spectrum's mapped channels, a pair whose end is not above its first sums nothing, and a
// shaped ROI's bounding box is cut to the spectrum.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Evaluation.h"
#include "ProiLib.h"
#include "RemotePort.h"
#include "RoiAccess.h"

using namespace roi;

namespace {

// Sum, channel count, maximum and minimum of the channels of a ROI.
struct RoiTotals {
    double sum = 0;
    uint64_t n = 0;
    uint32_t maximum = 0;
    uint32_t minimum = UINT32_MAX;

    void Add(uint32_t v)
    {
        sum += v;
        ++n;
        maximum = std::max(maximum, v);
        minimum = std::min(minimum, v);
    }
};

// A spectrum whose counts can be summed: active and mapped.
bool Summable(int s)
{
    return SpectrumIndexOk(s) && gSetting[s].active != 0 && SpecCounts(s) && gSections.MappedChannels[s] > 0;
}

// Channels per row: the x size, or the range for a one-row spectrum.
uint64_t RowWidth(int s)
{
    return gSetting[s].xdim > 0 ? static_cast<uint64_t>(gSetting[s].xdim) : gSetting[s].range;
}

// Columns x0 to x1 - 1 of rows y0 to y1 of the pair's box, in that order (x outer).
RoiTotals SumRectPair(int s, const RoiPair& pair)
{
    RoiTotals t;
    const uint64_t w = RowWidth(s);
    const uint64_t mapped = gSections.MappedChannels[s];
    const uint32_t* counts = SpecCounts(s);
    if (w == 0 || mapped == 0 || pair.end <= pair.first) return t;
    const uint64_t y0 = pair.first / w, x0 = pair.first - y0 * w;
    const uint64_t y1 = (pair.end - 1ull) / w, x1 = pair.end - y1 * w;
    // Rows beyond the section hold no channel: a wild end costs no endless loop.
    const uint64_t lastRow = std::min(y1, (mapped - 1) / w);
    for (uint64_t x = x0; x < x1; ++x)
        for (uint64_t y = y0; y <= lastRow; ++y) {
            const uint64_t channel = y * w + x;
            if (channel < mapped) t.Add(counts[channel]);
        }
    return t;
}

// The shaped ROI with this id as this process sees it, opened for its mask; false when it
// cannot be found or read.
bool OpenShapedRoi(int64_t id, ShapedRoiInfo& info)
{
    if (!gProi.FindEntry || !gProi.OpenNewProi || !gProi.GetRoi || !gProi.PointInProi) return false;
    if (id < kFirstProiId || id > INT32_MAX) return false;
    const int slot = gProi.FindEntry(static_cast<int>(id));
    return slot >= 0 && gProi.OpenNewProi(slot) >= 0 && gProi.GetRoi(slot, &info) != 0;
}

// The cells of the bounding box, cut to the spectrum, that lie inside the ROI (x outer).
RoiTotals SumShapedRoi(int s, const ShapedRoiInfo& info)
{
    RoiTotals t;
    const uint64_t w = RowWidth(s);
    const uint64_t mapped = gSections.MappedChannels[s];
    const uint32_t* counts = SpecCounts(s);
    if (w == 0) return t;
    const int64_t rows = static_cast<int64_t>((mapped + w - 1) / w);
    const int64_t left = std::max<int64_t>(info.left, 0), right = std::min<int64_t>(info.right, static_cast<int64_t>(w));
    const int64_t bottom = std::max<int64_t>(info.bottom, 0), top = std::min<int64_t>(info.top, rows);
    for (int64_t x = left; x < right; ++x)
        for (int64_t y = bottom; y < top; ++y) {
            const uint64_t channel = static_cast<uint64_t>(y) * w + static_cast<uint64_t>(x);
            if (channel < mapped && gProi.PointInProi(info.entry, static_cast<int>(x), static_cast<int>(y)))
                t.Add(counts[channel]);
        }
    return t;
}

void StoreSum(int s, const RoiTotals& t)
{
    if (double* values = SpecValues(s)) {
        values[7] = t.sum;
        values[8] = static_cast<double>(t.n);
    }
}

// The report's argument: the text up to the first ")" within its first 80 characters.
struct ReportArgs {
    char text[81];
    explicit ReportArgs(const char* from)
    {
        const size_t n = from ? strnlen(from, 80) : 0;
        std::memcpy(text, from ? from : "", n);
        text[n] = '\0';
        if (char* close = std::strchr(text, ')')) *close = '\0';
    }
};

// One decimal integer as "%d" reads it (blanks skipped, optional sign); false when there is
// none or it does not fit.
bool ReadInt(const char*& p, int64_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = v;
    p = end;
    return true;
}

void ReportTotals(char* reply, size_t replySize, int s, int64_t roi, const RoiTotals& t);

} // namespace

int DeleteSpectrumRoi(int reference)
{
    const uint32_t ref = static_cast<uint32_t>(reference);
    const int r = static_cast<int>(ref >> 16);
    if (r >= kFirstProiId) {
        if (!gProi.FindEntry || !gProi.DeleteProi || gProi.FindEntry(r) != static_cast<int>(ref & 0xFFFF)) return 0;
        const int next = gProi.DeleteProi(reference);
        StoreName(ProiSpectrum(r), ProiNameSlot(r), "");
        return next == -1 ? 0 : next;
    }
    const int s = static_cast<int>(ref & 0xFFFF);
    if (!SpectrumIndexOk(s) || gSetting[s].active == 0) return 0;
    const int c = RoiCount(s);
    RoiPairs* pairs = SpecRois(s);
    if (c == 0 || r < 1 || r > c || !pairs) return 0;
    double* values = SpecValues(s);
    for (int i = r - 1; i < c - 1; ++i) {
        pairs->pair[i] = pairs->pair[i + 1];
        if (values) values[SpectrumValue::peak + i] = values[SpectrumValue::peak + i + 1];
        StoreName(s, i, NameIn(s, i + 1).c_str());
    }
    pairs->pair[c - 1] = RoiPair{0, 0};
    if (values) values[SpectrumValue::peak + c - 1] = 0;
    StoreName(s, c - 1, "");
    gSetting[s].roicount = c - 1;
    StoreSpectrumSetting(s);
    if (c == 1) return 0;
    const int next = std::clamp(r - 1, 1, c - 1);
    return (next << 16) | s;
}

int CalcRoiSum(int reference)
{
    const uint32_t ref = static_cast<uint32_t>(reference);
    const int r = static_cast<int>(ref >> 16);
    if (r >= 1 && r <= kMaxRectRoiRef) {
        const int s = static_cast<int>(ref & 0xFFFF);
        // A ROI at or above the count was deleted or never drawn: its pair is no ROI.
        if (!Summable(s) || !SpecRois(s) || r > RoiCount(s)) return 0;
        StoreSum(s, SumRectPair(s, SpecRois(s)->pair[r - 1]));
        return reference;
    }
    if (r < kFirstProiId) return 0;
    ShapedRoiInfo info;
    const int s = ProiSpectrum(r);
    if (!OpenShapedRoi(r, info) || !Summable(s)) return 0;
    StoreSum(s, SumShapedRoi(s, info));
    return reference;
}

int ReportRectRoi(const char* text, char* reply, size_t replySize)
{
    const ReportArgs args(text);
    const char* p = args.text;
    int64_t s = -1, r = 0;
    if (!ReadInt(p, s) || !SpectrumIndexOk(s)) return -1;
    if ((gSetting[s].active & 0xFF) == 0 || !Summable(static_cast<int>(s)) || !SpecRois(static_cast<int>(s)))
        return -1;
    // A number above the spectrum's ROI count names a deleted or never drawn ROI: no sums of
    // its left-over pair, the same refusal as a number out of range.
    if (*p++ != ',' || !ReadInt(p, r) || r < 1 || r > kMaxRois || r > RoiCount(static_cast<int>(s))) return -2;
    const RoiTotals t = SumRectPair(static_cast<int>(s), SpecRois(static_cast<int>(s))->pair[r - 1]);
    ReportTotals(reply, replySize, static_cast<int>(s), r, t);
    return 0;
}

int ReportPolyRoi(const char* text, char* reply, size_t replySize)
{
    const ReportArgs args(text);
    const char* p = args.text;
    int64_t id = 0;
    ShapedRoiInfo info;
    if (!ReadInt(p, id) || !OpenShapedRoi(id, info)) return -4;
    const int s = ProiSpectrum(id);
    if (!Summable(s)) return -4;
    ReportTotals(reply, replySize, -1, id, SumShapedRoi(s, info));
    return 0;
}

void ReportRoiSum(char* reply, size_t replySize, int spectrum, int64_t roi, double sum, double mean, double dmax,
                  double dmin)
{
    const auto format = [&](char* to, size_t size) {
        if (spectrum >= 0)
            std::snprintf(to, size, "RROI(%d,%lld): SUM=%-12.0lf, MEAN=%-12.3lf +%-8.0lf %-8.0lf%c%c", spectrum,
                          static_cast<long long>(roi), sum, mean, dmax, dmin, 13, 10);
        else
            std::snprintf(to, size, "PROI(%lld): SUM=%-12.0lf, MEAN=%-12.3lf +%-8.0lf %-8.0lf%c%c",
                          static_cast<long long>(roi), sum, mean, dmax, dmin, 13, 10);
    };
    if (reply && replySize > 0) format(reply, replySize);
    if (RemotePortOpen()) {
        char line[256];
        format(line, sizeof line);
        WriteToComm(line);
    }
}

namespace {

void ReportTotals(char* reply, size_t replySize, int s, int64_t roi, const RoiTotals& t)
{
    if (t.n == 0) {
        ReportRoiSum(reply, replySize, s, roi, 0, 0, 0, 0);
        return;
    }
    const double mean = t.sum / static_cast<double>(t.n);
    ReportRoiSum(reply, replySize, s, roi, t.sum, mean, t.maximum - mean, t.minimum - mean);
}

} // namespace
