// One reset of the display program's process-wide state for every test fixture.
#pragma once

// Options, server copies and views, the display table (its records are not freed: their owner
// releases them first), update states, colours, plot and layout state.
void ResetDisplayState();
