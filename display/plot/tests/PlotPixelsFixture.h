// What the pixel tests of the drawings share: the display state reset, the options of a KORV
// device, a connected server, a 256-colour screen with 16 colour items, the counts of spectrum 0
// served from the test, and the display's GDI objects released after each drawing.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "Options.h"
#include "PlotState.h"
#include "Redraw.h"
#include "ServerData.h"

namespace vorlix_test {

// Colour item k of the drawings' tests: every item a colour of its own.
inline COLORREF ItemColor(int k)
{
    return RGB(10 * k, 255 - 9 * k, (37 * k) & 0xFF);
}

class PlotPixelsFixture : public ::testing::Test {
protected:
    void SetUp() override { SetUpPlot(ItemColor, 0); }
    void TearDown() override
    {
        Release();
        TearDownPlot();
    }

    // The state every drawing starts from, with colour items color(k) and, unless 0, the count
    // colours of a MAP.
    void SetUpPlot(COLORREF (*color)(int), int32_t mapColors)
    {
        ResetDisplayState();
        ResetPlotState();
        ParseOptionLine("/device=KORV");
        SetOptionDefaults();
        gServer.connected = 1;
        gColorState.ScreenColors = 256;
        SetDefaultIndices(gColors, 16);
        for (int k = 0; k < 16; ++k) gColors.RGB[k] = color(k);
        if (mapColors) gColors.mapcol = mapColors;
        ApplyColorTable(gColors);
    }
    void TearDownPlot()
    {
        DeleteColorObjects();
        ResetDisplayState();
        ResetPlotState();
    }

    // The display's bitmaps, memory DCs and isometric work area freed and the record cleared.
    void Release()
    {
        if (d_.dataBitmap) DeleteObject(d_.dataBitmap);
        if (d_.plotBitmap) DeleteObject(d_.plotBitmap);
        if (d_.dataDC) DeleteDC(d_.dataDC);
        if (d_.plotDC) DeleteDC(d_.plotDC);
        if (d_.isoWork) GlobalFree(d_.isoWork);
        d_ = DisplayRecord{};
    }

    // The counts as spectrum 0's mapped counts, range and section size.
    void ServeCounts(std::vector<uint32_t> counts)
    {
        counts_ = std::move(counts);
        gServer.views[0].countsview = counts_.data();
        gServer.bytes[0].counts = counts_.size() * 4;
        gServer.settings[0].range = static_cast<uint32_t>(counts_.size());
    }

    std::vector<uint32_t> counts_;
    DisplayRecord d_{};
};

} // namespace vorlix_test
