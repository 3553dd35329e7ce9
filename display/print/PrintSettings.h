// The print settings ("VORLIX.PRN"), the print queue, its zone layout and page count. Standard
// C++; the printer, the PRINTQUEUE dialog and the page recording are in the *_win.cpp files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FieldText.h"

// Lengths in printer pixels unless stated.
struct PrintSettings {
    int32_t pageWidth;     // physical page, at most the printable size + 2 x offset - 1
    int32_t pageHeight;
    int32_t xOffset;       // physical offset of the printable area
    int32_t yOffset;
    int32_t printWidth;    // printable area
    int32_t printHeight;
    int32_t xPixPerInch;   // printer resolution
    int32_t yPixPerInch;
    int32_t Size;          // paper size code of the printer's device settings
    int32_t Orientation;   // 1 portrait; kept in the file only
    int32_t Colors;        // 0 black and white, 1 colour, 2 grey
    int32_t reserved0;
    int32_t reserved1;
    int32_t Units;         // 0 cm, any other value inch
    uint32_t FF;           // page header: bit 1 frame, 2 title line, 3 file name, 4 date, 5 page number
    uint32_t bComment;     // comment lines 0..2 in each figure's title line
    int32_t Enable;        // 1: the queue is placed in zones
    int32_t xNum;          // zones across and down a page
    int32_t yNum;
    int32_t zoneWidth;     // (page width - 2 x HorMargin) / xNum
    int32_t zoneHeight;
    int32_t reserved2;
    double LeftMargin;     // figure margins inside a zone, fractions of the zone size
    double TopMargin;
    double RightMargin;
    double BottomMargin;
    int32_t HorMargin;     // paper margins
    int32_t VertMargin;
    double xThickFct;      // line thickness factors, at least 1
    double yThickFct;
    double Fontsize;       // font size factor, at least 0.2
    char fileName[260];
};

inline constexpr char kPrintSettingsFile[] = "VORLIX.PRN";
inline constexpr int kPrintQueueEntries = 64;
inline constexpr int kMaxPrintPages = 50;

// One figure: a display on a page (from 1) at a rectangle relative to the printable area.
struct PrintQueueEntry {
    int32_t display;
    int32_t page;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(PrintQueueEntry) == 24);

struct PrintQueue {
    int32_t count;
    PrintQueueEntry entries[kPrintQueueEntries];
};

extern PrintSettings gPrintSettings;
extern PrintQueue gPrintQueue;

// Everything but the printer fields (and the file name) to its default.
void SetDefaultPrintSettings(PrintSettings& s);
// 1 when the file was read, 0 otherwise (empty name, no file); the defaults are set first.
int ReadPrintSettings(const char* fileName, PrintSettings& s);
// 1, or 0 when the file could not be created.
int WritePrintSettings(const char* fileName, const PrintSettings& s);

// Printer pixels per unit of length (cm for unit 0, else inch) at a resolution.
double PixelsPerUnit(int32_t pixPerInch, int32_t units);
// A length typed in the chosen unit as pixels (truncated), and back.
int32_t UnitsToPixels(double value, int32_t pixPerInch, int32_t units);
double PixelsToUnits(int32_t pixels, int32_t pixPerInch, int32_t units);

// The zone size of the settings, and the zone placement of every queue entry (when Enable is
// set): page and rectangle by the entry's place in the queue. Each figure keeps at least one
// pixel of width and height, whatever the margins.
void ComputeZoneSize(PrintSettings& s);
void LayoutPrintQueue(PrintSettings& s, PrintQueue& q);
// The pages a job records: the highest page number of the queue, at most 50.
int PrintPageCount(const PrintQueue& q);
// Appends a display; false (nothing changed) when the queue is full. The entry keeps the page
// and rectangle its slot held last.
bool AddPrintQueueEntry(PrintQueue& q, int32_t display);
// Removes entry i (the later ones move up); the entry to select next, -1 when none is left.
int RemovePrintQueueEntry(PrintQueue& q, int i);

// The PRINTQUEUE dialog's fields (FieldText.h) by the button that reads them: "&Change " the
// selected entry's page and rectangle (in the chosen unit); "Chang&e" and the unit buttons the
// paper margins (in the unit) and the zone margins (per cent, the zones' only while they are
// on); OK the font size factor (taken at least as 0.2).
std::vector<FieldRule> PrintEntryFields();
std::vector<FieldRule> PrintMarginFields();
std::vector<FieldRule> PrintFontFields();
