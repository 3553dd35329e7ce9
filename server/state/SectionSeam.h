// Named shared sections backed by the paging file: the one place where the spectra's sections
// meet the operating system. SectionSeam_win.cpp holds the Win32 side; tests that need no
// other process link the plain-memory side (server/fakes, korv_server_fakes).
#pragma once

#include <cstdint>

// Creates the named section of `bytes` bytes, read/write, or opens it when a section of that
// name exists already (then with the size it was created with). Returns its handle, or null.
void* CreateNamedSection(const char* name, uint64_t bytes);
// Maps the first `bytes` bytes of the section with write access. Returns the view, or null;
// a section smaller than `bytes` (one that existed with a smaller size) cannot be mapped.
void* MapNamedSection(void* handle, uint64_t bytes);
void UnmapNamedSection(void* view);
void CloseNamedSection(void* handle);
