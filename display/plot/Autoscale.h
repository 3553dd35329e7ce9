// The count scale set from the data, for a range of displays at once, and the sums of the
// visible range.
#pragma once

// Autoscales the displays with indices first .. end - 1 of the display table.
void AutoscaleDisplays(int first, int end);
// visibleSum, visibleOddSum and visibleEvenSum of one display.
void SumVisibleRange(int index);
