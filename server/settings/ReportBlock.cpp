/*
 * Builds the text block of a report header: a headline with the time of writing, the run values
 * unless the mode is ListHeaderMode, then the comment lines. The text functions only return
 * strings; the Write functions pass them to the SettingsOut in one Put. The time comes through
 * gWriterClock, so replacing that variable changes the clock for the headline.
 */
#include "ReportBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Evaluation.h"
#include "FileCalls.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "WriterFile.h"

namespace {

int64_t StdNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}


// The line "cmlineN=" of comment n (0..9), "cmlinNN=" of 10..12: the keys are eight
// characters long.
void AddCommentLine(std::string& out, int n, const char* text, size_t width)
{
    // The field's width bounds the search, so a text that fills its field needs no closing NUL.
    const size_t len = strnlen(text, width);
    if (len == 0) return;
    char key[16];
    std::snprintf(key, sizeof key, n < 10 ? "cmline%d=" : "cmlin%d=", n);
    out += key;
    out.append(text, len);
    out += '\n';
}

void AddLine(std::string& out, const char* label, const std::string& value)
{
    out += label;
    out += value;
    out += '\n';
}

// A value in the block's own format, as every reader of data headers expects it (the run values
// are not settings: they are reported, not carried exactly).
std::string Fixed(const char* format, double value)
{
    // The largest double has 309 digits before the point, so 400 characters hold any value in the
    // formats used here.
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double Value(int s, int index)
{
    const double* v = SpecValues(s);
    return v ? v[index] : 0.0;
}

int WriteWhole(SettingsOut& file, const std::string& text)
{
    // 1 means written, 0 that Put failed and ReportFull was called.
    if (file.Put(text)) return 1;
    file.ReportFull();
    return 0;
}

} // namespace

WriterClock StandardWriterClock()
{
    return WriterClock{StdNow, ToLocalTime};
}

WriterClock gWriterClock = StandardWriterClock();

std::string LocalDateText(const std::tm& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string CommentLinesText(int s)
{
    std::string out;
    const SpectrumTexts* t = IsSpectrum(s) ? SpecTexts(s) : nullptr;
    if (!t) return out;
    // Comments 0 to 10 share one array; 11 and 12 are fields of their own, each passed with its
    // own size.
    for (int n = 0; n < 11; ++n) AddCommentLine(out, n, t->cmline[n], sizeof t->cmline[n]);
    AddCommentLine(out, 11, t->cmlin11, sizeof t->cmlin11);
    AddCommentLine(out, 12, t->cmlin12, sizeof t->cmlin12);
    return out;
}

std::string ReportBlockText(int s, int mode)
{
    std::string out;
    if (!IsSpectrum(s)) return out;
    const SpectrumTexts* t = SpecTexts(s);
    std::tm now{};
    // A failed conversion may leave parts of the time set; cleared, it prints as "01/00/1900
    // 00:00:00".
    if (!gWriterClock.ToLocal(gWriterClock.Now(), &now)) now = std::tm{};
    // The start and stop time line of the run, at most 59 characters.
    const int runLen = t ? static_cast<int>(strnlen(t->cmline[0], 59)) : 0;
    char head[200];
    std::snprintf(head, sizeof head, "REPORT-FILE from %.*s written %s\n", runLen, t ? t->cmline[0] : "",
                  LocalDateText(now).c_str());
    out += head;

    if (mode != ListHeaderMode) {
        // With 2 modules, spectrum 5 gives first = 1: the real time is read from spectrum 1, the
        // sums and the maximum from 5 itself. Sweeps and starts are written only where s equals
        // first, here for spectra 0 and 1.
        const int first = s % ModuleCount();
        AddLine(out, "REALTIME: ", Fixed("%-12.3lf", Value(first, SpectrumValue::realtime)));
        AddLine(out, "TOTALSUM: ", Fixed("%-12.0lf", Value(s, SpectrumValue::totalsum)));
        AddLine(out, "ROISUM: ", Fixed("%-12.0lf", Value(s, SpectrumValue::roisum)));
        char maxval[32];
        std::snprintf(maxval, sizeof maxval, "%-12u", gStatus[s].maxval);
        AddLine(out, "MAXVAL: ", maxval);
        if (s == first) {
            AddLine(out, "SWEEPS: ", Fixed("%-12.0lf", Value(first, SpectrumValue::sweeps)));
            AddLine(out, "STARTS: ", Fixed("%-12.0lf", Value(first, SpectrumValue::starts)));
        }
    }
    out += CommentLinesText(s);
    return out;
}

int WriteReportHeader(SettingsOut& file, int index, int mode)
{
    return WriteWhole(file, ReportBlockText(index, mode));
}

int WriteCommentLines(SettingsOut& file, int index)
{
    return WriteWhole(file, CommentLinesText(index));
}
