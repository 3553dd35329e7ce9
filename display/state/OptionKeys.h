// The table of option keys, in the order in which ParseOptionLine compares them (the first
// match wins) — also the order in which SaveOptionFile writes them, except that the writer
// puts "/maxiter=" first and never writes "/device=".
#pragma once

#include <cstdint>

#include "Options.h"

enum class OptionKind : uint8_t {
    Int,       // "%d"
    Hex,       // "%x"
    LogFile,   // the rest of the line, 125 characters
    FKey,      // the rest of the line, 39 characters, into fkeys[index]
    ToolCmds,  // clears the user tool list
    UserTool,  // appends one tool
    Device,    // "/device="
};

using OptionField = int32_t* (*)(ClientOptions&);

struct OptionKey {
    const char* key;
    OptionKind kind;
    OptionField field;  // Int and Hex
    int32_t value;      // the default (Int, Hex); the function key's index (FKey)
    bool initial;       // held from program load, not set by the defaults step
};

extern const OptionKey kOptionKeys[];
extern const int kOptionKeyCount;
