// The report block of data headers: for a base spectrum the run's times, sums and largest
// content followed by its comment lines; for a derived spectrum the comment lines alone. It
// stands right after the spectrum's section head in data-file, LUM-file and list-file headers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class SettingsOut;

enum HeaderMode {
    SettingsMode = 0,   // a settings file
    DataHeaderMode = 1, // the header of a spectrum data file or a LUM file
    ListHeaderMode = 2, // the header of a list file
};

// Writes the report block of spectrum `index` with one write. In list-file mode only the
// "REPORT-FILE from " line and the comment lines. 1 written whole; 0 after a short write, when
// the "Disk Full!" box has been shown.
int WriteReportHeader(SettingsOut& file, int index, int mode);
// Writes the comment lines of spectrum `index` with one write; 1 or 0 as above.
int WriteCommentLines(SettingsOut& file, int index);

// The block and the lines as they are written.
std::string ReportBlockText(int index, int mode);
std::string CommentLinesText(int index);

// The clock of the headers: the time of writing and the conversion of a time to the local
// date. Tests put in a fixed time.
struct WriterClock {
    int64_t (*Now)();                                 // seconds since 1970
    bool (*ToLocal)(int64_t seconds, std::tm* out);   // false when it has no local date
};
extern WriterClock gWriterClock;
WriterClock StandardWriterClock();
// "%.2d/%.2d/%.4d %.2d:%.2d:%.2d": month, day, year, hour, minute, second.
std::string LocalDateText(const std::tm& t);
