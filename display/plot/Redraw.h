// The redraw pipeline of a display (data bitmap, plot bitmap, fonts), its paint and layout,
// and the colours' Win32 side.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

struct TextFonts {
    HFONT TextFont;
    HFONT BoldTextFont;
    HFONT LabelFont;
    HFONT VerticalLabelFont;
    HFONT PageFont; // the printer's "System" font while a print page is recorded, else none
};
extern TextFonts gFonts;

void CreateTextFonts();
void RecreateTextFonts();
void DeleteTextFonts();
void CreateDataBitmap(DisplayRecord& d);
void CreatePlotBitmap(DisplayRecord& d);
void ClearDataBitmap(DisplayRecord& d);
HBITMAP CreateWhiteMask(int width, int height);
void DeleteRoiMask(DisplayRecord& d);
// The mask by which a MAP view with "Invert Roi Pixel" inverts its selected ROI: one bit per
// cell, white, the ROI's cells black.
void BuildRoiMask(DisplayRecord& d);
void DrawDisplayContent(DisplayRecord& d);
void DrawDisplayTexts(DisplayRecord& d);
// Mode 0 new window, 1 timer refresh, 2 new region (tick labels first), 3 rebuild; others nothing.
void RedrawDisplay(DisplayRecord& d, int mode);
void RecreateDisplayBitmaps(DisplayRecord& d);
void InvertRoiPixels(DisplayRecord& d);

void LayoutDisplay(DisplayRecord& d);
void PaintDisplay(DisplayRecord& d);
// The paint into another device context (WM_PRINTCLIENT): the plot bitmap at the plot rectangle.
void PaintDisplayTo(DisplayRecord& d, HDC target);
// Fills the rectangle with the text background colour.
void FillBackground(HDC dc, const RECT* rect);
void StretchDataBitmap(DisplayRecord& d);
BOOL GetTextExtentDev(HDC dc, const char* text, int length, int* cx, int* cy);
BOOL GetTextMetricsDev(HDC dc, TEXTMETRICA* metrics);
// The pen position of a device context.
void GetCurrentPos(HDC dc, int* x, int* y);

// Colours and palettes.
void DetectScreenColors();
HPALETTE CreateSystemPalette();
void SetDefaultColors(HPALETTE systemPalette);
void InitColors();
void BuildLogPalette(HPALETTE systemPalette, struct ColorTable& table);
void SnapElementColors(struct ColorTable& table);
void ApplyColorTable(struct ColorTable& table);
void RealizeDisplayPalettes();
void DeleteColorObjects();
