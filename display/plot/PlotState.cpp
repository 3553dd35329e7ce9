#include "PlotState.h"

#include <memory>

#include "ColorTable.h"
#include "CurvePlot.h"
#include "Layout.h"

void ResetPlotState()
{
    // The colour table is large: reset it in place.
    std::destroy_at(&gColors);
    std::construct_at(&gColors);
    gColorState = ColorState{};
    gPlotScale = PlotScale{};
    gReadout = ReadoutLayout{};
}
