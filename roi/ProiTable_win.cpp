// The system-wide table of shaped ROIs: the shared data section, this process's entries and
// views, the named sections of each ROI's blocks, creation, deletion, lookup and the
// notifications to the server and the display frame.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "Messages.h"
#include "ProiGeometry.h"
#include "ProiInternal_win.h"
#include "ProiSlots.h"

// One copy for every process that loads the library ("korvproi", shared, zero-filled in the file).
static __attribute__((section("korvproi"), shared)) ProiTable gTable = {0, {0, 0, 0}, {}};

namespace {

HINSTANCE gModule;
HANDLE gTableMutex;
ProiEntry gEntries[kMaxProis];

// Serialises every change of the shared table between processes. Nobody holding it waits for
// another process (notifications are sent only after it is released), so the wait ends unless
// a process hangs; then the change is refused.
constexpr char kTableMutexName[] = "KORV_ROI_TABLE";
constexpr DWORD kTableLockWaitMs = 20000;

class TableLock {
public:
    TableLock()
    {
        const DWORD r = gTableMutex ? WaitForSingleObject(gTableMutex, kTableLockWaitMs) : WAIT_FAILED;
        held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        if (r == WAIT_ABANDONED) Recount(); // its holder died halfway through a change
    }
    ~TableLock()
    {
        if (held_) ReleaseMutex(gTableMutex);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    explicit operator bool() const { return held_; }

private:
    static void Recount()
    {
        int n = 0;
        for (const ProiDesc& d : gTable.desc)
            if (d.id != kProiFreeId) ++n;
        gTable.count = n;
    }
    bool held_;
};

// Section names of a slot's blocks: generation 0 is the plain name, later generations add it.
enum Block { BlockMask, BlockPoints, BlockCounts, kBlocks };
constexpr char kBlockLetter[kBlocks] = {'B', 'P', 'C'};

void SectionName(char* name, size_t size, Block block, int slot, int generation)
{
    if (generation == 0)
        std::snprintf(name, size, "KORV_ROI_%c%d", kBlockLetter[block], slot);
    else
        std::snprintf(name, size, "KORV_ROI_%c%d_%d", kBlockLetter[block], slot, generation);
}
constexpr int kMaxGenerations = 64;

uint32_t BlockSize(const ProiDesc& d, Block b)
{
    return b == BlockMask ? d.masksize : b == BlockPoints ? d.pointssize : d.countssize;
}

// Mapping handles and views of one slot's three blocks.
struct SlotViews {
    HANDLE map[kBlocks] = {};
    void* view[kBlocks] = {};
    uint64_t viewBytes[kBlocks] = {};

    void Release()
    {
        for (int b = 0; b < kBlocks; ++b) {
            if (view[b]) UnmapViewOfFile(view[b]);
            if (map[b]) CloseHandle(map[b]);
            view[b] = nullptr;
            map[b] = nullptr;
            viewBytes[b] = 0;
        }
    }
};

uint64_t RegionBytes(const void* view)
{
    MEMORY_BASIC_INFORMATION info;
    if (!view || VirtualQuery(view, &info, sizeof info) != sizeof info) return 0;
    return info.RegionSize - (static_cast<const char*>(view) - static_cast<const char*>(info.BaseAddress));
}

void CloseEntryViews(ProiEntry& e)
{
    const void* views[kBlocks] = {e.mask, e.pointsview, e.countsview};
    HANDLE maps[kBlocks] = {e.maskmap, e.pointsmap, e.countsmap};
    for (int b = 0; b < kBlocks; ++b) {
        if (views[b]) UnmapViewOfFile(views[b]);
        if (maps[b]) CloseHandle(maps[b]);
    }
    e.mask = nullptr;
    e.pointsview = nullptr;
    e.countsview = nullptr;
    e.maskmap = e.pointsmap = e.countsmap = nullptr;
}

void InstallViews(ProiEntry& e, const SlotViews& v)
{
    e.mask = static_cast<const uint8_t*>(v.view[BlockMask]);
    e.pointsview = static_cast<const ProiPoint*>(v.view[BlockPoints]);
    e.countsview = static_cast<const int32_t*>(v.view[BlockCounts]);
    e.maskmap = v.map[BlockMask];
    e.pointsmap = v.map[BlockPoints];
    e.countsmap = v.map[BlockCounts];
}

// Opens the sections of a used descriptor read-only and checks that they hold what the
// descriptor says: another process wrote it.
bool OpenSlotViews(int slot, const ProiDesc& d, SlotViews* v)
{
    for (int b = 0; b < kBlocks; ++b) {
        const uint32_t size = BlockSize(d, static_cast<Block>(b));
        if (size == 0) continue; // the ROI has no such block
        char name[48];
        SectionName(name, sizeof name, static_cast<Block>(b), slot, d.generation);
        v->map[b] = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
        if (v->map[b]) v->view[b] = MapViewOfFile(v->map[b], FILE_MAP_READ, 0, 0, size);
        v->viewBytes[b] = RegionBytes(v->view[b]);
        if (!v->view[b] || v->viewBytes[b] < size) {
            v->Release();
            return false;
        }
    }
    if (!ProiDescFitsViews(d, v->viewBytes[BlockMask], v->viewBytes[BlockPoints], v->viewBytes[BlockCounts])) {
        v->Release();
        return false;
    }
    const std::span<const ProiPoint> points(static_cast<const ProiPoint*>(v->view[BlockPoints]),
                                            static_cast<size_t>(d.points));
    const std::span<const int32_t> counts(static_cast<const int32_t*>(v->view[BlockCounts]),
                                          d.countssize / sizeof(int32_t));
    if (!ProiGeometryValid(d.shape, d.segments, counts, points)) {
        v->Release();
        return false;
    }
    return true;
}

// Makes this process's entry of the slot a copy of the shared slot with fresh views. The new
// views are opened before the old ones are closed: in the creating process the old handles may
// be the only ones keeping the sections alive. A slot whose sections cannot be opened or do not
// hold what its descriptor says leaves the entry free. Returns the id, or -1.
int OpenSlot(int slot)
{
    ProiDesc d;
    SlotViews v;
    bool opened = false;
    {
        TableLock lock;
        if (!lock) {
            CloseEntryViews(gEntries[slot]);
            gEntries[slot].desc.id = kProiFreeId;
            return -1;
        }
        d = gTable.desc[slot];
        opened = d.id != kProiFreeId && OpenSlotViews(slot, d, &v);
    }
    ProiEntry& e = gEntries[slot];
    CloseEntryViews(e);
    e.desc = d;
    if (!opened) {
        e.desc.id = kProiFreeId;
        return -1;
    }
    InstallViews(e, v);
    return d.id;
}

// Creates the slot's sections and copies the blocks in. A name that already exists belongs to
// a process that still holds an earlier ROI of this slot: its section may be smaller, so it is
// never written; the next generation of names is tried instead.
bool CreateSlotSections(int slot, const void* const data[kBlocks], const size_t size[kBlocks], SlotViews* v,
                        int* generation)
{
    for (int g = 0; g < kMaxGenerations; ++g) {
        bool taken = false;
        for (int b = 0; b < kBlocks && !taken; ++b) {
            if (size[b] == 0) continue;
            char name[48];
            SectionName(name, sizeof name, static_cast<Block>(b), slot, g);
            SetLastError(ERROR_SUCCESS);
            v->map[b] = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                           static_cast<DWORD>(uint64_t{size[b]} >> 32),
                                           static_cast<DWORD>(size[b]), name);
            if (!v->map[b]) {
                v->Release();
                return false;
            }
            if (GetLastError() == ERROR_ALREADY_EXISTS) {
                taken = true;
                break;
            }
            v->view[b] = MapViewOfFile(v->map[b], FILE_MAP_WRITE, 0, 0, size[b]);
            if (!v->view[b]) {
                v->Release();
                return false;
            }
            std::memcpy(v->view[b], data[b], size[b]);
            v->viewBytes[b] = size[b];
        }
        if (!taken) {
            *generation = g;
            return true;
        }
        v->Release();
    }
    return false;
}

void SnapshotIds(int32_t procIds[kMaxProis], int32_t sharedIds[kMaxProis])
{
    for (int s = 0; s < kMaxProis; ++s) {
        procIds[s] = gEntries[s].desc.id;
        sharedIds[s] = gTable.desc[s].id;
    }
}

// Puts a new ROI of the display into the table: its descriptor head (first 60 bytes of a
// region) and its three blocks. Returns the handle, or -1 with nothing changed.
int PublishProi(int display, const ProiDesc& head, const void* const data[kBlocks], const size_t size[kBlocks])
{
    if (display < 0 || display >= kMaxProiDisplays) return kProiNone;
    for (int b = 0; b < kBlocks; ++b)
        if (size[b] > UINT32_MAX) return kProiNone;
    TableLock lock;
    if (!lock) return kProiNone;
    int32_t procIds[kMaxProis], sharedIds[kMaxProis];
    SnapshotIds(procIds, sharedIds);
    if (CountDisplayProis(display, procIds) >= kMaxDisplayProis ||
        CountDisplayProis(display, sharedIds) >= kMaxDisplayProis)
        return kProiNone;
    const int slot = ChooseProiSlot(gTable.count, procIds, sharedIds);
    if (slot < 0 || sharedIds[slot] != kProiFreeId) return kProiNone;
    const int id = ChooseProiNumber(display, procIds, sharedIds);
    if (id < 0) return kProiNone;

    // This process's entry of a free slot can only hold views that are out of date (the whole
    // table was cleared elsewhere); closing them first keeps them from blocking the names.
    ProiEntry& e = gEntries[slot];
    CloseEntryViews(e);
    e.desc.id = kProiFreeId;
    SlotViews v;
    int generation = 0;
    if (!CreateSlotSections(slot, data, size, &v, &generation)) return kProiNone;
    std::memcpy(&e.desc, &head, kProiRegionDescBytes);
    e.desc.id = id;
    e.desc.inuse = 1;
    e.desc.generation = generation;
    e.desc.masksize = static_cast<uint32_t>(size[BlockMask]);
    e.desc.pointssize = static_cast<uint32_t>(size[BlockPoints]);
    e.desc.countssize = static_cast<uint32_t>(size[BlockCounts]);
    InstallViews(e, v);
    gTable.desc[slot] = e.desc;
    ++gTable.count;
    return ProiMakeHandle(id, slot);
}

// Publishes a region record: its descriptor head and its blocks.
int PublishRegion(int display, const RoiRegion& region)
{
    RegionShape shape(region);
    if (!shape.Valid()) return kProiNone;
    GlobalView mask(region.maskblock);
    // The mask must cover the bounds; without it no point would ever be inside.
    if (mask.size() < ProiMaskBytes(region.bounds)) return kProiNone;
    GlobalView points(region.pointsblock), counts(region.countsblock);
    const void* data[kBlocks] = {mask.data(), points.data(), counts.data()};
    const size_t size[kBlocks] = {mask.size(), points.size(), counts.size()};
    ProiDesc head{};
    std::memcpy(&head, &region, kProiRegionDescBytes);
    return PublishProi(display, head, data, size);
}

void SendCommand(HWND window, WPARAM code, LPARAM param)
{
    if (window) SendMessageA(window, WM_COMMAND, code, param);
}

HWND FrameWindow() { return FindWindowA(kFrameClass, nullptr); }

// Frees the shared slot when it still holds the ROI with this id; the descriptor keeps its
// in-use flag and fields.
void ReleaseSharedSlot(int slot, int id)
{
    TableLock lock;
    if (!lock || gTable.desc[slot].id != id || id == kProiFreeId) return;
    gTable.desc[slot].id = kProiFreeId;
    --gTable.count;
}

// DeleteProi and DeleteRoi: the handle of the ROI to select next (FindNextRoi going back), or -1.
int DeleteHandle(int handle, bool tellServer)
{
    const int slot = ProiHandleSlot(handle);
    const int id = ProiHandleId(handle);
    if (handle == kProiNone || !ProiSlotValid(slot)) return kProiNone;
    if (gEntries[slot].desc.id != id && gTable.desc[slot].id != id) return kProiNone; // names no ROI
    ProiEntry* next = nullptr;
    int direction = -1;
    const int nextHandle = FindNextRoi(handle, &next, &direction);
    if (tellServer) SendCommand(ProiServerWindow(), CmdProiDeleted, slot);
    CloseProi(slot);
    ReleaseSharedSlot(slot, id);
    return nextHandle;
}

} // namespace

HINSTANCE ProiModule() { return gModule; }

ProiEntry& ProcessEntry(int slot) { return gEntries[slot]; }

int FindProcessSlot(int id)
{
    if (id == kProiFreeId) return -1;
    for (int s = 0; s < kMaxProis; ++s)
        if (gEntries[s].desc.id == id) return s;
    return -1;
}

HWND ProiServerWindow()
{
    static HWND server;
    if (!server || !IsWindow(server)) server = FindWindowA(kServerClass, nullptr);
    return server;
}

extern "C" {

void CloseProi(int slot)
{
    if (!ProiSlotValid(slot)) return;
    CloseEntryViews(gEntries[slot]);
    gEntries[slot].desc.id = kProiFreeId;
}

void CloseAllProis(void)
{
    for (int s = 0; s < kMaxProis; ++s) CloseProi(s);
}

void OpenAllProis(void)
{
    for (int s = 0; s < kMaxProis; ++s) OpenSlot(s);
}

int OpenNewProi(int slot)
{
    if (!ProiSlotValid(slot)) return -1;
    return OpenSlot(slot);
}

int CreateProi(int display, int shape, int npoints, int nsegments, const int32_t* points, const int32_t* counts,
               int channels, int xsize)
{
    // Far more than any spectrum's ROI needs; keeps the blocks' sizes in 32 bits.
    constexpr int kMaxPoints = 1 << 24;
    if (xsize <= 0 || !points || !counts || npoints < 1 || nsegments < 1 || npoints > kMaxPoints ||
        nsegments > kMaxPoints)
        return kProiNone;
    const std::span<const ProiPoint> pts(reinterpret_cast<const ProiPoint*>(points), static_cast<size_t>(npoints));
    const std::span<const int32_t> cnt(counts, static_cast<size_t>(nsegments));
    if (!ProiGeometryValid(shape, nsegments, cnt, pts)) return kProiNone;

    RoiRegion region{};
    region.id = kProiFreeId;
    region.kind = ProiKindMask;
    region.shape = shape;
    region.segments = nsegments;
    region.points = npoints;
    region.limits = ProiRect{0, channels / xsize - 1, xsize - 1, 0};
    region.pointsblock = CopyToGlobal(points, pts.size_bytes());
    region.countsblock = CopyToGlobal(counts, cnt.size_bytes());
    int handle = kProiNone;
    if (region.pointsblock && region.countsblock && SetMinSurrRect(&region) == 0) {
        region.maskblock = CreateRegionMask(&region);
        handle = PublishRegion(display, region);
    }
    FreeGlobal(&region.maskblock);
    FreeGlobal(&region.pointsblock);
    FreeGlobal(&region.countsblock);
    if (handle != kProiNone) SendCommand(FrameWindow(), FrameProiCreated, ProiHandleSlot(handle));
    return handle;
}

int CreateRoiFromReg(int display, const RoiRegion* region)
{
    if (!region) return kProiNone;
    const int handle = PublishRegion(display, *region);
    if (handle != kProiNone) SendCommand(ProiServerWindow(), CmdProiCreated, ProiHandleSlot(handle));
    return handle;
}

int CopyRegFromRoi(int handle, RoiRegion* region)
{
    const int slot = ProiHandleSlot(handle);
    if (!region || !ProiSlotValid(slot)) return kProiNone;
    const ProiEntry& e = gEntries[slot];
    if (e.desc.id == kProiFreeId) return kProiNone;
    // A block the descriptor records but this process could not map cannot be copied.
    if ((e.desc.masksize && !e.mask) || (e.desc.pointssize && !e.pointsview) || (e.desc.countssize && !e.countsview))
        return kProiNone;
    HGLOBAL mask = CopyToGlobal(e.mask, e.desc.masksize);
    HGLOBAL points = CopyToGlobal(e.pointsview, e.desc.pointssize);
    HGLOBAL counts = CopyToGlobal(e.countsview, e.desc.countssize);
    if ((e.desc.masksize && !mask) || (e.desc.pointssize && !points) || (e.desc.countssize && !counts)) {
        FreeGlobal(&mask);
        FreeGlobal(&points);
        FreeGlobal(&counts);
        return kProiNone;
    }
    std::memcpy(region, &e.desc, kProiRegionDescBytes);
    FreeGlobal(&region->maskblock);
    FreeGlobal(&region->pointsblock);
    FreeGlobal(&region->countsblock);
    region->maskblock = mask;
    region->pointsblock = points;
    region->countsblock = counts;
    FreeGlobal(&region->spareblock);
    return ProiMakeHandle(e.desc.id, slot);
}

int DeleteProi(int handle)
{
    const int next = DeleteHandle(handle, false);
    return next == handle ? kProiNone : next;
}

int DeleteRoi(int handle)
{
    return DeleteHandle(handle, true);
}

void DeleteDspProis(int display)
{
    if (gTable.count == 0) return;
    const HWND frame = FrameWindow();
    for (int s = 0; s < kMaxProis; ++s) {
        const int id = gEntries[s].desc.id;
        if (id == kProiFreeId || ProiIdDisplayKey(id) != display + 1) continue;
        SendCommand(frame, FrameProiDeleted, s);
        CloseProi(s);
        ReleaseSharedSlot(s, id);
    }
    SendCommand(frame, FrameDisplayProisDeleted, display);
}

void DeleteAllProis(void)
{
    SendCommand(FrameWindow(), FrameProisAllDeleted, 0);
    CloseAllProis();
    TableLock lock;
    if (!lock) return;
    gTable.count = 0;
    for (ProiDesc& d : gTable.desc) {
        d.id = kProiFreeId;
        d.inuse = 0;
        d.generation = 0;
    }
}

int FindEntry(int id)
{
    if (id == kProiFreeId || gTable.count == 0) return -1;
    for (int s = 0; s < kMaxProis; ++s)
        if (gTable.desc[s].id == id) return s;
    return -1;
}

int GetRoi(int slot, ProiEntry** entry)
{
    if (!entry || gTable.count == 0 || !ProiSlotValid(slot)) return 0;
    *entry = &gEntries[slot];
    return 1;
}

int GetRoiCnt(int display)
{
    if (gTable.count == 0) return 0;
    int32_t ids[kMaxProis];
    for (int s = 0; s < kMaxProis; ++s) ids[s] = gEntries[s].desc.id;
    return CountDisplayProis(display, ids);
}

int GetDspProis(int display, ProiEntry** entries)
{
    if (!entries || gTable.count == 0) return 0;
    int n = 0;
    for (int s = 0; s < kMaxProis && n < kMaxDisplayProis; ++s) {
        const int id = gEntries[s].desc.id;
        if (id != kProiFreeId && ProiIdDisplayKey(id) == display + 1) entries[n++] = &gEntries[s];
    }
    return n;
}

int FindNextRoi(int handle, ProiEntry** entry, int* direction)
{
    if (gTable.count == 0) return kProiNone;
    int32_t ids[kMaxProis];
    for (int s = 0; s < kMaxProis; ++s) ids[s] = gEntries[s].desc.id;
    int ownDirection = direction ? *direction : 0;
    const int slot = FindNextProiSlot(ids, handle, &ownDirection);
    if (direction) *direction = ownDirection;
    if (slot < 0) return kProiNone;
    if (entry) *entry = &gEntries[slot];
    return ProiMakeHandle(gEntries[slot].desc.id, slot);
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        gModule = instance;
        for (ProiEntry& e : gEntries) e.desc.id = kProiFreeId;
        gTableMutex = CreateMutexA(nullptr, FALSE, kTableMutexName);
        TableLock lock;
        // The first process after the section was created finds it zero-filled.
        if (lock && gTable.count == 0)
            for (ProiDesc& d : gTable.desc) {
                d.id = kProiFreeId;
                d.inuse = 0;
                d.generation = 0;
            }
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Only on FreeLibrary; at process exit the system closes the views itself.
        CloseAllProis();
        if (gTableMutex) CloseHandle(gTableMutex);
        gTableMutex = nullptr;
    }
    return TRUE;
}
