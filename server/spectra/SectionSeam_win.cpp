#include "SectionSeam.h"

#include <windows.h>

void* CreateNamedSection(const char* name, uint64_t bytes)
{
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                              static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), name);
}

void* MapNamedSection(void* handle, uint64_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
    void* view = MapViewOfFile(static_cast<HANDLE>(handle), FILE_MAP_WRITE, 0, 0,
                               static_cast<SIZE_T>(bytes));
    if (!view) return nullptr;
    // A section of this name that a client still held from an earlier layout keeps its old
    // size; a view larger than the section is refused here rather than written past its end.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(view, &info, sizeof info) == 0 || info.RegionSize < bytes) {
        UnmapViewOfFile(view);
        return nullptr;
    }
    return view;
}

void UnmapNamedSection(void* view)
{
    UnmapViewOfFile(view);
}

void CloseNamedSection(void* handle)
{
    CloseHandle(static_cast<HANDLE>(handle));
}
