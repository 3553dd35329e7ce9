/*
 * Turns an event word code into the lines of text that describe its bit layout, either for a list
 * file header or for the inspection dialog. Constant tables hold the wording, while field widths
 * come from the format table in the header. Both public writers reset the caller's LayoutText, add
 * the lines common to all codes, then append the layout lines found for the code through one
 * bounded helper. The list header also merges in a longest-sweep text chosen by time width and
 * speed code. Nothing here keeps state between calls.
 */
#include "WordFormats.h"

#include <cstdio>
#include <cstring>

namespace {

// The texts of each layout, as stored list files and the inspection dialog show them. The
// spacing is part of the format. "%s" is the longest sweep of the time field.
struct LayoutRow {
    uint16_t code;
    // Lines in output order. Unused trailing entries are null and end the loop in ListHeaderText;
    // codes 0x31 and 0x21 fill all five, so that loop is also bounded by the array size.
    const char* header[5];
    // Same order and null ending as the header lines, but without "%s". In the 0x01 row entry 1 is
    // null on purpose, because InspectionText supplies it by speed code.
    const char* inspect[5];
};

constexpr const char kHeaderTime16[] = ";bit5 ..20: timedata    (16 bit), max sweep length %s";
constexpr const char kHeaderLost31[] = ";bit31:     data_lost   ( 1 bit)";
constexpr const char kHeaderLost63[] = ";bit63:     data_lost   ( 1 bit)";
constexpr const char kInspectTime16[] = "bit5   ..20: timedata    (16 bit)";
constexpr const char kInspectLost31[] = "bit31:       data_lost     ( 1 bit)";
constexpr const char kInspectLost63[] = "bit63:       data_lost     ( 1 bit)";

// Rows are found by code, so their order does not matter and need not match kWordFormats.
constexpr LayoutRow kLayouts[] = {
    {0x1C,
     {kHeaderTime16, ";bit21..30: sweeps      ( 10 bit)", kHeaderLost31},
     {kInspectTime16, "bit21..30: sweeps      (10 bit)", kInspectLost31}},
    {0x15,
     {kHeaderTime16, ";bit21..46: sweeps      ( 26 bit)", ";bit47..62: tag0..tag15 ( 16 bit)", kHeaderLost63},
     {kInspectTime16, "bit21..46: sweeps      (26 bit)", "bit47..62: tag0..tag15 (16 bit)", kInspectLost63}},
    {0x18,
     {";bit5 ..30: timedata    (26 bit), max sweep length %s", kHeaderLost31},
     {"bit5   ..30: timedata    (26 bit)", kInspectLost31}},
    {0x09,
     {";bit5 ..42: timedata    (38 bit), max sweep length %s", ";bit43..62: sweeps      (20 bit)", kHeaderLost63},
     {"bit5   ..42: timedata    (38 bit)", "bit43..62: sweeps      (20 bit)", kInspectLost63}},
    {0x05,
     {";bit5 ..46: timedata    (42 bit), max sweep length %s", ";bit47..62: tag0..tag15 ( 16 bit)", kHeaderLost63},
     {"bit5   ..46: timedata    (42 bit)", "bit47..62: tag0..tag15 (16 bit)", kInspectLost63}},
    // The header of 0x1 states 53 time bits and 5 tag bits at every speed; the inspection
    // dialog shows the split of the module's speed code (second line from kFormat1InspectTags).
    {0x01,
     {";bit5 ..57: timedata    (53 bit), max sweep length %s", ";bit58..62: tag0..tag4  ( 5 bit)", kHeaderLost63},
     {"bit5   ..57: timedata    (53 bit)", nullptr, kInspectLost63}},
    {0x0D,
     {";bit5 ..34: timedata    (30 bit), max sweep length %s", ";bit35..54: sweeps      (20 bit)",
      ";bit55..62: tag0..tag7  ( 8 bit)", kHeaderLost63},
     {"bit5   ..34: timedata    (30 bit)", "bit35..54: sweeps      (20 bit)", "bit55..62: tag0..tag7 (8 bit)",
      kInspectLost63}},
    {0x11,
     {";bit5 ..26: timedata    (22 bit), max sweep length %s", ";bit27..46: sweeps      (20 bit)",
      ";bit47..62: tag0..tag15 (16 bit)", kHeaderLost63},
     {"bit5   ..26: timedata    (22 bit)", "bit27..46: sweeps      (20 bit)", "bit47..62: tag0..tag15 (16 bit)",
      kInspectLost63}},
    {0x31,
     {kHeaderTime16, ";bit21..40: sweeps      (20 bit)", ";bit41..51: S1_0..S1_10 (11 bit)",
      ";bit52..62: S2_0..S2_10 (11 bit)", kHeaderLost63},
     {kInspectTime16, "bit21..40: sweeps      (20 bit)", "bit41..51: S1_0.._10 (11 bit)",
      "bit52..62: S2_0.._10 (11 bit)", kInspectLost63}},
    {0x35,
     {kHeaderTime16, ";bit21..40: sweeps      (20 bit)", ";bit41..62: S1_0..S1_21 (22 bit)", kHeaderLost63},
     {kInspectTime16, "bit21..40: sweeps      (20 bit)", "bit41..62: S1_0.._21 (22 bit)", kInspectLost63}},
    {0x21,
     {";bit5 ..28: timedata    (24 bit), max sweep length %s", ";bit29..38: sweeps      (10 bit)",
      ";bit39..50: S1_0..S1_11 (12 bit)", ";bit51..62: S2_0..S2_11 (12 bit)", kHeaderLost63},
     {"bit5   ..28: timedata    (24 bit)", "bit29..38: sweeps      (10 bit)", "bit39..50: S1_0.._11 (12 bit)",
      "bit51..62: S2_0.._11 (12 bit)", kInspectLost63}},
    {0x29,
     {";bit5 ..28: timedata    (24 bit), max sweep length %s", ";bit29..38: sweeps      (10 bit)",
      ";bit39..62: S1_0..S1_23 (24 bit)", kHeaderLost63},
     {"bit5   ..28: timedata    (24 bit)", "bit29..38: sweeps      (10 bit)", "bit39..62: S1_0.._23 (24 bit)",
      kInspectLost63}},
    {0x25,
     {";bit5 ..40: timedata    (36 bit), max sweep length %s", ";bit41..51: S1_0..S1_10 (11 bit)",
      ";bit52..62: S2_0..S2_10 (11 bit)", kHeaderLost63},
     {"bit5   ..40: timedata    (36 bit)", "bit41..51: S1_0.._10 (11 bit)", "bit52..62: S2_0.._10 (11 bit)",
      kInspectLost63}},
    {0x2D,
     {";bit5 ..40: timedata    (36 bit), max sweep length %s", ";bit41..62: S1_0..S1_21 (22 bit)", kHeaderLost63},
     {"bit5   ..40: timedata    (36 bit)", "bit41..62: S1_0.._21 (22 bit)", kInspectLost63}},
};
// Compares only the number of rows. A mistyped code would still compile, and FindLayout would then
// return null for the intended one.
static_assert(sizeof(kLayouts) / sizeof(kLayouts[0]) == kWordFormatCount);

// The tag line of 0x1 in the inspection dialog, by speed code 3, 4, 5 and any other.
constexpr const char* kFormat1InspectTags[] = {
    "bit55..62: tag0..tag7  ( 8 bit)",
    "bit56..62: tag0..tag6  ( 7 bit)",
    "bit57..62: tag0..tag5  ( 6 bit)",
    "bit58..62: tag0..tag4  ( 5 bit)",
};

// The longest sweep by the time width the header states, for speed codes 3..7. These are the
// texts stored files carry (2^width bins of the speed code's bin width, five digits); the
// table binds where its rounding differs from a computed value.
struct LongestSweepRow {
    // Matched against WordFormat::headerTimeBits, which for 0x1 is 53 at every speed, not the
    // width its speed split gives.
    int timeBits;
    // Indexed by speed - 3. As an example of the rounding, 26 bits at speed 5 reads 13.421 ms,
    // although 2^26 bins of 0.2 ns are 13.42177 ms.
    const char* bySpeed[5];
};
constexpr LongestSweepRow kLongestSweep[] = {
    {16, {"52.429 us", "26.214 us", "13.107 us", "6.5536 us", "5.2429 us"}},
    {22, {"3.3554 ms", "1.6777 ms", "838.86 us", "419.43 us", "335.54 us"}},
    {24, {"13.422 ms", "6.7109 ms", "3.3554 ms", "1.6777 ms", "1.3422 ms"}},
    {26, {"53.687 ms", "26.844 ms", "13.421 ms", "6.7109 ms", "5.3687 ms"}},
    {30, {"858.99 ms", "429.50 ms", "214.75 ms", "107.37 ms", "85.899 ms"}},
    {36, {"54.976 s", "27.488 s", "13.744 s", "6.8719 s", "5.4976 s"}},
    {38, {"219.90 s", "109.95 s", "54.976 s", "27.488 s", "21.990 s"}},
    {42, {"3518.4 s", "1759.2 s", "879.61 s", "439.80 s", "351.84 s"}},
    {53, {"2001.6 h", "1000.8 h", "500.40 h", "250.20 h", "200.16 h"}},
};
constexpr int kFirstSpeed = 3;
constexpr int kLastSpeed = 7;

// The result points into the constant table, so it stays valid for the whole run; null means the
// code has no layout.
const LayoutRow* FindLayout(uint16_t code)
{
    for (const LayoutRow& row : kLayouts)
        if (row.code == code) return &row;
    return nullptr;
}

// Text goes through "%s", so a percent sign in it is copied and not interpreted. Anything beyond
// 79 characters is cut, and the line is still terminated.
void AddLine(LayoutText* out, const char* text)
{
    // Further lines are dropped silently. The longest list header just fits: four common lines,
    // five layout lines and "[DATA]" make ten, so a sixth layout line would push out "[DATA]".
    if (out->count >= kLayoutLines) return;
    std::snprintf(out->line[out->count++], kLayoutLineLen, "%s", text);
}

} // namespace

const char* LongestSweepText(int timeBits, int speed)
{
    // Must come before the lookup, since speed - kFirstSpeed indexes a five-entry array; speed 2
    // would give -1.
    if (speed < kFirstSpeed || speed > kLastSpeed) return "";
    for (const LongestSweepRow& row : kLongestSweep)
        if (row.timeBits == timeBits) return row.bySpeed[speed - kFirstSpeed];
    return "";
}

void ListHeaderText(uint16_t code, int speed, LayoutText* out)
{
    // The caller need not initialise the struct and may reuse it; lines past the new count keep
    // their old contents.
    out->count = 0;
    char text[kLayoutLineLen];
    std::snprintf(text, sizeof text, "time_patch=%x", code);
    AddLine(out, text);
    // The width follows from bit 0 of the code alone, so a code without layout also gets a length:
    // 0x1C gives 4, 0x15 gives 8.
    std::snprintf(text, sizeof text, ";datalength=%u bytes", EventWidthOf(code));
    AddLine(out, text);
    AddLine(out, ";bit0..3: channel# 1..8 ( 4 bit)");
    AddLine(out, ";bit4: edge 0=up / 1=dn ( 1 bit)");
    const LayoutRow* layout = FindLayout(code);
    const WordFormat* format = FindWordFormat(code);
    if (layout && format) {
        // An unlisted speed gives an empty text here, and the time line then ends after "max sweep
        // length ".
        const char* longest = LongestSweepText(format->headerTimeBits, speed);
        for (const char* line : layout->header) {
            if (!line) break;
            // Only the time line carries "%s"; the others are written as they stand.
            if (const char* at = std::strstr(line, "%s")) {
                // Joins the part before the marker, the sweep text and the rest after the two
                // marker characters. The table line is passed as data, never as the format string.
                // For 0x1C at speed 3 the line ends in "max sweep length 52.429 us".
                std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(at - line), line, longest, at + 2);
                AddLine(out, text);
            } else {
                AddLine(out, line);
            }
        }
    }
    AddLine(out, "[DATA]");
}

void InspectionText(uint16_t code, int speed, LayoutText* out)
{
    out->count = 0;
    char text[kLayoutLineLen];
    std::snprintf(text, sizeof text, "patch = %x, datalength=%u bytes", code, EventWidthOf(code));
    AddLine(out, text);
    AddLine(out, "bit0..3: channel#    ( 4 bit)");
    AddLine(out, "bit4: edge 0=up/1=dn ( 1 bit)");
    const LayoutRow* layout = FindLayout(code);
    // A code without layout keeps just the three lines written above.
    if (!layout) return;
    for (int i = 0; i < 5; ++i) {
        const char* line = layout->inspect[i];
        // Has to run before the null check: entry 1 of this row is null, so the loop would
        // otherwise stop there and lose the data_lost line.
        if (code == 0x01 && i == 1) {
            // Speed 4 picks row 1 (tag0..tag6); speeds such as 2 or 6 fall to row 3 (tag0..tag4),
            // as the last row of kFormat1Split does for the decoders.
            const int row = speed >= 3 && speed <= 5 ? speed - 3 : 3;
            line = kFormat1InspectTags[row];
        }
        if (!line) break;
        AddLine(out, line);
    }
}
