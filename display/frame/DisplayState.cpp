/*
 * Owns the process-wide display table and update state, and resets them together with the options,
 * server copies, colours and layout state. Record pointers are dropped without being freed.
 */
#include "DisplayState.h"

#include <memory>

#include "ColorTable.h"
#include "CurvePlot.h"
#include "DisplayRecord.h"
#include "Layout.h"
#include "Options.h"
#include "ServerData.h"
#include "UpdateState.h"

DisplayTable gDisplays;
UpdateState gUpdate;

DisplayRecord* DisplayAt(int index)
{
    // Takes any stored index: -1 or one past the table gives null.
    return index >= 0 && index < kMaxDisplays ? gDisplays.records[index] : nullptr;
}

void ResetDisplayState()
{
    gOptions = ClientOptions{};
    // The connection copies are large: reset them in place.
    std::destroy_at(&gServer);
    std::construct_at(&gServer);
    gDisplays = DisplayTable{};
    gUpdate = UpdateState{};
    std::destroy_at(&gColors);
    std::construct_at(&gColors);
    gColorState = ColorState{};
    gPlotScale = PlotScale{};
    gReadout = ReadoutLayout{};
}
