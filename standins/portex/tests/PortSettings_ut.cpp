// The record as the stand-in takes it: accepted values and refusals.
#include <gtest/gtest.h>

#include "PortSettings.h"

namespace {

RemoteLineSlot gSlot;
// Only the address matters here: the record reader is expected to pass it on unchanged, and any
// non-null pointer will do.
int gWindow;

// Every field holds an accepted value, so a refusal case that changes one field can fail for that
// reason alone.
RemoteLinkSettings Defaults()
{
    RemoteLinkSettings r = {};
    r.use = 1;
    // Ports count from zero, so 0 is COM1.
    r.port = 0;
    r.baud = 9600;
    r.databits = 8;
    r.stopbits = 1;
    r.parity = 'n';
    r.echo = 1;
    r.window = &gWindow;
    r.commandslot = &gSlot;
    return r;
}

TEST(PortSettings, AcceptedValues)
{
    struct Case {
        int port, databits, stopbits, parity, echo;
        // Expected values follow the Win32 DCB codes, not the record's own: stop codes 1, 2, 3
        // become 0, 2, 1 (1.5 stop bits is DCB code 1), and parity n, o, e, m, s in either case
        // becomes 0 to 4.
        int dcbStop, dcbParity;
        portex::Echo wantEcho;
    } cases[] = {
        {0, 8, 1, 'n', 1, 0, 0, portex::Echo::Line},
        {3, 7, 2, 'O', 2, 2, 1, portex::Echo::Character},
        {1, 8, 3, 'e', 0, 1, 2, portex::Echo::None},
        {2, 8, 1, 'M', 3, 0, 3, portex::Echo::Line},
        {0, 8, 1, 's', 1, 0, 4, portex::Echo::Line},
        {0, 8, 1, 'N', 1, 0, 0, portex::Echo::Line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " parity " << char(c.parity));
        RemoteLinkSettings r = Defaults();
        r.port = c.port;
        r.databits = c.databits;
        r.stopbits = c.stopbits;
        r.parity = c.parity;
        r.echo = c.echo;
        // Differs from the default 9600 and does not fit in 16 bits, so a truncated or ignored
        // rate would show.
        r.baud = 115200;
        portex::PortSettings s;
        ASSERT_TRUE(portex::ReadPortSettings(r, s));
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.baud, 115200u);
        EXPECT_EQ(s.databits, c.databits);
        EXPECT_EQ(s.stopbits, c.dcbStop);
        EXPECT_EQ(s.parity, c.dcbParity);
        EXPECT_EQ(s.echo, c.wantEcho);
        EXPECT_EQ(s.window, &gWindow);
        EXPECT_EQ(s.commandslot, &gSlot);
    }
}

TEST(PortSettings, Refusals)
{
    // Each row breaks one rule. 0x100 + 'n' has 'n' as its low byte, so it catches a parity
    // narrowed to a char before the check.
    struct Case {
        const char* name;
        void (*change)(RemoteLinkSettings&);
    } cases[] = {
        {"use off", [](RemoteLinkSettings& r) { r.use = 0; }},
        {"port -1 (\"/com0\")", [](RemoteLinkSettings& r) { r.port = -1; }},
        {"port 8 (\"/com9\")", [](RemoteLinkSettings& r) { r.port = 8; }},
        {"port 4", [](RemoteLinkSettings& r) { r.port = 4; }},
        {"6 data bits", [](RemoteLinkSettings& r) { r.databits = 6; }},
        {"9 data bits", [](RemoteLinkSettings& r) { r.databits = 9; }},
        {"stop code 0", [](RemoteLinkSettings& r) { r.stopbits = 0; }},
        {"stop code 4", [](RemoteLinkSettings& r) { r.stopbits = 4; }},
        {"parity x", [](RemoteLinkSettings& r) { r.parity = 'x'; }},
        {"parity beyond a byte", [](RemoteLinkSettings& r) { r.parity = 0x100 + 'n'; }},
        {"parity zero", [](RemoteLinkSettings& r) { r.parity = 0; }},
        {"no window", [](RemoteLinkSettings& r) { r.window = nullptr; }},
        {"no command slot", [](RemoteLinkSettings& r) { r.commandslot = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteLinkSettings r = Defaults();
        c.change(r);
        portex::PortSettings s;
        // A marker no accepted record can yield; it must survive the refusal, showing that the
        // output is left alone.
        s.port = 77;
        EXPECT_FALSE(portex::ReadPortSettings(r, s));
        EXPECT_EQ(s.port, 77); // nothing taken
    }
}

TEST(PortSettings, AnswerLimit)
{
    EXPECT_EQ(portex::AnswerLimitMs(nullptr), portex::kDefaultAnswerLimitMs);
    EXPECT_EQ(portex::AnswerLimitMs("300"), 300u);
    // One day in milliseconds (24 * 60 * 60 * 1000) is the largest limit taken.
    EXPECT_EQ(portex::AnswerLimitMs("86400000"), 86400000u);
    // Bad text gives the default rather than a clamped or partly parsed number: "12x" is not 12,
    // and one past the day is not cut back to it. The last string exceeds 64 bits, so it covers
    // overflow while parsing.
    for (const char* bad : {"", "0", "-5", "12x", " 5", "86400001", "99999999999999999999"})
        EXPECT_EQ(portex::AnswerLimitMs(bad), portex::kDefaultAnswerLimitMs) << bad;
}

} // namespace
