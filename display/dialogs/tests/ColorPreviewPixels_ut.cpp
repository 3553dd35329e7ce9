// The COLORS dialog's preview drawn into a bitmap: the sample single display's colours and ROI
// strip, and the sample map's nested rectangles.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "ColorDialogs.h"
#include "ColorTable.h"
#include "DisplayTestSupport.h"

namespace {

using vorlix_test::PixelOf;

class ColorPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t_.colors = 64;
        t_.mapcol = 4;
        for (int i = 0; i < 64; ++i) t_.RGB[i] = RGB(4 * i, 255 - 3 * i, (37 * i) & 0xFF);
        for (int k = 0; k < 16; ++k) t_.S[k] = static_cast<uint32_t>(20 + k);
        for (int i = 0; i < 4; ++i) t_.M[i] = static_cast<uint32_t>(40 + i);
        t_.Desktop = RGB(1, 2, 3);
        t_.Window = RGB(250, 250, 250);
        t_.TxtFg = t_.UsrTxtFg = RGB(0, 0, 1);
        t_.TxtBg = t_.UsrTxtBg = RGB(250, 250, 250);
        t_.AxisFrame = RGB(5, 5, 5);
        t_.AxisTick = RGB(6, 6, 6);
        t_.AxisGrid = RGB(7, 7, 7);
    }
    vorlix_test::Pixels Draw(int w, int h)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        DrawColorPreview(dc, w, h, t_, PreviewFonts{});
        SelectObject(dc, old);
        DeleteDC(dc);
        vorlix_test::Pixels p = vorlix_test::ReadBitmap(bitmap);
        DeleteObject(bitmap);
        return p;
    }
    uint32_t Item(int k) const { return PixelOf(t_.RGB[t_.S[k]]); }
    ColorTable t_{};
};

// The box of the pixels of one colour: left, top, right, bottom (inclusive); left -1 when none.
RECT Box(const vorlix_test::Pixels& p, uint32_t color)
{
    RECT r = {-1, -1, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == color) {
                if (r.left < 0) r = {x, y, x, y};
                r.left = std::min<LONG>(r.left, x);
                r.right = std::max<LONG>(r.right, x);
                r.top = std::min<LONG>(r.top, y);
                r.bottom = std::max<LONG>(r.bottom, y);
            }
    return r;
}

TEST_F(ColorPreviewTest, TheSampleSingleDisplayShowsEveryItemAndTheRoiStrip)
{
    const vorlix_test::Pixels p = Draw(272, 340);
    EXPECT_EQ(p.at(0, 0), PixelOf(t_.Desktop));
    for (int k : {0, 1, 2, 3, 4, 5, 6, 15}) {
        const RECT r = Box(p, Item(k));
        EXPECT_GE(r.left, 0) << k;
        EXPECT_LT(r.bottom, 170) << k; // the upper half
    }
    EXPECT_GE(Box(p, PixelOf(t_.AxisGrid)).left, 0);
    EXPECT_GE(Box(p, PixelOf(t_.AxisFrame)).left, 0);
    // The strip: bar 2u, ROI u, bar 3u, selected ROI 4u, bar u, ROI u, bar; the plot spans the
    // background item's box.
    const RECT plot = Box(p, Item(0));
    const int w = plot.right - plot.left + 1, u = static_cast<int>(0.0535 * w);
    const RECT bar = Box(p, Item(4));
    const int row = bar.bottom - 3;
    std::vector<std::pair<uint32_t, int>> runs;
    for (int x = bar.left; x <= bar.right; ++x) {
        const uint32_t c = p.at(x, row);
        if (c != Item(4) && c != Item(5) && c != Item(6)) continue; // the ROI frames
        if (runs.empty() || runs.back().first != c) runs.push_back({c, 0});
        ++runs.back().second;
    }
    const std::vector<uint32_t> order = {Item(4), Item(5), Item(4), Item(6), Item(4), Item(5), Item(4)};
    ASSERT_EQ(runs.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(runs[i].first, order[i]) << i;
    // (The first bar starts under the axis frame.)
    EXPECT_EQ(runs[2].second, 3 * u);
    EXPECT_EQ(runs[3].second, 4 * u);
}

TEST_F(ColorPreviewTest, TheSampleMapNestsOneRectanglePerMapColour)
{
    const vorlix_test::Pixels p = Draw(272, 340);
    const RECT outer = Box(p, PixelOf(t_.RGB[t_.M[0]]));
    ASSERT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 170); // the lower half
    const int w = outer.right - outer.left + 1, h = outer.bottom - outer.top + 1;
    for (int k = 1; k < 4; ++k) {
        const RECT r = Box(p, PixelOf(t_.RGB[t_.M[k]]));
        EXPECT_EQ(r.left, outer.left + static_cast<int>(k * w / 8.0f)) << k;
        EXPECT_EQ(r.top, outer.top + static_cast<int>(k * h / 8.0f)) << k;
        EXPECT_EQ(r.right, outer.right - static_cast<int>(k * w / 8.0f)) << k;
    }
}

} // namespace
