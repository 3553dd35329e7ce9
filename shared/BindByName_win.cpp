/*
 * Loads a library and fills a caller's table with its exports, each row's offset giving the place
 * of its pointer.
 */
#include "BindByName.h"

#include <cstring>

HMODULE LoadLibraryNear(const char* dllName)
{
    HMODULE module = LoadLibraryExA(dllName, nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Second try by the standard search order; null when this fails too.
    return module ? module : LoadLibraryA(dllName);
}

int BindFunctions(HMODULE module, void* table, size_t tableSize, const NamedFunction* rows, size_t count)
{
    // Clears fields that no row names as well.
    std::memset(table, 0, tableSize);
    int bound = 0;
    for (size_t i = 0; i < count; ++i) {
        // A null module leaves each row null and the count 0.
        FARPROC p = module ? GetProcAddress(module, rows[i].name) : nullptr;
        // Copied as bytes, since the table's fields may have differing function pointer types.
        std::memcpy(static_cast<char*>(table) + rows[i].offset, &p, sizeof p);
        if (p) ++bound;
    }
    return bound;
}

bool FunctionBound(const void* table, const NamedFunction& row)
{
    void* p;
    std::memcpy(&p, static_cast<const char*>(table) + row.offset, sizeof p);
    return p != nullptr;
}
