// The axes of a display: frame, scroll-bar placement, ticks, grid, labels and titles.
#include "Axes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

namespace {

// What every tick and grid step of one drawing shares: the plot's place and size in pixels and
// the scale of tick lengths and pen widths (the printer's pixels are finer).
struct TickFrame {
    HDC dc;
    const AxisParams& a;
    int32_t W, H, X0, Y0;
    int scale, penScale;
    bool linearY;
};

void DrawFlatXTicks(const TickFrame& f)
{
    const AxisParams& a = f.a;
    const int32_t t = a.xTickSize * f.scale;
    {
        Pen pen(f.dc, PS_SOLID, a.xTickDepth * f.penScale, gColors.AxisTick);
        for (const Tick& k : XTicks(a, f.W)) {
            const int32_t len = k.major ? t : t / 2 + 1;
            if (a.xbTickBottom) Line(f.dc, f.X0 + k.pos, f.Y0 + f.H - 1, f.X0 + k.pos, f.Y0 + f.H - 1 - len);
            if (a.xbTickTop) Line(f.dc, f.X0 + k.pos, f.Y0, f.X0 + k.pos, f.Y0 + len);
        }
    }
    if (a.xbGrid) {
        Pen pen(f.dc, a.xGridStyle, a.xGridDepth * f.penScale, gColors.AxisGrid);
        const int32_t from = a.xbTickTop ? a.xTickSize : 0;
        const int32_t to = a.xbTickBottom ? f.H - a.xTickSize : f.H;
        for (int32_t gx : XGridLines(a, f.W)) Line(f.dc, f.X0 + gx, f.Y0 + from, f.X0 + gx, f.Y0 + to);
    }
}

void DrawFlatYTicks(const TickFrame& f)
{
    const AxisParams& a = f.a;
    const int32_t t = a.yTickSize * f.scale;
    {
        Pen pen(f.dc, PS_SOLID, a.yTickDepth * f.penScale, gColors.AxisTick);
        for (const Tick& k : YTicks(a, f.H, f.linearY)) {
            const int32_t len = k.major ? t : t / 2;
            if (a.ybTickLeft) Line(f.dc, f.X0, f.Y0 + k.pos, f.X0 + len, f.Y0 + k.pos);
            if (a.ybTickRight) Line(f.dc, f.X0 + f.W - 1, f.Y0 + k.pos, f.X0 + f.W - 1 - len, f.Y0 + k.pos);
        }
    }
    if (a.ybGrid) {
        Pen pen(f.dc, a.yGridStyle, a.yGridDepth * f.penScale, gColors.AxisGrid);
        const int32_t from = a.ybTickLeft ? a.yTickSize : 0;
        const int32_t to = a.ybTickRight ? f.W - a.yTickSize : f.W;
        for (int32_t gy : YGridLines(a, f.H, f.linearY)) Line(f.dc, f.X0 + from, f.Y0 + gy, f.X0 + to, f.Y0 + gy);
    }
}

// An isometric picture: its origin (ox, oy) and the run from the origin to the back corner.
struct IsoFrame {
    int32_t ox, oy;
    double backX, backY;
};

void DrawIsoXTicks(const TickFrame& f, const IsoFrame& iso)
{
    const AxisParams& a = f.a;
    Pen pen(f.dc, PS_SOLID, a.xTickDepth * f.penScale, gColors.AxisTick);
    const int32_t t = a.xTickSize * f.scale;
    for (const Tick& k : XTicks(a, iso.ox)) {
        const int32_t rise = k.major ? t : t / 2;
        Line(f.dc, f.X0 + k.pos, f.Y0 + f.H - 1, f.X0 + k.pos + ToInt(rise * iso.backX / iso.backY),
             f.Y0 + f.H - 1 - rise);
    }
}

// The y grid of an isometric picture: a line up the side wall and one along the back wall per
// tick, dotted against the picture's horizon when hidden lines are on.
void DrawIsoYGrid(const TickFrame& f, const IsoFrame& iso, uint32_t style)
{
    const AxisParams& a = f.a;
    const int32_t ts = a.yTickSize * (gScreenOutput ? 1 : 3);
    const int32_t lean = iso.backX > 0 ? ToInt(ts * iso.backY / iso.backX) : 0;
    Pen pen(f.dc, a.yGridStyle, a.yGridDepth * f.penScale, gColors.AxisGrid);
    gGridColor = gColors.AxisGrid;
    for (const Tick& k : YTicks(a, iso.oy, f.linearY, true)) {
        const int32_t yy = f.Y0 + (f.H - iso.oy) + k.pos - 1;
        const bool left = a.ybTickLeft != 0, rightTicks = a.ybTickRight != 0;
        const int32_t sx = f.X0 + (left || !rightTicks ? ts : 0);
        const int32_t sy = left ? yy - lean : yy;
        const int32_t bx = f.X0 + ToInt(iso.backX), by = yy - ToInt(iso.backY);
        const int32_t ex = f.X0 + (rightTicks ? f.W - ts : f.W);
        const bool side = left || !rightTicks, back = rightTicks || !left;
        if (style & 0x40) {
            if (side) LineDDA(sx, sy, bx, by, GridDotProc, reinterpret_cast<LPARAM>(f.dc));
            if (back) LineDDA(bx, by, ex, by, GridDotProc, reinterpret_cast<LPARAM>(f.dc));
        } else {
            if (side) Line(f.dc, sx, sy, bx, by);
            if (back) Line(f.dc, bx, by, ex, by);
        }
    }
}

void DrawIsoYTicks(const TickFrame& f, const IsoFrame& iso, uint32_t style)
{
    const AxisParams& a = f.a;
    const int32_t t = a.yTickSize * f.scale;
    Pen pen(f.dc, PS_SOLID, a.yTickDepth * f.penScale, gColors.AxisTick);
    for (const Tick& k : YTicks(a, iso.oy, f.linearY, true)) {
        const int32_t len = k.major ? t : t / 2;
        const int32_t yy = f.Y0 + (f.H - iso.oy) + k.pos;
        if (a.ybTickLeft && iso.backX > 0) Line(f.dc, f.X0, yy, f.X0 + len, yy - ToInt(len * iso.backY / iso.backX));
        if (a.ybTickRight)
            Line(f.dc, f.X0 + f.W - 1, yy - ToInt(iso.backY), f.X0 + f.W - 1 - len, yy - ToInt(iso.backY));
    }
    if (a.ybGrid && !((style & 0x40) && ((style & 0x80) || !gGridHorizon))) DrawIsoYGrid(f, iso, style);
}

void DrawIsoDepthTicks(const TickFrame& f, const IsoFrame& iso)
{
    const AxisParams& a = f.a;
    Pen pen(f.dc, PS_SOLID, a.xTickDepth * f.penScale, gColors.AxisTick);
    const int32_t t = a.xTickSize * f.scale;
    const double range = a.depthHigh - a.depthLow;
    const int32_t minor = std::max(a.depthMinor, 1);
    for (int32_t i = 0; range > 0 && i < a.depthCount * minor && i < 100000; ++i) {
        const double frac = (i * (a.depthStep / minor) + a.depthFirst - a.depthLow) / range;
        if (frac < 0 || frac > 1) continue;
        const int32_t px = f.X0 + iso.ox + ToInt(frac * iso.backX), py = f.Y0 + f.H - 1 - ToInt(frac * iso.backY);
        Line(f.dc, px, py, px - (i % minor == 0 ? t : t / 2 + 1), py);
    }
}

} // namespace

void DrawTicksAndGrid(HDC dc, DisplayRecord& d, bool x, bool y, bool depth, bool plotOrigin)
{
    if (!dc) return;
    const AxisParams& a = d.axis;
    const TickFrame f{dc,
                      a,
                      d.full.xPixels,
                      d.full.yPixels,
                      plotOrigin ? 0 : d.full.xPixStart,
                      plotOrigin ? 0 : d.full.yPixStart,
                      gScreenOutput ? 1 : 6,
                      gScreenOutput ? 1 : 2,
                      IsLinearY(d)};
    const int oldBk = SetBkMode(dc, OPAQUE);
    const COLORREF oldBkColor = SetBkColor(dc, Background(d));
    if (d.viewKind != ViewIso) {
        if (x) DrawFlatXTicks(f);
        if (y) DrawFlatYTicks(f);
    } else {
        IsoFrame iso{0, 0, 0, 0};
        GetIsoOrigin(d, &iso.ox, &iso.oy);
        iso.backX = f.W - iso.ox;
        iso.backY = f.H - iso.oy;
        if (x && a.xbTickBottom && d.iso.precession != 90 && d.iso.precession != 180 && iso.backY > 0)
            DrawIsoXTicks(f, iso);
        if (y) DrawIsoYTicks(f, iso, d.iso.style);
        if (depth && a.xbTickBottom && d.iso.precession != 180 && d.iso.precession != 270 && iso.backY > 0)
            DrawIsoDepthTicks(f, iso);
    }
    SetBkColor(dc, oldBkColor);
    SetBkMode(dc, oldBk);
}

namespace {

// What every label step of one drawing shares: the plot's place and size, the text height and
// average width, and where the label rows and columns stand.
struct LabelFrame {
    HDC dc;
    const DisplayRecord& d;
    const AxisParams& a;
    int32_t L, T, W, H;
    int32_t h, avg;
    bool single;
    int32_t bar;         // the scroll bar under a single view on screen
    int32_t labelTop;    // the top of the x labels' row
    int32_t yLabelRight; // the right end of the y labels
    AxisSpectra spectra;
    bool linearY;
    RECT window; // the window's client area on the screen
};

// The client area of the display's window on the screen; a print page has no edges.
RECT WindowArea(const DisplayRecord& d)
{
    RECT client{};
    if (!gScreenOutput || !d.window || !GetClientRect(d.window, &client)) return {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    return client;
}

// A label (with its raised part) drawn only where it lies whole inside the window: a cut number
// reads as another ("409" for 4096). One that crosses an edge is left out, its part inside the
// window cleared. Returns the right end of the label, drawn or not.
int FittedLabel(const LabelFrame& f, int x, int y, const std::string& text, const std::string& raised = {})
{
    // The blanks after a label clear what a longer one left; they may fall outside.
    const std::string shown = text.substr(0, text.find_last_not_of(' ') + 1);
    const int w = TextWidthOf(f.dc, shown) + (raised.empty() ? 0 : TextWidthOf(f.dc, raised));
    const RECT& a = f.window;
    const int top = raised.empty() ? y : y - f.h / 2;
    if (x >= a.left && x + w <= a.right && top >= a.top && y + f.h <= a.bottom) {
        RaisedText(f.dc, x, y, f.h, text, raised);
        return x + w;
    }
    RECT place{std::max<LONG>(x, a.left), std::max<LONG>(top, a.top), std::min<LONG>(x + w, a.right),
               std::min<LONG>(y + f.h, a.bottom)};
    if (gScreenOutput && place.right > place.left && place.bottom > place.top) FillBackground(f.dc, &place);
    return x + w;
}

// A title written in the font given, in the user-text colours, which are then put back.
template <class Draw>
void InTitleFont(HDC dc, HFONT font, Draw&& draw)
{
    HGDIOBJ old = gScreenOutput ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, gColors.UsrTxtFg);
    SetBkColor(dc, gColors.UsrTxtBg);
    draw();
    SetTextColor(dc, gColors.TxtFg);
    SetBkColor(dc, gColors.TxtBg);
    if (old) SelectObject(dc, old);
}

void DrawXTickLabels(const LabelFrame& f, bool calibrated)
{
    const DisplayRecord& d = f.d;
    int32_t ox = f.W, oy = 0;
    if (d.viewKind == ViewIso) GetIsoOrigin(d, &ox, &oy);
    const std::vector<TickLabel> labels = XTickLabels(f.a, ox);
    const int32_t top = f.T + f.H + f.a.FramexDepth + 2 + f.bar;
    int32_t lastRight = f.L;
    for (const TickLabel& l : labels) {
        const int w = TextWidthOf(f.dc, l.text);
        lastRight = FittedLabel(f, f.L + l.pos - w / 2, top, l.text);
    }
    if (calibrated && !labels.empty()) FittedLabel(f, lastRight, top, " " + AxisUnit(d, f.spectra.x));
}

// Without ticks: the first and last channel (or calibrated value) of the view, and the title
// from comment line 2 of the axis spectrum between them.
void DrawXRangeLabels(const LabelFrame& f, bool calibrated)
{
    const DisplayRecord& d = f.d;
    char first[64], last[96];
    if (calibrated) {
        const CalibValues lo = CalcCalibValues(d, d.view.xFirst, 0);
        const CalibValues hi = CalcCalibValues(d, d.view.xFirst + d.view.xCount - 1, 0);
        std::snprintf(first, sizeof first, "%lg", lo.x);
        std::snprintf(last, sizeof last, "%lg %s", hi.x, AxisUnit(d, f.spectra.x).c_str());
    } else {
        std::snprintf(first, sizeof first, "%d", d.view.xFirst);
        std::snprintf(last, sizeof last, "%d", d.view.xFirst + d.view.xCount - 1);
    }
    const int firstRight = FittedLabel(f, f.L, f.labelTop, first);
    const int lastLeft = f.L + f.W - TextWidthOf(f.dc, last);
    FittedLabel(f, lastLeft, f.labelTop, last);
    const std::string comment = SpectrumComment2(f.spectra.x);
    const std::string title = AxisTitle(comment.c_str(), comment.size(), f.spectra.x == d.spectrum);
    // The title only between the two labels: written over one it would cut it ("409" for 4095).
    if (!title.empty() && gFonts.LabelFont)
        InTitleFont(f.dc, gFonts.LabelFont, [&] {
            const int w = TextWidthOf(f.dc, title);
            const int x = f.L + (f.W - w) / 2;
            if (x >= firstRight + f.avg && x + w <= lastLeft - f.avg) Text(f.dc, x, f.labelTop, title);
        });
}

void DrawXLabels(const LabelFrame& f)
{
    const DisplayRecord& d = f.d;
    if (gScreenOutput) {
        RECT band{0, f.labelTop, f.L + f.W + 200, f.labelTop + f.h};
        FillBackground(f.dc, &band);
    }
    const bool isoRange = d.viewKind == ViewIso && (d.iso.precession == 90 || d.iso.precession == 180);
    // In calibrated units only where the view's first and last channel have such a value: a
    // source without a calibration gives channels, not zeros.
    const bool calibrated = f.spectra.xCalibrated && f.a.xcaluse &&
                            CalcCalibValues(d, d.view.xFirst, 0).hasX &&
                            CalcCalibValues(d, d.view.xFirst + d.view.xCount - 1, 0).hasX;
    if (f.a.xbTickBottom && !isoRange) DrawXTickLabels(f, calibrated);
    else DrawXRangeLabels(f, calibrated);
}

// The y labels' column left of the plot, from the window's left edge, cleared on the screen
// before the labels are drawn: the labels of the last drawing may have been longer (right-aligned,
// their first digits would stay) or have stood at other ticks. Its rows reach from a raised
// exponent over the top label to the bottom label's lower half. A print page is drawn once onto
// a clean sheet whose margin may hold the neighbouring figure: there each label clears only its
// own cell (drawn opaque).
void ClearYLabelColumn(const LabelFrame& f)
{
    if (!gScreenOutput) return;
    const int32_t axisH = f.d.viewKind == ViewIso ? ToInt(f.H * f.d.iso.heightFraction) : f.H;
    const int32_t top = f.T + f.H - axisH - f.h;
    RECT column{0, std::max(top, 0), f.yLabelRight, f.T + f.H + f.h / 2 + 1};
    if (column.right > column.left && column.bottom > column.top) FillBackground(f.dc, &column);
}

void DrawYTickLabels(const LabelFrame& f)
{
    const DisplayRecord& d = f.d;
    const AxisParams& a = f.a;
    const int32_t axisH = d.viewKind == ViewIso ? ToInt(f.H * d.iso.heightFraction) : f.H;
    const int32_t y0 = f.T + f.H - axisH;
    const std::vector<TickLabel> labels = YTickLabels(a, axisH, f.linearY);
    for (const TickLabel& l : labels)
        FittedLabel(f, f.yLabelRight - LabelWidth(f.dc, l), y0 + l.pos - f.h / 2, l.text, l.raised);
    const bool unit = (d.viewKind == ViewMap || (f.single && a.yOffset != 0)) &&
                      (f.spectra.yCalibrated || a.yOffset != 0) && a.ycaluse;
    if (unit && !labels.empty()) {
        const std::string u = a.yOffset != 0 ? " mV  " : " " + SpectrumUnit(f.spectra.y);
        FittedLabel(f, f.yLabelRight - TextWidthOf(f.dc, u), y0 + labels.back().pos + f.h / 2, u);
    }
}

// Without ticks: the top and bottom of the view (rows of a MAP, powers of ten on a log scale,
// counts else), and a MAP's y title written upwards beside them.
void DrawYRangeLabels(const LabelFrame& f)
{
    const DisplayRecord& d = f.d;
    char upper[64], lower[64];
    std::string upperRaised, lowerRaised;
    if (d.viewKind == ViewMap) {
        std::snprintf(upper, sizeof upper, "%u", static_cast<unsigned>(std::max(d.view.yFirst + d.view.yCount - 1, 0)));
        std::snprintf(lower, sizeof lower, "%u", static_cast<unsigned>(std::max(d.view.yFirst, 0)));
    } else if (!f.linearY) {
        std::strcpy(upper, "10");
        std::strcpy(lower, "10");
        upperRaised = std::to_string(ToInt(SafeLog10(d.view.upper)));
        lowerRaised = std::to_string(ToInt(SafeLog10(d.view.lower)));
    } else {
        std::snprintf(upper, sizeof upper, "%u", ToUint(d.view.upper));
        std::snprintf(lower, sizeof lower, "%u", ToUint(d.view.lower));
    }
    const int wu = TextWidthOf(f.dc, upper) + (upperRaised.empty() ? 0 : TextWidthOf(f.dc, upperRaised));
    const int wl = TextWidthOf(f.dc, lower) + (lowerRaised.empty() ? 0 : TextWidthOf(f.dc, lowerRaised));
    FittedLabel(f, f.yLabelRight - wu, f.T, upper, upperRaised);
    FittedLabel(f, f.yLabelRight - wl, f.T + f.H - f.h, lower, lowerRaised);
    if (d.viewKind != ViewMap || !gFonts.VerticalLabelFont) return;
    const std::string title = SpectrumComment2(f.spectra.y);
    if (title.empty()) return;
    InTitleFont(f.dc, gFonts.VerticalLabelFont, [&] {
        const int w = TextWidthOf(f.dc, title);
        Text(f.dc, std::max(f.yLabelRight - std::max(wu, wl) - 2 * f.h, 0), f.T + (f.H + w) / 2, title);
    });
}

// The depth axis of an isometric view: a label per depth tick along the floor's right edge, or
// the first and last row at its ends.
void DrawDepthLabels(const LabelFrame& f)
{
    const DisplayRecord& d = f.d;
    const AxisParams& a = f.a;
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
            FittedLabel(f, f.L + ox + ToInt(frac * (f.W - ox)) + f.avg + a.FrameyDepth,
                        f.T + f.H - ToInt(frac * (f.H - oy)) - f.h / 2, text);
        }
    } else {
        std::snprintf(text, sizeof text, "%d  ", d.view.yFirst);
        FittedLabel(f, f.L + ox + f.avg + a.FrameyDepth, f.T + f.H - f.h / 2, text);
        std::snprintf(text, sizeof text, "%d  ", d.view.yFirst + d.view.yCount - 1);
        FittedLabel(f, f.L + f.W + f.avg + a.FrameyDepth, f.T + (f.H - oy) - f.h / 2, text);
    }
}

} // namespace

void DrawAxisLabels(HDC dc, DisplayRecord& d, bool x, bool y, bool depth)
{
    if (!dc) return;
    const AxisParams& a = d.axis;
    const DisplayRegion& r = d.full;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const bool single = d.viewKind == ViewSingle;
    const int32_t bar = single && gScreenOutput ? 10 : 0;
    SetTextColor(dc, gColors.TxtFg);
    SetBkColor(dc, gColors.TxtBg);
    const LabelFrame f{dc,
                       d,
                       a,
                       r.xPixStart,
                       r.yPixStart,
                       r.xPixels,
                       r.yPixels,
                       tm.tmHeight,
                       tm.tmAveCharWidth,
                       single,
                       bar,
                       r.yPixStart + r.yPixels + a.FramexDepth + 1 + bar,
                       r.xPixStart - a.FrameyDepth - tm.tmAveCharWidth / 2 - (gScreenOutput ? 12 : 0),
                       GetAxisSpectra(d),
                       IsLinearY(d),
                       WindowArea(d)};
    const int oldMode = SetBkMode(dc, OPAQUE);
    // The column first: the x labels' row below the plot may reach into it.
    if (y) ClearYLabelColumn(f);
    if (x && d.viewKind <= ViewIso) DrawXLabels(f);
    if (y) {
        if (a.ybTickLeft) DrawYTickLabels(f);
        else DrawYRangeLabels(f);
    }
    if (depth && d.viewKind == ViewIso) DrawDepthLabels(f);
    SetBkMode(dc, oldMode);
}
