// Records of the shaped-ROI library that every process shares: the descriptor of one shaped
// ROI, the system-wide table in the library's shared data section, ROI numbers and handles.
// Standard C++ only; the Win32 records that add views and memory handles are in KorvRoi.h.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMaxProis = 200;        // slots of the system-wide table
inline constexpr int kMaxDisplayProis = 99;  // shaped ROIs of one display (numbers 0..98)
inline constexpr int kMaxProiDisplays = 64;  // a display is a spectrum index 0..63
inline constexpr int kProiFreeId = -1;
inline constexpr int kProiNone = -1;         // handle "none" / failure

// Shapes; any other code is drawn as polygons.
enum ProiShape : int32_t {
    ProiPolygon = 3, // one or more polygons (segments), each closed by a copy of its first vertex
    ProiCircle = 4,  // centre, rim point
    ProiAnnulus = 5, // centre, rim point, rim point of the other circle
    ProiPie = 6,     // centre, start point on the rim, end point giving the end direction
};

// Kind: whether the bounding rectangle alone is the ROI.
enum ProiKind : int32_t {
    ProiKindRect = 1, // a point, an axis-parallel line or rectangle: the bounds are the ROI
    ProiKindMask = 2, // the mask decides
};

// Rectangles in spectrum cells, y up: top > bottom.
// Limits are inclusive (left = smallest x, top = largest y, right = largest x, bottom = smallest y);
// bounds are half-open (left = smallest x, top = largest y + 1, right = largest x + 1, bottom = smallest y).
struct ProiRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(ProiRect) == 16);

struct ProiPoint {
    int32_t x; // column of a two-parameter spectrum
    int32_t y; // row
};
static_assert(sizeof(ProiPoint) == 8);

// One shaped ROI; the same 72 bytes in the shared table, at the start of every process's entry
// and (first 60 bytes) at the start of every caller's region record.
struct ProiDesc {
    int32_t inuse;    // 1 once a ROI was created in the slot; only clearing the table resets it
    int32_t id;       // ProiId, -1 free
    int32_t kind;     // ProiKind
    int32_t shape;    // ProiShape
    int32_t segments; // polygons; 1 for circles, annuli and pies
    int32_t points;   // including one closing point per polygon
    ProiRect limits;  // inclusive, see ProiRect
    ProiRect bounds;  // half-open, see ProiRect
    // Generation of the slot's section names. 0 names them "KORV_ROI_B%d" (P, C); a creator
    // that finds those still held open by a process that missed a deletion moves to the next
    // generation, so that a stale section of another size is never written.
    int32_t generation;
    uint32_t masksize;   // bytes of the mask block
    uint32_t pointssize; // bytes of the points block
    uint32_t countssize; // bytes of the counts block
};
static_assert(sizeof(ProiDesc) == 72);
static_assert(offsetof(ProiDesc, id) == 4);
static_assert(offsetof(ProiDesc, kind) == 8);
static_assert(offsetof(ProiDesc, shape) == 12);
static_assert(offsetof(ProiDesc, segments) == 16);
static_assert(offsetof(ProiDesc, points) == 20);
static_assert(offsetof(ProiDesc, limits) == 24);
static_assert(offsetof(ProiDesc, bounds) == 40);
static_assert(offsetof(ProiDesc, generation) == 56);
static_assert(offsetof(ProiDesc, masksize) == 60);
static_assert(offsetof(ProiDesc, pointssize) == 64);
static_assert(offsetof(ProiDesc, countssize) == 68);
// The part of a descriptor that region records carry (in-use flag to the generation word).
inline constexpr size_t kProiRegionDescBytes = 60;

// The library's shared data section "korvproi".
struct ProiTable {
    int32_t count;       // ROIs in use = descriptors whose id is not -1
    int32_t reserved[3];
    ProiDesc desc[kMaxProis];
};
static_assert(sizeof(ProiTable) == 14416);
static_assert(offsetof(ProiTable, desc) == 16);

// ProiId = (display + 1) * 100 + n; ProiHandle = (id << 16) | slot.
inline constexpr int ProiMakeId(int display, int n) { return (display + 1) * 100 + n; }
inline constexpr int ProiIdDisplayKey(int id) { return id / 100; } // display + 1
inline constexpr int ProiMakeHandle(int id, int slot)
{
    return static_cast<int>((static_cast<uint32_t>(id) << 16) | (static_cast<uint32_t>(slot) & 0xffffu));
}
inline constexpr int ProiHandleId(int handle) { return static_cast<int>(static_cast<uint32_t>(handle) >> 16); }
inline constexpr int ProiHandleSlot(int handle) { return static_cast<int>(static_cast<uint32_t>(handle) & 0xffffu); }
inline constexpr bool ProiSlotValid(int slot) { return slot >= 0 && slot < kMaxProis; }
static_assert(ProiMakeHandle(100, 3) == (100 << 16 | 3));
static_assert(ProiHandleId(ProiMakeHandle(6498, 199)) == 6498);
static_assert(ProiHandleSlot(ProiMakeHandle(6498, 199)) == 199);
static_assert(ProiMakeId(kMaxProiDisplays - 1, kMaxDisplayProis - 1) < 0x8000, "handles stay positive");
