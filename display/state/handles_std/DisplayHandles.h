// The handle types of the display records in the host build, where the portable code is built
// and tested without Windows: opaque pointers of the same size as the Win32 handles, and the
// shaped-ROI region record as opaque bytes (the host build draws no shaped ROI).
#pragma once

struct WindowObject;
struct DcObject;
struct BitmapObject;
struct BrushObject;
struct PenObject;
struct PaletteObject;
struct MemoryObject;
struct KernelObject;

using WindowHandle = WindowObject*;
using DcHandle = DcObject*;
using BitmapHandle = BitmapObject*;
using BrushHandle = BrushObject*;
using PenHandle = PenObject*;
using PaletteHandle = PaletteObject*;
using MemoryHandle = MemoryObject*;
using KernelHandle = KernelObject*;

struct alignas(8) RoiRegion {
    unsigned char bytes[96];
};
static_assert(sizeof(RoiRegion) == 96);
