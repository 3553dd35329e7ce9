// Binding a table of function pointers to a library's exports by name.
#pragma once

#include <windows.h>

#include <cstddef>

#include "NamedFunction.h"

// Loads a library from the program's own folder first, then the standard places.
HMODULE LoadLibraryNear(const char* dllName);
// Zeroes `table` (`tableSize` bytes) and binds every row; a missing export stays null.
// Returns the number of functions bound.
int BindFunctions(HMODULE module, void* table, size_t tableSize, const NamedFunction* rows, size_t count);
// True when the row's pointer in `table` is bound.
bool FunctionBound(const void* table, const NamedFunction& row);
