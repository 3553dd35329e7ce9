// The main window's place on the desktop, as the settings writer and loader use it. The Win32
// side is WindowPlace_win.cpp.
#pragma once

#include <cstdint>

// The main window's current rectangle; false when there is no main window.
bool MainWindowRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height);
// Moves the main window to (x, y), keeping its size and z-order, and shows it.
void PlaceMainWindow(int32_t x, int32_t y);
