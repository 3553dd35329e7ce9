// What the peer sees for a stream of received bytes: echo, answers, refusals, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLinkIo.h"
#include "LineAssembly.h"

using portex::Echo;
using portex_test::FakeLinkIo;

namespace {

struct StreamCase {
    const char* name;
    int echoBits;
    std::vector<std::string> chunks; // as the port returns them
    std::string peerSees;
    std::vector<std::string> lines;  // what reached the server
};

const std::string k79(79, 'x');
const std::string k80(80, 'x');

std::vector<StreamCase> StreamCases()
{
    using namespace std::string_literals;
    return {
        {"one line, CR", 0, {"start\r"}, "R(start)\r\n", {"start"}},
        {"CR LF makes one line", 0, {"a\r\n"}, "R(a)\r\n", {"a"}},
        {"LF alone", 0, {"a\n"}, "R(a)\r\n", {"a"}},
        {"empty lines ignored", 0, {"\r\n\n\r"}, "", {}},
        {"line split over reads", 0, {"sta", "rt", "\r"}, "R(start)\r\n", {"start"}},
        {"no end, not run", 2, {"half"}, "half", {}},
        {"character echo", 2, {"ab\r"}, "ab\r\nR(ab)\r\n", {"ab"}},
        {"line echo", 1, {"ab\r\n"}, "ab\r\nR(ab)\r\n", {"ab"}},
        {"both echo bits: line echo", 3, {"ab\r"}, "ab\r\nR(ab)\r\n", {"ab"}},
        {"higher bits ignored", 4, {"ab\r"}, "R(ab)\r\n", {"ab"}},
        {"zero bytes dropped", 2, {"a\0b\0\r"s}, "ab\r\nR(ab)\r\n", {"ab"}},
        {"empty reply is CR LF", 0, {"-x\r"}, "\r\n", {"-x"}},
        {"a line that wrote itself gets nothing more", 0, {"?\r"}, "report\r\n", {"?"}},
        {"server not answering", 0, {"!slow\r"}, "server not answering\r\n", {"!slow"}},
        // The next line is taken (and echoed) only after the answer of the first has gone.
        {"two lines in one read", 2, {"a\rb\r"}, "a\r\nR(a)\r\nb\r\nR(b)\r\n", {"a", "b"}},
        {"79 characters run", 0, {k79 + "\r"}, "R(" + k79 + ")\r\n", {k79}},
        {"80 characters refused", 0, {k80 + "\r"}, "line too long\r\n", {}},
        {"refused line, line echo", 1, {k80 + "\r"}, "line too long\r\n", {}},
        {"refused line, character echo: 79 echoed", 2, {k80 + "yy\r"}, k79 + "\r\nline too long\r\n", {}},
        {"rest of a refused line dropped", 0, {k80, "more\r", "ok\r"}, "line too long\r\nR(ok)\r\n", {"ok"}},
        {"zero bytes do not count", 0, {k79 + "\0\0\r"s}, "R(" + k79 + ")\r\n", {k79}},
    };
}

TEST(LineAssembly, WhatThePeerSees)
{
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        FakeLinkIo io(c.chunks);
        portex::RunReceiver(io, portex::EchoFromBits(c.echoBits));
        EXPECT_EQ(io.sent, c.peerSees);
        EXPECT_EQ(io.lines, c.lines);
        EXPECT_EQ(io.emptySends, 0);
    }
}

// Every byte value but zero, CR and LF passes into the line unchanged.
TEST(LineAssembly, EveryOtherByteValuePasses)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') all += static_cast<char>(b);
    std::vector<std::string> chunks;
    std::vector<std::string> want;
    for (size_t i = 0; i < all.size(); i += portex::kMaxLine) {
        want.push_back(all.substr(i, portex::kMaxLine));
        chunks.push_back(want.back() + "\n");
    }
    FakeLinkIo io(chunks);
    portex::RunReceiver(io, Echo::Character);
    EXPECT_EQ(io.lines, want);
    EXPECT_EQ(io.sent.substr(0, want[0].size()), want[0]);
}

// A close while lines wait: the line being run gets its answer, the next is never run.
TEST(LineAssembly, NoLineRunsAfterStop)
{
    FakeLinkIo io({"a\rb\rc\r"});
    io.stopAfterLines = 1;
    portex::RunReceiver(io, Echo::None);
    EXPECT_EQ(io.lines, std::vector<std::string>{"a"});
    EXPECT_EQ(io.sent, "R(a)\r\n");
}

// A close right after a line's echo went out: that line is still run and answered (the peer
// saw it taken); the next one is neither echoed nor run.
TEST(LineAssembly, ALineWhoseEchoWentOutIsRunThoughTheLinkCloses)
{
    for (const Echo echo : {Echo::Line, Echo::Character}) {
        SCOPED_TRACE(static_cast<int>(echo));
        FakeLinkIo io({"a\rb\r"});
        io.stopAfterSends = 1;
        portex::RunReceiver(io, echo);
        EXPECT_EQ(io.lines, std::vector<std::string>{"a"});
        EXPECT_EQ(io.sent, "a\r\nR(a)\r\n");
    }
}

TEST(LineAssembly, AnswerRules)
{
    portex::CommandResult r;
    // One line end after every reply, whether the reply ends its last line itself or not.
    const struct {
        const char* reply;
        const char* answer;
    } cases[] = {
        {"OK", "OK\r\n"},
        {"", "\r\n"},
        {"A #100\t0\t0\t7e3080 0\r\n", "A #100\t0\t0\t7e3080 0\r\n"},
        {"[A #100 0]\r\n5\t1\r\n", "[A #100 0]\r\n5\t1\r\n"},
        {"failed\n", "failed\r\n"},
        {"0001\n0002\n", "0001\n0002\r\n"},
        {"\r\n", "\r\n"},
        {"two ends\r\n\r\n", "two ends\r\n\r\n"},
        {"cr\r", "cr\r\r\n"},
    };
    for (const auto& c : cases) {
        r.reply = c.reply;
        EXPECT_EQ(portex::AnswerFor(r), c.answer) << c.reply;
    }
    r.reply = "OK";
    r.kind = portex::CommandResult::WroteItself;
    EXPECT_EQ(portex::AnswerFor(r), "");
    r.kind = portex::CommandResult::NotAnswering;
    EXPECT_EQ(portex::AnswerFor(r), "server not answering\r\n");
}

} // namespace
