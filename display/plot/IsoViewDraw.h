// The isometric view's drawings (IsoView_win.cpp) into the display's data DC.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// Draws the isometric picture into the data DC (its data bitmap selected): monochrome with style
// bit 7, else in the map colours.
void DrawIsoView(DisplayRecord& d);
void DrawIsoMono(DisplayRecord& d, HDC dc);
void DrawIsoColor(DisplayRecord& d, HDC dc);
// The point callback of the colour drawing (LineDDA).
void CALLBACK IsoHorizonProc(int x, int y, LPARAM lParam);
// Lets the hidden grid of the display's axes walk its horizon (none for other views).
void UseIsoHorizon(const DisplayRecord& d);
