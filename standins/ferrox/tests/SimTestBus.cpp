/*
 * Plays the part of a host program towards a simulated bus: register traffic goes out as small
 * packets, event data comes back as bulk bytes, and free functions check those bytes. OpenAll or
 * Open must come first, because they fill the table that later calls pass to the bus. A run then
 * goes through Program, ResetFifo, Arm, some passing of time, Stop and Drain. The drained bytes
 * can go to CountStream and CompareWithControl for totals, or through Words to DecodeWord for
 * single fields. The bus, the control block and the clock are shared by all these calls.
 */
#include "SimTestBus.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "SimFormats.h"

// A line put before every test's configuration: the build of the tests that checks the sweeps
// made by the reading call says "fast=0".
#ifdef FERROX_TEST_INLINE
#define FERROX_TEST_CONFIG "fast=0\n"
#else
#define FERROX_TEST_CONFIG ""
#endif

namespace ferrox::test {

namespace {
int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

SimTestBus::SimTestBus(const std::string& config, bool realClock)
    : realClock_(realClock), control_(std::make_unique<FerroxControlBlock>())
{
    std::memset(control_.get(), 0, sizeof *control_);
    // The lambdas capture this, so the object must stay at its address while the bus exists. On
    // the test clock a sleep returns at once and only moves the time forward.
    SimClock c{[this] { return clock_.ns; }, [this](int ms) { clock_.AdvanceMs(ms); }};
    if (realClock) c = SimClock{SteadyNs, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
    bus_ = std::make_unique<SimBus>(c, control_.get());
    bus_->Configure(FERROX_TEST_CONFIG + config);
}

void SimTestBus::Wait(double ms)
{
    if (realClock_) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms * 1000)));
    else clock_.AdvanceMs(ms);
}

intptr_t SimTestBus::Open(int m) { return bus_->Open(m, table_); }

int SimTestBus::OpenAll()
{
    // Clears the count in the first four bytes before the modules are opened; the name is copied
    // afterwards so that the clearing can't wipe it.
    std::memset(table_, 0, 64);
    std::strcpy(reinterpret_cast<char*>(table_) + kTableFpgaName, "veror_fpga_03_54.bin");
    for (int m = 0; m < 4; ++m) Open(m);
    uint32_t n;
    std::memcpy(&n, table_, 4);
    return static_cast<int>(n);
}

int SimTestBus::Write(int m, unsigned n, uint16_t v)
{
    // A packet is the value followed by the register number with the top bit set: value 1 for
    // register 0x19 goes out as 0x0001, 0x8019.
    uint16_t w[2] = {v, static_cast<uint16_t>(0x8000 + n)};
    uint32_t t = 0;
    return bus_->Write(m, table_, w, 4, &t);
}

// Asks for four neighbouring registers and picks the answer by its number, not its place. A
// failure or a missing answer gives 0xFFFF, which a register may also hold, so callers that must
// tell a bus failure apart need status.
uint16_t SimTestBus::Read(int m, unsigned n, int* status)
{
    uint16_t b = n & ~3u;
    // Moves the group up by one when n ends a block of four: n = 6 asks for 4 to 7, n = 7 asks for
    // 5 to 8. The wanted register is thus never the last of the group.
    if ((n & 3) == 3) b = static_cast<uint16_t>(b + 1);
    uint16_t req[8] = {0, b, 0, uint16_t(b + 1), 0, uint16_t(b + 2), 0, uint16_t(b + 3)};
    uint32_t t = 0;
    int st = bus_->Write(m, table_, req, 16, &t);
    uint8_t rec[4 + 16];
    uint32_t len = 16;
    std::memcpy(rec, &len, 4);
    if (st == 0) st = bus_->Read(m, table_, rec, &t);
    if (status) *status = st;
    for (uint32_t i = 0; st == 0 && i < t / 4; ++i) {
        uint16_t v, r;
        std::memcpy(&v, rec + 4 + 4 * i, 2);
        std::memcpy(&r, rec + 6 + 4 * i, 2);
        if (r == n) return v;
    }
    return 0xFFFF;
}

// Splits v over three consecutive registers, lowest 16 bits first; bits from 48 up are dropped.
static void Write48(SimTestBus& b, int m, unsigned first, uint64_t v)
{
    for (unsigned i = 0; i < 3; ++i) b.Write(m, first + i, static_cast<uint16_t>(v >> (16 * i)));
}

void SimTestBus::Program(int m, const RunSetup& s)
{
    Write(m, 0x07, 0x0001);
    Write48(*this, m, 0x19, s.sweepPreset ? s.sweepPreset : 1);
    // Times take the form 2v + 1, so the default end of 1000 is written as 2001.
    Write48(*this, m, 0x10, 2 * s.first + 1);
    Write48(*this, m, 0x13, 2 * s.end + 1);
    Write48(*this, m, 0x16, 2 * s.holdoff + 1);
    Write(m, 0x21, 0);
    Write(m, 0x22, 0);
    Write(m, 0x0C, s.rise);
    Write(m, 0x0D, s.fall);
    Write(m, 0x0B, s.dacCtrl);
    Write(m, 0x3A, s.dacCtrl & 0xFF);
    Write(m, 0x39, 0);
    Write(m, 0x0F, s.timePatch & 0xFD);
    Write(m, 0x0E, s.tagMask);
}

void SimTestBus::ResetFifo(int m)
{
    uint16_t c0 = 0;
    Write(m, 0x05, 0x0020 | 0xC8);
    Write(m, 0x00, c0);
    Write(m, 0x00, c0 | 8);
    Wait(10);
    Write(m, 0x05, 0x0020);
    Write(m, 0x00, c0);
    // Polls for at most 30 waits of 10 ms, then goes on even if the bit has not appeared.
    for (int i = 0; i < 30 && !(Read(m, 6) & 0x4000); ++i) Wait(10);
    Write(m, 0x00, c0 | 1);
    // Leftover data is read and thrown away so that it can't be counted in the next run.
    std::vector<uint8_t> rest = Drain(m, 1024);
    (void)rest;
}

void SimTestBus::Arm(int m, const RunSetup& s)
{
    uint16_t ctrl = 0x0001;
    if (s.sweepPreset) {
        ctrl |= 0x0010;
        Write(m, 0x07, ctrl & ~0x10);
        Write(m, 0x07, ctrl); // load the sweep preset
    }
    Write(m, 0x05, s.clock);
    Write48(*this, m, 0x25, s.rtPreset);
    Write48(*this, m, 0x28, s.ltPreset);
    // Pulses bit 0x100 once both presets are in their registers, then restores the plain clock
    // value.
    Write(m, 0x05, s.clock | 0x100);
    Write(m, 0x05, s.clock);
    Write(m, 0x00, static_cast<uint16_t>(1 | s.ctrl0Extra));
    // Swaps bit 0 for bit 1 and keeps the sweep preset bit: with sweep and rtPreset set, 0x0011
    // becomes 0x0012 and then 0x0412. This write comes last, after the presets and register 0 are
    // in place.
    ctrl = static_cast<uint16_t>((ctrl & ~1) | 0x0002);
    if (s.rtPreset) ctrl |= 0x0400;
    if (s.ltPreset) ctrl |= 0x0200;
    if (s.scalerPreset) ctrl |= 0x0100;
    Write(m, 0x07, ctrl);
}

void SimTestBus::Stop(int m)
{
    Write(m, 0x07, 0x0000);
    Write(m, 0x07, 0x0001);
}

std::vector<uint8_t> SimTestBus::RunFor(int m, const RunSetup& s, double ms)
{
    StartRun(m, s);
    clock_.AdvanceMs(ms);
    Stop(m);
    return Drain(m);
}

uint32_t SimTestBus::BulkRead(int m, uint8_t* buf, int len, int* status)
{
    uint32_t t = 0;
    int st = bus_->ReadBuf(m, table_, buf, len, &t, 500);
    if (status) *status = st;
    return t;
}

std::vector<uint8_t> SimTestBus::Drain(int m, int len)
{
    // Reads until nothing comes, then pulses the flush for the tail below one packet.
    std::vector<uint8_t> out, buf(static_cast<size_t>(len));
    bool flushed = false;
    for (;;) {
        uint32_t n = BulkRead(m, buf.data(), len);
        if (n == 0) {
            // Only an empty read after the flush ends the loop; data that follows the flush is
            // still collected. The module should be stopped first, or new data can keep the loop
            // going.
            if (flushed) return out;
            Write(m, 0x00, 0x0003);
            Write(m, 0x00, 0x0001);
            flushed = true;
            continue;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
}

uint64_t SimTestBus::Latch48(int m, unsigned first)
{
    Write(m, 0x30, 2);
    Write(m, 0x30, 0);
    uint64_t v = 0;
    for (unsigned i = 0; i < 3; ++i) v |= uint64_t(Read(m, first + i)) << (16 * i);
    return v;
}

// Here width is in bytes, from 1 to 8. An incomplete word at the end is dropped: 20 bytes at width
// 8 give two words. Narrow words leave the upper bits zero.
std::vector<uint64_t> Words(const std::vector<uint8_t>& bytes, unsigned width)
{
    std::vector<uint64_t> w(bytes.size() / width);
    for (size_t i = 0; i < w.size(); ++i) {
        uint64_t v = 0;
        std::memcpy(&v, &bytes[i * width], width);
        w[i] = v;
    }
    return w;
}

namespace {
// Bit ranges of the list-mode formats, written out from the format table (first bit, width).
struct Layout {
    uint16_t code;
    // Widths are in bits, and a field of width 0 is absent. Code (bits 0-3), edge (bit 4) and the
    // start of time (bit 5) are the same in each format, so they have no column.
    unsigned width, timeW, sweepAt, sweepW, tagAt, tagW, s1At, s1W, s2At, s2W;
};
constexpr Layout kLayouts[] = {
    {0x18, 32, 26, 0, 0, 0, 0, 0, 0, 0, 0},
    {0x1C, 32, 16, 21, 10, 0, 0, 0, 0, 0, 0},
    {0x9, 64, 38, 43, 20, 0, 0, 0, 0, 0, 0},
    {0xD, 64, 30, 35, 20, 55, 8, 0, 0, 0, 0},
    {0x11, 64, 22, 27, 20, 47, 16, 0, 0, 0, 0},
    {0x15, 64, 16, 21, 26, 47, 16, 0, 0, 0, 0},
    {0x5, 64, 42, 0, 0, 47, 16, 0, 0, 0, 0},
    {0x21, 64, 24, 29, 10, 0, 0, 39, 12, 51, 12},
    {0x29, 64, 24, 29, 10, 0, 0, 39, 24, 0, 0},
    {0x31, 64, 16, 21, 20, 0, 0, 41, 11, 52, 11},
    {0x35, 64, 16, 21, 20, 0, 0, 41, 22, 0, 0},
    {0x25, 64, 36, 0, 0, 0, 0, 41, 11, 52, 11},
    {0x2D, 64, 36, 0, 0, 0, 0, 41, 22, 0, 0},
};
uint64_t Bits(uint64_t w, unsigned at, unsigned n) { return n ? (w >> at) & ((1ull << n) - 1) : 0; }
} // namespace

StreamCounts CountStream(const std::vector<uint8_t>& bytes, uint16_t timePatch)
{
    const FormatRow f = FormatFor(timePatch, 6);
    StreamCounts c;
    for (uint64_t w : Words(bytes, f.width)) {
        ++c.words;
        const unsigned code = w & 15;
        if (code == 6) {
            ++c.starts;
            // The counter is raised before the comparison, so the first marker must carry 1; with
            // a 10-bit field the 1024th carries 0.
            if (f.sweepBits && ((w >> f.sweepPos) & FieldMask(f.sweepBits)) != (c.starts & FieldMask(f.sweepBits)))
                c.sweepsInOrder = false;
        } else if (code >= 8) {
            ++c.events;
        }
    }
    return c;
}

std::string CompareWithControl(const std::vector<uint8_t>& bytes, uint16_t timePatch, const FerroxModuleControl& c)
{
    const StreamCounts s = CountStream(bytes, timePatch);
    std::string out;
    // Collects each mismatch instead of stopping at the first, so one failure shows all the
    // counters that disagree.
    auto check = [&](bool ok, const char* what, uint64_t got, uint64_t want) {
        if (!ok) out += std::string(what) + ": " + std::to_string(got) + " against " + std::to_string(want) + "\n";
    };
    check(s.sweepsInOrder, "sweep numbers out of order", 0, 0);
    check(bytes.size() == c.BytesRead, "bytes received, BytesRead", bytes.size(), c.BytesRead);
    check(s.words == c.WordsRead, "words received, WordsRead", s.words, c.WordsRead);
    check(c.WordsDropped == 0, "WordsDropped", c.WordsDropped, 0);
    check(c.WordsRead == c.WordsGenerated, "WordsRead, WordsGenerated", c.WordsRead, c.WordsGenerated);
    check(s.starts == c.Sweeps, "start markers, Sweeps", s.starts, c.Sweeps);
    check(s.events == c.Events, "events, Events", s.events, c.Events);
    return out;
}

bool DecodeWord(uint16_t timePatch, int speed, uint64_t w, Decoded* out)
{
    Layout l{};
    if (timePatch == 0x1) {
        // In this format the tag width depends on speed and takes its bits from the time: speed 3
        // gives 50 time bits from bit 5 and 8 tag bits from bit 55, ending just below the top bit.
        unsigned tags = speed == 3 ? 8 : speed == 4 ? 7 : speed == 5 ? 6 : 5;
        l = {0x1, 64, 58 - tags, 0, 0, 63 - tags, tags, 0, 0, 0, 0};
    } else {
        bool found = false;
        for (const Layout& x : kLayouts)
            if (x.code == timePatch) l = x, found = true;
        // An unknown format returns before out is touched.
        if (!found) return false;
    }
    out->code = static_cast<unsigned>(w & 15);
    out->edge = static_cast<unsigned>((w >> 4) & 1);
    out->time = Bits(w, 5, l.timeW);
    out->sweep = Bits(w, l.sweepAt, l.sweepW);
    out->tag = Bits(w, l.tagAt, l.tagW);
    out->s1 = Bits(w, l.s1At, l.s1W);
    out->s2 = Bits(w, l.s2At, l.s2W);
    out->lost = (w >> (l.width - 1)) & 1;
    return true;
}

} // namespace ferrox::test
