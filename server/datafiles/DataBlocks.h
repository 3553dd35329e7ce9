// The data blocks of spectrum data files and LUM files: the block heads, the values in each
// format, written from a spectrum's counts or a display's values and read back into a spectrum.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Formats of the values (`fmt` of single-spectrum files, `lumfmt` of LUM files).
enum DataFormat {
    FormatAscii = 0,  // "%u" per line
    FormatBinary = 1, // 32-bit little-endian words
    FormatCsv = 2,    // "%lg\t%u": calibrated x value, count
    Format2D = 3,     // display block, then "column row count" of the non-zero cells
};

// Binary data go out and come in 512 words (2048 bytes) at a time.
inline constexpr int kBlockWords = 512;

// "[TDAT%d,%d ]" for a base spectrum, "[CDAT%d,%d ]" with the index less `nbase` for a derived
// one, with its line feed.
std::string DataBlockHead(int spectrum, uint64_t count);

// The values of one block: the counts of a spectrum, or the values of display n of the display
// program (GetSVal) saved under a spectrum's name.
struct BlockSource {
    int spectrum;     // the spectrum whose file is written (calibration, range and x dimension)
    int display;      // -1: the spectrum's counts; else the display whose values are written
    uint64_t count;   // values in the block
    int refModule = 0; // the module whose sweep mode a reader of the file lays 2-D cells out by
};

// The values go out through the writer's file functions (gWriterFile, WriterFile.h).
// Binary blocks: the counts first..first + count - 1 of the spectrum, or GetSVal (n, 0..count - 1).
// 1 when every word was written, 0 at the first short write.
int WriteSpectrumBlocks(int spectrum, uint64_t first, uint64_t count, FILE* file);
int WriteSValBlocks(int display, int count, FILE* file);
// The values of a block in a text format (ASCII, CSV, 2-D); 1 when every write succeeded.
int WriteTextBlock(const BlockSource& source, int format, FILE* file);

// The number of values that a block head announces: the number after the comma of
// "[TDAT%d,%d ]" and "[CDAT%d,%d ]"; kNoCount when the head gives none ("[DATA]").
inline constexpr uint64_t kNoCount = UINT64_MAX;
uint64_t BlockHeadCount(const char* head);

// One data block read whole from its file and applied nowhere yet: the values as the file
// holds them, and how far they reach. A load reads every block of a file so, and changes the
// spectra only from these copies once the whole file has been read.
struct DataBlock {
    int spectrum = -1;
    uint64_t announced = kNoCount; // the values its head announces
    std::vector<uint32_t> counts;  // ASCII, CSV and binary: the counts in channel order
    struct Cell {
        int32_t x;
        int32_t y;
        uint32_t count;
    };
    std::vector<Cell> cells;       // 2-D: the cells listed, in their order
    int64_t rowLength = 0;         // 2-D: the row length its "XRANGE=" line gives; 0 none

    // Values taken; of a 2-D block, the cells listed.
    uint64_t Values() const { return counts.size() + cells.size(); }
    bool cut = false;         // fewer than announced, or a 2-D block that ends before its "[DATA]"
    bool cellOutside = false; // a 2-D cell outside channels 0 .. announced - 1 by its block's
                              // "XRANGE=" (rows only: `triangle` says the cells lie otherwise)
    bool noCount = false;     // value Values() + 1 is there but is no count: signed, a fraction,
                              // beyond 2^32 - 1
    bool cutInValue = false;  // the end of the file ends value Values() (no line end after it)
};

// Reads the values of one block from the file's position: `announced` of them (kNoCount: as
// many as follow), each count as the writer writes it; a value that is no count ends the block
// and stays unread. The file is left just behind the last value taken. Throws std::bad_alloc
// when the values do not fit into memory.
void ReadDataBlock(FILE* file, int format, uint64_t announced, bool triangle, DataBlock& block);

// Applies a block read whole to its spectrum with operation op (0 load, 1 add, -1 subtract, 2
// and -2 through the calibrations): its first values, as far as the spectrum has channels. A
// text block reaches an active spectrum only, a binary block any spectrum with counts.
// `rowLength` is the row length of 2-D data: a block with an "XRANGE=" line changes it. 2-D
// cells are placed by the spectrum's range and the sweep mode of module `refModule`; cells
// beyond the spectrum's channels are dropped.
void ApplyDataBlock(const DataBlock& block, int op, int format, int64_t& rowLength, int refModule);
