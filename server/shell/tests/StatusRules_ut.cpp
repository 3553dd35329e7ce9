// The status dialog's rules: the template for each configuration of the modules, the state
// texts, the printed values, the data name and the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "StatusDlgIds.h"
#include "StatusRules.h"

TEST(StatusRules, TemplateFollowsModulesInputsSweepModeModelAndWordFormats)
{
    struct Case {
        int modules, inputs;
        uint32_t sweepmode, model;
        uint16_t tp0, tp1, tp2;
        int base;
        const char* name;
        bool select;
    } const cases[] = {
        // One module: without the start input recorded (bit 15) and not model 6, one row fewer.
        {1, 8, 0x8000, 4, 0x01, 0, 0, 8, "STATUS8DLG", false},
        {1, 8, 0x0000, 4, 0x01, 0, 0, 8, "STATUS7DLG", false},
        {1, 8, 0x0000, 6, 0x01, 0, 0, 8, "STATUS8DLG", false},
        {1, 12, 0x8000, 4, 0x01, 0, 0, 8, "STATUS8DLG", false},
        {1, 5, 0x0000, 4, 0x01, 0, 0, 5, "STATUS4DLG", false},
        {1, 2, 0x0000, 4, 0x01, 0, 0, 2, "STATUS1DLG", false},
        {1, 0, 0x0000, 4, 0x01, 0, 0, 0, "STATUS1DLG", false},
        {1, 1, 0x8000, 4, 0x01, 0, 0, 1, "STATUS2DLG", false},
        // No word format yet (no hardware): the short form; STATUS4DLG serves both.
        {1, 8, 0x8000, 4, 0x00, 0, 0, 8, "STATUS8DLG1", false},
        {1, 5, 0x0000, 4, 0x00, 0, 0, 5, "STATUS4DLG", false},
        {1, 8, 0x8000, 4, 0x18, 0, 0, 8, "STATUS8DLG", false},
        {1, 8, 0x8000, 4, 0x16, 0, 0, 8, "STATUS8DLG1", false},
        // Two and three modules: the full form when any of A, B, C has a 64-bit format.
        {2, 8, 0, 4, 0x00, 0x01, 0, 4, "STATUS2X2DLG", false},
        {2, 8, 0, 4, 0x01, 0x00, 0, 16, "STATUS16DLG", false},
        {2, 8, 0, 4, 0x00, 0x00, 0x01, 4, "STATUS16DLG1", false},
        {3, 8, 0, 4, 0x00, 0x00, 0x21, 6, "STATUS3X2DLG", false},
        {3, 8, 0, 4, 0x20, 0x00, 0x00, 24, "STATUS24DLG", false},
        {3, 8, 0, 4, 0x00, 0x00, 0x00, 6, "STATUS24DLG1", false},
        // Four modules: always the module combo.
        {4, 8, 0, 4, 0x00, 0x00, 0x00, 8, "STATUSM2DLG", true},
        {4, 8, 0, 4, 0x01, 0x01, 0x01, 9, "STATUSMDLG", true},
    };
    for (const Case& c : cases) {
        const StatusLayoutInput in{c.modules, c.inputs, c.sweepmode, c.model, {c.tp0, c.tp1, c.tp2}, c.base};
        const StatusLayout layout = ChooseStatusTemplate(in);
        EXPECT_STREQ(layout.name, c.name) << c.modules << " modules, " << c.inputs << " inputs";
        EXPECT_EQ(layout.moduleSelect, c.select) << c.name;
        bool written = false;
        for (const char* t : kStatusTemplates) written |= std::strcmp(t, layout.name) == 0;
        EXPECT_TRUE(written) << layout.name << " is no template of StatusDlg.rc";
    }
}

TEST(StatusRules, StateTextsAndValues)
{
    struct {
        uint32_t state;
        const char* text;
    } const states[] = {{0, "OFF"}, {1, "ON "}, {3, "READ OUT"}, {8, "Initializing..."},
                        {0x10, "Calibrating..."}, {0x11, "Calibrating..."}, {2, "OFF"}, {0x21, "ON "}};
    for (const auto& c : states) EXPECT_STREQ(StatusStateText(c.state), c.text) << c.state;

    char text[64];
    FormatStatusValue(text, sizeof text, 12.345, 2);
    EXPECT_STREQ(text, "12.35");
    FormatStatusValue(text, sizeof text, 12.5, 0);
    EXPECT_STREQ(text, "12");
    FormatStatusValue(text, sizeof text, -3.0, 0);
    EXPECT_STREQ(text, "-3");
    FormatStatusValue(text, sizeof text, std::numeric_limits<double>::quiet_NaN(), 2);
    EXPECT_STREQ(text, "nan");
    // A value wider than the field is cut, never written past it.
    char small[8];
    FormatStatusValue(small, sizeof small, 1e300, 0);
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST(StatusRules, DataNameIsTheBareFileName)
{
    struct {
        const char* lum;
        const char* name;
    } const cases[] = {
        {"C:\\data\\run\\RUN001.lum", "RUN001"},
        {"RUN001.lum", "RUN001"},
        {"RUN001", "RUN001"},
        {"C:\\data.d\\RUN001", "RUN001"}, // the last "." lies in a folder name: cut there first
        {"", ""},
        {nullptr, ""},
    };
    char out[kStatusDataNameChars];
    for (const auto& c : cases) {
        StatusDataName(out, c.lum, 0);
        EXPECT_STREQ(out, c.name) << (c.lum ? c.lum : "(none)");
    }
    // Longer than 119 characters: the first 119 count, and the text ends within the field.
    const std::string longName = std::string(150, 'x') + ".lum";
    StatusDataName(out, longName.c_str(), 0);
    EXPECT_EQ(std::strlen(out), 119u);
    StatusDataName(out, "RUN001.lum", 8);
    EXPECT_STREQ(out, "Please wait...");
    StatusDataName(out, "RUN001.lum", 0x10);
    EXPECT_STREQ(out, "Please wait...");
}

TEST(StatusRules, RowsOfTheFourModuleTemplatesFollowTheSelectedModule)
{
    EXPECT_EQ(StatusRow(1, 2, false, 0), 1); // two modules: row 1 is B1
    EXPECT_EQ(StatusRow(2, 2, false, 0), 2); // and row 2 is A2
    EXPECT_EQ(StatusRow(6, 4, true, 2), 1);  // C2
    EXPECT_EQ(StatusRow(5, 4, true, 2), -1);
    EXPECT_EQ(StatusRow(-1, 4, false, 0), -1);
}
