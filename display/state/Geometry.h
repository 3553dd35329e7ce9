// Conversions between channels and pixels of a display, and bounded reads of its counts.
// Every channel read outside 0 .. channels-1 of the record, or outside the mapped view, gives 0.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// The count of the record's spectrum at linear channel c.
uint32_t RecordCount(const DisplayRecord& d, int64_t channel);

// Channel (and count value) to pixel: single views by the count scale, MAP views in mode 0
// (integer) or 1 (truncated doubles), isometric views through IsoProject.
void ChannelToPixel(const DisplayRecord& d, int32_t xChannel, int32_t yChannel, int32_t* xPixel, int32_t* yPixel,
                    double value, int mode);
// Pixel to channel (and, for single views, the count value at the pixel's height; for MAP
// views the row). Nothing for isometric views.
void PixelToChannel(const DisplayRecord& d, int32_t xPixel, int32_t yPixel, int32_t* xChannel, int32_t* yChannel,
                    double* value);
// Offset and factor of a logarithmic count axis n pixels long: a count c lies at
// offset - log10(c) x factor from the axis origin.
void LogAxisParams(double* offset, double* factor, double lower, double upper, int32_t n);
// Lowers min and raises max over the counts at base + c for c = first + n down to first.
void ChannelRunMinMax(const DisplayRecord& d, int64_t base, int64_t first, int ignored, int64_t n, uint32_t* min,
                      double* max);
// row x the spectrum's x dimension.
int64_t RowOffset(const DisplayRecord& d, int64_t row);
// The count at channel a + b.
uint32_t GetChannelValue(const DisplayRecord& d, int64_t a, int64_t b);
// Splits a linear channel by the row length (a 0 row length first becomes the spectrum's x
// dimension, or 1); returns y x rowLength.
int64_t SplitChannel(DisplayRecord& d, int64_t linear, int32_t* x, int32_t* y);
// The value of a display at a channel by its derived kind (plain, slices and halves).
double GetDisplayValue(const DisplayRecord& d, int64_t channel);
// The value of a custom-transformed display (bits 8-11 of the derived kind) at a channel: the
// formula library's value of the spectrum's count there; 0 without the library.
double CustomDisplayValue(const DisplayRecord& d, int64_t channel);
// The isometric projection of cell (x, y) with its count.
void IsoProject(const DisplayRecord& d, int32_t* xPixel, int32_t* yPixel, int32_t x, int32_t y);
// The origin of an isometric projection in the plot (the axes start there): x = W - the
// depth's horizontal offset, y = the height of the count axis.
void GetIsoOrigin(const DisplayRecord& d, int32_t* x, int32_t* y);
// 32-bit sums (wrapping) of column x over rows y1..y2, and of row y over columns x1..x2, of the
// record's 2-D data; 0 outside the rectangle.
uint32_t SumColumnInRect(const DisplayRecord& d, int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
uint32_t SumRowInRect(const DisplayRecord& d, int32_t y, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
// The same within shaped ROI `roi` (a handle of the ROI library): the cells of column x for
// y1 <= y < y2, of row y for x1 <= x < x2, that lie inside the ROI; 0 outside the bounds.
uint32_t SumColumnInPoly(const DisplayRecord& d, int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                         int32_t roi);
uint32_t SumRowInPoly(const DisplayRecord& d, int32_t y, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t roi);
// The ROI a projection display was made from (derivedParam) in the source display's cells:
// 0 none, 1 rectangle, 2 shaped ROI (left, right, bottom, top), 3 a rectangle whose counts
// carry an offset (a scope display, or a Y projection of a plain single view). `roi` gets the
// shaped ROI's handle.
int GetDisplayRoiBounds(const DisplayRecord& d, int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2, int32_t* roi);
// Channels first..last whose count equals value.
uint32_t CountEqualValues(const DisplayRecord& d, int64_t value, int64_t first, int64_t last);
// True when (x, y) lies inside the plot rectangle.
int PointInPlot(const DisplayRecord& d, int32_t x, int32_t y);
