// The ROI sums of a display with their readout line.
#include "ReadoutLines.h"
#include "RoiSums.h"

int CalcRoiSums(DisplayRecord& d, int drawLine)
{
    const int computed = ComputeRoiSums(d);
    if (computed && drawLine) DrawRoiSums(d);
    return computed;
}
