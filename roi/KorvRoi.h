// The shaped-ROI library "KORVROI.DLL": its exported functions and the records they pass.
// The server and the display program load the library by name and bind these functions with
// GetProcAddress (ProiBind.h); a program may also link the import library.
//
// A shaped ROI is returned as a ProiHandle, (ProiId << 16) | slot, -1 for none or failure;
// ProiId = (display + 1) * 100 + n, where the display is a spectrum index (0..63) and n the lowest
// number 0..98 free on it. Functions that take a handle use its low 16 bits as the slot.
//
// A process must call OpenAllProis or DeleteAllProis before any other function, and keep its own
// table in step by answering the library's WM_COMMAND notifications: 800 (lParam slot) with
// OpenNewProi, 801 (lParam slot) with CloseProi, 802 with CloseAllProis.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ProiRecords.h"

// This process's copy of a slot and its views of the slot's sections (points: pairs of int32
// x, y; counts: int32 per polygon). Writable in the creating process, read-only elsewhere.
struct ProiEntry {
    ProiDesc desc;
    const uint8_t* mask;
    const ProiPoint* pointsview;
    const int32_t* countsview;
    HANDLE maskmap;
    HANDLE pointsmap;
    HANDLE countsmap;
};
static_assert(sizeof(ProiEntry) == 120);
static_assert(offsetof(ProiEntry, mask) == 72);
static_assert(offsetof(ProiEntry, maskmap) == 96);

// The caller's region record: the first 60 bytes of a descriptor, then global-memory blocks.
// The caller owns the record and its blocks.
struct RoiRegion {
    int32_t inuse;
    int32_t id;
    int32_t kind;
    int32_t shape;
    int32_t segments;
    int32_t points;
    ProiRect limits;
    ProiRect bounds;
    int32_t generation;
    HGLOBAL maskblock;   // mask bits (ProiGeometry.h)
    HGLOBAL pointsblock; // pairs of int32 x, y
    HGLOBAL spareblock;  // the caller's own buffer; CopyRegFromRoi frees it and clears it
    HGLOBAL countsblock; // int32 per polygon
};
static_assert(offsetof(RoiRegion, generation) + sizeof(int32_t) == kProiRegionDescBytes);
static_assert(offsetof(RoiRegion, maskblock) == 64);
static_assert(offsetof(RoiRegion, countsblock) == 88);
static_assert(sizeof(RoiRegion) == 96);

// Names array of the edit dialog in names mode: record n names the display's ROI number n.
typedef char ProiNameRecord[21];

extern "C" {
// Geometry.
HGLOBAL CreateRegionMask(RoiRegion* region);       // the mask of region->bounds, null without points
HBITMAP CreateWhiteBitmap(int width, int height);  // monochrome, white; null on failure
int SetMinSurrRect(RoiRegion* region);             // sets kind and bounds; -1 when the points cannot bound the shape
int PointInProi(const ProiEntry* entry, int x, int y); // the id when (x, y) is inside, else 0
int LVGetProiRect(int id, int* slot, int* left, int* bottom, int* width, int* height); // 0, or negative
int LVGetProiMask(int slot, int32_t* mask);        // width * height values 1/0, x outer; count of 1s or -1

// The table.
int GetRoiCnt(int display);
int OpenNewProi(int slot);                         // the ProiId, or -1
void CloseProi(int slot);
void CloseAllProis(void);
void OpenAllProis(void);
int CreateRoiFromReg(int display, const RoiRegion* region);   // handle or -1; tells the server (800)
int GetRoi(int slot, ProiEntry** entry);           // 1, or 0
void DeleteAllProis(void);                         // tells the display frame first (802)
int FindNextRoi(int handle, ProiEntry** entry, int* direction);
int CopyRegFromRoi(int handle, RoiRegion* region); // handle or -1
int DeleteRoi(int handle);                         // tells the server first (801)
int GetDspProis(int display, ProiEntry** entries); // entries must hold 99 pointers
void DeleteDspProis(int display);                  // tells the display frame (801 each, then 803)
int CreateProi(int display, int shape, int npoints, int nsegments, const int32_t* points,
               const int32_t* counts, int channels, int xsize); // handle or -1; tells the display frame (800)
int FindEntry(int id);                             // slot, or -1
int DeleteProi(int handle);                        // handle to select next, or -1

// The edit dialog. limits: smallest x, largest y, largest x, smallest y.
int EditProi(HWND parent, int display, const char* title, int handle, const ProiRect* limits);
int EditProiN(HWND parent, int display, const char* title, int handle, const ProiRect* limits,
              ProiNameRecord* names);
}

// Types of the exports, for binding by name.
extern "C" {
typedef HGLOBAL (*CreateRegionMaskFn)(RoiRegion* region);
typedef HBITMAP (*CreateWhiteBitmapFn)(int width, int height);
typedef int (*SetMinSurrRectFn)(RoiRegion* region);
typedef int (*PointInProiFn)(const ProiEntry* entry, int x, int y);
typedef int (*LVGetProiRectFn)(int id, int* slot, int* left, int* bottom, int* width, int* height);
typedef int (*LVGetProiMaskFn)(int slot, int32_t* mask);
typedef int (*GetRoiCntFn)(int display);
typedef int (*OpenNewProiFn)(int slot);
typedef void (*CloseProiFn)(int slot);
typedef void (*CloseAllProisFn)(void);
typedef void (*OpenAllProisFn)(void);
typedef int (*CreateRoiFromRegFn)(int display, const RoiRegion* region);
typedef int (*GetRoiFn)(int slot, ProiEntry** entry);
typedef void (*DeleteAllProisFn)(void);
typedef int (*FindNextRoiFn)(int handle, ProiEntry** entry, int* direction);
typedef int (*CopyRegFromRoiFn)(int handle, RoiRegion* region);
typedef int (*DeleteRoiFn)(int handle);
typedef int (*GetDspProisFn)(int display, ProiEntry** entries);
typedef void (*DeleteDspProisFn)(int display);
typedef int (*CreateProiFn)(int display, int shape, int npoints, int nsegments, const int32_t* points,
                            const int32_t* counts, int channels, int xsize);
typedef int (*FindEntryFn)(int id);
typedef int (*DeleteProiFn)(int handle);
typedef int (*EditProiFn)(HWND parent, int display, const char* title, int handle, const ProiRect* limits);
typedef int (*EditProiNFn)(HWND parent, int display, const char* title, int handle, const ProiRect* limits,
                           ProiNameRecord* names);
}
