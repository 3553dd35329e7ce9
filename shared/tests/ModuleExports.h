// For tests of the libraries that the programs load by name: the names a loaded module exports,
// read from its PE export directory.
#pragma once

#include <windows.h>

#include <set>
#include <string>

// The exported names; `functions` receives the number of exported functions (names or not).
inline std::set<std::string> ExportedNames(HMODULE module, DWORD* functions = nullptr)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    std::set<std::string> out;
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) out.insert(reinterpret_cast<const char*>(base + names[i]));
    if (functions) *functions = exp->NumberOfFunctions;
    return out;
}
