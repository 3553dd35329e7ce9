// The display table's process-wide state: a display kept between user actions, and one reset
// of the records this layer owns for every test fixture.
#pragma once

#include <cstdint>

#include "DisplayHandles.h"
#include "DisplayRecord.h"

// A display kept between user actions: its table index and its window, looked up again before
// each use (a closed display is gone, its index may hold another one). Base records have no
// window; they are found by index alone.
struct DisplayRef {
    int32_t index = -1;
    WindowHandle window = nullptr;
};
DisplayRef RefOf(const DisplayRecord* d);
DisplayRecord* Lookup(const DisplayRef& ref);

// Options, server copies and views, the display table (its records are not freed: their owner
// releases them first), update states. The drawing state has its own reset (ResetPlotState).
void ResetDisplayState();
