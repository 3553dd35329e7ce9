// The user's input to a display window: scroll bars, mouse zoom, the ROI step keys. Win32 only.
#pragma once

#include <windows.h>

#include "DisplayRecord.h"

// The x scroll bar (codes as the window system's): moves the view and redraws, also for a code
// that moves nothing (the end of a drag).
void OnXScroll(DisplayRecord& d, int code, int thumb);
// The y scroll bar of MAP and isometric views; other codes and single views do nothing.
void OnYScroll(DisplayRecord& d, int code, int thumb);
// The count-scale bar.
void OnScaleScroll(DisplayRecord& d, int code, int thumb);
// Zoom in around a pixel of the plot.
void ZoomInAt(DisplayRecord& d, int32_t x, int32_t y);

// Handlers of the window procedure; true when the message was the handler's.
bool DisplayMouseZoom(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool DisplayScroll(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Keys: End and Esc end a region drag, the keypad's plus and minus step through the ROIs, the
// rest go to OnCursorKey.
bool DisplayKey(HWND hwnd, WPARAM key, LPARAM lParam);
// The mouse buttons and moves: the cursor drag (left), the region drag (right).
bool DisplayMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The arrow keys move the cursor within the view (isometric views by their precession); Delete
// hides it. Nothing while no cursor is shown.
void OnCursorKey(DisplayRecord& d, WPARAM key);
// A command of the frame's menu (its accelerators and tools give the same ids) ends a shape that
// is being drawn as End or Esc ends it, before the command acts; a ring or pie before its third
// point, which cannot end yet, is taken away. Other commands (the server's notices) leave it.
void EndShapeForCommand(HWND frame, UINT id);
// While a shape is drawn the status bar says how to finish it: drawn into the bar's DC (`height`
// its client height); false when no shape is being drawn.
bool DrawShapeHint(HDC dc, int height);
