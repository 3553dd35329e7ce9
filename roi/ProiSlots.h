// Choice of slots and numbers for new shaped ROIs and the stepping through a display's ROIs.
// They work on the ids of the 200 slots: the calling process's own entries (procIds) and the
// shared descriptors (sharedIds), -1 for a free slot.
#pragma once

#include <cstdint>

// Number of ids that belong to the display.
int CountDisplayProis(int display, const int32_t* ids);

// The slot for a new ROI: slot 0 when the shared count is 0, else the lowest slot that is free
// both in this process and in the shared table; -1 when the table is full or no slot is free.
// The shared ids are the truth; a process that missed a notification must not take a slot that
// another process filled.
int ChooseProiSlot(int sharedCount, const int32_t* procIds, const int32_t* sharedIds);

// The ProiId for a new ROI of the display: the lowest number 0..98 that neither this process nor
// the shared table uses on the display; -1 when the display has 99 ROIs.
int ChooseProiNumber(int display, const int32_t* procIds, const int32_t* sharedIds);

// The slot of a neighbouring ROI of the handle's display (ids with the same id / 100), in slot
// order; the direction word is read and updated:
//  - the display has one ROI, or the handle's id is not among them: its first ROI, and the
//    direction becomes 1 if it was 0, else 0;
//  - direction 0: the handle's own ROI, direction becomes 1;
//  - direction > 0: the next one; after the last the first, direction becomes 0;
//  - direction < 0: the previous one; before the first the last, direction becomes 0.
// -1 when the display has no ROI.
int FindNextProiSlot(const int32_t* procIds, int handle, int* direction);
