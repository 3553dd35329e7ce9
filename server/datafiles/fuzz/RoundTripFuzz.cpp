// Arbitrary files read, written with the server's own writers and read back: a single spectrum's
// data file or a LUM file is loaded and saved (header, run values, comments and the data of every
// text or binary format), and the saved file is loaded into the same fresh server and saved,
// twice. Both readings must give the same counts and both saves the same bytes: the writers keep
// everything the readers take, and the readers take back everything written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DataBlocks.h"
#include "FuzzInput.h"
#include "FuzzServer.h"
#include "ModuleRecord.h"
#include "ReportBlock.h"
#include "SettingKeys.h"
#include "ShellState.h"
#include "WriterFile.h"

namespace {

using fuzzserver::gDir;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "round-trip fuzz: %s\n", what);
        std::abort();
    }
}

// Nothing of a data file's header is ever a command.
int NoCommand(const char*, int)
{
    Check(false, "a line of a data file's header was run as a command");
    return 0;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fixed clock: the report block's dates are the same in every file written.
WriterClock FixedClock()
{
    return WriterClock{[] { return int64_t{1709647629}; },
                       [](int64_t, std::tm* out) {
                           *out = std::tm{};
                           out->tm_year = 124;
                           out->tm_mday = 5;
                           return true;
                       }};
}

// The counts the file carries: spectrum s's (kind 0), or every spectrum's (a LUM file).
std::map<int, std::vector<uint32_t>> TakeCounts(int s, int kind)
{
    std::map<int, std::vector<uint32_t>> counts;
    for (int k = 0; k < kMaxSpectra; ++k)
        if (const uint32_t* c = SpecCounts(k); c && (kind == 1 || k == s)) counts[k].assign(c, c + gSections.MappedChannels[k]);
    return counts;
}

// Every spectrum has a data-file name, as the defaults give it.
void NameDataFiles()
{
    for (int k = 0; k < kMaxSpectra; ++k)
        if (SpectrumTexts* t = SpecTexts(k)) std::snprintf(t->datfile, sizeof t->datfile, "spec%d.asc", k);
}

// Loads `path` as spectrum s's data file (kind 0) or as the LUM file (kind 1) into a server set
// up by h, saves it to `saved` and gives the counts the load left.
std::map<int, std::vector<uint32_t>> LoadAndSave(uint64_t h, const std::string& path, int s, int kind,
                                                 const std::string& saved)
{
    fuzzserver::Reset(h);
    // The modules of a running server: their model names the module sections.
    for (ModuleRecord& rec : gModuleRecord) {
        rec.ModelType = 4;
        rec.RegisterShadow[3] = 0x0354;
    }
    gWriterClock = FixedClock();
    NameDataFiles();
    CopyText(gDat.lumname, sizeof gDat.lumname, path.c_str());
    if (SpectrumTexts* t = SpecTexts(s)) CopyText(t->datfile, sizeof t->datfile, path.c_str());
    LoadSpectrumData(s, 0, 0, kind);
    std::map<int, std::vector<uint32_t>> counts = TakeCounts(s, kind);

    // One combined file under a name of ours, whatever the header said; no question asked.
    gDat.autoinc = 0;
    gDat.sephead = 0;
    gIni.nomessages = 1;
    // Names are ours too: a header renames the current spectrum's data file for its format.
    NameDataFiles();
    CopyText(gDat.lumname, sizeof gDat.lumname, saved.c_str());
    if (SpectrumTexts* t = SpecTexts(s)) CopyText(t->datfile, sizeof t->datfile, saved.c_str());
    std::remove(saved.c_str());
    SaveSpectrumData(s, kind == 1 ? 1 : 0, 0);
    return counts;
}

// The text without its lines that begin with `key`.
std::string WithoutLines(const std::string& text, const char* key)
{
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) != 0) out += line + "\n";
    return out;
}

// The first line where two saved files differ, shown before the check fails.
void ShowFirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool moreA = static_cast<bool>(std::getline(ia, la));
        bool moreB = static_cast<bool>(std::getline(ib, lb));
        if (!moreA && !moreB) return;
        if (la != lb || moreA != moreB) {
            std::fprintf(stderr, "line %d\n first: %s\n again: %s\n", line, la.c_str(), lb.c_str());
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzserver::gCommand = NoCommand;
    fuzzserver::Initialize("korv_roundtrip_fuzz_");
    return 0;
}

extern "C" const char* const* KorvFuzzTokens()
{
    return KeyTableTokens({"\r\n", "[TDAT0,64 ]", "[TDAT1,64 ]", "[CDAT1,64 ]", "[CHN1]", "[CHN2]", "REALTIME: ",
                           "SWEEPS: ", ";datname=", "4294967295", "1e308", "-1", "\t", "fmt=dat", "fmt=csv",
                           "lumfmt=dat", "lumfmt=csv", "sephead=0", "caluse=1", "calfact=0.5", "active=1",
                           "[KORV A] 1 FW 3.54 SV 1.235 "});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint64_t h = InputHash(data, size);
    const int kind = (h >> 47) & 1;
    const int s = kind == 1 ? 0 : static_cast<int>((h >> 49) % kMaxInputs);
    const std::string ext = kind == 1 ? ".lum" : ".qd";
    // The same file name in three folders: names stand in the files and the comment history.
    const std::string input = (gDir / "in" / ("fz" + ext)).string();
    const std::string saved = (gDir / ("fz" + ext)).string();
    const std::string again = (gDir / "again" / ("fz" + ext)).string();
    std::filesystem::create_directories(gDir / "in");
    std::filesystem::create_directories(gDir / "again");
    fuzzserver::Write("in/fz" + ext, data, size);

    // A hostile file can leave settings that the layout's own order does not settle at once (a
    // copy made before the system definition switches its source off); the server's first
    // save of it is what a user would keep. That file must come back: read into the same fresh
    // server and saved again, it gives the same counts and the same bytes, every time.
    LoadAndSave(h, input, s, kind, saved);
    if (ReadBytes(saved).empty()) return 0; // nothing was saved: the save said why
    std::filesystem::rename(saved, again);
    const auto counts1 = LoadAndSave(h, again, s, kind, saved);
    std::string written1 = ReadBytes(saved);
    std::filesystem::rename(saved, again);
    const auto counts2 = LoadAndSave(h, again, s, kind, saved);
    std::string written2 = ReadBytes(saved);

    // A spectrum that is not its module's first carries the module's real time, which its own
    // load does not take back: that line is left out of the comparison.
    if (kind == 0 && s >= ModuleCount()) {
        written1 = WithoutLines(written1, "REALTIME: ");
        written2 = WithoutLines(written2, "REALTIME: ");
    }
    if (written2 != written1) ShowFirstDifference(written1, written2);
    Check(counts2 == counts1, "the saved file read back gives other counts");
    Check(written2 == written1, "the saved file read back and saved again gives another file");
    return 0;
}
