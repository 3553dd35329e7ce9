#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "FieldSlips.h"
#include "RemotePort.h"
#include "resource.h"

namespace {

// The text of number field `id` among the dialog's texts.
std::string& Field(PortexDlgTexts& t, int id)
{
    switch (id) {
    case IDC_PORTEX_PORT: return t.port;
    case IDC_PORTEX_BAUD: return t.baud;
    case IDC_PORTEX_DATABITS: return t.databits;
    default: return t.stopbits;
    }
}

RemoteLinkSettings Defaults()
{
    RemoteLinkSettings s;
    static RemoteLineSlot slot;
    RemoteLinkDefaults(s, reinterpret_cast<void*>(0x1234), &slot);
    return s;
}

} // namespace

TEST(PortexInf, DefaultsCarryTheWindowAndTheSlot)
{
    const RemoteLinkSettings s = Defaults();
    EXPECT_EQ(s.use, 0);
    EXPECT_EQ(s.echo, kEchoLine);
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.baud, 9600u);
    EXPECT_EQ(s.databits, 8);
    EXPECT_EQ(s.stopbits, 1);
    EXPECT_EQ(s.parity, 'n');
    EXPECT_EQ(s.reserved, 0);
    EXPECT_EQ(s.window, reinterpret_cast<void*>(0x1234));
    EXPECT_NE(s.commandslot, nullptr);
}

// Every key in either case, the 1.5 rule, the values taken as they stand, lines ignored.
TEST(PortexInf, LinesSetTheirField)
{
    struct Case {
        const char* line;
        int32_t RemoteLinkSettings::*field; // null: nothing changes
        int32_t value;
    };
    const Case cases[] = {
        {"/use=1\n", &RemoteLinkSettings::use, 1},
        {"/USE=1", &RemoteLinkSettings::use, 1},
        {"/echo=2\n", &RemoteLinkSettings::echo, 2},
        {"/Echo=3", &RemoteLinkSettings::echo, 3},   // both bits: kept, the library takes line echo
        {"/echo=0", &RemoteLinkSettings::echo, 0},
        {"/com2\n", &RemoteLinkSettings::port, 1},
        {"/COM4", &RemoteLinkSettings::port, 3},
        {"/com9", &RemoteLinkSettings::port, 8},     // the library refuses it
        {"/com0", &RemoteLinkSettings::port, -1},
        {"/par=e\n", &RemoteLinkSettings::parity, 'e'},
        {"/PAR=O", &RemoteLinkSettings::parity, 'O'},
        {"/dbits=7\n", &RemoteLinkSettings::databits, 7},
        {"/DBITS=8", &RemoteLinkSettings::databits, 8},
        {"/dbits=x", nullptr, 0},
        {"/sbits=1.5\n", &RemoteLinkSettings::stopbits, 3},
        {"/SBITS=1.5", &RemoteLinkSettings::stopbits, 3},
        {"/sbits=2\n", &RemoteLinkSettings::stopbits, 2},
        {"/sbits=1", &RemoteLinkSettings::stopbits, 1},
        {"/sbits=", nullptr, 0},
        {"; a comment", nullptr, 0},
        {"use=1", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RemoteLinkSettings s = Defaults();
        s.stopbits = 2; // so that "/sbits=1" shows
        RemoteLinkSettings expected = s;
        if (c.field) expected.*c.field = c.value;
        ParsePortexLine(c.line, s);
        EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
    }
    RemoteLinkSettings s = Defaults();
    ParsePortexLine("/baud=115200\n", s);
    EXPECT_EQ(s.baud, 115200u);
    ParsePortexLine("/Baud=fast", s);
    EXPECT_EQ(s.baud, 115200u);
}

TEST(PortexInf, FileIsReadLineByLineAndAMissingFileKeepsTheDefaults)
{
    const char* name = "portexinf_ut.inf";
    std::remove(name);
    gRemote.settings = Defaults();
    EXPECT_EQ(ReadPortexInf(name), 1);
    EXPECT_EQ(gRemote.settings.baud, 9600u);

    // The rest of an over-long line is no line of its own.
    const std::string longLine = "; " + std::string(300, 'x') + "/use=1\n";
    FILE* f = std::fopen(name, "w");
    ASSERT_NE(f, nullptr);
    std::fputs(("/echo=2\r\n/com3\n/baud=19200\n/dbits=7\n/sbits=1.5\n/par=o\n" + longLine).c_str(), f);
    std::fclose(f);
    EXPECT_EQ(ReadPortexInf(name), 0);
    const RemoteLinkSettings& s = gRemote.settings;
    EXPECT_EQ(s.echo, 2);
    EXPECT_EQ(s.port, 2);
    EXPECT_EQ(s.baud, 19200u);
    EXPECT_EQ(s.databits, 7);
    EXPECT_EQ(s.stopbits, 3);
    EXPECT_EQ(s.parity, 'o');
    EXPECT_EQ(s.use, 0);
    std::remove(name);
}

// The dialog's texts taken into the record, and the file they write in its order.
TEST(PortexDialog, AcceptedTextsAndTheFileTheyWrite)
{
    struct Case {
        PortexDlgTexts texts;
        const char* file;
    };
    // The record before: echo 1, COM2, 9600 baud, 8 data bits, two stop bits, even parity.
    const Case cases[] = {
        {{"4", "115200", "7", "1.5", "O"}, "/echo=1\n/com4\n/baud=115200\n/dbits=7\n/sbits=1.5\n/par=o\n"},
        {{"1", "300", "8", "1", "n"}, "/echo=1\n/com1\n/baud=300\n/dbits=8\n/sbits=1\n/par=n\n"},
        {{" 3 ", "256000", "8", "2", "S"}, "/echo=1\n/com3\n/baud=256000\n/dbits=8\n/sbits=2\n/par=s\n"},
        // A parity that is no parity letter keeps the old one.
        {{"2", "9600", "8", "2.0", "x"}, "/echo=1\n/com2\n/baud=9600\n/dbits=8\n/sbits=2\n/par=e\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RemoteLinkSettings s = Defaults();
        s.port = 1;
        s.stopbits = 2;
        s.parity = 'e';
        PortexDlgTexts texts = c.texts;
        for (const FieldRule& rule : PortexFields()) EXPECT_EQ(PortexRefusal(rule.id, Field(texts, rule.id)), "") << rule.name;
        AcceptPortexTexts(c.texts, s);
        EXPECT_EQ(PortexInfSettingsLines(s), c.file);
    }
    EXPECT_EQ(PortexInfUseLine(0), "/use=0\n");
    EXPECT_EQ(PortexInfUseLine(1), "/use=1\n");
}

// Every number field of the dialog's table refuses every slip, and a value within its limits
// that the link does not offer, with the field named; a refused text changes nothing.
TEST(PortexDialog, EveryNumberFieldRefusesEverySlipWithTheFieldNamed)
{
    const std::map<std::string, std::vector<std::string>> notOffered = {
        {"Baud", {"9601", "1000", "00003001"}}, {"Stopbits", {"1.25", "1.55"}}};
    for (const FieldRule& rule : PortexFields()) {
        SCOPED_TRACE(rule.name);
        std::vector<std::string> slips = FieldSlips(rule);
        if (const auto more = notOffered.find(rule.name); more != notOffered.end())
            slips.insert(slips.end(), more->second.begin(), more->second.end());
        for (const std::string& slip : slips) {
            const std::string refusal = PortexRefusal(rule.id, slip);
            EXPECT_EQ(refusal.rfind(std::string(rule.name) + ": ", 0), 0u) << "\"" << slip << "\": " << refusal;
            EXPECT_NE(refusal.find("nothing was changed"), std::string::npos) << refusal;
            // The record's own texts with the slip in the field: the record stays as it was.
            RemoteLinkSettings s = Defaults();
            const std::string before = PortexInfSettingsLines(s);
            PortexDlgTexts texts{std::to_string(s.port + 1), std::to_string(s.baud), std::to_string(s.databits),
                                 StopBitsText(s.stopbits), ParityText(s.parity)};
            Field(texts, rule.id) = slip;
            AcceptPortexTexts(texts, s);
            EXPECT_EQ(PortexInfSettingsLines(s), before) << "\"" << slip << "\"";
        }
    }
}

TEST(PortexDialog, EchoBoxesExcludeEachOtherAndTextsShowTheRecord)
{
    const struct {
        int32_t echo, afterLine, afterCharacter;
    } cases[] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {3, 2, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ToggleEchoLine(c.echo), c.afterLine) << c.echo;
        EXPECT_EQ(ToggleEchoCharacter(c.echo), c.afterCharacter) << c.echo;
    }
    EXPECT_STREQ(StopBitsText(1), "1");
    EXPECT_STREQ(StopBitsText(2), "2");
    EXPECT_STREQ(StopBitsText(3), "1.5");
    EXPECT_STREQ(StopBitsText(7), "1");
    EXPECT_STREQ(ParityText('O'), "o");
    EXPECT_STREQ(ParityText('e'), "e");
    EXPECT_STREQ(ParityText('M'), "m");
    EXPECT_STREQ(ParityText('s'), "s");
    EXPECT_STREQ(ParityText('x'), "n");
}
