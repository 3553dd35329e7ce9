// Derived spectra of korv.exe under Wine on a simulated module, each checked against a
// computation of its own from the run's list file: the words after "[DATA]" are taken apart
// here by a small reader of the word formats (not the server's decoders), the first channel of
// every input in every sweep is matched, and the derived spectra are counted from those
// channels as the evaluation must count them. A shaped ROI is made here through the ROI library,
// as the display program makes one, and its points are tested with the library's own point test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KorvRoi.h"
#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kInputs = 8; // one module: input i is spectrum i, the derived spectra follow from 8

std::vector<uint32_t> Counts(int s, size_t channels)
{
    char name[32];
    std::snprintf(name, sizeof name, kCountsSectionFmt, s);
    std::vector<uint32_t> out;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return out;
    if (const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(view, &info, sizeof info);
        if (info.RegionSize >= channels * 4) {
            const auto* c = static_cast<const uint32_t*>(view);
            out.assign(c, c + channels);
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(map);
    return out;
}

// ---- The list file, read here -------------------------------------------------------------

// A word format as the list file's "time_patch=" names it: the bits of the time and of the
// sweep counter (0 bits: none).
struct WordLayout {
    unsigned code;
    int width; // bytes
    int timeBits;
    int sweepFirst;
    int sweepBits;
    int sFirst; // the counter stamps (S field)
    int sBits;
};
constexpr WordLayout kLayouts[] = {
    {0x18, 4, 26, 0, 0, 0, 0},   {0x1C, 4, 16, 21, 10, 0, 0}, {0x9, 8, 38, 43, 20, 0, 0},
    {0x5, 8, 42, 0, 0, 0, 0},    {0xD, 8, 30, 35, 20, 0, 0},  {0x11, 8, 22, 27, 20, 0, 0},
    {0x35, 8, 16, 21, 20, 41, 22},
};

struct ListEvent {
    int input;      // 0..7
    uint64_t time;  // bins after the first channel
    uint64_t sweep; // the sweep number, the counter unwrapped per input (formats with one)
};

struct ListFile {
    const WordLayout* layout = nullptr;
    std::vector<ListEvent> events; // in the order of the file
    std::map<uint64_t, uint64_t> startStamps; // sweep number -> S field of its start word
};

// Input codes of a model-6 module: 6 (with a time) and 8 are the first input, 9..15 the others;
// 6 with time 0 starts a sweep; 0..5 and 7 carry no event (1 and 2: counter words).
int InputOfCode(int code)
{
    if (code == 6) return 0;
    return code >= 8 ? code - 8 : -1;
}

// Time bins of one clock period: the first channel ("fstchan=", in periods) lies that many
// bins per unit after the sweep's start (speed code 6 of the simulated module).
constexpr uint64_t kBinsPerPeriod = 64;

// The events of a list file. In sweeps their channels count from the first channel (a model 6
// module that starts its sweeps at the start input has it at 1), and the events before it are
// not measured; time differences (`sweeps` false) take the times as they are.
ListFile ReadList(const std::string& text, bool sweeps = true)
{
    ListFile out;
    const size_t patch = text.find("time_patch=");
    const size_t data = text.find("[DATA]");
    const size_t first = text.find("\nfstchan=");
    if (patch == std::string::npos || data == std::string::npos || first == std::string::npos) return out;
    const uint64_t offset = sweeps ? std::strtoull(text.c_str() + first + 9, nullptr, 10) * kBinsPerPeriod : 0;
    const unsigned code = static_cast<unsigned>(std::strtoul(text.c_str() + patch + 11, nullptr, 16));
    for (const WordLayout& l : kLayouts)
        if (l.code == code) out.layout = &l;
    if (!out.layout) return out;
    const WordLayout& l = *out.layout;
    uint64_t last[kInputs] = {}, epoch[kInputs] = {};
    size_t at = text.find('\n', data) + 1;
    for (; at + l.width <= text.size(); at += l.width) {
        uint64_t w = 0;
        std::memcpy(&w, text.data() + at, l.width); // least significant byte first
        if (w == 0) continue;
        const int input = InputOfCode(static_cast<int>(w & 15));
        if (input < 0) continue;
        const uint64_t time = (w >> 5) & ((uint64_t{1} << l.timeBits) - 1);
        const uint64_t raw = l.sweepBits ? (w >> l.sweepFirst) & ((uint64_t{1} << l.sweepBits) - 1) : 0;
        if (raw < last[input]) epoch[input] += uint64_t{1} << l.sweepBits;
        last[input] = raw;
        if ((w & 15) == 6 && time == 0) {
            out.startStamps[epoch[input] + raw] = l.sBits ? (w >> l.sFirst) & ((uint64_t{1} << l.sBits) - 1) : 0;
            continue;
        }
        if (time < offset) continue;
        out.events.push_back({input, time - offset, epoch[input] + raw});
    }
    return out;
}

// The first channel of each input in each sweep: sweep number -> channel per input (-1 none).
using Slots = std::map<uint64_t, std::vector<int64_t>>;

Slots FirstChannels(const ListFile& list, uint64_t range)
{
    Slots slots;
    for (const ListEvent& e : list.events) {
        if (e.time >= range) continue;
        std::vector<int64_t>& slot = slots[e.sweep];
        if (slot.empty()) slot.assign(kInputs, -1);
        if (slot[e.input] < 0) slot[e.input] = static_cast<int64_t>(e.time);
    }
    return slots;
}

// ---- The shaped ROI, through the ROI library of the program folder -------------------------

template <typename F>
F Export(HMODULE library, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

class RoiLibrary {
public:
    RoiLibrary()
    {
        library_ = LoadLibraryA((ProgramFolder() + "korvroi.dll").c_str());
        if (!library_) return;
        auto open = Export<void (*)()>(library_, "OpenAllProis");
        find_ = Export<int (*)(int)>(library_, "FindEntry");
        get_ = Export<int (*)(int, ProiEntry**)>(library_, "GetRoi");
        inside_ = Export<PointInProiFn>(library_, "PointInProi");
        if (open) open();
    }
    ~RoiLibrary()
    {
        if (library_) FreeLibrary(library_);
    }
    RoiLibrary(const RoiLibrary&) = delete;
    RoiLibrary& operator=(const RoiLibrary&) = delete;

    // A polygon made here and handed to the table: the library tells the server (800), which
    // opens its view of it. The handle, or -1.
    int CreatePolygon(int display, const std::vector<ProiPoint>& vertices, const ProiRect& limits) const
    {
        auto bound = Export<SetMinSurrRectFn>(library_, "SetMinSurrRect");
        auto mask = Export<CreateRegionMaskFn>(library_, "CreateRegionMask");
        auto create = Export<int (*)(int, const RoiRegion*)>(library_, "CreateRoiFromReg");
        if (!bound || !mask || !create || vertices.empty()) return -1;
        std::vector<ProiPoint> points = vertices;
        points.push_back(vertices.front()); // each polygon closes with its first vertex
        RoiRegion region{};
        region.id = -1;
        region.shape = 3;
        region.segments = 1;
        region.points = static_cast<int32_t>(points.size());
        region.limits = limits;
        region.pointsblock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, points.size() * sizeof(ProiPoint));
        region.countsblock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(int32_t));
        int handle = -1;
        if (region.pointsblock && region.countsblock) {
            std::memcpy(GlobalLock(region.pointsblock), points.data(), points.size() * sizeof(ProiPoint));
            GlobalUnlock(region.pointsblock);
            *static_cast<int32_t*>(GlobalLock(region.countsblock)) = region.points;
            GlobalUnlock(region.countsblock);
            bound(&region);
            region.maskblock = mask(&region);
            if (region.maskblock) handle = create(display, &region);
        }
        for (HGLOBAL block : {region.maskblock, region.pointsblock, region.countsblock})
            if (block) GlobalFree(block);
        return handle;
    }

    // The entry of the ROI with this id, or null.
    const ProiEntry* Entry(int id) const
    {
        if (!find_ || !get_ || !inside_) return nullptr;
        const int slot = find_(id);
        ProiEntry* entry = nullptr;
        if (slot < 0 || get_(slot, &entry) == 0 || !entry || !entry->mask) return nullptr;
        return entry;
    }
    bool Inside(const ProiEntry* entry, int x, int y) const { return inside_(entry, x, y) != 0; }

private:
    HMODULE library_ = nullptr;
    int (*find_)(int) = nullptr;
    int (*get_)(int, ProiEntry**) = nullptr;
    PointInProiFn inside_ = nullptr;
};

// ---- The cases -----------------------------------------------------------------------------

constexpr uint64_t kRange = 4096; // every input spectrum and every derived one but the SW_
// Event times spread over the first channels, most of them below the maps' 64 columns and rows
// and a few beyond, none outside the input spectra.
const std::string kFirstChannels = "times=peaks\npeaks=32\npeakwidth=16\n";

// A run of one simulated module with derived spectra from module A's settings file.
ServerRun DerivedRun(const std::string& simulation, const std::string& setup, const std::string& settings)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\n";
    run.simulation = "devices=1\n" + simulation;
    run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\nlumname=RUN009.lum\r\n" + setup});
    run.files.push_back({"VEROR.set", settings});
    run.arguments = "/run=setup.ctl";
    return run;
}

void AcquireBriefly(const ServerProcess& server)
{
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    Sleep(300);
}

// "" when the spectrum holds the counts expected, else where it differs first.
std::string Difference(const std::vector<uint32_t>& spectrum, const std::vector<uint32_t>& expected)
{
    if (spectrum.size() != expected.size()) return "no spectrum of " + std::to_string(expected.size()) + " channels";
    for (size_t c = 0; c < expected.size(); ++c)
        if (spectrum[c] != expected[c])
            return "channel " + std::to_string(c) + ": " + std::to_string(spectrum[c]) + ", expected " +
                   std::to_string(expected[c]);
    return "";
}

uint64_t Total(const std::vector<uint32_t>& v)
{
    uint64_t t = 0;
    for (uint32_t c : v) t += c;
    return t;
}

} // namespace

// Plain sweeps, one event on every input in every sweep at random times, in a format with a
// sweep counter (the server chooses one for derived spectra). The sweep of the default settings
// is short (the times stay within the first hundred channels), so the maps take their shifts as
// set (0):
//  spectrum 8, COP of input 1 under condition 0: input 3 in its ROI [16, 48);
//  spectrum 9, MAP of inputs 1 (x) and 2 (y), 64 x 64, holding the shaped ROI 1000: a triangle
//    that this test makes through the ROI library once the server runs;
//    a value of 64 lies beyond its columns or rows and is dropped;
//  spectrum 10, MAP of inputs 4 and 5 under condition 1: spectrum 9's point in that ROI;
//  spectrum 11, SW_ of input 1: the sweep numbers of its events, one channel after the other.
TEST(DerivedProgram, DerivedSpectraEqualWhatTheListFileGives)
{
    const std::string settings = "[CHN4]\r\nroi=16 48 ;win\r\n"
                                 "[COP0] cop\r\nrange=4096\r\nactive=10008\r\nparam=80038001\r\n"
                                 "[MAP1] map\r\nrange=4096\r\nactive=33\r\nparam=80028001\r\nxdim=64\r\n"
                                 "[MAP2] gated\r\nrange=4096\r\nactive=20033\r\nparam=80058004\r\nxdim=64\r\n"
                                 "[SW_3] history\r\nrange=1024\r\nactive=a\r\nparam=80018001\r\n"
                                 "sntofs0=8\r\ncondition=1 10003 ;c0 : win\r\ncondition=2 3e80009 ;c1\r\n";
    ServerProcess server(DerivedRun("rate=2000\ncounts=fixed\nevents=1\n" + kFirstChannels, "", settings));
    ASSERT_NE(server.WaitForStartup(kStartupMs), nullptr);
    // The ROI lives while this process holds its sections, to the end of the test.
    RoiLibrary rois;
    const int handle = rois.CreatePolygon(9, {{0, 0}, {47, 0}, {0, 47}}, ProiRect{0, 63, 63, 0});
    ASSERT_EQ(handle >> 16, 1000) << "the first shaped ROI of spectrum 9";
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));

    const ListFile list = ReadList(ReadWholeFile(server.Folder() + "RUN009.lst"));
    ASSERT_NE(list.layout, nullptr) << "a list file in a format this reader knows";
    ASSERT_GT(list.layout->sweepBits, 0);
    const Slots slots = FirstChannels(list, kRange);
    ASSERT_GT(slots.size(), 100u);

    const ProiEntry* triangle = rois.Entry(1000);
    ASSERT_NE(triangle, nullptr);

    std::vector<uint32_t> cop(kRange), map(kRange), gated(kRange), history(1024);
    for (const auto& [sweep, v] : slots) {
        if (v[3] >= 16 && v[3] < 48 && v[1] >= 0) ++cop[v[1]];
        auto inMap = [](int64_t x, int64_t y) { return x >= 0 && x < 64 && y >= 0 && y < 64; };
        // A point that the map drops leaves it the value 0: the gate tests (0, 0) then.
        int x = 0, y = 0;
        if (inMap(v[1], v[2])) {
            ++map[v[2] * 64 + v[1]];
            x = static_cast<int>(v[1]);
            y = static_cast<int>(v[2]);
        }
        if (rois.Inside(triangle, x, y) && inMap(v[4], v[5])) ++gated[v[5] * 64 + v[4]];
    }
    size_t written = 0;
    for (const ListEvent& e : list.events)
        if (e.input == 1 && written < history.size()) history[written++] = static_cast<uint32_t>(e.sweep);

    EXPECT_EQ(Difference(Counts(8, kRange), cop), "");
    EXPECT_EQ(Difference(Counts(9, kRange), map), "");
    EXPECT_EQ(Difference(Counts(10, kRange), gated), "");
    EXPECT_EQ(Difference(Counts(11, history.size()), history), "");
    // The conditions did select: neither none nor all.
    EXPECT_GT(Total(cop), 0u);
    EXPECT_LT(Total(cop), slots.size());
    EXPECT_GT(Total(gated), 0u);
    EXPECT_LT(Total(gated), Total(map));
}

// A COP of input 1 gated on a ROI of input 3 that no event reaches counts nothing while input 1
// counts. The settings saved at the close keep what the condition tests, so that after a
// restart from them the COP still counts nothing, gated as before (and not left out).
TEST(DerivedProgram, AGateOnAnInputsRoiHoldsAfterARestart)
{
    std::string settings = "[CHN4]\r\nroi=4000 4090 ;far\r\n"
                           "[COP0] cop\r\nrange=4096\r\nactive=10008\r\nparam=80038001\r\n"
                           "sntofs0=8\r\ncondition=1 10003 ;c0 : far\r\n";
    for (const char* start : {"first start", "after a restart"}) {
        SCOPED_TRACE(start);
        ServerRun run = DerivedRun("rate=2000\ncounts=fixed\nevents=1\n" + kFirstChannels, "", settings);
        run.uiAnswer = "6"; // "Save Settings ?" at the close: Yes
        ServerProcess server(run);
        ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));
        EXPECT_GT(Total(Counts(1, kRange)), 100u) << "input 1 counts";
        EXPECT_EQ(Total(Counts(8, kRange)), 0u) << "the gated copy counts nothing";
        for (const std::string& line : server.LogOnlyLines()) EXPECT_EQ(line.find("Not counted"), std::string::npos) << line;
        PostMessageA(server.WaitForWindow(kWaitMs), WM_CLOSE, 0, 0);
        ASSERT_TRUE(server.WaitExit(kWaitMs));
        settings = ReadWholeFile(server.Folder() + "VEROR.set");
        ASSERT_NE(settings.find("condition=1 10003"), std::string::npos) << settings;
    }
}

// A scaler spectrum: the module stamps counter 1 (the events of its first stop input) into every
// word (format 0x35); spectrum 8 counts, for every sweep in which input 0 has an event, the
// stamp of the sweep's start word (bin size 1, no offsets).
TEST(DerivedProgram, AScalerSpectrumCountsTheStampsOfTheSweeps)
{
    const std::string settings = "[SCALER A]\r\nscstamp=1\r\nscarm=1\r\n"
                                 "[SCA0] sca\r\nrange=4096\r\nactive=d\r\nparam=80000100\r\nxdim=4096\r\n";
    ServerProcess server(DerivedRun("rate=2000\ncounts=fixed\nevents=1\nscalerevents=1\n" + kFirstChannels, "", settings));
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));

    const ListFile list = ReadList(ReadWholeFile(server.Folder() + "RUN009.lst"));
    ASSERT_NE(list.layout, nullptr);
    ASSERT_EQ(list.layout->code, 0x35u) << "counter 1 stamped, a short sweep";
    const Slots slots = FirstChannels(list, kRange);
    ASSERT_GT(slots.size(), 100u);
    std::vector<uint32_t> sca(kRange);
    for (const auto& [sweep, v] : slots) {
        const auto stamp = list.startStamps.find(sweep);
        if (v[0] < 0 || stamp == list.startStamps.end()) continue;
        const uint64_t s1 = stamp->second & 0x3FFFFF;
        if (s1 < kRange) ++sca[s1];
    }
    EXPECT_EQ(Difference(Counts(8, kRange), sca), "");
    EXPECT_GT(Total(sca), 100u);
}

// Two DLL spectra and no other derived spectrum: the project's evaluation library EVALTEST.DLL
// (in the program's folder) returns a + b + c. Spectrum 8 gets the first channels of inputs 1
// (a), 2 (b) and 3 (c, the third source, high half of its "bitshift="); spectrum 9 the same with
// a and b halved (x and y shift 1) and its result halved (2048 channels for a third source of
// 4096). A sweep counts when all three inputs have a channel in it.
TEST(DerivedProgram, DllSpectraAloneCountWhatTheLibraryComputes)
{
    const std::string library = "cmline4=EvalInit\r\ncmline5=0\r\ncmline6=EvalExit\r\ncmline7=EvalSum\r\ncmline8=EVALTEST.DLL\r\n";
    const std::string settings = "[COP0] dll\r\nrange=4096\r\nactive=9\r\nparam=80028001\r\nbitshift=80030000\r\n" + library +
                                 "[COP1] dll shifted\r\nrange=2048\r\nactive=1109\r\nparam=80028001\r\nbitshift=80030000\r\n" +
                                 library;
    ServerProcess server(DerivedRun("rate=2000\ncounts=fixed\nevents=1\n" + kFirstChannels, "", settings));
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));

    const ListFile list = ReadList(ReadWholeFile(server.Folder() + "RUN009.lst"));
    ASSERT_NE(list.layout, nullptr);
    ASSERT_GT(list.layout->sweepBits, 0) << "the DLL spectra have the sweep counter put into the data";
    const Slots slots = FirstChannels(list, kRange);
    ASSERT_GT(slots.size(), 100u);
    std::vector<uint32_t> plain(kRange), shifted(kRange / 2);
    for (const auto& [sweep, v] : slots) {
        if (v[1] < 0 || v[2] < 0 || v[3] < 0) continue;
        const int64_t r = v[1] + v[2] + v[3];
        if (r < static_cast<int64_t>(plain.size())) ++plain[r];
        const int64_t h = ((v[1] >> 1) + (v[2] >> 1) + v[3]) >> 1;
        if (h < static_cast<int64_t>(shifted.size())) ++shifted[h];
    }
    EXPECT_EQ(Difference(Counts(8, plain.size()), plain), "");
    EXPECT_EQ(Difference(Counts(9, shifted.size()), shifted), "");
    EXPECT_GT(Total(plain), 100u);
    for (const std::string& line : server.LogOnlyLines()) EXPECT_EQ(line.find("DLL"), std::string::npos) << line;
}

namespace {

// ---- Time differences ----------------------------------------------------------------------

// A list of words that the simulated module plays back ("source="): reference k (input 0, code
// 8), then one event on each of inputs 1 to 7, 1 to 3999 bins after it, in time order; falling
// edges, the edge of the default settings. In a format with a sweep counter, reference k starts
// sweep k + 1 somewhere in its first 8000 bins; without one, the times go on from reference to
// reference, each about 8192 bins, more than a sweep of 4096 channels, after the one before.
std::string SourceList(const WordLayout& l, int references)
{
    char head[64];
    std::snprintf(head, sizeof head, "time_patch=%x\r\n[DATA]\r\n", l.code);
    std::string out = head;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (uint64_t k = 0; k < static_cast<uint64_t>(references); ++k) {
        const uint64_t sweep = l.sweepBits ? (k + 1) << l.sweepFirst : 0;
        auto put = [&](int input, uint64_t t) {
            const uint64_t w = sweep | (t << 5) | 0x10 | static_cast<uint64_t>(8 + input);
            out.append(reinterpret_cast<const char*>(&w), l.width);
        };
        const uint64_t ref = l.sweepBits ? next(8000) : (k + 1) * 8192 + next(64);
        std::vector<std::pair<uint64_t, int>> stops;
        for (int i = 1; i < kInputs; ++i) stops.push_back({ref + 1 + next(3999), i});
        std::sort(stops.begin(), stops.end());
        put(0, ref);
        for (const auto& [t, i] : stops) put(i, t);
    }
    return out;
}

// The slots of a time-difference run as the list file gives them: a reference opens a slot when
// it lies at least the sweep (`sweep` bins) after the reference of the open slot (a later sweep
// number always does); every event takes its difference to the open slot's reference, the first
// one of each input in a slot counts. The reference's time (within its sweep) goes with its slot
// for the TOF spectrum.
struct DiffSlot {
    uint64_t reference;
    std::vector<int64_t> first;
};

std::vector<DiffSlot> DiffSlots(const ListFile& list, uint64_t sweep, uint64_t range)
{
    std::vector<DiffSlot> slots;
    uint64_t open = 0; // the open slot's reference, sweep number from bit 40 on
    auto key = [](const ListEvent& e) { return (e.sweep << 40) + e.time; };
    for (const ListEvent& e : list.events) {
        if (e.input == 0 && (slots.empty() || key(e) - open >= sweep)) {
            slots.push_back({e.time, std::vector<int64_t>(kInputs, -1)});
            open = key(e);
            continue;
        }
        if (slots.empty() || key(e) < open) continue;
        const uint64_t d = key(e) - open;
        int64_t& first = slots.back().first[e.input];
        if (d < range && first < 0) first = static_cast<int64_t>(d);
    }
    return slots;
}

// The sum, the copy and the map make the server put the sweep counter into the data; a TOF
// spectrum alone leaves the format without one.
constexpr char kDiffWithMaps[] = "[CHN4]\r\nroi=1000 3000 ;win\r\n"
                                 "[SUM0] sum\r\nrange=8192\r\nactive=5\r\nparam=80028001\r\n"
                                 "[COP1] cop\r\nrange=4096\r\nactive=10008\r\nparam=80038001\r\n"
                                 "[MAP2] map\r\nrange=4096\r\nactive=3\r\nparam=80028001\r\nxdim=64\r\n"
                                 "[COP3] tof\r\nrange=4096\r\nactive=c\r\nparam=80018001\r\nbitshift=5\r\n"
                                 "sntofs0=8\r\ncondition=1 10003 ;c0 : win\r\n";
constexpr char kDiffTofAlone[] = "[COP0] tof\r\nrange=4096\r\nactive=c\r\nparam=80018001\r\nbitshift=d\r\n";

struct DiffCase {
    const char* name;
    unsigned code;        // the word format that the settings choose
    const char* setup;    // module settings of the control file
    const char* settings; // the derived spectra
    int tofShift;         // bitshift of the TOF spectrum
    bool timeDiff;        // the format's decoder knows time differences
};

class DerivedTimeDiff : public ::testing::TestWithParam<DiffCase> {};

// With kDiffWithMaps: spectrum 8, SUM of inputs 1 and 2; 9, COP of input 1 under condition 0
// (input 3 in its ROI [1000, 3000)); 10, MAP of inputs 1 and 2, 64 x 64 (shifts 6 computed);
// 11, TOF of input 1. With kDiffTofAlone: spectrum 8, the TOF of input 1. The TOF spectrum
// counts each slot's reference time shifted by its bitshift.
TEST_P(DerivedTimeDiff, DerivedSpectraEqualWhatTheListFileGives)
{
    const DiffCase& c = GetParam();
    constexpr int kReferences = 3000;
    const WordLayout* layout = nullptr;
    for (const WordLayout& l : kLayouts)
        if (l.code == c.code) layout = &l;
    ASSERT_NE(layout, nullptr);
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string source = std::string(temp) + "korv_derived_" + c.name + ".lst";
    {
        const std::string bytes = SourceList(*layout, kReferences);
        FILE* f = std::fopen(source.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ServerProcess server(DerivedRun("rate=2000\nsource=" + source + "\nsourcerate=0\n", c.setup, c.settings));
    ASSERT_NO_FATAL_FAILURE(AcquireBriefly(server));
    DeleteFileA(source.c_str());

    const ListFile list = ReadList(ReadWholeFile(server.Folder() + "RUN009.lst"), false);
    ASSERT_NE(list.layout, nullptr);
    ASSERT_EQ(list.layout->code, c.code) << "the settings choose the format of the source";
    const std::vector<DiffSlot> slots = DiffSlots(list, kRange, kRange);
    ASSERT_EQ(slots.size(), static_cast<size_t>(kReferences)) << "the whole source was played";

    std::vector<uint32_t> sum(2 * kRange), cop(kRange), map(kRange), tof(kRange);
    for (const DiffSlot& slot : slots) {
        const std::vector<int64_t>& v = slot.first;
        if (v[1] >= 0 && v[2] >= 0) ++sum[v[1] + v[2]];
        if (v[1] >= 0 && v[3] >= 1000 && v[3] < 3000) ++cop[v[1]];
        if (v[1] >= 0 && v[2] >= 0) ++map[(v[2] >> 6) * 64 + (v[1] >> 6)];
        if ((slot.reference >> c.tofShift) < kRange) ++tof[slot.reference >> c.tofShift];
    }
    if (!c.timeDiff) std::fill(tof.begin(), tof.end(), 0u);
    if (c.settings == kDiffTofAlone) {
        EXPECT_EQ(Difference(Counts(8, kRange), tof), "");
        return;
    }
    EXPECT_EQ(Difference(Counts(8, 2 * kRange), sum), "");
    EXPECT_EQ(Difference(Counts(9, kRange), cop), "");
    EXPECT_EQ(Difference(Counts(10, kRange), map), "");
    EXPECT_EQ(Difference(Counts(11, kRange), tof), "");
    EXPECT_GT(Total(cop), 0u);
    EXPECT_LT(Total(cop), slots.size());
}

INSTANTIATE_TEST_SUITE_P(
    DerivedProgram, DerivedTimeDiff,
    ::testing::Values(
        // The derived spectra that match inputs per sweep: the sweep counter is put back, and a
        // sweep of 4096 bins takes 64-bit words with a sweep counter.
        DiffCase{"Format9", 0x9, "sweepmode=2000b081\r\nlstchan=4096\r\n", kDiffWithMaps, 5, true},
        // A TOF spectrum alone: without sweep counter, a short sweep: 32-bit words, whose
        // decoder knows no time differences (nor references): the TOF spectrum stays empty.
        DiffCase{"Format18", 0x18, "sweepmode=2000b081\r\nlstchan=4096\r\n", kDiffTofAlone, 13, false},
        // Tags and a long sweep without sweep counter: 64-bit words with tags.
        DiffCase{"Format5", 0x5, "sweepmode=2000b181\r\ntagbits=8\r\nlstchan=33554432\r\n", kDiffTofAlone, 13, true}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

} // namespace
