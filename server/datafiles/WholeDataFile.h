// A load, add or subtract of a data file reads the whole file before it changes anything: the
// header, every data block, and the data file of a separate header, into a copy that the load
// then applies. A file that is not exactly what the writer writes with its header (the blocks
// that the layout's rule, DataFileBlocks, gives for the settings as the header leaves them, in
// the writer's order, each with its spectrum's channels, every value a count) is refused with a
// message that names it and what is wrong with it, before anything changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DataBlocks.h"

struct DataFileRequest {
    const char* header; // the header's name (".lum" or ".qd"); a plain data file without one
                        // is looked for beside it
    int spectrum;       // the spectrum a single spectrum's file goes into
    int op;             // 0 load, 1 and 2 add, -1 and -2 subtract
    int kind;           // LoadKind: 1 a LUM file
};

// The whole file as it was read: its blocks' values, applied nowhere yet, or why it cannot be
// taken.
struct WholeDataFile {
    bool whole = false;
    std::string message;           // why not: "File %s not found!", or what is wrong
    std::string question;          // of a whole file: what the user is asked before it loads
    bool combined = false;         // the data in the header's file; else in the data file beside
    int format = FormatAscii;      // the format of the data, as the header gives it
    std::vector<DataBlock> blocks; // every block of the file, in its order, with its values
};

// Reads the header (through the settings reader's key table, applying nothing) and every data
// block of the file, or the data file beside its header. Also the data of a huge file are held
// in memory: a file whose values do not fit is refused.
WholeDataFile ReadWholeDataFile(const DataFileRequest& request);
