// The colour-file commands: a colour file chosen by the user read into a table or written from
// it, and Options > Retrieve Colors (166). Win32 only.
#pragma once

#include <windows.h>

struct ColorTable;

// Reads a chosen "*.COL" file into the table; 1 when it was read (its name is kept in the
// table), 0 when nothing was chosen or the file was rejected (message 32, the table unchanged).
int RetrieveColors(HWND owner, ColorTable& table);
// Writes the table under a chosen name (message 31 when it cannot be written).
void SaveColorsAs(HWND owner, const ColorTable& table);
// The live table made drawable again and every display redrawn in its colours.
void RebuildLiveColors();
// The frame's command 166; false for any other id.
bool ColorCommand(HWND frame, UINT id);
