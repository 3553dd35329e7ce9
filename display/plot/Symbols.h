// Curve symbols on GDI (one set of symbol objects, alive while one curve is drawn). Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ViewTypes.h"

// The symbol cell (cw | ch << 16) for the target's aspect; keeps the symbol's vertices in pixels.
uint32_t ComputeSymbolCell(HDC target, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H);
// With a symbol in the style: the symbol DC with its mask and image bitmaps (mask selected).
void CreateSymbolBitmaps(HDC target, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H);
// Paints the mask (black symbol on white) and the image (the symbol in the pen and, filled, the
// brush, else the background item's brush, on black).
void PrepareSymbolBitmaps(HDC target, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H, HPEN pen,
                          HBRUSH brush);
// The symbol into the bitmap selected in the symbol DC: an ellipse (l, t)-(r, b) for the circle,
// the symbol's polygons (alternate filling) for 2..6, nothing for other numbers.
void DrawSymbolShape(CurveStyle style, int32_t r, int32_t b, int32_t l, int32_t t);
// The symbol onto the target: the mask with AND, then the image with OR.
void CopySymbol(HDC target, int32_t left, int32_t top);
void DeleteSymbolBitmaps();
