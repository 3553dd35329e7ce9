// The display records: one base record per connected spectrum (never shown, the template of
// that spectrum's displays) and one per display window, at most 128 in the DisplayTable.
// A record is one flat block: opening a display copies its source record whole and then gives
// the copy its own window, drawing objects and scroll bars.
#pragma once

#include <cstdint>

#include "DisplayHandles.h"
#include "ViewTypes.h"

inline constexpr int kMaxDisplays = 128;
inline constexpr int kTitleBytes = 60;
inline constexpr int kCompareSlots = 15;

// One rectangle of data shown in one plot, in channels and in pixels.
struct DisplayRegion {
    int32_t xFirst;     // first channel (x) shown
    int32_t xLast;
    int32_t xCount;     // xLast - xFirst + 1
    int32_t xPixStart;  // left pixel of the plot area
    int32_t xPixEnd;    // xPixStart + xPixels - 1
    int32_t xPixels;    // plot width
    int32_t yFirst;     // first row (2-D data)
    int32_t yLast;
    int32_t yCount;
    int32_t yPixStart;  // top pixel of the plot area
    int32_t yPixEnd;
    int32_t yPixels;    // plot height
    int32_t lower;      // lowest count of the count scale
    double span;        // upper - lower + 1
    double upper;       // highest count of the count scale
};

// How the shown data derive from the spectrum (DisplayRecord::derivedKind).
namespace DerivedKind {
inline constexpr uint16_t Plain = 0;
inline constexpr uint16_t XSlice = 1;       // column at x = derivedParam, one value per row
inline constexpr uint16_t YSlice = 2;       // row at y = derivedParam
inline constexpr uint16_t XProjection = 4;
inline constexpr uint16_t YProjection = 8;
inline constexpr uint16_t FirstHalf = 16;
inline constexpr uint16_t SecondHalf = 32;  // channel i shows channel rowLength + i
inline constexpr int FormulaShift = 8;      // bits 8-11: custom transform number + 1
inline constexpr uint16_t FormulaMask = 0xF00;
} // namespace DerivedKind

enum ViewKind : uint16_t {
    ViewSingle = 0,
    ViewMap = 1,
    ViewIso = 2,
};

struct DisplayRecord {
    WindowHandle window;
    uint16_t viewKind;          // ViewKind
    uint16_t derivedKind;       // DerivedKind
    int32_t channels;           // channels of the data behind the display
    int32_t rowLength;          // x dimension of 2-D data (0: the setting's, or 1); second-half offset
    int32_t sourceDisplay;      // display this one was derived from (base records: their own index)
    int32_t displayIndex;
    int32_t spectrum;           // 0..63
    int32_t maximized;
    int32_t minimized;          // the update timer does not redraw a minimized display
    char title[kTitleBytes];
    ScaleParams scale;
    int32_t metrics[4];         // "/metrics.x=" .. "/metrics.h="
    DisplayRegion view;         // shown now
    DisplayRegion full;         // Home; its pixel fields hold the plot rectangle
    DisplayRegion back;         // before the last zoom
    uint8_t rubberFlags;        // bit 1 a band or outline is shown, bit 2 one is being drawn
    int32_t rubberRect[4];
    int32_t rubberChannels[4];
    int32_t rubberValue;
    int32_t anchorValue;
    double rubberCalWidthX;
    double calPerPixelX;
    double rubberCalWidthY;
    double calPerPixelY;
    RoiRegion shape;            // the shaped ROI being drawn or last finished
    int32_t scopeStep;
    WindowHandle scaleScroll;   // vertical bar left of the plot: the count scale
    WindowHandle xScroll;       // horizontal bar above the plot (hidden until zoomed)
    WindowHandle yScroll;       // vertical bar right of the plot (hidden until zoomed)
    int32_t scalePos;           // 0..1000
    int32_t xPos;
    int32_t yPos;
    int32_t fullRedraw;         // texts, axes and frame must be redrawn with the next paint
    CurveStyle curveStyle;
    uint32_t symbolSize;
    PixelModes pixelModes;
    int32_t compareOn;
    int32_t compareList[kCompareSlots]; // own index, then up to 14 displays, -1 ends
    MapViewBlock mapView;
    IsoParams iso;
    MemoryHandle isoWork;
    int32_t nextRow;            // 65535 for single views
    int32_t updatePending;      // a cut bitmap drawing: the row it resumes at + 1; 0 none
    int32_t drawKind;           // 1 data bitmap at plot size, 2 at cell size and stretched
    int32_t regShape;           // 0 rectangle, 1 x slice, 2 y slice, 3 polygon, 4 circle, 5 annulus, 6 pie
    int32_t segColors[3];       // colour indices of the curve segments
    int32_t segPixels[4];
    int32_t selectedRoi;        // rectangular ROI index, -1 none
    int32_t segCount;           // 1..3
    int32_t segChannels[4];
    int32_t barColors[3];
    double visibleSum;
    double visibleEvenSum;
    double visibleOddSum;
    uint8_t cursorFlags;        // bit 0 shown, bit 1 marker drawn, bit 2 dragged
    int32_t cursorHotspot[2];
    int32_t cursorPix[2];
    int32_t cursorChannel[2];
    double cursorCalX;
    double cursorCalY;
    double cursorValue;
    int32_t cursorRowBase;
    BitmapHandle markerBitmaps[3]; // saved background, OR mask, AND mask
    DcHandle markerDCs[3];
    int32_t selectedShapeRoi;   // ProiHandle; below 65536 a rectangular ROI number; -1 none
    BitmapHandle roiMask;
    double roiSums[6];          // gross, net, mean, centroid x, centroid y, calibrated centroid
    AxisParams axis;
    DcHandle windowDC;
    BitmapHandle plotBitmap;
    BitmapHandle dataBitmap;
    DcHandle plotDC;
    DcHandle dataDC;
    int32_t derivedParam;       // slice position, projection ROI, -1 none
    uint8_t customParams[20];
};

struct DisplayTable {
    DisplayRecord* records[kMaxDisplays];
    int32_t baseCount;     // base records at 0 .. baseCount-1
    int32_t windowCount;   // window records at baseCount .. baseCount+windowCount-1, no gaps
    int32_t totalCount;    // 0 while the connection is torn down
    int32_t creatingIndex; // record whose window is being created
};

extern DisplayTable gDisplays;

// The record at a display index, or null for an index outside the table or an empty slot.
DisplayRecord* DisplayAt(int index);

// The cursor marker's hot spot: the only marker is "/cursorid=" 4; every other value acts as 4.
inline constexpr int32_t kCursorHotspot[2] = {6, 30};
