// A load, add or subtract of a data file reads the whole file before it changes anything: the
// header, every data block, and the data file of a separate header. A file that cannot be read
// as a whole is refused with a message that names it and what is wrong with it.
#pragma once

#include <cstdint>
#include <string>

#include "DataBlocks.h"

struct DataFileRequest {
    const char* header; // the header's name (".lum" or ".qd"); a plain data file without one
                        // is looked for beside it
    int spectrum;       // the spectrum a single spectrum's file goes into
    int op;             // 0 load, 1 and 2 add, -1 and -2 subtract
    int kind;           // LoadKind: 1 a LUM file
};

struct DataFileCheck {
    bool whole = false;
    std::string message;               // why not: "File %s not found!", or what is wrong
    std::string question;              // of a whole file: what the user is asked before it loads
    int64_t firstBlockPos = -1;        // of a combined file: just behind its first block head
    uint64_t firstBlockValues = kNoCount; // the values that head announces
};

DataFileCheck CheckDataFile(const DataFileRequest& request);
