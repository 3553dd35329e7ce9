// The readout lines, the ROI bar, the colour legend and the cursor marker of a display window.
#include "ReadoutLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstring>
#include <string>

#include "Axes.h"
#include "ColorTable.h"
#include "Geometry.h"
#include "Layout.h"
#include "Options.h"
#include "PlotMath.h"
#include "Readouts.h"
#include "Redraw.h"
#include "RoiSums.h"
#include "ServerData.h"

namespace {

constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kBlack = 0x000000;

int32_t Column(int c)
{
    return gReadout.columns[std::clamp(c, 1, 10) - 1];
}

int Width(HDC dc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The widest line that the readout draws from its own columns: the region line of a single view
// with a rectangle of the largest numbers, from column 6.
int WideReadoutWidth(HDC dc)
{
    RegionLineInput in;
    in.shown = true;
    in.x1 = in.y1 = -99999;
    in.x2 = 999999;
    in.y2 = 999999999;
    std::string text = RegionLineText(in);
    text.erase(text.find_last_not_of(' ') + 1);
    return Column(6) + Width(dc, text) + 4;
}

// A text's runs of blanks between its values made one blank each: the values stay, the
// columns of the fixed formats go.
std::string Compact(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// The row of readout line 1..8 (5..8: the right parts of lines 1..4 on a narrow display).
int32_t RowY(const DisplayRecord& d, int row)
{
    const int32_t h = gReadout.lineOffset[1] - gReadout.lineOffset[0];
    return d.full.yPixStart + d.full.yPixels + d.axis.FramexDepth + gReadout.lineOffset[0] +
           (std::clamp(row, 1, 8) - 1) * h;
}

// The window DC with the text font and the text background for the lifetime of the object.
// The readout's texts are placed for the display's width: a display narrower than the readout
// lines shows the right part of each line (the cursor, counts and centroid values from
// column 7, the region line) on a row of its own below the four lines, and a text that would
// still cross the right edge loses the blanks that align its values in columns. A text that
// even so does not fit, beside or below, is not drawn at all (its place is cleared): a cut
// number reads as another ("182 - 26" for 182 - 260).
class TextDC {
public:
    explicit TextDC(const DisplayRecord& d) : d_(d), dc_(d.windowDC)
    {
        if (!dc_) return;
        oldFont_ = gFonts.TextFont ? SelectObject(dc_, gFonts.TextFont) : nullptr;
        oldBk_ = SetBkColor(dc_, gColors.TxtBg);
        oldMode_ = SetBkMode(dc_, OPAQUE);
        oldColor_ = GetTextColor(dc_);
        if (gScreenOutput && d.window) {
            RECT client{};
            GetClientRect(d.window, &client);
            right_ = client.right;
            bottom_ = client.bottom;
            narrow_ = right_ < WideReadoutWidth(dc_);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc_, &tm);
            height_ = tm.tmHeight;
        }
    }
    ~TextDC()
    {
        if (!dc_) return;
        SetTextColor(dc_, oldColor_);
        SetBkMode(dc_, oldMode_);
        SetBkColor(dc_, oldBk_);
        if (oldFont_) SelectObject(dc_, oldFont_);
    }
    TextDC(const TextDC&) = delete;
    TextDC& operator=(const TextDC&) = delete;
    HDC dc() const { return dc_; }
    void Out(int x, int y, const std::string& text, COLORREF color) const
    {
        SetTextColor(dc_, color);
        TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    // A text of readout line 1..4 at column x.
    void Put(int x, int line, const std::string& text, COLORREF color) const
    {
        int row = line;
        if (narrow_) {
            const int32_t split = line == 3 ? Column(6) : Column(7);
            if (x >= split) {
                row = line + 4;
                x = x - split + 10;
            }
        }
        const int y = RowY(d_, row);
        if (y + height_ > bottom_) return; // below the window
        const size_t end = text.find_last_not_of(' ');
        if (end == std::string::npos || x + Width(dc_, text.substr(0, end + 1)) <= right_) {
            Out(x, y, text, color);
            return;
        }
        // The blanks that cleared the rest of a longer text stay at the end.
        std::string shown = Compact(text.substr(0, end + 1));
        if (x + Width(dc_, shown) > right_) {
            RECT rest{x, y, right_, y + height_};
            FillBackground(dc_, &rest);
            return;
        }
        shown.append(text.size() - shown.size(), ' ');
        Out(x, y, shown, color);
    }
    // Clears readout lines `line`..4 and what stands below them. A narrow display keeps the
    // right parts of the lines above, which stand below line 4 (the cursor and its count).
    void ClearFrom(int line) const
    {
        const int32_t top = RowY(d_, line);
        if (!narrow_) {
            RECT rest{0, top, 32767, 32767};
            FillBackground(dc_, &rest);
            return;
        }
        RECT left{0, top, 32767, RowY(d_, 5)};
        FillBackground(dc_, &left);
        RECT right{0, RowY(d_, line + 4), 32767, 32767};
        FillBackground(dc_, &right);
    }

private:
    const DisplayRecord& d_;
    HDC dc_;
    HGDIOBJ oldFont_ = nullptr;
    COLORREF oldBk_ = 0;
    int oldMode_ = 0;
    COLORREF oldColor_ = 0;
    int right_ = INT_MAX;
    int bottom_ = INT_MAX;
    int height_ = 0;
    bool narrow_ = false;
};

bool TwoParameter(const DisplayRecord& d)
{
    return d.viewKind == ViewMap || d.viewKind == ViewIso;
}

bool IsFormula6(const DisplayRecord& d)
{
    return (d.derivedKind & DerivedKind::FormulaMask) == 0x600;
}

int32_t RoiCount(int s)
{
    return IsSpectrum(s) ? std::clamp(gServer.settings[s].roicount, 0, kMaxRois) : 0;
}

} // namespace

bool NarrowReadout(const DisplayRecord& d)
{
    if (!gScreenOutput || !d.window || !d.windowDC) return false;
    RECT client{};
    GetClientRect(d.window, &client);
    HGDIOBJ old = gFonts.TextFont ? SelectObject(d.windowDC, gFonts.TextFont) : nullptr;
    const bool narrow = client.right < WideReadoutWidth(d.windowDC);
    if (old) SelectObject(d.windowDC, old);
    return narrow;
}

void DrawDisplayHeader(DisplayRecord& d)
{
    TextDC t(d);
    if (!t.dc()) return;
    t.Put(10, 1, "TotalSum:", kBlue);
    t.Put(Column(7), 1, "Cursor:", kBlue);
    t.Put(Column(7), 2, d.axis.yOffset != 0 ? "Value:" : "Counts:", kBlue);
    if (!IsOddEvenSpectrum(d.spectrum) && IsSpectrum(d.spectrum) && gServer.views[d.spectrum].textview &&
        gServer.bytes[d.spectrum].text >= sizeof(SpectrumTexts)) {
        const auto* texts = static_cast<const SpectrumTexts*>(gServer.views[d.spectrum].textview);
        const std::string start = StartTimeText(texts->cmline[0], sizeof texts->cmline[0]);
        if (!start.empty()) t.Put(10, 2, start, kBlue);
    }
    SetTextColor(t.dc(), kBlack);
}

void DrawCountsLine(DisplayRecord& d)
{
    TextDC t(d);
    if (!t.dc()) return;
    t.Put(Column(1), 1, TotalText(d.visibleSum), gColors.TxtFg);
    if (!IsOddEvenSpectrum(d.spectrum)) return;
    const int32_t c1 = Column(1);
    t.Put(10, 2, "Odd: ", kBlue);
    t.Put(10 + (c1 - 10) / 2, 2, OddSumText(d.visibleOddSum), kBlack);
    t.Put(c1 + 10 + (c1 - 10) / 2, 2, "Even: ", kBlue);
    t.Put((c1 + 15 + (c1 - 10)) & ~1, 2, EvenSumText(d.visibleEvenSum), kBlack);
    t.Put(Column(7), 2, "Counts:", kBlue);
}

void DrawCursorLine(DisplayRecord& d)
{
    double count = d.cursorValue;
    int32_t base = d.cursorRowBase;
    // A projection whose ROI is gone shows no count.
    if (!CursorCountAt(d, d.cursorChannel[0], d.cursorChannel[1], &count, &base)) return;
    TextDC t(d);
    if (!t.dc()) return;
    CursorLineInput in;
    in.count = count;
    in.yOffset = d.axis.yOffset;
    in.yProjection = d.derivedKind == DerivedKind::YProjection;
    in.formula6 = IsFormula6(d);
    in.calfact3 = SpectrumCalfact3(d.spectrum);
    in.channel = d.cursorChannel[0];
    t.Put(Column(8), 2, CursorLineText(in), gColors.TxtFg);
}

void DrawCursorCalibLine(DisplayRecord& d)
{
    TextDC t(d);
    if (!t.dc()) return;
    const AxisSpectra a = GetAxisSpectra(d);
    const CalibValues c = CalcCalibValues(d, d.cursorChannel[0], d.cursorChannel[1]);
    CursorCalibInput in;
    in.twoParameter = TwoParameter(d);
    in.X = d.cursorChannel[0];
    in.Y = d.cursorChannel[1];
    in.xCal = a.xCalibrated && c.hasX;
    in.yCal = a.yCalibrated && c.hasY;
    in.cX = c.x;
    in.cY = c.y;
    in.xUnit = SpectrumUnit(a.x);
    in.yUnit = SpectrumUnit(a.y);
    in.formula6 = IsFormula6(d);
    in.yProjection = d.derivedKind == DerivedKind::YProjection;
    if (const DisplayRecord* source = DisplayAt(d.sourceDisplay); in.yProjection && source && source != &d) {
        in.sourceOffset = source->axis.yOffset;
        in.sourceCalfact3 = SpectrumCalfact3(source->spectrum);
    }
    t.Put(Column(8), 1, CursorCalibText(in), gColors.TxtFg);
}

void DrawRoiSums(DisplayRecord& d)
{
    TextDC t(d);
    if (!t.dc()) return;
    const bool two = TwoParameter(d);
    const std::string blank(185, ' ');
    if (d.selectedShapeRoi == -1 && d.selectedRoi < 0) {
        for (auto [x, line] : {std::pair{10, 3}, {10, 4}, {Column(1), 4}, {Column(8), 4}, {Column(1), 3}})
            t.Put(x, line, blank, gColors.TxtFg);
        return;
    }
    const bool shaped = two && d.selectedShapeRoi > 65535;
    const double* s = d.roiSums;
    if (!shaped) {
        const int32_t count = RoiCount(d.spectrum);
        if (count == 0) {
            t.ClearFrom(3);
            return;
        }
        if (d.selectedRoi < 0 || d.selectedRoi >= count) return;
        if (d.viewKind == ViewSingle) {
            // A ROI outside the display: a split bar is made whole again and nothing is shown;
            // a whole bar is split at a ROI inside it.
            int64_t first = 0, end = 0;
            if (!RoiDisplayRange(d, d.selectedRoi, &first, &end)) {
                if (d.segCount > 1) {
                    ResetRoiSegments(d);
                    DrawRoiBar(d);
                }
                return;
            }
            if (d.segCount <= 1 && SetRoiSegments(d) > 1) DrawRoiBar(d);
        }
    }
    t.Put(10, 3, "Gross:", kBlue);
    t.Put(10, 4, RoiNumberText(shaped ? d.selectedShapeRoi >> 16 : d.selectedRoi + 1), kBlue);
    t.Put(Column(2), 3, "Net: ", kBlue);
    t.Put(Column(4), 3, "Mean: ", kBlue);
    t.Put(Column(1), 3, GrossText(s[0], shaped), kBlack);
    t.Put(Column(3), 3, NetText(s[1], shaped), kBlack);
    t.Put(Column(5), 3, MeanText(s[2], shaped), kBlack);
    if (two) {
        t.Put(Column(7), 4, "Centroid: ", kBlue);
        t.Put(Column(8), 4, CentroidXYText(s[3], s[4]), kBlack);
        return;
    }
    int32_t first = 0, last = 0;
    if (!RoiLineChannels(d, &first, &last)) return;
    const AxisSpectra a = GetAxisSpectra(d);
    const CalibValues c0 = CalcCalibValues(d, first, 0), c1 = CalcCalibValues(d, last, 0);
    const bool calibrated = d.derivedKind == DerivedKind::Plain && a.xCalibrated && c0.hasX && c1.hasX;
    const std::string unit = SpectrumUnit(d.spectrum);
    t.Put(Column(1), 4, RoiRangeText(first, last, calibrated, c0.x, c1.x, unit), kBlack);
    t.Put(Column(calibrated ? 10 : 8), 4, RoiCentroidText(s[3], calibrated, s[5], unit), kBlack);
    t.Put(Column(calibrated ? 9 : 7), 4, "Centroid: ", kBlue);
}

void DrawRegionLine(DisplayRecord& d)
{
    TextDC t(d);
    if (!t.dc()) return;
    RegionLineInput in;
    in.shown = (d.rubberFlags & 2) != 0;
    in.twoParameter = TwoParameter(d);
    in.shape = d.regShape == 1 || d.regShape == 2 ? d.regShape : 0;
    in.x1 = d.rubberChannels[0];
    in.y1 = d.rubberChannels[1];
    in.x2 = d.rubberChannels[2];
    in.y2 = d.rubberChannels[3];
    if (!in.twoParameter) {
        in.y1 = d.anchorValue;
        in.y2 = d.rubberValue;
    }
    in.firstX = d.view.xFirst;
    in.lastX = d.view.xFirst + d.view.xCount - 1;
    in.firstRow = d.view.yFirst;
    in.lastRow = d.view.yFirst + d.view.yCount - 1;
    in.lower = d.view.lower;
    in.upper = d.view.upper;
    const AxisSpectra a = GetAxisSpectra(d);
    in.xCal = a.xCalibrated != 0;
    in.yCal = a.yCalibrated != 0;
    in.width = in.shape == 2 ? d.rubberCalWidthY : d.rubberCalWidthX;
    in.unit = SpectrumUnit(in.shape == 2 ? a.y : a.x);
    t.Put(Column(6), 3, RegionLineText(in), gColors.TxtFg);
}

void DrawRoiMark(DisplayRecord& d, int roi, int left, int y)
{
    int32_t from = 0, to = 0;
    if (!d.windowDC || !RoiBarSegment(d, roi, &from, &to)) return;
    // Filled with the selected brush, exactly [from, to) x [y, y + 10): a rectangle drawn
    // without a pen would lose a column and a row, and a one-channel ROI its third pixel.
    PatBlt(d.windowDC, left + from, y, to - from, 10, PATCOPY);
}

void DrawRoiBar(DisplayRecord& d)
{
    if (d.viewKind != ViewSingle || !d.windowDC) return;
    HDC dc = d.windowDC;
    const int32_t top = RoiBarTop(d);
    const int32_t left = d.full.xPixStart;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int segments = std::clamp(d.segCount, 1, 3);
    for (int i = 0; i < segments; ++i) {
        HBRUSH brush = static_cast<HBRUSH>(gColors.Brushes[ColorIndex(gColors, static_cast<uint32_t>(d.barColors[i]))]);
        if (!brush) continue;
        RECT r{left + d.segPixels[i], top, left + d.segPixels[i + 1], top + 10};
        FillRect(dc, &r, brush);
    }
    const int32_t count = RoiCount(d.spectrum);
    if (!IsFormula6(d) && count > 0) {
        // No selection (-1): every mark in the ROI colour, none in the selected one.
        const int selected = d.selectedRoi;
        HGDIOBJ oldBrush = SelectObject(dc, gColors.Brushes[ColorIndex(gColors, gColors.S[5])]);
        for (int r = 0; r < count; ++r)
            if (r != selected) DrawRoiMark(d, r, left, top);
        SelectObject(dc, gColors.Brushes[ColorIndex(gColors, gColors.S[6])]);
        if (selected >= 0 && selected < count) DrawRoiMark(d, selected, left, top);
        SelectObject(dc, oldBrush);
    }
    SelectObject(dc, oldPen);
}

void DrawColorScale(HDC dc, DisplayRecord& d)
{
    if (!dc || d.viewKind == ViewSingle) return;
    const bool adapt = (d.scale.colsctype & 2) != 0;
    const double U = adapt ? d.view.upper : d.full.upper;
    const double L = adapt ? d.view.lower : 0.0;
    const int32_t m = std::clamp(gColors.mapcol, 1, kMaxColors);
    const LegendLabels labels = ColorScaleLabels(d.scale.colsctype, U, L, m);
    const int32_t top = d.full.yPixStart;
    const double Hl = d.viewKind == ViewIso ? d.full.yPixels * d.iso.heightFraction : d.full.yPixels;
    const double band = static_cast<float>(Hl / m);
    const int32_t bottom = top + ToInt(Hl);
    const int32_t x0 = d.full.xPixStart + d.full.xPixels + d.axis.FrameyDepth + 26;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int32_t h = tm.tmHeight;
    int32_t c = tm.tmAveCharWidth;
    if (!gScreenOutput) c = std::max(c, 10);
    SetTextColor(dc, gColors.TxtFg);
    SetBkColor(dc, gColors.TxtBg);
    const int oldMode = SetBkMode(dc, OPAQUE);
    const int32_t labelLeft = x0 + 7 * c / 2;
    char text[32];
    if (gScreenOutput) {
        // The labels of the last drawing may have stood at other bands or above the plot (a
        // scale that shrank leaves fewer, shorter ones): their column is cleared first, as wide
        // as the widest label and from above the highest place of the top label (less than a
        // text height and a band above the plot) to below the lowest label. A print page is
        // drawn once; there each label clears its own cell.
        std::snprintf(text, sizeof text, "%u    ", UINT32_MAX);
        SIZE widest{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &widest);
        RECT column{labelLeft, std::max(top - 3 * h, 0), labelLeft + widest.cx, bottom + h};
        FillBackground(dc, &column);
    }
    int32_t previous = bottom;
    for (int32_t i = 0; i < m; ++i) {
        const int32_t upper = i == m - 1 ? top : ToInt(bottom - (i + 1) * band);
        HBRUSH brush = static_cast<HBRUSH>(gColors.Brushes[ColorIndex(gColors, gColors.M[i])]);
        RECT r{x0 + c, upper, x0 + 3 * c, previous};
        if (brush) FillRect(dc, &r, brush);
        previous = upper;
    }
    for (const LegendPlace& p : ColorScalePlaces(top, bottom, band, m, h, &labels)) {
        std::snprintf(text, sizeof text, "%u    ", p.band < 0 ? labels.top : labels.bands[p.band]);
        TextOutA(dc, labelLeft, p.centre - h / 2, text, static_cast<int>(std::strlen(text)));
    }
    SetBkMode(dc, oldMode);
}

void DrawCursorMarker(DisplayRecord& d, int mode)
{
    if (!IsCursorVisible(d)) {
        d.cursorFlags &= static_cast<uint8_t>(~2u);
        return;
    }
    HDC dc = d.windowDC;
    if (!dc || !d.markerDCs[0] || !d.markerDCs[1] || !d.markerDCs[2]) return;
    const int x = d.cursorPix[0] - d.cursorHotspot[0], y = d.cursorPix[1] - d.cursorHotspot[1];
    const int saved = SaveDC(dc);
    const DisplayRegion& f = d.full;
    IntersectClipRect(dc, f.xPixStart, f.yPixStart, f.xPixStart + f.xPixels, f.yPixStart + f.yPixels);
    if (mode == 1) {
        BitBlt(d.markerDCs[0], 0, 0, 16, 32, dc, x, y, SRCCOPY);
        BitBlt(dc, x, y, 16, 32, d.markerDCs[1], 0, 0, SRCPAINT);
        BitBlt(dc, x, y, 16, 32, d.markerDCs[2], 0, 0, SRCAND);
        d.cursorFlags |= 2;
    } else if (mode == 0) {
        BitBlt(dc, x, y, 16, 32, d.markerDCs[0], 0, 0, SRCCOPY);
    }
    RestoreDC(dc, saved);
}

void UpdateCursorPos(DisplayRecord& d)
{
    if ((d.cursorFlags & 3) != 3) return;
    if (!IsCursorVisible(d)) {
        d.cursorFlags &= static_cast<uint8_t>(~2u);
        return;
    }
    ChannelToPixel(d, d.cursorChannel[0], d.cursorChannel[1], &d.cursorPix[0], &d.cursorPix[1], d.cursorValue, 0);
    double count = d.cursorValue;
    int32_t base = d.cursorRowBase;
    if (CursorCountAt(d, d.cursorChannel[0], d.cursorChannel[1], &count, &base)) {
        d.cursorValue = count;
        if (d.viewKind == ViewSingle && (d.derivedKind == DerivedKind::Plain || d.derivedKind == DerivedKind::FirstHalf))
            base = 0;
        d.cursorRowBase = base;
    }
    d.cursorFlags |= 2;
}

void MoveCursor(DisplayRecord& d, int32_t x, int32_t y, int fromPixels)
{
    int32_t channel = x, row = y;
    if (fromPixels) {
        // Single views have no rows: the conversion leaves the row as it is.
        row = 0;
        double value = 0;
        PixelToChannel(d, x, y, &channel, &row, &value);
    }
    double count = d.cursorValue;
    int32_t base = d.cursorRowBase;
    if (!CursorCountAt(d, channel, row, &count, &base)) return;
    d.cursorChannel[0] = channel;
    d.cursorChannel[1] = row;
    d.cursorValue = count;
    d.cursorRowBase = base;
    ChannelToPixel(d, channel, row, &d.cursorPix[0], &d.cursorPix[1], count, 0);
    const uint16_t k = d.derivedKind;
    const double cy = k == DerivedKind::XSlice || k == DerivedKind::YSlice ? d.derivedParam
                      : (k == DerivedKind::XProjection || k == DerivedKind::YProjection) ? 0
                                                                                         : row;
    const CalibValues c = CalcCalibValues(d, channel, cy);
    d.cursorCalX = c.x;
    d.cursorCalY = c.y;
    DrawCursorCalibLine(d);
    DrawCursorLine(d);
}

void UpdateRegionReadout(DisplayRecord& d, int32_t x, int32_t y)
{
    double value = 0;
    int32_t channel = 0, row = 0;
    PixelToChannel(d, x, y, &channel, &row, &value);
    d.rubberChannels[2] = channel;
    d.rubberChannels[3] = row;
    d.rubberValue = gOptions.regshape == 1 ? d.view.lower : ToInt(value);
    const AxisSpectra a = GetAxisSpectra(d);
    if (a.xCalibrated) d.rubberCalWidthX = std::fabs(static_cast<double>(d.rubberRect[0] - d.rubberRect[2])) * d.calPerPixelX;
    if (a.yCalibrated) d.rubberCalWidthY = std::fabs(static_cast<double>(d.rubberRect[1] - d.rubberRect[3])) * d.calPerPixelY;
    DrawRegionLine(d);
}
