// The ROI sums of a display with their readout line, and the marker of its selected ROI.
#include "ReadoutLines.h"
#include "RoiSums.h"

#include "Geometry.h"
#include "RoiShapes.h"

int CalcRoiSums(DisplayRecord& d, int drawLine)
{
    const int computed = ComputeRoiSums(d);
    if (computed && drawLine) DrawRoiSums(d);
    return computed;
}

void ShowSelectedRoi(DisplayRecord& d)
{
    SetRoiSegments(d);
    if (d.viewKind != ViewMap || d.selectedShapeRoi >= 0x10000) return;
    uint32_t first = 0, end = 0;
    if (!ReadRoiPair(d.spectrum, d.selectedRoi, &first, &end) || !RoiPairUsable(d.spectrum, first, end)) {
        // No pair to mark: the region left from before (a band over the whole height, say) is
        // not this ROI, and is not shown as it.
        d.rubberFlags &= static_cast<uint8_t>(~2u);
        return;
    }
    SplitChannel(d, first, &d.rubberChannels[0], &d.rubberChannels[1]);
    SplitChannel(d, static_cast<int64_t>(end) - 1, &d.rubberChannels[2], &d.rubberChannels[3]);
    // The region is the ROI's rectangle now, whatever shape the region tool had (a band, as
    // "/regshape=" starts it, would show and read out the ROI over the whole height).
    if (d.regShape == 1 || d.regShape == 2) d.regShape = 0;
    RoiToPixels(d);
}
