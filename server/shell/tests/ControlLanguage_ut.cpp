// The keyword table of the control language: matching in its order, the compare lengths and
// the lines that match nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "CommandFixture.h"
#include "ControlLanguage.h"
#include "Doubles.h"
#include "Interpreter.h"
#include "Settings.h"

namespace {

std::string Cased(const char* text, int (*change)(int))
{
    std::string s = text;
    for (char& c : s) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return s;
}

int Alternate(int c)
{
    static bool upper;
    upper = !upper;
    return upper ? std::toupper(c) : std::tolower(c);
}

} // namespace

// Each keyword, as a line of its own in any case, finds its own entry: no earlier row hides it,
// so every longer keyword stands before its prefix.
TEST(KeywordTable, EveryKeywordFindsItsOwnRowInAnyCase)
{
    size_t count = 0;
    const ControlKeyword* rows = ControlKeywords(count);
    ASSERT_EQ(rows[count - 1].row, 76);
    for (size_t i = 0; i < count; ++i) {
        const ControlKeyword& k = rows[i];
        for (int (*change)(int) : {static_cast<int (*)(int)>(std::tolower), static_cast<int (*)(int)>(std::toupper), Alternate})
            EXPECT_EQ(MatchControlKeyword(Cased(k.keyword, change).c_str()), &k) << k.keyword;
    }
}

TEST(KeywordTable, ComparesTheCharactersTheLanguageSays)
{
    const struct {
        const char* line;
        const char* keyword; // null: no row
    } cases[] = {
        {"START", "start"},
        {"startX", "start"},
        {"start2", "start2"},
        {"startall", "startall"},
        {"haltX", "halt"},
        {"gtxreXYZ", "gtxreset"},            // 5 characters compared
        {"gtxrXYZ", nullptr},
        {"CLOSEAL", "CLOSEALL"},             // 7
        {"CLOSEALLX", "CLOSEALL"},
        {"ramtest", "ramtest"},
        {"ramtest x", "r"},                  // "ramtest" is the whole line; otherwise a register read
        {"countertest more", "countertest"}, // 11, its own length
        {"beep", "beep "},                   // 4
        {"beepX", "beep "},
        {"wait 5", "w"},                     // every other line starting with w or r
        {"readme", "r"},
        {"Rx 3", "rx"},
        {"reep 2", "reep"},
        {"run go.ctl", "run "},
        {"RROI(1,2)", "RROI("},
        {"?anything", "?"},
        {"zm_c", "ZM_C"},
        {"onstart offline", "onstart off"},
        {"onstart of", "onstart "},
        {"FITROIS ZM_A", "FITROIS ZM_"},
        {"DELETEALLROIS ZM_", "DELETEALLROIS ZM_"},
        {"DELETEALLROIS ZM", "DELETEALLROIS"},
        {"if(odd)start", "if(odd)"},
        {" start", nullptr}, // no blank skipped
        {"", nullptr},
        {"xyz", nullptr},
        {"ZM_E", nullptr},
        {"stop", nullptr},
    };
    for (const auto& c : cases) {
        const ControlKeyword* k = MatchControlKeyword(c.line);
        if (!c.keyword) {
            EXPECT_EQ(k, nullptr) << c.line;
        } else {
            ASSERT_NE(k, nullptr) << c.line;
            EXPECT_STREQ(k->keyword, c.keyword) << c.line;
        }
    }
}

TEST_F(CommandTest, ALineThatMatchesNothingGivesZeroAndLeavesTheReply)
{
    for (const char* line : {"", " start", "xyz", "ZM_E", "stop"}) {
        char buffer[16] = "untouched";
        EXPECT_EQ(ExecCmd(line, 0, buffer, sizeof buffer), 0) << line;
        EXPECT_STREQ(buffer, "untouched") << line;
    }
    EXPECT_EQ(ExecCmd(nullptr, 0, nullptr, 0), 0);
    EXPECT_TRUE(Calls().empty());
}

// The reply never passes the caller's size and is always terminated; a text that does not fit
// is cut.
TEST_F(CommandTest, RepliesStayWithinTheBuffer)
{
    const struct {
        size_t size;
        const char* expected;
    } cases[] = {{sizeof(char[32]) - 1, "1.235"}, {6, "1.235"}, {4, "1.2"}, {1, ""}};
    for (const auto& c : cases) {
        char buffer[32];
        std::memset(buffer, 'Z', sizeof buffer);
        ExecCmd("Sversion", 0, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        EXPECT_EQ(buffer[c.size], 'Z') << c.size;
    }
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    ExecCmd("Sversion", 0, buffer, 0); // size 0: no reply buffer
    EXPECT_EQ(buffer[0], 'Z');
}

// ExecCmdLine tries the line as a setting first.
TEST_F(CommandTest, ExecCmdLineAnswersSettingsItselfAndHandsCommandsOn)
{
    char buffer[32] = "";
    int index = 2;
    EXPECT_EQ(ExecCmdLine("roimin=12", &index, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "OK");
    EXPECT_EQ(gSetting[2].roimin, 12);
    EXPECT_EQ(ExecCmdLine("start", &index, buffer, sizeof buffer), -1);
    EXPECT_TRUE(Called(Posted(109)));
    buffer[0] = '\0';
    EXPECT_EQ(ExecCmdLine("; a comment", &index, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "OK");
}
