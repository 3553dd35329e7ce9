// What the portable display code asks of the window system and of the server's data-exchange
// library. The program links the Win32 side
// (DisplaySeam_win.cpp); host-build tests link a recording fake.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DisplayHandles.h"

// StoreExtSettingData of the program's copy of the spectrum's setting, then NewSetting; nothing
// for an index outside the records.
void SeamPublishSetting(int spectrum);

// Message-box types, with the values of the Win32 flags.
namespace BoxType {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned IconStop = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconExclamation = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned SystemModal = 0x1000;
inline constexpr int AnswerOk = 1;
} // namespace BoxType

// A message box owned by the frame with the program's caption (string 18); the button pressed.
int SeamMessageBox(const char* text, unsigned type);
// The number of shaped ROIs of a spectrum (GetRoiCnt of the ROI library), 0 without it.
int SeamShapedRoiCount(int spectrum);
// A shaped ROI of the ROI library by its handle ((id << 16) | slot): its half-open bounds in
// spectrum cells and the library's entry for SeamPointInShapedRoi. False without the library,
// for a slot that holds no ROI, or one that holds another ROI than the handle names.
struct ShapedRoiRef {
    const void* entry;
    int32_t left;   // smallest x
    int32_t right;  // largest x + 1
    int32_t bottom; // smallest y
    int32_t top;    // largest y + 1
    const uint8_t* mask; // one bit per cell of the bounds, rows padded to 16 bits, top row first
    size_t maskBytes;
};
bool SeamShapedRoi(int32_t handle, ShapedRoiRef* ref);
// True when cell (x, y) lies inside the shaped ROI of the entry (PointInProi of the library).
bool SeamPointInShapedRoi(const void* entry, int32_t x, int32_t y);
// The ROI library's work on the shape drawn in a display: its kind and bounds (SetMinSurrRect),
// and its mask renewed (CreateRegionMask; the old mask block freed). Nothing without the library.
void SeamBoundShape(RoiRegion& shape);
void SeamRenewShapeMask(RoiRegion& shape);
// The scope semaphore of a spectrum (NUBIS family): whether it has one, a wait of at most 100
// times 2 ms for it, and its release after a successful wait.
bool SeamHasScope(int spectrum);
bool SeamAcquireScope(int spectrum);
void SeamReleaseScope(int spectrum);
// (Re)installs the update timer with the period of the options just read.
void SeamInstallUpdateTimer();
// Hides a child window (a scroll bar); nothing for none.
void SeamHideWindow(WindowHandle window);
// Moves a visible scroll bar's thumb (redrawn); nothing for none or a hidden bar.
void SeamSetVisibleScrollPos(WindowHandle bar, int position);
