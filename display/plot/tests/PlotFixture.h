// The display fixture with the drawing state (colours, plot scale, readout layout) fresh too.
#pragma once

#include "DisplayFixture.h"
#include "PlotState.h"

class PlotFixture : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        ResetPlotState();
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        ResetPlotState();
    }
};
