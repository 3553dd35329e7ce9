// The sums of a display's selected ROI (gross, net, mean, centroids), the mask sums of shaped
// ROIs, the mapping of a ROI's linear range onto a derived display, and the channels of the
// rubber band. Standard C++: the windows' side draws the ROI line from what these leave in the
// record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DisplayRecord.h"
#include "DisplaySeam.h"

// A ROI pair of the spectrum's list that can be used: its end within the spectrum's range and
// its first channel below its end. Pairs from the server's section that break this are left
// out of sums, marks and dialogs.
bool RoiPairUsable(int spectrum, uint32_t first, uint32_t end);
// The pair of rectangular ROI `index` of the spectrum, when the index lies below the ROI count
// (kept within 0..128) and the section holds it; the pair is not checked further.
bool ReadRoiPair(int spectrum, int index, uint32_t* first, uint32_t* end);

// Maps a ROI's linear range [first, end) onto the channels of a slice or projection display;
// other displays keep it. 0 when the ROI is visible in the display, 1 when not.
int ClipRoiToDisplay(DisplayRecord& d, int64_t* first, int64_t* end);

// The segment of rectangular ROI `roi` in the ROI bar below a single view, in pixels from the
// plot's left edge (from <= x <= to): a ROI starting inside the view starts at its channel's
// pixel, one starting before it at 0; it ends at its last channel's pixel or, running past the
// view, at the plot's width; at least 3 pixels wide. False for a ROI that is not usable, not
// visible in the display, or covers the whole view or lies outside it.
bool RoiBarSegment(DisplayRecord& d, int roi, int32_t* from, int32_t* to);
// The marker of the selected rectangular ROI in the curve and the ROI bar of a single view:
// 3 when the ROI ends inside the view (three segments: before, the ROI, after), 2 when it runs
// past the right edge (two segments), 1 otherwise (one segment over the whole plot, also for a
// ROI that is not usable or not visible, and on displays of custom formula 6). The segments'
// pixels are the ROI bar's, their channels relative to the view's first channel.
int SetRoiSegments(DisplayRecord& d);
// One segment over the whole plot.
void ResetRoiSegments(DisplayRecord& d);
// The ROI bar's top pixel (it is 10 pixels high).
int32_t RoiBarTop(const DisplayRecord& d);
// The first ROI (in list order) whose segment holds the window pixel (x, y) of the ROI bar of
// a single view; false for none.
bool HitTestRoiBar(DisplayRecord& d, int32_t x, int32_t y, int32_t* index);
// The ROI's channels [first, end) in the display, when usable and visible.
bool RoiDisplayRange(DisplayRecord& d, int roi, int64_t* first, int64_t* end);

// The sums over a shaped ROI's mask (one bit per cell of its bounds, rows padded to 16 bits,
// the top row first, a clear bit inside) of a two-parameter display.
struct PolygonSums {
    double gross;
    double net;      // gross - the per-row straight background between the row's edge cells
    double mean;     // gross per inside cell
    double centroidX;
    double centroidY;
};
// Returns the gross sum; all zero when the mask is missing, too short for the bounds, or the
// bounds do not fit the display's columns and rows.
double SumPolygonRoi(const DisplayRecord& d, const ShapedRoiRef& roi, PolygonSums* out);

// Computes the sums of the display's selected ROI into roiSums and, for an active spectrum,
// writes gross and net into its value section. 1 when sums were computed, 0 when there is
// nothing to sum (the rectangular path then leaves gross, net and the centroids cleared).
int ComputeRoiSums(DisplayRecord& d);

// The selected rectangular ROI marked (SetRoiSegments); on a MAP view its rectangle becomes
// the display's region, in pixels (the program's side).
void ShowSelectedRoi(DisplayRecord& d);

// ComputeRoiSums and, with drawLine non-zero after a successful computation, the ROI readout
// line redrawn (the program's side).
int CalcRoiSums(DisplayRecord& d, int drawLine);

// The rubber band's corners in channels: the x channels of its left and right pixel edges, the
// rows (single views: count values) of its top and bottom edges.
struct BandChannels {
    int32_t xLow, xHigh, yTop, yBottom;
};
BandChannels RubberBandChannels(const DisplayRecord& d);
// The channels (x1, y1, x2, y2) of the rubber band and its calibrated widths.
void CalcRegionBounds(DisplayRecord& d);
