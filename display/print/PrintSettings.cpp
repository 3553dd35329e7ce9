/*
 * Keeps the print settings and the print queue that the dialog works on, stores the settings as
 * lines of key=value text and computes where each queued display goes on paper. Lengths are held
 * in pixels and zone margins as fractions; centimetres, inches and per cent appear only in the
 * file and in the dialog fields. Reading starts from the defaults and applies the file line by
 * line, so the order of lines matters for the margins. The layout first derives the zone size from
 * the page and then places the entries zone by zone. The field rules at the end set the ranges the
 * dialog accepts.
 */
#include "PrintSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "PrintQueueIds.h"
#include "UniqueFile.h"

PrintSettings gPrintSettings;
PrintQueue gPrintQueue;

namespace {

// Lines of the file are read up to 255 characters; the rest of a longer one is the next line.
constexpr size_t kLineChars = 255;

// Reads one line ending with a line feed, dropping everything from a carriage return on; false
// at the end of the file (a last line without line feed is no line).
bool ReadLine(FILE* f, std::string& line)
{
    line.clear();
    bool cr = false;
    // Dropped characters count too. A line of 300 characters comes back as one of 255 and one of
    // 45.
    for (size_t raw = 0; raw < kLineChars; ++raw) {
        const int c = std::fgetc(f);
        if (c == EOF) return false;
        if (c == '\n') return true;
        if (c == '\r') cr = true;
        if (!cr) line.push_back(static_cast<char>(c));
    }
    return true;
}

// Matches the start of the line without regard to case; blanks before the key prevent a match.
// `value` points into `line` and is valid only until the line changes.
bool Key(const std::string& line, const char* key, const char** value)
{
    const size_t n = std::strlen(key);
    if (line.size() < n || strncasecmp(line.c_str(), key, n) != 0) return false;
    *value = line.c_str() + n;
    return true;
}

// A number that does not parse leaves the field as it was.
bool Int(const char* text, int32_t* out)
{
    int v = 0;
    if (std::sscanf(text, "%d", &v) != 1) return false;
    *out = v;
    return true;
}

bool Double(const char* text, double* out)
{
    double v = 0;
    // sscanf also accepts "inf" and "nan", which would spoil the later arithmetic, so they count
    // as not parsed.
    if (std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Cuts toward zero, 118.9 to 118. The clamp comes before the cast because converting a double
// outside the int32_t range is undefined. It does not stop a NaN, so callers must pass none.
int32_t TruncPixels(double v)
{
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// A zone margin in per cent: from 0 up to below 100 as a fraction, else the fallback.
void Percent(const char* text, double* out, double fallback)
{
    double v = 0;
    if (!Double(text, &v)) return;
    *out = v >= 0 && v < 100 ? v / 100 : fallback;
}

// Applies one line to `s`; section headings and unknown keys match nothing and are ignored. The
// two factors are references because a Units line changes them for the margin lines that follow.
void ApplyLine(const std::string& line, PrintSettings& s, double& xPerUnit, double& yPerUnit)
{
    const char* v = nullptr;
    int32_t i = 0;
    double d = 0;
    if (Key(line, "Size=", &v)) {
        if (Int(v, &i)) s.Size = i < 0 ? 9 : i;
    } else if (Key(line, "Orientation=", &v)) {
        if (Int(v, &i)) s.Orientation = i < 0 ? 1 : i;
    } else if (Key(line, "Units=", &v)) {
        if (Int(v, &i)) {
            // Values outside 0 to 2 become 1. PixelsPerUnit treats 1 and 2 alike, as inches.
            s.Units = i >= 0 && i <= 2 ? i : 1;
            xPerUnit = PixelsPerUnit(s.xPixPerInch, s.Units);
            yPerUnit = PixelsPerUnit(s.yPixPerInch, s.Units);
        }
    } else if (Key(line, "Colors=", &v)) {
        if (Int(v, &i)) s.Colors = i >= 0 && i <= 3 ? i : 0;
    } else if (Key(line, "HorMargin=", &v)) {
        // Converted with the factor valid at this line: a margin standing before the Units line is
        // read in the default unit, centimetres. Negative margins become 0.
        if (Double(v, &d)) s.HorMargin = TruncPixels(std::max(d, 0.0) * xPerUnit);
    } else if (Key(line, "VertMargin=", &v)) {
        if (Double(v, &d)) s.VertMargin = TruncPixels(std::max(d, 0.0) * yPerUnit);
    } else if (Key(line, "xThickFct=", &v)) {
        if (Double(v, &d)) s.xThickFct = std::max(d, 1.0);
    } else if (Key(line, "yThickFct=", &v)) {
        if (Double(v, &d)) s.yThickFct = std::max(d, 1.0);
    } else if (Key(line, "Fontsize=", &v)) {
        if (Double(v, &d)) s.Fontsize = std::max(d, 0.2);
    } else if (Key(line, "FF=", &v)) {
        unsigned int x = 0;
        // Hexadecimal, matching the %x in WritePrintSettings: "1f" sets bits 0 to 4.
        if (std::sscanf(v, "%x", &x) == 1) s.FF = x;
    } else if (Key(line, "bComment=", &v)) {
        if (Int(v, &i)) s.bComment = static_cast<uint32_t>(i);
    } else if (Key(line, "Enable=", &v)) {
        if (Int(v, &i)) s.Enable = i != 0 ? 1 : 0;
    } else if (Key(line, "xNum=", &v)) {
        // No zone count is 0: the zone size divides by it.
        if (Int(v, &i)) s.xNum = i >= 1 && i <= 63 ? i : 1;
    } else if (Key(line, "yNum=", &v)) {
        // Zero becomes 1, other counts out of range become 4: 0 gives 1, while 70 and -1 give 4.
        if (Int(v, &i)) s.yNum = i == 0 ? 1 : i >= 1 && i <= 63 ? i : 4;
    } else if (Key(line, "LeftMargin=", &v)) {
        Percent(v, &s.LeftMargin, 0.20);
    } else if (Key(line, "TopMargin=", &v)) {
        Percent(v, &s.TopMargin, 0.10);
    } else if (Key(line, "RightMargin=", &v)) {
        Percent(v, &s.RightMargin, 0.15);
    } else if (Key(line, "BottomMargin=", &v)) {
        Percent(v, &s.BottomMargin, 0.15);
    }
}

} // namespace

// Leaves the resolution, the page size and the offsets alone; ReadPrintSettings still needs the
// resolution after this call.
void SetDefaultPrintSettings(PrintSettings& s)
{
    s.Size = 9;
    s.Orientation = 1;
    s.Colors = 1;
    s.reserved0 = s.reserved1 = 0;
    s.Units = 0;
    // Sets bits 0 to 4. In the dialog that ticks frame, title, file and date and leaves
    // IDC_PQ_PAGE_BIT, bit 5, clear.
    s.FF = 0x1F;
    s.bComment = 0;
    s.Enable = 1;
    s.xNum = 1;
    s.yNum = 3;
    s.LeftMargin = 0.20;
    s.TopMargin = 0.15;
    s.RightMargin = 0.10;
    s.BottomMargin = 0.15;
    s.HorMargin = 0;
    s.VertMargin = 0;
    s.xThickFct = 1.0;
    s.yThickFct = 1.0;
    s.Fontsize = 1.0;
}

// Returns 1 if the file was read, else 0. In both cases `s` holds usable values, because the
// defaults are set first and a key not in the file keeps its default. xPixPerInch and yPixPerInch
// must be set beforehand.
int ReadPrintSettings(const char* fileName, PrintSettings& s)
{
    SetDefaultPrintSettings(s);
    if (!fileName || !*fileName) return 0;
    const UniqueFile f = OpenFile(fileName, "rb");
    if (!f) return 0;
    double xPerUnit = PixelsPerUnit(s.xPixPerInch, s.Units);
    double yPerUnit = PixelsPerUnit(s.yPixPerInch, s.Units);
    std::string line;
    while (ReadLine(f.get(), line)) ApplyLine(line, s, xPerUnit, yPerUnit);
    return 1;
}

int WritePrintSettings(const char* fileName, const PrintSettings& s)
{
    if (!fileName || !*fileName) return 0;
    const UniqueFile f = OpenFile(fileName, "w");
    if (!f) return 0;
    FILE* o = f.get();
    // Units must be written before the margins, since ApplyLine converts them with the unit read
    // so far.
    std::fprintf(o, "[Paper]\nSize=%d\nOrientation=%d\nUnits=%d\nColors=%d\n", s.Size, s.Orientation, s.Units,
                 s.Colors);
    // Two decimals limit the precision: 118 pixels at 300 per inch are written as 1.00 cm and read
    // back as 118.11, cut to 118.
    std::fprintf(o, "HorMargin=%4.2lf\nVertMargin=%4.2lf\n", PixelsToUnits(s.HorMargin, s.xPixPerInch, s.Units),
                 PixelsToUnits(s.VertMargin, s.yPixPerInch, s.Units));
    std::fprintf(o, "xThickFct=%lf\nyThickFct=%lf\nFontsize=%lf\n", s.xThickFct, s.yThickFct, s.Fontsize);
    // bComment goes out as a signed number because it is read as one; the casts in both directions
    // keep bit 31.
    std::fprintf(o, "[Info]\nFF=%x\nbComment=%d\n", s.FF, static_cast<int>(s.bComment));
    std::fprintf(o, "[Zones]\nEnable=%d\nxNum=%d\nyNum=%d\n", s.Enable, s.xNum, s.yNum);
    std::fprintf(o, "LeftMargin=%4.2lf\nTopMargin=%4.2lf\nRightMargin=%4.2lf\nBottomMargin=%4.2lf\n",
                 s.LeftMargin * 100, s.TopMargin * 100, s.RightMargin * 100, s.BottomMargin * 100);
    return 1;
}

// Unit 0 is the centimetre, any other the inch: 300 pixels per inch give about 118.11 per
// centimetre.
double PixelsPerUnit(int32_t pixPerInch, int32_t units)
{
    return units == 0 ? pixPerInch / 2.54 : static_cast<double>(pixPerInch);
}

int32_t UnitsToPixels(double value, int32_t pixPerInch, int32_t units)
{
    if (!std::isfinite(value)) return 0;
    return TruncPixels(value * PixelsPerUnit(pixPerInch, units));
}

double PixelsToUnits(int32_t pixels, int32_t pixPerInch, int32_t units)
{
    const double perUnit = PixelsPerUnit(pixPerInch, units);
    // Without a resolution there is no meaningful length, so 0 is returned instead of dividing by
    // zero.
    return perUnit > 0 ? pixels / perUnit : 0.0;
}

// Takes the paper margin off both sides and shares out the rest: a page 5000 wide with HorMargin
// 100 and xNum 2 has zones 2400 wide.
void ComputeZoneSize(PrintSettings& s)
{
    s.zoneWidth = (s.pageWidth - 2 * s.HorMargin) / std::max(s.xNum, 1);
    s.zoneHeight = (s.pageHeight - 2 * s.VertMargin) / std::max(s.yNum, 1);
}

// Fills zones from left to right, then downward, then on the next page. With zones off only the
// zone size is updated and the entries keep their places.
void LayoutPrintQueue(PrintSettings& s, PrintQueue& q)
{
    ComputeZoneSize(s);
    if (!s.Enable) return;
    const int32_t across = std::max(s.xNum, 1), perPage = across * std::max(s.yNum, 1);
    const double zw = s.zoneWidth, zh = s.zoneHeight;
    const int n = std::clamp(q.count, 0, kPrintQueueEntries);
    for (int i = 0; i < n; ++i) {
        PrintQueueEntry& e = q.entries[i];
        // With 2 zones across and 3 down, perPage is 6. Entry 7 goes on page 2 with r = 1, in
        // column 1 of row 0.
        const int r = i % perPage;
        e.page = i / perPage + 1;
        // Moves from the zone's corner by the zone margin, then to a position counted from the
        // offset instead of the paper edge. `i % across` equals `r % across`, as perPage is a
        // multiple of across.
        e.left = (i % across) * s.zoneWidth + TruncPixels(zw * s.LeftMargin) - s.xOffset + s.HorMargin;
        e.top = (r / across) * s.zoneHeight + TruncPixels(zh * s.TopMargin) - s.yOffset + s.VertMargin;
        // Margins adding up to 100 per cent or more would leave no width, so at least 1 pixel
        // remains. A zone of 1000 with margins of 0.25 each gives 500.
        e.width = std::max(TruncPixels((1 - s.LeftMargin - s.RightMargin) * zw), 1);
        e.height = std::max(TruncPixels((1 - s.TopMargin - s.BottomMargin) * zh), 1);
    }
}

// The highest page number in use, not the number of pages with entries: entries on pages 1 and 4
// give 4. An empty queue gives 0, and kMaxPrintPages is the upper limit.
int PrintPageCount(const PrintQueue& q)
{
    int pages = 0;
    const int n = std::clamp(q.count, 0, kPrintQueueEntries);
    for (int i = 0; i < n; ++i) pages = std::max(pages, q.entries[i].page);
    return std::min(pages, kMaxPrintPages);
}

bool AddPrintQueueEntry(PrintQueue& q, int32_t display)
{
    if (q.count < 0) q.count = 0;
    if (q.count >= kPrintQueueEntries) return false;
    // Only the display is set. Page and position come from LayoutPrintQueue when zones are on.
    q.entries[q.count++].display = display;
    return true;
}

// Returns the index to select next, -1 for an empty queue. An index out of range removes nothing
// and gives the nearest valid one.
int RemovePrintQueueEntry(PrintQueue& q, int i)
{
    if (i < 0 || i >= q.count) return q.count > 0 ? std::min(std::max(i, 0), q.count - 1) : -1;
    // Closes the gap by moving the later entries down: removing entry 1 of 4 moves two. For the
    // last entry the size is 0.
    std::memmove(&q.entries[i], &q.entries[i + 1], sizeof(PrintQueueEntry) * static_cast<size_t>(q.count - i - 1));
    --q.count;
    // The slot that fell free keeps its values: a hand-placed entry added there takes them up.
    if (q.count == 0) return -1;
    // The entry that moved into the gap, or the new last one if the end was removed.
    return std::min(i, q.count - 1);
}

std::vector<FieldRule> PrintEntryFields()
{
    // As many digits as the fields take: 3 for the page, 6 for a length. An entry not yet
    // placed shows page 0 (on no page).
    constexpr double kLength = 999999;
    return {{IDC_PQ_PAGE, "Page", FieldKind::Whole, 0, 999, nullptr, nullptr},
            {IDC_PQ_LEFT, "Left", FieldKind::Number, 0, kLength, nullptr, nullptr},
            {IDC_PQ_TOP, "Top", FieldKind::Number, 0, kLength, nullptr, nullptr},
            {IDC_PQ_WIDTH, "Width", FieldKind::Number, 0, kLength, nullptr, nullptr},
            {IDC_PQ_HEIGHT, "Height", FieldKind::Number, 0, kLength, nullptr, nullptr}};
}

std::vector<FieldRule> PrintMarginFields()
{
    // A figure keeps some of its zone: the left and top margins stay below 100 per cent.
    constexpr double kLength = 99999, kBelowWhole = 99.99;
    return {{IDC_PQ_HOR_MARGIN, "Horizontal margin", FieldKind::Number, 0, kLength, nullptr, nullptr},
            {IDC_PQ_VERT_MARGIN, "Vertical margin", FieldKind::Number, 0, kLength, nullptr, nullptr},
            {IDC_PQ_LEFT_MARGIN, "Left zone margin", FieldKind::Number, 0, kBelowWhole, "%", nullptr},
            {IDC_PQ_TOP_MARGIN, "Top zone margin", FieldKind::Number, 0, kBelowWhole, "%", nullptr},
            {IDC_PQ_RIGHT_MARGIN, "Right zone margin", FieldKind::Number, 0, 100, "%", nullptr},
            {IDC_PQ_BOTTOM_MARGIN, "Bottom zone margin", FieldKind::Number, 0, 100, "%", nullptr}};
}

std::vector<FieldRule> PrintFontFields()
{
    // Accepts 0, which the dialog raises to 0.2 when it stores the size.
    return {{IDC_PQ_FONTSIZE, "Font", FieldKind::Number, 0, 100, nullptr, nullptr}};
}
