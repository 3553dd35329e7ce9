// What the library's Win32 files share among themselves (not exported).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "KorvRoi.h"

// The library's module instance (dialog templates).
HINSTANCE ProiModule();
// This process's entry of a valid slot.
ProiEntry& ProcessEntry(int slot);
// The slot of this process's entry with the id, -1 none.
int FindProcessSlot(int id);
// The server window "KORV Server", looked up again when the one found before is gone.
HWND ProiServerWindow();

// A global-memory block locked for reading or writing while the object lives.
class GlobalView {
public:
    explicit GlobalView(HGLOBAL block);
    ~GlobalView();
    GlobalView(const GlobalView&) = delete;
    GlobalView& operator=(const GlobalView&) = delete;
    void* data() const { return data_; }
    size_t size() const { return data_ ? size_ : 0; }

private:
    HGLOBAL block_;
    void* data_;
    size_t size_;
};

// The points and counts of a region record, limited to what its blocks hold.
class RegionShape {
public:
    explicit RegionShape(const RoiRegion& region);
    std::span<const ProiPoint> Points() const { return points_; }
    std::span<const int32_t> Counts() const { return counts_; }
    bool Valid() const; // enough points and consistent counts for the region's shape

private:
    const RoiRegion& region_;
    GlobalView pointsBlock_;
    GlobalView countsBlock_;
    std::span<const ProiPoint> points_;
    std::span<const int32_t> counts_;
};

// A new fixed, zero-filled global block holding a copy of the bytes (null for no bytes).
HGLOBAL CopyToGlobal(const void* data, size_t size);
void FreeGlobal(HGLOBAL* block);
