// One reset of the drawing state (colours, plot scale, readout layout) for every test fixture
// and the benchmark; the display records below have their own (ResetDisplayState).
#pragma once

void ResetPlotState();
