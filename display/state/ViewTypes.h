// The look of a display: count scale, curve style, pixel modes, MAP and isometric blocks and
// axis settings. One of each lives in every DisplayRecord; the program-wide templates live in
// the options.
#pragma once

#include <cstdint>

// Count-scale settings (five words of the record; the scale's lower and upper values are those
// of the record's regions).
struct ScaleParams {
    int32_t autoscale;  // 1: the count scale follows the data
    int32_t autoscmin;  // minimum autoscale: the lower value follows the data too (linear only)
    int32_t scalegrow;  // headroom of the live autoscale of a single view
    int32_t colsctype;  // ColorScaling word of MAP and isometric views
    int32_t scaletype;  // 1 linear, 0 logarithmic
};
inline constexpr int32_t kScaleLinear = 1;
inline constexpr int32_t kScaleLog = 0;

// CurveStyle: bits 0-1 curve type, bit 2 error bars, bit 3 fill, bits 4-7 symbol.
using CurveStyle = uint32_t;
enum CurveType : uint32_t {
    CurveDot = 0,
    CurveHistogram = 1,
    CurveSpline = 2,
    CurveLines = 3,
};
inline constexpr uint32_t kCurveTypeMask = 0x3;
inline constexpr uint32_t kCurveErrorBars = 0x4;
inline constexpr uint32_t kCurveFill = 0x8;
inline constexpr int kCurveSymbolShift = 4;
inline constexpr uint32_t kCurveSymbolMask = 0xF0;

// PixelModes: how a single view draws a pixel column that covers several channels.
using PixelModes = uint32_t;
namespace PixelMode {
inline constexpr uint32_t Min = 1u << 0;
inline constexpr uint32_t Max = 1u << 1;
inline constexpr uint32_t Mean = 1u << 2;
inline constexpr uint32_t All = 1u << 3;
inline constexpr uint32_t FittedPeak = 1u << 4;
inline constexpr uint32_t EvalMarks = 1u << 5;
} // namespace PixelMode

enum MapGraphType : int32_t {
    MapBitmapDot = 0,
    MapVectorDot = 1,
    MapBitmapContour = 2,
    MapVectorContour = 3,
};

// ColorScaling bits.
namespace ColorScaling {
inline constexpr int32_t Linear = 1;
inline constexpr int32_t Adapt = 2;
} // namespace ColorScaling

// The MAP view block of a record (and the program's MAP-view template).
struct MapViewBlock {
    int32_t graphType;   // MapGraphType
    int32_t width;       // data bitmap width of the MAP view
    int32_t height;      // data bitmap height
    int32_t reserved;
    int32_t invroipix;   // "Invert Roi Pixel"
};

// The isometric block of a record (and the program's isometric template).
struct IsoParams {
    uint32_t style;      // bits 0-1 graph type, bit 6 hidden lines, bit 7 monochrome
    double precession;   // degrees: 0, 90, 180, 270
    double tilt;         // degrees, 1..89
    int32_t width;       // data bitmap width and height (set by the layout)
    int32_t height;
    double heightFraction; // at most 0.99
    uint32_t restart;    // 1: the next drawing starts afresh
};
inline constexpr IsoParams kIsoDefaults = {65, 0.0, 35.0, 0, 0, 0.6, 0};

// Axis settings and the tick layout computed from them. Every new display copies the
// options' axisTemplate.
struct AxisParams {
    int32_t FrameStyle;   // 0 none, 1 rectangular, 2 L-shape
    int32_t FramexDepth;  // pen width of the horizontal frame lines
    int32_t FrameyDepth;  // pen width of the vertical frame lines
    double xLow, xHigh, xFirst, xStep;
    int32_t xCount, xMinor;
    int32_t xTickSize, xTickDepth, xbTickTop, xbTickBottom;
    double yLow, yHigh, yFirst, yStep;
    int32_t yOffset;      // offset subtracted from counts on the y axis (NUBIS scope inputs)
    int32_t yCount, yMinor;
    int32_t yTickSize, yTickDepth, ybTickLeft, ybTickRight;
    int32_t xbGrid, xGridStyle, xGridDepth;
    int32_t ybGrid, yGridStyle, yGridDepth;
    int32_t xcaluse, ycaluse;
    double depthLow, depthHigh, depthFirst, depthStep;
    int32_t depthCount, depthMinor;
    char xFormat[8], yFormat[8], depthFormat[8];
};
