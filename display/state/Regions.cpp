/*
 * Works out which channels, rows and counts a display shows after a zoom, a scroll or a rubber
 * band, and where the cursor goes after an arrow key. The functions work on the view region of a
 * DisplayRecord, or on a region passed in, and hold it against the home region full. CalcScrollPos
 * turns a view into bar positions from 0 to 1000, and the scroll functions turn a thumb position
 * back into a view. Range ends are computed in 64 bits and then cut to 32, so sums near the
 * integer limits do not overflow. FormatThousands stands apart and only edits text.
 */
#include "Regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Geometry.h"
#include "PlotMath.h"

namespace {

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The precession of an isometric view in whole degrees; 0 for other views.
int Precession(const DisplayRecord& d)
{
    // The fraction is cut off, so 89.9 degrees counts as 89 and misses the tests for exactly 90,
    // 180 and 270.
    return d.viewKind == ViewIso ? ToInt(d.iso.precession) : 0;
}

// Keeps a range of `count` starting at `first` within [lo, hi]; returns the new first and sets last.
void ClampRange(int32_t& first, int32_t& last, int32_t count, int32_t lo, int32_t hi)
{
    // The lower bound is applied first, then the range is pushed back from the upper one with its
    // length kept: 20 channels from 90 within 0..99 become 80..99. The count must not exceed the
    // width of lo..hi, or first ends up below lo.
    int64_t f = std::max<int64_t>(first, lo);
    int64_t l = f + count - 1;
    if (l > hi) {
        l = hi;
        f = l - count + 1;
    }
    first = Clamp32(f);
    last = Clamp32(l);
}

// Position 0..1000 of a first value within the home range.
int32_t RangePos(int32_t first, int32_t homeFirst, int32_t count, int32_t homeCount)
{
    // The 1 added above and below makes the last possible start give exactly 1000. With 512 of
    // 1024 channels shown from 256, the position is 257 * 1000 / 513, cut to 500. A view one wider
    // than home would divide by 0, hence the 1 in its place.
    const int64_t denominator = static_cast<int64_t>(homeCount) - count + 1;
    const double pos = (static_cast<double>(first) - homeFirst + 1) * 1000.0;
    return DivToInt(pos, static_cast<double>(denominator == 0 ? 1 : denominator));
}

// Line and page steps of a scroll bar over a range of `count`; 0 for other codes.
int64_t Step(int code, int32_t count)
{
    // The minimums keep narrow views moving: 512 channels step by 32 and 256, but 5 channels by 1
    // and 4.
    switch (code) {
    case ScrollLineUp: return -std::max(count / 16, 1);
    case ScrollLineDown: return std::max(count / 16, 1);
    case ScrollPageUp: return -std::max(count / 2, 4);
    case ScrollPageDown: return std::max(count / 2, 4);
    default: return 0;
    }
}

} // namespace

ZoomResult ZoomOutRegion(const DisplayRecord& d, DisplayRegion& r, const DisplayRegion& f)
{
    ZoomResult z;
    // At least 1, so that a view of a single channel still grows. Channels 200..299 become
    // 150..349 when home reaches that far.
    const int64_t half = std::max(r.xCount / 2, 1);
    r.xFirst = Clamp32(std::max<int64_t>(static_cast<int64_t>(r.xFirst) - half, f.xFirst));
    r.xLast = Clamp32(std::min<int64_t>(static_cast<int64_t>(r.xLast) + half, f.xLast));
    r.xCount = Clamp32(static_cast<int64_t>(r.xLast) - r.xFirst + 1);
    z.xHome = r.xFirst == f.xFirst && r.xLast == f.xLast;
    if (d.viewKind == ViewSingle) return z;
    const int64_t halfY = std::max(r.yCount / 2, 1);
    // The old first row is saved because yFirst is overwritten before the upper end is computed
    // from it. Rows 10..19 become 5..25.
    const int64_t first = r.yFirst;
    r.yFirst = Clamp32(std::max<int64_t>(first - halfY, f.yFirst));
    r.yLast = Clamp32(std::min<int64_t>(first + r.yCount + halfY, f.yLast));
    r.yCount = Clamp32(static_cast<int64_t>(r.yLast) - r.yFirst + 1);
    z.yHome = r.yFirst == f.yFirst && r.yLast == f.yLast;
    if (z.xHome && z.yHome) {
        // Copies the whole home region, so the count range and pixel fields return to home too,
        // not just the channels and rows.
        r = f;
        z.becameFull = true;
    }
    return z;
}

ZoomResult ZoomInRegion(DisplayRecord& d, int32_t x, int32_t y)
{
    ZoomResult z;
    DisplayRegion& v = d.view;
    const DisplayRegion& f = d.full;
    // A quarter on each side of the point: 100 channels give 25 each way, 51 with the point
    // itself. Near an edge the range is cut, not shifted, so the point should lie within home.
    const int64_t w = std::max(v.xCount / 4, 1);
    // Must be tested before the view changes; the x bar is to be shown only when the zoom starts
    // from the whole x range.
    const bool wholeX = v.xFirst == f.xFirst && v.xLast == f.xLast;
    v.xFirst = Clamp32(std::max<int64_t>(x - w, f.xFirst));
    v.xLast = Clamp32(std::min<int64_t>(x + w, f.xLast));
    v.xCount = Clamp32(static_cast<int64_t>(v.xLast) - v.xFirst + 1);
    z.showX = wholeX;
    if (d.viewKind == ViewSingle) return z;
    const int64_t h = std::max(v.yCount / 4, 1);
    const bool wholeY = v.yFirst == f.yFirst && v.yLast == f.yLast;
    const int32_t first = Clamp32(std::max<int64_t>(y - h, f.yFirst));
    const int32_t last = Clamp32(std::min<int64_t>(y + h, f.yLast));
    // If the rows were whole and the new x range still spans home, the view becomes home again and
    // the rows just computed are dropped. The show flags may be set along with becameFull.
    if (wholeY) {
        z.showY = true;
        if (v.xFirst == f.xFirst && v.xLast == f.xLast) {
            v = f;
            z.becameFull = true;
            return z;
        }
    }
    v.yFirst = first;
    v.yLast = last;
    v.yCount = Clamp32(static_cast<int64_t>(last) - first + 1);
    return z;
}

void RegionToChannels(const DisplayRecord& d, DisplayRegion& r)
{
    const int32_t left = d.rubberRect[0], top = d.rubberRect[1], right = d.rubberRect[2], bottom = d.rubberRect[3];
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double low = 0, high = 0;
    // Pixel rows count downward, so the bottom left corner gives the low ends and the top right
    // corner the high ends. The results are not sorted here, so the order of the ends follows from
    // the rectangle.
    PixelToChannel(d, left, bottom, &x0, &y0, &low);
    PixelToChannel(d, right, top, &x1, &y1, &high);
    r.xFirst = x0;
    r.xLast = x1;
    r.xCount = Clamp32(static_cast<int64_t>(x1) - x0 + 1);
    if (d.viewKind != ViewSingle) {
        r.yFirst = y0;
        r.yLast = y1;
        r.yCount = Clamp32(static_cast<int64_t>(y1) - y0 + 1);
    }
    r.xPixStart = d.full.xPixStart;
    r.xPixEnd = d.full.xPixEnd;
    r.xPixels = d.full.xPixels;
    r.yPixStart = d.full.yPixStart;
    r.yPixEnd = d.full.yPixEnd;
    r.yPixels = d.full.yPixels;
    r.lower = ToInt(low);
    r.upper = high;
    r.span = r.upper - r.lower + 1;
}

void CalcScrollPos(DisplayRecord& d, bool x, bool y, bool scale)
{
    const DisplayRegion& v = d.view;
    const DisplayRegion& f = d.full;
    const int p = Precession(d);
    // At 90 and 270 degrees the axes change places, so each bar takes its position from the other
    // range.
    const bool turned = p == 90 || p == 270;
    if (x) {
        int32_t pos = turned ? RangePos(v.yFirst, f.yFirst, v.yCount, f.yCount)
                             : RangePos(v.xFirst, f.xFirst, v.xCount, f.xCount);
        if (p == 90 || p == 180) pos = 1000 - pos;
        d.xPos = std::clamp(pos, 0, 1000);
    }
    if (y && d.viewKind != ViewSingle) {
        const int32_t pos = turned ? RangePos(v.xFirst, f.xFirst, v.xCount, f.xCount)
                                   : RangePos(v.yFirst, f.yFirst, v.yCount, f.yCount);
        // The top of the bar stands for the highest rows, so the position is normally reversed; at
        // 180 and 270 degrees the view itself is reversed and it stays as it is.
        d.yPos = std::clamp(p == 180 || p == 270 ? pos : 1000 - pos, 0, 1000);
    }
    if (scale) {
        // The position is logarithmic: 0 at the full upper count, rising as the view's upper count
        // falls toward lower + 4. With a full upper count of 10000, a view up to 100 and a lower
        // count of 0, it is 1000 * 2 / 3.398, cut to 588. The replacements for 0 keep the
        // quotients finite.
        const double m = v.upper == 0 ? 1.0 : v.upper;
        const double M = f.upper;
        const double b = v.lower + 4 == 0 ? 4.0 : v.lower + 4.0;
        const double pos = 1000.0 * SafeLog10(M / m);
        d.scalePos = std::clamp(DivToInt(pos, SafeLog10(M / b)), 0, 1000);
    }
}

bool ScrollViewX(DisplayRecord& d, int code, int thumb)
{
    DisplayRegion& v = d.view;
    const DisplayRegion& f = d.full;
    int64_t first = v.xFirst;
    if (code == ScrollThumbPosition) {
        d.xPos = std::clamp(thumb, 0, 1000);
        // Spreads the 1000 positions over the possible starts: with 512 of 1024 channels shown,
        // thumb 500 starts the view at channel 256.
        first = f.xFirst + ToInt((static_cast<double>(f.xCount) - v.xCount) * d.xPos / 1000.0);
    } else {
        // Line and page steps leave xPos as it was; CalcScrollPos brings it up to date. An unknown
        // code adds 0, but the range is still fitted into home.
        first += Step(code, v.xCount);
    }
    v.xFirst = Clamp32(first);
    ClampRange(v.xFirst, v.xLast, v.xCount, f.xFirst, f.xLast);
    return code >= ScrollLineUp && code <= ScrollThumbPosition;
}

bool ScrollViewY(DisplayRecord& d, int code, int thumb)
{
    if (d.viewKind == ViewSingle || code < ScrollLineUp || code > ScrollThumbPosition) return false;
    DisplayRegion& v = d.view;
    const DisplayRegion& f = d.full;
    const int p = Precession(d);
    const bool reversed = p == 180 || p == 270;
    const bool movesX = p == 90 || p == 270;
    // References choose the range that moves, so the code below serves both cases and writes
    // straight into the view.
    int32_t& first = movesX ? v.xFirst : v.yFirst;
    int32_t& last = movesX ? v.xLast : v.yLast;
    const int32_t count = movesX ? v.xCount : v.yCount;
    const int32_t homeFirst = movesX ? f.xFirst : f.yFirst;
    const int32_t homeLast = movesX ? f.xLast : f.yLast;
    const int32_t homeCount = movesX ? f.xCount : f.yCount;
    int64_t value = first;
    if (code == ScrollThumbPosition) {
        int32_t& pos = movesX ? d.xPos : d.yPos;
        pos = std::clamp(thumb, 0, 1000);
        // Thumb 0 is the top of the bar: with 20 of 100 rows shown from home row 0, it gives first
        // row 80, the highest start.
        const int32_t from = reversed ? pos : 1000 - pos;
        value = homeFirst + ToInt((static_cast<double>(homeCount) - count) * from / 1000.0);
    } else {
        // The bar's top shows the highest rows: line up and page up raise the first row.
        const int64_t step = -Step(code, count);
        value += reversed ? -step : step;
    }
    first = Clamp32(value);
    ClampRange(first, last, count, homeFirst, homeLast);
    // True means that the code was accepted, even if the range already stood at its end.
    return true;
}

bool ScrollScale(DisplayRecord& d, int code, int thumb)
{
    int32_t pos = d.scalePos;
    switch (code) {
    case ScrollLineUp: pos -= 1; break;
    case ScrollLineDown: pos += 1; break;
    case ScrollPageUp: pos -= 50; break;
    case ScrollPageDown: pos += 50; break;
    case ScrollThumbPosition: pos = thumb; break;
    default: break;
    }
    pos = std::clamp(pos, 0, 1000);
    DisplayRegion& v = d.view;
    // The smallest upper count the bar aims at, which also keeps the divisor below above 0.
    const double lowest = v.lower + 4.0 > 0 ? v.lower + 4.0 : 4.0;
    const double f = SafeLog10(d.full.upper / lowest);
    // Undoes the logarithm of CalcScrollPos: with a full upper count of 10000 and a lower count of
    // 0, position 250 gives 10000 * 10^(-0.8495), cut to 1414.
    int32_t u = ToInt(d.full.upper * std::pow(10.0, -pos * f / 1000.0));
    if (u == 0) u = 2;
    // Nothing has been stored up to here, so a refused move leaves the record untouched.
    if (u <= v.lower) return false;
    d.scalePos = pos;
    d.rubberFlags &= static_cast<uint8_t>(~2u);
    v.upper = u;
    v.span = static_cast<double>(u) - v.lower;
    return true;
}

bool CursorKeyMove(const DisplayRecord& d, CursorKey key, int32_t* channel, int32_t* row)
{
    const DisplayRegion& v = d.view;
    // The larger of both ends serves as upper bound because std::clamp needs bounds in order. A
    // cursor outside the view is first brought to its edge: from channel 900 in a view of 0..511,
    // Left leads to 510.
    const int64_t x = std::clamp<int64_t>(d.cursorChannel[0], v.xFirst, std::max(v.xFirst, v.xLast));
    const int64_t y = std::clamp<int64_t>(d.cursorChannel[1], v.yFirst, std::max(v.yFirst, v.yLast));
    const int p = Precession(d);
    if (d.viewKind == ViewIso) {
        const bool flipX = p == 90 || p == 180;
        const bool flipY = p == 180 || p == 270;
        // One chain, so that a key is swapped at most once; separate tests would turn it back
        // again.
        if (flipX && key == CursorKey::Left) key = CursorKey::Right;
        else if (flipX && key == CursorKey::Right) key = CursorKey::Left;
        else if (flipY && key == CursorKey::Up) key = CursorKey::Down;
        else if (flipY && key == CursorKey::Down) key = CursorKey::Up;
    }
    // Swapping the axes here and back after the move lets one switch serve all angles. At 90
    // degrees Left has become Right and raises the row, while Up raises the channel.
    const bool turned = d.viewKind == ViewIso && (p == 90 || p == 270);
    int64_t horizontal = turned ? y : x;
    int64_t vertical = turned ? x : y;
    switch (key) {
    case CursorKey::Left: --horizontal; break;
    case CursorKey::Right: ++horizontal; break;
    case CursorKey::Up: ++vertical; break;
    case CursorKey::Down: --vertical; break;
    }
    const int64_t nx = turned ? vertical : horizontal;
    const int64_t ny = turned ? horizontal : vertical;
    // Tested before the results are written, so channel and row keep their old values when the
    // move is refused.
    if (nx < v.xFirst || nx > v.xLast || ny < v.yFirst || ny > std::max(v.yFirst, v.yLast)) return false;
    *channel = static_cast<int32_t>(nx);
    *row = static_cast<int32_t>(ny);
    return true;
}

char* FormatThousands(char* text, size_t size)
{
    if (!text || size == 0) return text;
    // Bounds the result by both the local buffer and the caller's, with room for the final zero.
    const size_t kMax = std::min<size_t>(79, size - 1);
    // The search stops one byte short of the buffer's end, so text without a terminator is cut
    // there and terminated.
    const size_t n = strnlen(text, size - 1);
    text[n] = '\0';
    if (std::memchr(text, '.', n)) return text;
    size_t start = 0;
    while (start < n && text[start] == ' ') ++start;
    if (start < n && text[start] == '-') ++start;
    size_t end = n;
    while (end > start && text[end - 1] == ' ') --end;
    // Everything between the leading blanks or sign and the trailing blanks counts as digits
    // without being checked. For "-1234567" that is 7, which needs 2 separators and gives
    // "-1,234,567".
    const size_t digits = end - start;
    if (digits < 4) return text;
    // A number whose grouped form would not fit stays as it is rather than lose digits.
    const size_t grouped = n + (digits - 1) / 3;
    if (grouped > kMax) return text;
    char out[80];
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        // Places are counted from the right end of the digits. The test against start prevents a
        // leading separator, as in ",123,456".
        if (i > start && i < end && (end - i) % 3 == 0) out[o++] = ',';
        out[o++] = text[i];
    }
    out[o] = '\0';
    std::memcpy(text, out, o + 1);
    return text;
}
