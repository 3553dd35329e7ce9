// The COLORS dialog on a working copy of the colour table, its preview, and the PALETTE /
// PALETTE1 dialog that edits one palette colour with the spin controls of GLIDEX.DLL. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ColorTable.h"

// The COLORS dialog's working copy (its own brushes and pens while the dialog is open).
extern ColorTable WorkingColors;
// The spin-control library, loaded by name at each opening of PALETTE / PALETTE1.
extern const char* gPaletteLibraryName;

INT_PTR CALLBACK ColorsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// lParam of WM_INITDIALOG: the uint32_t colour, which OK replaces by the chosen one.
INT_PTR CALLBACK PaletteDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// COLORS over the frame: 1 after OK (the working copy is then the live table), 0 otherwise.
INT_PTR RunColorsDialog(HWND frame);
// PALETTE (palette screens) or PALETTE1 on *color; true when it ended with OK, *color then the
// colour chosen. The spin-control library is freed when the dialog has ended.
bool PickPhysicalColor(HWND owner, uint32_t* color);
// The colour "&Save": the working copy to its file name; 0 with "Cannot open file %s for
// saving!" when the file cannot be written.
int SaveWorkingColors();

// The preview of the COLORS dialog: a sample single display and a sample map display in the
// table's colours, drawn into `dc` over the rectangle (0, 0, width, height).
struct PreviewFonts {
    HFONT small;
    HFONT roman;
    HFONT romanRotated;
};
void DrawColorPreview(HDC dc, int width, int height, const ColorTable& t, const PreviewFonts& fonts);
