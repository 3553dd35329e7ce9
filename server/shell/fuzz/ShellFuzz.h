// What the fuzz targets of the control language share: the server of one module with its
// sections in plain memory and a recording data-exchange library, and the splice tokens.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "ControlLanguage.h"
#include "DataLib.h"
#include "FakeRovud.h"
#include "MemorySections.h"
#include "ServerState.h"
#include "SpectrumMemory.h"

inline void InitShellFuzz()
{
    // Random "range=" lines must not make the plain-memory sections take the machine's memory.
    LimitSectionBytes(1 << 20);
    ResetServer(1);
    if (CreateSharedSections() != 1) std::abort();
    InstallFakeRovud();
    gRovud.StoreStatusData = [](const StatusData*, int) { return 1; };
}

// Every keyword of the language followed by `extra`, null-terminated, built once.
inline const char* const* ControlTokens(std::initializer_list<const char*> extra)
{
    static std::vector<const char*> tokens;
    if (tokens.empty()) {
        size_t count = 0;
        const ControlKeyword* rows = ControlKeywords(count);
        for (size_t i = 0; i < count; ++i) tokens.push_back(rows[i].keyword);
        tokens.insert(tokens.end(), extra.begin(), extra.end());
        tokens.push_back(nullptr);
    }
    return tokens.data();
}
