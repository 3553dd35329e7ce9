// The display records of the display's Windows test programs: every record on pages of its own
// in one reserved arena, followed by a page that is never committed. A released record's pages
// become inaccessible and are never handed out again, so a read or write through a pointer
// kept past a display's close (or beyond a record's end) faults at the instruction that makes
// it. A vectored handler, which runs before any handler of the window system, names the fault
// and ends the program with exit code 3: no message loop can swallow it, and the test fails.
// KORV_RECORD_GUARD=0 in the environment gives heap records instead, to measure what the guard
// costs.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DisplayRecord.h"
#include "RecordStore.h"

namespace {

// 16384 slots of two pages: 128 MB of address space, of which only the records' own pages are
// committed. A test program opens a few hundred displays at most.
constexpr size_t kSlots = 16384;

struct Arena {
    bool decided = false;
    bool guarded = false;
    uintptr_t begin = 0;
    uintptr_t end = 0;
    size_t slotBytes = 0;   // the record's pages and the uncommitted page after them
    size_t recordPages = 0; // bytes of the record's pages
    size_t next = 0;
    bool released[kSlots] = {};
};
Arena gArena;

size_t RecordOffset()
{
    // At the end of its pages, 16-byte aligned: a write past the record's end reaches the
    // uncommitted page.
    return gArena.recordPages - ((sizeof(DisplayRecord) + 15) & ~size_t{15});
}

LONG CALLBACK ReportReleasedRecordAccess(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    if (e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const uintptr_t at = e->ExceptionInformation[1];
    if (at < gArena.begin || at >= gArena.end) return EXCEPTION_CONTINUE_SEARCH;
    const size_t slot = (at - gArena.begin) / gArena.slotBytes;
    const size_t offset = at - gArena.begin - slot * gArena.slotBytes;
    const bool written = e->ExceptionInformation[0] == 1;
    char text[240];
    if (slot < kSlots && gArena.released[slot] && offset < gArena.recordPages)
        std::snprintf(text, sizeof text,
                      "\ndisplay record guard: display record %zu %s after it was released (byte %td of the record)\n",
                      slot, written ? "written" : "read", static_cast<ptrdiff_t>(offset - RecordOffset()));
    else
        std::snprintf(text, sizeof text, "\ndisplay record guard: display record %zu %s beyond its end\n", slot,
                      written ? "written" : "read");
    std::fflush(stdout);
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_CONTINUE_SEARCH;
}

void Decide()
{
    Arena& a = gArena;
    a.decided = true;
    const char* setting = std::getenv("KORV_RECORD_GUARD");
    if (setting && std::strcmp(setting, "0") == 0) return;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    a.recordPages = (sizeof(DisplayRecord) + page - 1) / page * page;
    a.slotBytes = a.recordPages + page;
    void* base = VirtualAlloc(nullptr, a.slotBytes * kSlots, MEM_RESERVE, PAGE_NOACCESS);
    if (!base) return;
    a.begin = reinterpret_cast<uintptr_t>(base);
    a.end = a.begin + a.slotBytes * kSlots;
    AddVectoredExceptionHandler(1, ReportReleasedRecordAccess);
    a.guarded = true;
}

bool InArena(const DisplayRecord* d)
{
    const auto at = reinterpret_cast<uintptr_t>(d);
    return at >= gArena.begin && at < gArena.end;
}

} // namespace

DisplayRecord* NewDisplayRecord()
{
    if (!gArena.decided) Decide();
    // Past the last slot the records come from the heap, unguarded.
    if (!gArena.guarded || gArena.next >= kSlots) return new (std::nothrow) DisplayRecord{};
    char* slot = reinterpret_cast<char*>(gArena.begin + gArena.next * gArena.slotBytes);
    if (!VirtualAlloc(slot, gArena.recordPages, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
    ++gArena.next;
    return new (slot + RecordOffset()) DisplayRecord{};
}

void ReleaseDisplayRecord(DisplayRecord* d)
{
    if (!d) return;
    if (!InArena(d)) {
        delete d;
        return;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(d);
    const size_t slot = (at - gArena.begin) / gArena.slotBytes;
    d->~DisplayRecord();
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(gArena.begin + slot * gArena.slotBytes), gArena.recordPages, PAGE_NOACCESS,
                   &old);
    gArena.released[slot] = true;
}
