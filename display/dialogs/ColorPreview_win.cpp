// The preview of the COLORS dialog: a sample single display over a sample map display.
#include <algorithm>
#include <cmath>
#include <string>

#include "ColorDialogs.h"
#include "GdiPen_win.h"

namespace {

COLORREF Index(const ColorTable& t, uint32_t index)
{
    return t.RGB[ColorIndex(t, index)];
}

// FillRect leaves out the right and bottom edge, so rectangles that share a coordinate meet
// without overlapping.
void Fill(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The opaque mode paints the text background behind the letters. Font and alignment are put back,
// but colours and background mode stay changed in the dc.
void Text(HDC dc, HFONT font, int x, int y, const char* text, COLORREF fg, COLORREF bg, UINT align = TA_LEFT)
{
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, fg);
    SetBkColor(dc, bg);
    SetBkMode(dc, OPAQUE);
    SetTextAlign(dc, align | TA_TOP);
    TextOutA(dc, x, y, text, static_cast<int>(std::char_traits<char>::length(text)));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SelectObject(dc, old);
}

// A small window with frame, title bar and the window ground; the client rectangle.
RECT SampleWindow(HDC dc, const RECT& r, const char* title, const ColorTable& t, const PreviewFonts& fonts)
{
    // The whole area takes the frame colour first; the caption and client are drawn one pixel
    // inside it, which leaves the border.
    Fill(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    RECT caption = {r.left + 1, r.top + 1, r.right - 1, r.top + 11};
    Fill(dc, caption, GetSysColor(COLOR_ACTIVECAPTION));
    Text(dc, fonts.small, caption.left + 3, caption.top + 1, title, GetSysColor(COLOR_CAPTIONTEXT),
         GetSysColor(COLOR_ACTIVECAPTION));
    RECT client = {r.left + 1, caption.bottom, r.right - 1, r.bottom - 1};
    Fill(dc, client, t.Window);
    return client;
}

// Axis labels of a sample: start and end values on x and y, the axis titles.
void Labels(HDC dc, const RECT& plot, const char* const (&values)[4], const char* xTitle, const char* yTitle,
            const ColorTable& t, const PreviewFonts& fonts)
{
    Text(dc, fonts.roman, plot.left, plot.bottom + 2, values[0], t.TxtFg, t.TxtBg, TA_LEFT);
    Text(dc, fonts.roman, plot.right, plot.bottom + 2, values[1], t.TxtFg, t.TxtBg, TA_RIGHT);
    Text(dc, fonts.roman, plot.left - 2, plot.bottom - 8, values[2], t.TxtFg, t.TxtBg, TA_RIGHT);
    Text(dc, fonts.roman, plot.left - 2, plot.top, values[3], t.TxtFg, t.TxtBg, TA_RIGHT);
    Text(dc, fonts.roman, (plot.left + plot.right) / 2, plot.bottom + 2, xTitle, t.UsrTxtFg, t.UsrTxtBg, TA_CENTER);
    Text(dc, fonts.romanRotated, plot.left - 16, (plot.top + plot.bottom) / 2 + 8, yTitle, t.UsrTxtFg, t.UsrTxtBg);
}

// Paints in layers, so the order matters: ground, strip, data marks, fitted curve, grid with
// ticks, and the frame last over the edges.
void SingleSample(HDC dc, const RECT& plot, const ColorTable& t)
{
    const int w = plot.right - plot.left, h = plot.bottom - plot.top;
    // Too small a plot is left unpainted; from a height of 12 on, the peak height h - 10 below is
    // positive.
    if (w < 8 || h < 12) return;
    Fill(dc, plot, Index(t, t.S[SItem::Background]));
    // The strip under the plot: bar, ROI, bar, selected ROI, bar, ROI, bar.
    const int u = static_cast<int>(0.0535 * w);
    // At a width of 200, u is 10 and the six widths add up to 120; the seventh segment takes the
    // other 80, so rounding leaves no gap at the right edge. The selected ROI then covers columns
    // 60 to 99.
    const int widths[6] = {2 * u, u, 3 * u, 4 * u, u, u};
    const uint32_t items[7] = {SItem::Bar, SItem::Roi, SItem::Bar, SItem::SelectedRoi,
                               SItem::Bar, SItem::Roi, SItem::Bar};
    int x = plot.left, selectedLeft = 0, selectedRight = 0;
    const int stripTop = plot.bottom - 7;
    for (int i = 0; i < 7; ++i) {
        const int right = i < 6 ? std::min<int>(x + widths[i], plot.right) : plot.right;
        RECT segment = {x, stripTop, right, plot.bottom};
        Fill(dc, segment, Index(t, t.S[items[i]]));
        if (items[i] == SItem::Roi) {
            HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
            FrameRect(dc, &segment, frame);
            DeleteObject(frame);
        }
        if (items[i] == SItem::SelectedRoi) {
            selectedLeft = x - plot.left;
            selectedRight = right - plot.left;
        }
        x = right;
    }
    // A peak on a falling background, one 3-pixel mark per column.
    const double s = w / 15.0 / 2.35;
    // Height of the curve above the plot's bottom. The 7 is the strip's height, and h - 10 also
    // leaves 3 pixels for the lifted marks. With w = 200 and h = 100 the centre is column 140: 100
    // / 140 is 0 in integers, plus 90 and 7 gives 97, and the lift reaches exactly the top. Column
    // 0 would divide by zero, so the loops start later.
    const auto top = [&](int column) {
        const double d = column - 0.7 * w;
        return h / column + static_cast<int>((h - 10) * std::exp(-d * d / (2 * s * s))) + 7;
    };
    for (int k = 2; k < w; ++k) {
        const bool selected = k >= selectedLeft && k < selectedRight;
        // Starting 20 columns after the selected ROI, the data mark moves up by 3 pixels to make
        // room for the mean and min marks stacked under it.
        const bool lifted = k >= selectedRight + 20;
        const int y = plot.bottom - top(k) - (lifted ? 3 : 0);
        if (y < plot.top) continue;
        RECT mark = {plot.left + k, y, plot.left + k + 1, std::min<int>(y + 3, stripTop)};
        Fill(dc, mark, Index(t, t.S[selected ? SItem::SelectedRoi : SItem::Data]));
        if (lifted) {
            RECT mean = {mark.left, y + 3, mark.right, std::min<int>(y + 6, stripTop)};
            RECT min = {mark.left, y + 6, mark.right, std::min<int>(y + 9, stripTop)};
            // Near the strip the clipped bottom can lie at or above the top; such a mark is left
            // out.
            if (mean.bottom > mean.top) Fill(dc, mean, Index(t, t.S[SItem::MeanPixel]));
            if (min.bottom > min.top) Fill(dc, min, Index(t, t.S[SItem::MinPixel]));
        }
    }
    {
        Pen fit(dc, PS_SOLID, 1, Index(t, t.S[SItem::FittedFunction]));
        // The curve uses the same heights as the marks, held at the plot's top. A plot no wider
        // than 80 gets no curve.
        for (int k = 30; k < w - 50; ++k) {
            const int y = std::max<int>(plot.top, plot.bottom - top(k));
            if (k == 30) MoveToEx(dc, plot.left + k, y, nullptr);
            else LineTo(dc, plot.left + k, y);
        }
    }
    // Grid lines at the quarters between tick stubs, then the frame.
    for (int q = 1; q < 4; ++q) {
        // Multiplying before dividing keeps the quarters even: a width of 203 gives 50, 101 and
        // 152.
        const int gx = plot.left + q * w / 4, gy = plot.top + q * h / 4;
        {
            Pen grid(dc, PS_DOT, 1, t.AxisGrid);
            // In opaque mode the gaps of the dotted pen would be filled with the background colour
            // left by Text.
            SetBkMode(dc, TRANSPARENT);
            Line(dc, gx, plot.top + 3, gx, plot.bottom - 3);
            Line(dc, plot.left + 3, gy, plot.right - 3, gy);
        }
        Pen tick(dc, PS_SOLID, 1, t.AxisTick);
        Line(dc, gx, plot.top, gx, plot.top + 3);
        Line(dc, gx, plot.bottom - 3, gx, plot.bottom);
        Line(dc, plot.left, gy, plot.left + 3, gy);
        Line(dc, plot.right - 3, gy, plot.right, gy);
    }
    Pen frame(dc, PS_SOLID, 2, t.AxisFrame);
    // Rectangle also fills its inside with the current brush; the null brush keeps the sample
    // visible.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
    SelectObject(dc, oldBrush);
}

// Draws nested rectangles, one for each map colour, from the background outside to the last colour
// in the middle.
void MapSample(HDC dc, const RECT& plot, const ColorTable& t)
{
    const int w = plot.right - plot.left, h = plot.bottom - plot.top;
    Fill(dc, plot, Index(t, t.M[0]));
    const int mapcol = std::clamp(t.mapcol, 1, kMaxColors);
    for (int k = 1; k < mapcol; ++k) {
        // The inset grows to just under half the size: with w = 200 and 16 colours, colour 8 is
        // inset by 50 and colour 15 by 93, which leaves 14 pixels.
        const int dx = static_cast<int>(static_cast<float>(k) * w / (2.0f * mapcol));
        const int dy = static_cast<int>(static_cast<float>(k) * h / (2.0f * mapcol));
        RECT r = {plot.left + dx, plot.top + dy, plot.right - dx, plot.bottom - dy};
        // A plot without width or height ends the loop here, as no later colour would fit either.
        if (r.right <= r.left || r.bottom <= r.top) break;
        Fill(dc, r, Index(t, t.M[k]));
    }
}

} // namespace

void DrawColorPreview(HDC dc, int width, int height, const ColorTable& t, const PreviewFonts& fonts)
{
    const RECT all = {0, 0, width, height};
    // The high byte is masked off so that GDI gets a plain RGB value.
    Fill(dc, all, t.Desktop & 0xFFFFFF);
    // At a height of 200 the windows span 4 to 98 and 102 to 196, with the desktop colour showing
    // between them.
    const int half = height / 2;
    static const char* const kSingle[4] = {"0", "8191", "0", "100"};
    static const char* const kMap[4] = {"0", "255", "0", "255"};
    RECT single = SampleWindow(dc, {4, 4, width - 4, half - 2}, "Single display", t, fonts);
    // The margins hold the labels: 24 pixels on the left for the y values and title, 14 below for
    // the x axis.
    RECT plot = {single.left + 24, single.top + 6, single.right - 8, single.bottom - 14};
    SingleSample(dc, plot, t);
    Labels(dc, plot, kSingle, "ADC1", "Cnts", t, fonts);
    RECT map = SampleWindow(dc, {4, half + 2, width - 4, height - 4}, "Map display", t, fonts);
    plot = {map.left + 24, map.top + 6, map.right - 8, map.bottom - 14};
    MapSample(dc, plot, t);
    Labels(dc, plot, kMap, "ADC1", "ADC2", t, fonts);
}
