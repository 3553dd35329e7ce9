/*
 * Checks how a new ROI gets its number and slot, and how a display's ROIs are stepped through,
 * using plain arrays with one id per slot. ChooseProiNumber and ChooseProiSlot compare two such
 * arrays, the process's own and the shared one, and treat what either holds as taken.
 * FindNextProiSlot reads a single array and also updates the caller's direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ProiRecords.h"
#include "ProiSlots.h"

namespace {

// Starts with every slot free; Set returns the object so that calls can be chained.
struct Ids {
    int32_t v[kMaxProis];
    Ids() { std::fill(std::begin(v), std::end(v), kProiFreeId); }
    Ids& Set(int slot, int id)
    {
        v[slot] = id;
        return *this;
    }
};

TEST(ProiSlots, NumberIsTheLowestFreeOfTheDisplay)
{
    Ids proc, shared;
    EXPECT_EQ(ChooseProiNumber(0, proc.v, shared.v), 100);
    EXPECT_EQ(ChooseProiNumber(5, proc.v, shared.v), 600);
    proc.Set(0, 100).Set(1, 101).Set(2, 102).Set(3, 200);
    shared = proc;
    EXPECT_EQ(ChooseProiNumber(0, proc.v, shared.v), 103);
    // Both arrays must give the number up: while either holds 101, it stays taken.
    proc.Set(1, kProiFreeId);
    shared.Set(1, kProiFreeId);
    EXPECT_EQ(ChooseProiNumber(0, proc.v, shared.v), 101); // a deleted number comes back
    EXPECT_EQ(ChooseProiNumber(1, proc.v, shared.v), 201);
}

// A process that missed another's notification does not know its ROIs; the shared table does.
TEST(ProiSlots, NumbersAndSlotsUsedInTheSharedTableAreNotTakenAgain)
{
    Ids proc, shared;
    proc.Set(0, 100);
    shared.Set(0, 100).Set(1, 101);
    EXPECT_EQ(ChooseProiNumber(0, proc.v, shared.v), 102);
    EXPECT_EQ(ChooseProiSlot(2, proc.v, shared.v), 2);
    // And a process's own entry that is still open is not reused either.
    proc.Set(2, 700);
    EXPECT_EQ(ChooseProiSlot(2, proc.v, shared.v), 3);
}

TEST(ProiSlots, FullDisplayAndFullTableAreRefused)
{
    Ids proc;
    for (int n = 0; n < kMaxDisplayProis; ++n) proc.Set(n, ProiMakeId(3, n));
    EXPECT_EQ(CountDisplayProis(3, proc.v), 99);
    EXPECT_EQ(ChooseProiNumber(3, proc.v, proc.v), -1);
    EXPECT_EQ(ChooseProiNumber(4, proc.v, proc.v), 500);
    Ids empty;
    EXPECT_EQ(ChooseProiSlot(0, empty.v, empty.v), 0);
    // Refused because of the first argument alone, though every slot is free. The last check is
    // the reverse: one below the limit, but no free slot.
    EXPECT_EQ(ChooseProiSlot(kMaxProis, empty.v, empty.v), -1);
    Ids full;
    for (int s = 0; s < kMaxProis; ++s) full.Set(s, 100 + s);
    EXPECT_EQ(ChooseProiSlot(kMaxProis - 1, full.v, full.v), -1);
}

TEST(ProiSlots, FindNextStepsThroughTheDisplayInSlotOrder)
{
    Ids ids;
    // Display 0 owns slots 2, 5 and 9 with ids 101, 100 and 102, so slot order differs from id
    // order. Id 205 in slot 7 belongs to display 1 and is passed over.
    ids.Set(2, 101).Set(5, 100).Set(7, 205).Set(9, 102);
    struct Step {
        const char* what;
        int handle;
        int direction;
        int slot;
        int directionAfter;
    };
    const Step steps[] = {
        {"direction 0 gives the ROI itself", ProiMakeHandle(100, 5), 0, 5, 1},
        {"forward", ProiMakeHandle(101, 2), 1, 5, 1},
        {"forward from the last wraps", ProiMakeHandle(102, 9), 1, 2, 0},
        {"back", ProiMakeHandle(102, 9), -1, 5, -1},
        {"back from the first wraps", ProiMakeHandle(101, 2), -1, 9, 0},
        {"an id not on the display gives the first", ProiMakeHandle(150, 0), 1, 2, 0},
        {"... and toggles a 0 direction", ProiMakeHandle(150, 0), 0, 2, 1},
        {"a single ROI toggles 0 to 1", ProiMakeHandle(205, 7), 0, 7, 1},
        {"a single ROI toggles 1 to 0", ProiMakeHandle(205, 7), 1, 7, 0},
        {"a display without ROIs", ProiMakeHandle(300, 1), 1, -1, 1},
        {"the handle -1", kProiNone, 1, -1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A copy, because the function writes the direction back: wrapping past either end sets it
        // to 0, and a 0 on entry becomes 1.
        int direction = s.direction;
        EXPECT_EQ(FindNextProiSlot(ids.v, s.handle, &direction), s.slot);
        EXPECT_EQ(direction, s.directionAfter);
    }
}

} // namespace
