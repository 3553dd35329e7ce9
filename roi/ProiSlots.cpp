/*
 * Picks slots and numbers for new ROIs, and steps through a display's ROIs, by scanning id arrays
 * that the caller supplies; it takes no lock and reads no table itself. PublishProi snapshots both
 * arrays under the table lock and passes them to the counting, slot and number functions in turn,
 * so all three judge the same state. FindNextProiSlot works on the process's own ids alone.
 */
#include "ProiSlots.h"

#include <initializer_list>

#include "ProiRecords.h"

namespace {

bool OnDisplay(int32_t id, int display) { return id != kProiFreeId && ProiIdDisplayKey(id) == display + 1; }

} // namespace

int CountDisplayProis(int display, const int32_t* ids)
{
    int n = 0;
    for (int s = 0; s < kMaxProis; ++s)
        if (OnDisplay(ids[s], display)) ++n;
    return n;
}

int ChooseProiSlot(int sharedCount, const int32_t* procIds, const int32_t* sharedIds)
{
    if (sharedCount >= kMaxProis) return -1;
    // Relies on the count and skips the scan; PublishProi still checks the shared id of the slot
    // it gets.
    if (sharedCount <= 0) return 0;
    for (int s = 0; s < kMaxProis; ++s)
        if (procIds[s] == kProiFreeId && sharedIds[s] == kProiFreeId) return s;
    return -1;
}

int ChooseProiNumber(int display, const int32_t* procIds, const int32_t* sharedIds)
{
    bool used[kMaxDisplayProis] = {};
    for (const int32_t* ids : {procIds, sharedIds})
        for (int s = 0; s < kMaxProis; ++s)
            if (OnDisplay(ids[s], display)) {
                const int n = ids[s] % 100;
                if (n >= 0 && n < kMaxDisplayProis) used[n] = true;
            }
    for (int n = 0; n < kMaxDisplayProis; ++n)
        if (!used[n]) return ProiMakeId(display, n);
    return -1;
}

int FindNextProiSlot(const int32_t* procIds, int handle, int* direction)
{
    const int key = ProiHandleId(handle) / 100;
    const int own = ProiHandleId(handle);
    int slots[kMaxProis];
    int j = 0, p = -1;
    for (int s = 0; s < kMaxProis; ++s) {
        if (procIds[s] == kProiFreeId || ProiIdDisplayKey(procIds[s]) != key) continue;
        // p is a position in slots, not a slot number: with ROIs in slots 2, 5 and 9 and the
        // handle's in 5, p is 1 and a positive direction gives slot 9.
        if (procIds[s] == own) p = j;
        slots[j++] = s;
    }
    if (j == 0) return -1;
    if (j == 1 || p < 0) {
        *direction = *direction == 0 ? 1 : 0;
        return slots[0];
    }
    if (*direction > 0) {
        if (p + 1 < j) return slots[p + 1];
        *direction = 0;
        return slots[0];
    }
    if (*direction < 0) {
        if (p > 0) return slots[p - 1];
        *direction = 0;
        return slots[j - 1];
    }
    *direction = 1;
    return slots[p];
}
