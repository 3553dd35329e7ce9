/*
 * Compares the text lines built by the AboutInfo functions with literal strings. Plain numbers and
 * register words go in, with no window or hardware, and each test stands alone. The comparison is
 * exact, so a change of padding, tabs or letter case in a line fails here as well.
 */
#include <gtest/gtest.h>

#include "AboutInfo.h"

TEST(AboutInfo, ModelLineByModelTypeAndModuleCount)
{
    // Four units are passed in every case, so a line for fewer modules also shows that the entries
    // beyond the count are left out.
    const uint32_t units[4] = {1234, 7, 65535, 42};
    const struct {
        uint32_t type;
        int modules;
        const char* line;
    } cases[] = {
        {6, 1, "Model VEROR #1234"},
        {6, 2, "Model VEROR A:#1234 B:#7"},
        {6, 4, "Model VEROR A:#1234 B:#7 C:#65535 D:#42"},
        {4, 1, "Model KORV #1234"},
        {4, 3, "Model KORV A:#1234 B:#7 C:#65535"},
        {5, 2, "Model DUZIR1 A:#1234 B:#7"},
        {5, 4, "Model DUZIR1 A:#1234 B:#7 C:#65535 D:#42"},
        {3, 1, ""},
        {0, 4, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AboutModelLine(c.type, c.modules, units), c.line) << c.type << c.modules;
}

TEST(AboutInfo, FirmwareControllerAndVersionLines)
{
    // The high byte prints as hex without a leading zero, the low byte as two lower-case hex
    // digits: 0x0354 gives 3.54, 0x00FF gives 0.ff.
    const uint16_t reg3[4] = {0x0354, 0x1203, 0x00FF, 0xAB00};
    EXPECT_EQ(AboutFirmwareLine(1, reg3), "FW 3.54");
    EXPECT_EQ(AboutFirmwareLine(2, reg3), "FW 3.54 12.03");
    EXPECT_EQ(AboutFirmwareLine(4, reg3), "FW 3.54 12.03 0.ff ab.00");
    // Each entry supplies only the digit after "1.", so 0 reads 1.0.
    const int v11[4] = {1, 0, 1, 1};
    EXPECT_EQ(AboutControllerLine(1, v11), "FX3 FW 1.1");
    EXPECT_EQ(AboutControllerLine(3, v11), "FX3 FW 1.1 1.0 1.1");
    EXPECT_EQ(AboutControllerLine(4, v11), "FX3 FW 1.1 1.0 1.1 1.1");
    EXPECT_EQ(AboutVersionLine(), "Version 1.235 for 64-bit Windows Vista/7/8/10");
}

TEST(AboutInfo, InstalledLinesFromTheCapabilityAndOptionWords)
{
    // All set: speed code 4 (80 ps), tag bits, FIFO 16 GB, counters, up/down counters, external
    // control.
    const uint32_t all = (4u << 16) | (1u << 23) | (5u << 24) | (1u << 27) | (1u << 28);
    auto lines = InstalledLines(8, all, 1u << 5);
    EXPECT_EQ(lines[0], "TDC Inputs:               8 ");
    EXPECT_EQ(lines[1], "TDC time resolution:  80 ps         ");
    EXPECT_EQ(lines[2], "Tag bits:                    Installed   ");
    EXPECT_EQ(lines[3], "FIFO:\t\t     16 GB  ");
    EXPECT_EQ(lines[4], "Counter:                    Installed    ");
    EXPECT_EQ(lines[5], "Up/Down Counter:   Installed   ");
    EXPECT_EQ(lines[6], "External Control:       Installed     ");

    // Every option bit except bit 5 is set, so external control must depend on that bit alone.
    lines = InstalledLines(2, 0, ~(1u << 5));
    EXPECT_EQ(lines[0], "TDC Inputs:               2 ");
    EXPECT_EQ(lines[1], "TDC time resolution: 800 ps         ");
    EXPECT_EQ(lines[2], "Tag bits:                    -           ");
    EXPECT_EQ(lines[3], "FIFO:\t\t      none   ");
    EXPECT_EQ(lines[4], "Counter:                    none         ");
    EXPECT_EQ(lines[5], "Up/Down Counter:   none        ");
    EXPECT_EQ(lines[6], "External Control:       none          ");

    // Speed codes from 4 up all read 80 ps. FIFO codes 1 to 5 double from 1 GB to 16 GB, and 0, 6
    // and 7 read none.
    const struct {
        uint32_t code;
        const char* resolution;
        const char* fifo;
    } codes[] = {
        {1, "TDC time resolution: 400 ps         ", "FIFO:\t\t      1 GB   "},
        {2, "TDC time resolution: 200 ps         ", "FIFO:\t\t      2 GB   "},
        {3, "TDC time resolution: 100 ps         ", "FIFO:\t\t      4 GB   "},
        {4, "TDC time resolution:  80 ps         ", "FIFO:\t\t      8 GB   "},
        {6, "TDC time resolution:  80 ps         ", "FIFO:\t\t      none   "},
        {7, "TDC time resolution:  80 ps         ", "FIFO:\t\t      none   "},
    };
    for (const auto& c : codes) {
        // One code fills both fields. Even 7 takes only bits 16 to 18 and 24 to 26, clear of the
        // flags at 23, 27 and 28.
        lines = InstalledLines(1, (c.code << 16) | (c.code << 24), 0);
        EXPECT_EQ(lines[1], c.resolution) << c.code;
        EXPECT_EQ(lines[3], c.fifo) << c.code;
    }
}
