// A load, add or subtract of a data file reads the whole file before it changes anything: the
// header, every data block, and the data file of a separate header. A file that is not whole as
// the writer writes it (a block for every spectrum its header says was written, each with its
// spectrum's values, every value a count) is refused with a message that names it and what is
// wrong with it.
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

// A data block as the reading found it: where its values begin, the spectrum they go into, and
// how many its head announces (kNoCount: no head, or one without a count).
struct BlockPlace {
    int64_t pos;
    int spectrum;
    uint64_t values;
};

struct DataFileCheck {
    bool whole = false;
    std::string message;            // why not: "File %s not found!", or what is wrong
    std::string question;           // of a whole file: what the user is asked before it loads
    bool combined = false;          // the data in the header's file; else in the data file beside
    int format = FormatAscii;       // the format of the data, as the header gives it
    std::vector<BlockPlace> blocks; // every block of the file, in its order
};

DataFileCheck CheckDataFile(const DataFileRequest& request);
