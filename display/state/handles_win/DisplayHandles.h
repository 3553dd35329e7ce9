// The handle types of the display records in the Windows build: the Win32 handles themselves.
// (The host build's copy of this header gives opaque types of the same size.)
#pragma once

#include <windows.h>

#include "KorvRoi.h"

using WindowHandle = HWND;
using DcHandle = HDC;
using BitmapHandle = HBITMAP;
using BrushHandle = HBRUSH;
using PenHandle = HPEN;
using PaletteHandle = HPALETTE;
using MemoryHandle = HGLOBAL;
using KernelHandle = HANDLE;

static_assert(sizeof(RoiRegion) == 96);
