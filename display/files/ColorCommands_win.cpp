/*
 * Loads and saves colour tables through the shared file dialogs and rebuilds the live palettes
 * after a load. The load and save functions work on the table their caller passes; ColorCommand
 * applies the load to gColors and calls RebuildLiveColors when a file was read.
 */
#include "ColorCommands.h"

#include "ColorTable.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "Redraw.h"
#include "TextLines.h"
#include "resource.h"

namespace {

constexpr int kColorFilesCode = 20; // "Color Files (*.COL)"

} // namespace

int RetrieveColors(HWND owner, ColorTable& table)
{
    char file[kFileNameBytes] = "*.COL";
    if (!ChooseOpenFile(owner, kColorFilesCode, file, "Load Colors") || !file[0]) return 0;
    if (!ReadColorFile(file, table)) {
        ResMessageBoxStr(MB_OK | MB_ICONINFORMATION, IDS_COLOR_READ_ERROR, file);
        return 0;
    }
    // The name is kept only after a successful read, so a rejected file leaves the old one.
    CopyBounded(table.ColorFileName, sizeof table.ColorFileName, file);
    return 1;
}

void SaveColorsAs(HWND owner, const ColorTable& table)
{
    char file[kFileNameBytes] = "*.COL";
    if (!ChooseSaveFile(owner, kColorFilesCode, file, nullptr) || !file[0]) return;
    if (!WriteColorFile(file, table)) ResMessageBoxStr(MB_OK | MB_ICONINFORMATION, IDS_COLOR_WRITE_ERROR, file);
}

void RebuildLiveColors()
{
    HPALETTE systemPalette = CreateSystemPalette();
    if (gColorState.DisplayPalette) DeleteObject(gColorState.DisplayPalette);
    // Cleared at once, so the deleted handle cannot be used or deleted again.
    gColorState.DisplayPalette = nullptr;
    BuildLogPalette(systemPalette, gColors);
    RealizeDisplayPalettes();
    if (systemPalette) DeleteObject(systemPalette);
    ApplyColorsToDisplays();
}

bool ColorCommand(HWND frame, UINT id)
{
    if (id != 166) return false;
    if (RetrieveColors(frame, gColors)) RebuildLiveColors();
    return true;
}
