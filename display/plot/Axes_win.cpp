// The axes of a display: frame, scroll-bar placement, ticks, grid, labels and titles.
#include "Axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ColorTable.h"
#include "DeviceFamily.h"
#include "GdiPen_win.h"
#include "Geometry.h"
#include "Options.h"
#include "PlotMath.h"
#include "Readouts.h"
#include "Redraw.h"
#include "ServerData.h"


namespace {

// The horizon of an isometric picture (one value per plot column) and its wall offset, kept by
// the isometric drawing; the hidden-line grid walks against it and is drawn only while it exists.
const int32_t* gGridHorizon = nullptr;
int32_t gGridHorizonWidth = 0;
int32_t gGridWallOffset = 0;
COLORREF gGridColor = 0;

// Half of a pen width, rounded up for odd widths: the frame lies outside the plot.
int32_t HalfWidth(int32_t w)
{
    return w % 2 ? (w + 1) / 2 : w / 2;
}

void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

int TextWidthOf(HDC dc, const std::string& text)
{
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

void Text(HDC dc, int x, int y, const std::string& text)
{
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// A label with a raised part (exponents) drawn from x; returns its width.
int RaisedText(HDC dc, int x, int y, int h, const std::string& text, const std::string& raised)
{
    Text(dc, x, y, text);
    const int w = TextWidthOf(dc, text);
    if (raised.empty()) return w;
    Text(dc, x + w, y - h / 2, raised);
    return w + TextWidthOf(dc, raised);
}

int LabelWidth(HDC dc, const TickLabel& l)
{
    return TextWidthOf(dc, l.text) + (l.raised.empty() ? 0 : TextWidthOf(dc, l.raised));
}

bool IsLinearY(const DisplayRecord& d)
{
    return d.viewKind == ViewMap || d.scale.scaletype == kScaleLinear;
}

COLORREF Background(const DisplayRecord& d)
{
    return d.viewKind == ViewSingle ? gColors.SRGB[0] : gColors.MapRGB[0];
}

std::string AxisUnit(const DisplayRecord& d, int spectrum)
{
    if ((d.derivedKind & DerivedKind::FormulaMask) == 0x600) return "MHz";
    return SpectrumUnit(spectrum);
}

} // namespace

int32_t NubisCountOffset(const DisplayRecord& d)
{
    if (gOptions.family != FamilyNubis || d.spectrum < 0 || d.spectrum >= gServer.compact.baseSpectra) return 0;
    const int m = SpectrumModule(d.spectrum);
    if (m < 0 || m >= kModuleRecords) return 0;
    const TAVSetting& tav = gServer.tav[m];
    if (tav.sweepmode & 0x10000) return 0;
    const int modules = std::max(ClampedModules(), 1);
    const int input = d.spectrum / modules;
    uint32_t enable = 0; // the input-enable word at byte 76 of QD4Setting
    std::memcpy(&enable, gServer.qd4[m] + 76, sizeof enable);
    if (input >= 32 || (enable & (1u << input))) return 0;
    if (input > 3) return 0;
    int32_t o = static_cast<int32_t>(tav.vdac[input + 1] >> 16);
    // The polarity word: bit 16 + i inverts the offset of input i.
    if (tav.periods & (1u << (16 + input))) o = 65535 - o;
    const int32_t r = m < 4 ? gServer.cdef.resolution[m] : 3;
    if (r >= 0 && r < 3) o >>= (5 - r);
    return o;
}

AxisInputs AxisInputsOf(HDC dc, const DisplayRecord& d)
{
    AxisInputs in;
    if (dc) {
        HGDIOBJ old = gScreenOutput && gFonts.TextFont ? SelectObject(dc, gFonts.TextFont) : nullptr;
        SIZE s{};
        if (GetTextExtentPoint32A(dc, "0", 1, &s)) {
            in.charWidth = std::max<int32_t>(s.cx, 1);
            in.charHeight = std::max<int32_t>(s.cy, 1);
        }
        if (old) SelectObject(dc, old);
    }
    const AxisSpectra a = GetAxisSpectra(d);
    const bool rows = d.viewKind == ViewIso && (d.iso.precession == 90 || d.iso.precession == 270);
    if (a.xCalibrated && d.axis.xcaluse) {
        const double first = rows ? d.view.yFirst : d.view.xFirst;
        const double last = first + (rows ? d.view.yCount : d.view.xCount) - 1;
        const CalibValues lo = rows ? CalcCalibValues(d, 0, first) : CalcCalibValues(d, first, 0);
        const CalibValues hi = rows ? CalcCalibValues(d, 0, last) : CalcCalibValues(d, last, 0);
        const bool ok = rows ? lo.hasY && hi.hasY : lo.hasX && hi.hasX;
        if (ok) {
            in.xCalibrated = true;
            in.xCalLow = rows ? lo.y : lo.x;
            in.xCalHigh = rows ? hi.y : hi.x;
        }
    }
    if (a.yCalibrated && d.axis.ycaluse && d.viewKind != ViewSingle) {
        const bool depthRows = d.viewKind == ViewMap || d.iso.precession == 0 || d.iso.precession == 180;
        const double first = depthRows ? d.view.yFirst : d.view.xFirst;
        const double last = first + (depthRows ? d.view.yCount : d.view.xCount) - 1;
        const CalibValues lo = depthRows ? CalcCalibValues(d, 0, first) : CalcCalibValues(d, first, 0);
        const CalibValues hi = depthRows ? CalcCalibValues(d, 0, last) : CalcCalibValues(d, last, 0);
        if (depthRows ? lo.hasY && hi.hasY : lo.hasX && hi.hasX) {
            in.yCalibrated = true;
            in.yCalLow = depthRows ? lo.y : lo.x;
            in.yCalHigh = depthRows ? hi.y : hi.x;
        }
    }
    in.yCountOffset = NubisCountOffset(d);
    in.calfact3 = SpectrumCalfact3(d.spectrum);
    return in;
}

void CalcAxisLabels(HDC dc, DisplayRecord& d, bool x, bool y, bool depth)
{
    const AxisInputs in = AxisInputsOf(dc, d);
    if (x) CalcXAxisLabels(d, in);
    if (y) CalcYAxisLabels(d, in);
    if (depth) CalcDepthAxisLabels(d, in);
}

void DrawAxisFrame(HDC dc, DisplayRecord& d)
{
    const AxisParams& a = d.axis;
    const DisplayRegion& f = d.full;
    const int32_t L = f.xPixStart, T = f.yPixStart, W = f.xPixels, H = f.yPixels;
    const int32_t hx = HalfWidth(a.FramexDepth), hy = HalfWidth(a.FrameyDepth);
    const int32_t top = T - hx, bottom = T + H + hx - (a.FramexDepth % 2 ? 1 : 0);
    const int32_t left = L - hy, right = L + W - 1 + hy;
    const bool iso = d.viewKind == ViewIso;
    if (a.FrameStyle != 0 && dc) {
        if (iso) {
            const int32_t h = ToInt(H * d.iso.heightFraction);
            const double t = std::tan(d.iso.tilt * 0.0174532925);
            const int32_t dd = t > 0 ? ToInt((1 - d.iso.heightFraction) * H / t) : 0;
            const POINT p[7] = {{left, T + H - h}, {left, bottom}, {L + W - dd, bottom}, {right, T + h},
                                {right, top},      {L + dd, top},  {left, T + H - h}};
            Pen pen(dc, PS_SOLID, a.FramexDepth, gColors.AxisFrame);
            Polyline(dc, p, 7);
        } else {
            {
                Pen pen(dc, PS_SOLID, a.FrameyDepth, gColors.AxisFrame);
                if (a.FrameStyle == 1) Line(dc, right, top, right, bottom + 1);
                Line(dc, left, top, left, bottom + 1);
            }
            Pen pen(dc, PS_SOLID, a.FramexDepth, gColors.AxisFrame);
            if (a.FrameStyle == 1) Line(dc, left, top, right + 1, top);
            Line(dc, left, bottom, right + 1, bottom);
        }
    }
    if (!gScreenOutput) return;
    const int32_t xBarTop = a.FrameStyle ? T - 2 * hx - 11 : T - 13;
    if (iso) {
        const int32_t h = ToInt(H * d.iso.heightFraction);
        const double t = std::tan(d.iso.tilt * 0.0174532925);
        const int32_t dd = t > 0 ? ToInt((1 - d.iso.heightFraction) * H / t) : 0;
        if (d.scaleScroll) MoveWindow(d.scaleScroll, L - a.FrameyDepth - 12, T + H - h, 12, h + 2, FALSE);
        if (d.xScroll) MoveWindow(d.xScroll, L + dd, xBarTop, std::max(W - dd, 1), 12, FALSE);
        if (d.yScroll) MoveWindow(d.yScroll, L + W, T + 15 + h, 12, std::max(H - h - 15, 1), FALSE);
        return;
    }
    if (d.scaleScroll) MoveWindow(d.scaleScroll, L - a.FrameyDepth - 12, T - 1, 12, H + 2, FALSE);
    if (d.xScroll) MoveWindow(d.xScroll, L, xBarTop, W, 12, FALSE);
    if (d.yScroll)
        MoveWindow(d.yScroll, right + 1 + (d.viewKind == ViewSingle ? 15 : 0), T - 1, 15, H + 2, FALSE);
}

void SetGridHorizon(const int32_t* horizon, int32_t width)
{
    gGridHorizon = horizon;
    gGridHorizonWidth = horizon ? width : 0;
}

void CALLBACK GridDotProc(int x, int y, LPARAM lParam)
{
    if (!gGridHorizon || x < 0 || x > gGridHorizonWidth || x >= gGridHorizonWidth) return;
    if (gGridHorizon[x] - gGridWallOffset > y) SetPixel(reinterpret_cast<HDC>(lParam), x, y, gGridColor);
}

void DrawTicksAndGrid(HDC dc, DisplayRecord& d, bool x, bool y, bool depth, bool plotOrigin)
{
    if (!dc) return;
    const AxisParams& a = d.axis;
    const int32_t W = d.full.xPixels, H = d.full.yPixels;
    const int32_t X0 = plotOrigin ? 0 : d.full.xPixStart, Y0 = plotOrigin ? 0 : d.full.yPixStart;
    const int scale = gScreenOutput ? 1 : 6, penScale = gScreenOutput ? 1 : 2;
    const int oldBk = SetBkMode(dc, OPAQUE);
    const COLORREF oldBkColor = SetBkColor(dc, Background(d));
    const bool linearY = IsLinearY(d);
    if (d.viewKind != ViewIso) {
        if (x) {
            const int32_t t = a.xTickSize * scale;
            {
                Pen pen(dc, PS_SOLID, a.xTickDepth * penScale, gColors.AxisTick);
                for (const Tick& k : XTicks(a, W)) {
                    const int32_t len = k.major ? t : t / 2 + 1;
                    if (a.xbTickBottom) Line(dc, X0 + k.pos, Y0 + H - 1, X0 + k.pos, Y0 + H - 1 - len);
                    if (a.xbTickTop) Line(dc, X0 + k.pos, Y0, X0 + k.pos, Y0 + len);
                }
            }
            if (a.xbGrid) {
                Pen pen(dc, a.xGridStyle, a.xGridDepth * penScale, gColors.AxisGrid);
                const int32_t from = a.xbTickTop ? a.xTickSize : 0;
                const int32_t to = a.xbTickBottom ? H - a.xTickSize : H;
                for (int32_t gx : XGridLines(a, W)) Line(dc, X0 + gx, Y0 + from, X0 + gx, Y0 + to);
            }
        }
        if (y) {
            const int32_t t = a.yTickSize * scale;
            {
                Pen pen(dc, PS_SOLID, a.yTickDepth * penScale, gColors.AxisTick);
                for (const Tick& k : YTicks(a, H, linearY)) {
                    const int32_t len = k.major ? t : t / 2;
                    if (a.ybTickLeft) Line(dc, X0, Y0 + k.pos, X0 + len, Y0 + k.pos);
                    if (a.ybTickRight) Line(dc, X0 + W - 1, Y0 + k.pos, X0 + W - 1 - len, Y0 + k.pos);
                }
            }
            if (a.ybGrid) {
                Pen pen(dc, a.yGridStyle, a.yGridDepth * penScale, gColors.AxisGrid);
                const int32_t from = a.ybTickLeft ? a.yTickSize : 0;
                const int32_t to = a.ybTickRight ? W - a.yTickSize : W;
                for (int32_t gy : YGridLines(a, H, linearY)) Line(dc, X0 + from, Y0 + gy, X0 + to, Y0 + gy);
            }
        }
    } else {
        int32_t ox = 0, oy = 0;
        GetIsoOrigin(d, &ox, &oy);
        const double backX = W - ox, backY = H - oy;
        if (x && a.xbTickBottom && d.iso.precession != 90 && d.iso.precession != 180 && backY > 0) {
            Pen pen(dc, PS_SOLID, a.xTickDepth * penScale, gColors.AxisTick);
            const int32_t t = a.xTickSize * scale;
            for (const Tick& k : XTicks(a, ox)) {
                const int32_t rise = k.major ? t : t / 2;
                Line(dc, X0 + k.pos, Y0 + H - 1, X0 + k.pos + ToInt(rise * backX / backY), Y0 + H - 1 - rise);
            }
        }
        if (y) {
            const int32_t t = a.yTickSize * scale;
            Pen pen(dc, PS_SOLID, a.yTickDepth * penScale, gColors.AxisTick);
            for (const Tick& k : YTicks(a, oy, linearY, true)) {
                const int32_t len = k.major ? t : t / 2;
                const int32_t yy = Y0 + (H - oy) + k.pos;
                if (a.ybTickLeft && backX > 0) Line(dc, X0, yy, X0 + len, yy - ToInt(len * backY / backX));
                if (a.ybTickRight) Line(dc, X0 + W - 1, yy - ToInt(backY), X0 + W - 1 - len, yy - ToInt(backY));
            }
            if (a.ybGrid && !((d.iso.style & 0x40) && ((d.iso.style & 0x80) || !gGridHorizon))) {
                const int32_t ts = a.yTickSize * (gScreenOutput ? 1 : 3);
                const int32_t lean = backX > 0 ? ToInt(ts * backY / backX) : 0;
                Pen pen(dc, a.yGridStyle, a.yGridDepth * penScale, gColors.AxisGrid);
                gGridColor = gColors.AxisGrid;
                for (const Tick& k : YTicks(a, oy, linearY, true)) {
                    const int32_t yy = Y0 + (H - oy) + k.pos - 1;
                    const bool left = a.ybTickLeft != 0, rightTicks = a.ybTickRight != 0;
                    const int32_t sx = X0 + (left || !rightTicks ? ts : 0);
                    const int32_t sy = left ? yy - lean : yy;
                    const int32_t bx = X0 + ToInt(backX), by = yy - ToInt(backY);
                    const int32_t ex = X0 + (rightTicks ? W - ts : W);
                    const bool side = left || !rightTicks, back = rightTicks || !left;
                    if (d.iso.style & 0x40) {
                        if (side) LineDDA(sx, sy, bx, by, GridDotProc, reinterpret_cast<LPARAM>(dc));
                        if (back) LineDDA(bx, by, ex, by, GridDotProc, reinterpret_cast<LPARAM>(dc));
                    } else {
                        if (side) Line(dc, sx, sy, bx, by);
                        if (back) Line(dc, bx, by, ex, by);
                    }
                }
            }
        }
        if (depth && a.xbTickBottom && d.iso.precession != 180 && d.iso.precession != 270 && backY > 0) {
            Pen pen(dc, PS_SOLID, a.xTickDepth * penScale, gColors.AxisTick);
            const int32_t t = a.xTickSize * scale;
            const double range = a.depthHigh - a.depthLow;
            const int32_t minor = std::max(a.depthMinor, 1);
            for (int32_t i = 0; range > 0 && i < a.depthCount * minor && i < 100000; ++i) {
                const double frac = (i * (a.depthStep / minor) + a.depthFirst - a.depthLow) / range;
                if (frac < 0 || frac > 1) continue;
                const int32_t px = X0 + ox + ToInt(frac * backX), py = Y0 + H - 1 - ToInt(frac * backY);
                Line(dc, px, py, px - (i % minor == 0 ? t : t / 2 + 1), py);
            }
        }
    }
    SetBkColor(dc, oldBkColor);
    SetBkMode(dc, oldBk);
}

void DrawAxisLabels(HDC dc, DisplayRecord& d, bool x, bool y, bool depth)
{
    if (!dc) return;
    const AxisParams& a = d.axis;
    const DisplayRegion& f = d.full;
    const int32_t L = f.xPixStart, T = f.yPixStart, W = f.xPixels, H = f.yPixels;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int32_t h = tm.tmHeight, avg = tm.tmAveCharWidth;
    const bool single = d.viewKind == ViewSingle;
    const int32_t bar = single && gScreenOutput ? 10 : 0;
    const int32_t labelTop = T + H + a.FramexDepth + 1 + bar;
    SetTextColor(dc, gColors.TxtFg);
    SetBkColor(dc, gColors.TxtBg);
    const AxisSpectra spectra = GetAxisSpectra(d);
    const bool linearY = IsLinearY(d);
    const int32_t yLabelRight = L - a.FrameyDepth - avg / 2 - (gScreenOutput ? 12 : 0);
    if (x && d.viewKind <= ViewIso) {
        if (gScreenOutput) {
            RECT band{0, labelTop, L + W + 200, labelTop + h};
            HBRUSH brush = CreateSolidBrush(gColors.TxtBg);
            FillRect(dc, &band, brush);
            DeleteObject(brush);
        }
        const bool isoRange = d.viewKind == ViewIso && (d.iso.precession == 90 || d.iso.precession == 180);
        const bool calibrated = spectra.xCalibrated && a.xcaluse;
        if (a.xbTickBottom && !isoRange) {
            int32_t ox = W, oy = 0;
            if (d.viewKind == ViewIso) GetIsoOrigin(d, &ox, &oy);
            const std::vector<TickLabel> labels = XTickLabels(a, ox);
            int32_t lastRight = L;
            for (const TickLabel& l : labels) {
                const int w = TextWidthOf(dc, l.text);
                Text(dc, L + l.pos - w / 2, T + H + a.FramexDepth + 2 + bar, l.text);
                lastRight = L + l.pos - w / 2 + w;
            }
            if (calibrated && !labels.empty())
                Text(dc, lastRight, T + H + a.FramexDepth + 2 + bar, " " + AxisUnit(d, spectra.x));
        } else {
            char first[64], last[96];
            if (calibrated) {
                const CalibValues lo = CalcCalibValues(d, d.view.xFirst, 0);
                const CalibValues hi = CalcCalibValues(d, d.view.xFirst + d.view.xCount - 1, 0);
                std::snprintf(first, sizeof first, "%lg", lo.x);
                std::snprintf(last, sizeof last, "%lg %s", hi.x, AxisUnit(d, spectra.x).c_str());
            } else {
                std::snprintf(first, sizeof first, "%d", d.view.xFirst);
                std::snprintf(last, sizeof last, "%d", d.view.xFirst + d.view.xCount - 1);
            }
            Text(dc, L, labelTop, first);
            Text(dc, L + W - TextWidthOf(dc, last), labelTop, last);
            // The title from comment line 2 of the axis spectrum.
            const std::string comment = SpectrumComment2(spectra.x);
            const std::string title = AxisTitle(comment.c_str(), comment.size(), spectra.x == d.spectrum);
            if (!title.empty() && gFonts.LabelFont) {
                HGDIOBJ old = gScreenOutput ? SelectObject(dc, gFonts.LabelFont) : nullptr;
                SetTextColor(dc, gColors.UsrTxtFg);
                SetBkColor(dc, gColors.UsrTxtBg);
                Text(dc, L + (W - TextWidthOf(dc, title)) / 2, labelTop, title);
                SetTextColor(dc, gColors.TxtFg);
                SetBkColor(dc, gColors.TxtBg);
                if (old) SelectObject(dc, old);
            }
        }
    }
    if (y) {
        if (a.ybTickLeft) {
            const int32_t axisH = d.viewKind == ViewIso ? ToInt(H * d.iso.heightFraction) : H;
            const int32_t y0 = T + H - axisH;
            const std::vector<TickLabel> labels = YTickLabels(a, axisH, linearY);
            for (const TickLabel& l : labels)
                RaisedText(dc, yLabelRight - LabelWidth(dc, l), y0 + l.pos - h / 2, h, l.text, l.raised);
            const bool unit = (d.viewKind == ViewMap || (single && a.yOffset != 0)) &&
                              (spectra.yCalibrated || a.yOffset != 0) && a.ycaluse;
            if (unit && !labels.empty()) {
                const std::string u = a.yOffset != 0 ? " mV  " : " " + SpectrumUnit(spectra.y);
                Text(dc, yLabelRight - TextWidthOf(dc, u), y0 + labels.back().pos + h / 2, u);
            }
        } else {
            char upper[64], lower[64];
            std::string upperRaised, lowerRaised;
            if (d.viewKind == ViewMap) {
                std::snprintf(upper, sizeof upper, "%u", static_cast<unsigned>(std::max(d.view.yFirst + d.view.yCount - 1, 0)));
                std::snprintf(lower, sizeof lower, "%u", static_cast<unsigned>(std::max(d.view.yFirst, 0)));
            } else if (!linearY) {
                std::strcpy(upper, "10");
                std::strcpy(lower, "10");
                upperRaised = std::to_string(ToInt(SafeLog10(d.view.upper)));
                lowerRaised = std::to_string(ToInt(SafeLog10(d.view.lower)));
            } else {
                std::snprintf(upper, sizeof upper, "%u", ToUint(d.view.upper));
                std::snprintf(lower, sizeof lower, "%u", ToUint(d.view.lower));
            }
            const int wu = TextWidthOf(dc, upper) + (upperRaised.empty() ? 0 : TextWidthOf(dc, upperRaised));
            const int wl = TextWidthOf(dc, lower) + (lowerRaised.empty() ? 0 : TextWidthOf(dc, lowerRaised));
            RaisedText(dc, yLabelRight - wu, T, h, upper, upperRaised);
            RaisedText(dc, yLabelRight - wl, T + H - h, h, lower, lowerRaised);
            if (d.viewKind == ViewMap && gFonts.VerticalLabelFont) {
                const std::string title = SpectrumComment2(spectra.y);
                if (!title.empty()) {
                    HGDIOBJ old = gScreenOutput ? SelectObject(dc, gFonts.VerticalLabelFont) : nullptr;
                    SetTextColor(dc, gColors.UsrTxtFg);
                    SetBkColor(dc, gColors.UsrTxtBg);
                    const int w = TextWidthOf(dc, title);
                    Text(dc, std::max(yLabelRight - std::max(wu, wl) - 2 * h, 0), T + (H + w) / 2, title);
                    SetTextColor(dc, gColors.TxtFg);
                    SetBkColor(dc, gColors.TxtBg);
                    if (old) SelectObject(dc, old);
                }
            }
        }
    }
    if (depth && d.viewKind == ViewIso) {
        int32_t ox = 0, oy = 0;
        GetIsoOrigin(d, &ox, &oy);
        const double range = a.depthHigh - a.depthLow;
        const bool ticks = a.xbTickBottom && d.iso.precession != 180 && d.iso.precession != 270;
        char text[64];
        if (ticks && range > 0) {
            for (int32_t k = 0; k <= a.depthCount && k < 1000; ++k) {
                const double v = a.depthFirst + k * a.depthStep;
                if (v < a.depthLow || v > a.depthHigh) continue;
                const double frac = (v - a.depthLow) / range;
                std::snprintf(text, sizeof text, "%g", v);
                Text(dc, L + ox + ToInt(frac * (W - ox)) + avg + a.FrameyDepth,
                     T + H - ToInt(frac * (H - oy)) - h / 2, text);
            }
        } else {
            std::snprintf(text, sizeof text, "%d  ", d.view.yFirst);
            Text(dc, L + ox + avg + a.FrameyDepth, T + H - h / 2, text);
            std::snprintf(text, sizeof text, "%d  ", d.view.yFirst + d.view.yCount - 1);
            Text(dc, L + W + avg + a.FrameyDepth, T + (H - oy) - h / 2, text);
        }
    }
}
