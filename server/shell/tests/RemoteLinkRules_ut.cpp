#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "RemotePort.h"

namespace {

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

// The dialog's texts: accepted values change the record, others keep the old value; the file
// is written in its order.
TEST(PortexDialog, AcceptedTextsAndTheFileTheyWrite)
{
    struct Case {
        PortexDlgTexts texts;
        const char* file;
    };
    const auto texts = [](bool portOk, int port, const char* baud, bool dbitsOk, int dbits, const char* stop,
                          const char* parity) {
        PortexDlgTexts t;
        t.portValid = portOk;
        t.port = port;
        t.baud = baud;
        t.databitsValid = dbitsOk;
        t.databits = dbits;
        t.stopbits = stop;
        t.parity = parity;
        return t;
    };
    // The record before: echo 1, COM2, 9600 baud, 8 data bits, two stop bits, even parity.
    const Case cases[] = {
        {texts(true, 4, "115200", true, 7, "1.5", "O"), "/echo=1\n/com4\n/baud=115200\n/dbits=7\n/sbits=1.5\n/par=o\n"},
        {texts(true, 1, "300", true, 8, "1", "n"), "/echo=1\n/com1\n/baud=300\n/dbits=8\n/sbits=1\n/par=n\n"},
        {texts(true, 5, "9601", true, 9, "3", "x"), "/echo=1\n/com2\n/baud=9600\n/dbits=8\n/sbits=1\n/par=e\n"},
        {texts(true, 0, "", true, 6, "2", "S"), "/echo=1\n/com2\n/baud=9600\n/dbits=8\n/sbits=2\n/par=s\n"},
        {texts(false, 3, "12345678", false, 7, "1.55", ""), "/echo=1\n/com2\n/baud=9600\n/dbits=8\n/sbits=1\n/par=e\n"},
        // Cut to seven characters: "0000300".
        {texts(true, -1, "00003001", true, 7, "1.5x", "m"), "/echo=1\n/com2\n/baud=300\n/dbits=7\n/sbits=1\n/par=m\n"},
        {texts(true, 2, "x300", true, 8, "", "M"), "/echo=1\n/com2\n/baud=9600\n/dbits=8\n/sbits=1\n/par=m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RemoteLinkSettings s = Defaults();
        s.port = 1;
        s.stopbits = 2;
        s.parity = 'e';
        AcceptPortexTexts(c.texts, s);
        EXPECT_EQ(PortexInfSettingsLines(s), c.file);
    }
    EXPECT_EQ(PortexInfUseLine(0), "/use=0\n");
    EXPECT_EQ(PortexInfUseLine(1), "/use=1\n");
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
