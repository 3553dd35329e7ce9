// One row of a table of functions bound by name: the exported name and where its pointer
// lives in the table.
#pragma once

#include <cstddef>

struct NamedFunction {
    const char* name;
    size_t offset;
};
