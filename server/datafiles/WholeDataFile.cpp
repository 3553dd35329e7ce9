// The whole file read before a load, add or subtract changes anything. The header is scanned
// through the reader's own key table (HeaderScan), and every data block read into the copy that
// the load applies: its head must name a spectrum of this server, it must hold the values its
// head announces, no more than its spectrum will have channels, and the next block head (or the
// end of the file) must follow.
#include "WholeDataFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "FileCalls.h"
#include "FileNames.h"
#include "HeaderScan.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"
#include "UniqueFile.h"

namespace {

constexpr int kNameBytes = 256;
constexpr int kLumKind = 1;
constexpr int kHeadLineChars = 80; // as the load reads the rest of the last value line
constexpr int kLineChars = 256;    // and the one more line before the next block head

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

using ull = unsigned long long;

int BaseSpectra()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

bool TextFormat(int format)
{
    return format == FormatAscii || format == FormatCsv || format == Format2D;
}

bool IsBlockHead(const char* line)
{
    return KeyMatches(line, "[TDAT") || KeyMatches(line, "[CDAT") || KeyMatches(line, "[DATA");
}

// A line that begins (after blanks) with a number: a value where a block head was due.
bool HoldsValue(const char* line)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '.') ++p;
    return std::isdigit(static_cast<unsigned char>(*p)) != 0;
}

bool Blank(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) return false;
    return true;
}

bool RestBlank(FILE* f)
{
    for (int c; (c = std::getc(f)) != EOF;)
        if (!std::isspace(c)) return false;
    return true;
}

// An input spectrum by its module and input ("A5"), a derived one by its name.
std::string SpectrumLabel(int s)
{
    if (s >= 0 && s < BaseSpectra()) {
        const int devices = ModuleCount();
        return std::string(1, static_cast<char>('A' + s % devices)) + std::to_string(s / devices + 1);
    }
    const SpectrumTexts* texts = SpecTexts(s);
    const size_t n = texts ? strnlen(texts->cmline[kCmlineName], sizeof texts->cmline[kCmlineName]) : 0;
    if (n > 0) return std::string(texts->cmline[kCmlineName], n);
    return "#" + std::to_string(s);
}

// What the load will lay out: the settings in force (or cleared, for a LUM file that replaces
// every spectrum), with what the header gives, as the layout will take them.
class Planned {
public:
    Planned(const HeaderScan& scan, const DataFileRequest& request)
        : scan_(scan), request_(request), replaceAll_(ReplacesAll(request))
    {
        Plan();
    }
    // A LUM file loaded into a server of one module or one system replaces every spectrum: the
    // load clears every spectrum's settings before it reads the header.
    static bool ReplacesAll(const DataFileRequest& request)
    {
        return request.kind == kLumKind && request.op == 0 && (ModuleCount() == 1 || gDef.nsystems < 2);
    }

    uint32_t Sweepmode(int m) const { return tav_[m].sweepmode; }
    int32_t Format() const
    {
        const ScannedValue& v = request_.kind == kLumKind ? scan_.lumfmt : scan_.fmt;
        return v.set ? static_cast<int32_t>(v.value) : request_.kind == kLumKind ? gDat.lumfmt : gDat.fmt;
    }
    bool Combined() const
    {
        return request_.kind == kLumKind || (scan_.sephead.set ? static_cast<int32_t>(scan_.sephead.value) : gDat.sephead) == 0;
    }

    // The channels spectrum t has once the load has laid it out: the layout's own rule.
    uint64_t Channels(int t) const
    {
        if (t < 0 || t >= kMaxSpectra) return 0;
        return LaidOutChannels(setting_.data(), tav_.data(), t);
    }
    // A spectrum that a block may name: an input of this server, or a derived spectrum that is
    // defined once the header is read.
    bool Exists(int t) const
    {
        if (t < 0 || t >= kMaxSpectra) return false;
        return t < BaseSpectra() || (t < nused_ && (setting_[t].active & ActiveBits::KindMask) != KindNone);
    }
    // The base spectrum whose counts section the header asks larger than any section may be,
    // and its channels; -1 when every one fits.
    int Oversized(uint64_t* channels) const { return OversizedBaseSpectrum(setting_.data(), tav_.data(), channels); }

    // The blocks a LUM file with this header may hold, in the writer's order: those that the
    // writer writes with these settings.
    std::vector<PlannedBlock> LumBlocks() const
    {
        return DataFileBlocks(setting_.data(), tav_.data(), nused_, 0, 0, true);
    }
    // Whether the header describes spectrum t: the writer wrote its block when it writes one.
    bool Described(int t) const { return t >= 0 && t < kMaxSpectra && (scan_.described >> t & 1); }
    // The spectrum whose channels a single spectrum's file must hold: the one its header
    // describes (it was written from that one), or the one it goes into when that one has more
    // (the rest of it would keep older counts).
    int SingleFileMeasure(int target, int described) const
    {
        return Channels(target) > Channels(described) ? target : described;
    }
    // The values a single spectrum's file holds: the channels of SingleFileMeasure, or those
    // of a display of the display program saved under the spectrum's name, as many as the
    // header's range says (its active word the display kind).
    uint64_t SingleFileValues(int target, int described) const
    {
        if (described >= 0 && described < kMaxSpectra && scan_.active[described].set &&
            (scan_.active[described].value & ActiveBits::ActiveMask) == KindGetSVal && scan_.range[described].set)
            return scan_.range[described].value;
        return Channels(SingleFileMeasure(target, described));
    }

private:
    void Plan()
    {
        setting_.assign(std::begin(gSetting), std::end(gSetting));
        if (replaceAll_) {
            // Cleared; the system definition then gives the inputs their active words again.
            for (int s = 0; s < kMaxSpectra; ++s) {
                const uint32_t active = s < BaseSpectra() ? setting_[s].active : 0;
                setting_[s] = SettingData{};
                setting_[s].active = active;
            }
        }
        tav_.assign(std::begin(gTav), std::end(gTav));
        OverlayHeaderScan(scan_, setting_.data(), tav_.data());
        for (int s = 0; s < kMaxSpectra; ++s) {
            SettingData& d = setting_[s];
            // A single spectrum's file makes an inactive spectrum a display spectrum (7).
            if (request_.kind != kLumKind && s == request_.spectrum && d.active == 0) d.active = 7;
            // The system definition gives an active input the module's sweep-mode bits 8 to 10
            // (tags and the blocks they lay out), and bit 11 only where the module has it.
            if (s < BaseSpectra() && (d.active & ActiveBits::ActiveMask)) {
                const uint32_t sweep = tav_[s % ModuleCount()].sweepmode;
                d.active = (d.active & ~0x700u & ~(0x800u & ~sweep)) | (sweep & 0x700u);
            }
        }
        // The conditions the header leaves: a LUM load deletes those in force first.
        std::vector<ConditionDef> conditions;
        if (request_.kind != kLumKind && !scan_.conditionsReplaced)
            conditions.assign(ConditionTable, ConditionTable + std::clamp(ConditionCount, 0, kMaxConditions));
        for (const ConditionDef& c : scan_.conditions)
            if (conditions.size() < kMaxConditions) conditions.push_back(c);
        // A derived definition whose sources or condition lie in two modules is switched off by
        // the layout, in the order of the spectra.
        for (int s = BaseSpectra(); s < kMaxSpectra; ++s) {
            SettingData& d = setting_[s];
            if ((d.active & ActiveBits::KindMask) == KindNone) continue;
            if (SpansModules(DerivedSourceModules(d, setting_.data(), conditions.data(), static_cast<int>(conditions.size()))))
                d.active = 0;
        }
        // The spectra in use, as the system definition counts them.
        nused_ = BaseSpectra();
        for (int s = BaseSpectra(); s < kMaxSpectra; ++s)
            if (setting_[s].active & ActiveBits::KindMask) nused_ = s + 1;
    }

    const HeaderScan& scan_;
    const DataFileRequest& request_;
    bool replaceAll_;
    int nused_ = 0;
    std::vector<SettingData> setting_; // the spectra's settings as the load will lay them out
    std::vector<TAVSetting> tav_;      // the modules' sweep records likewise
};

// Reads the blocks of a combined file from its first one, each against the block that the
// writer writes there with the header's settings.
class BlockReader {
public:
    // `described`: the spectrum whose section the header of a single spectrum's file describes.
    BlockReader(const char* name, const Planned& planned, int refModule, int described)
        : name_(name), planned_(planned), format_(planned.Format()),
          triangle_((planned.Sweepmode(refModule) & 0xE) == 6), described_(described)
    {
    }

    // Empty when the file holds exactly the blocks that the writer writes; else the message.
    // `lum`: the blocks of a LUM file, each naming its spectrum; else the one block of a single
    // spectrum's file, which goes into spectrum `s`. `blocks` gets every block read.
    std::string Blocks(FILE* f, std::string head, int s, bool lum, std::vector<DataBlock>& blocks)
    {
        std::vector<PlannedBlock> expected;
        if (lum) {
            expected = planned_.LumBlocks();
        } else {
            // A single spectrum's file holds the values of the spectrum it was written from, and
            // as many as the one it goes into has (a display's values: as many as it had).
            measure_ = planned_.SingleFileMeasure(s, described_);
            expected.push_back({s, planned_.SingleFileValues(s, described_)});
            if (planned_.Channels(s) < expected[0].values)
                return Text("File %s holds %llu values, more than the %llu channels of spectrum %s!", name_,
                            static_cast<ull>(expected[0].values), static_cast<ull>(planned_.Channels(s)),
                            SpectrumLabel(s).c_str());
        }
        for (size_t i = 0;; ++i) {
            if (std::string wrong = Expected(head, s, i, expected, blocks, lum); !wrong.empty()) return wrong;
            const uint64_t values = expected[at_ - 1].values;
            const uint64_t count = BlockHeadCount(head.c_str());
            if (format_ == FormatBinary && count == kNoCount)
                return Problem("does not say how many values it holds!", head);
            const std::string label = SpectrumLabel(lum ? s : measure_).c_str();
            if (count != kNoCount && count > values)
                return Text("File %s: the data block %s holds %llu values, more than the %llu channels of spectrum %s!",
                            name_, head.c_str(), static_cast<ull>(count), static_cast<ull>(values), label.c_str());
            if (count != kNoCount && count < values)
                return Text("File %s is cut: the data block %s holds %llu of the %llu channels of spectrum %s!", name_,
                            head.c_str(), static_cast<ull>(count), static_cast<ull>(values), label.c_str());
            blocks.emplace_back();
            DataBlock& read = blocks.back();
            read.spectrum = s;
            // A head without its count ("[DATA]", or one that is cut) holds the values that follow.
            ReadDataBlock(f, format_, count != kNoCount || format_ == Format2D ? values : kNoCount, triangle_, read);
            if (read.noCount)
                return Text("File %s: value %llu of the data block %s is no count!", name_,
                            static_cast<ull>(read.Values() + 1), head.c_str());
            if (read.cutInValue && (format_ == Format2D || count == kNoCount || read.Values() >= values))
                return Text("File %s is cut inside value %llu of the data block %s!", name_,
                            static_cast<ull>(read.Values()), head.c_str());
            if (read.cut && format_ == Format2D)
                return Text("File %s is cut: the data block %s ends before its [DATA] line!", name_, head.c_str());
            if (read.cut)
                return Text("File %s is cut: the data block %s ends after %llu of its %llu values!", name_, head.c_str(),
                            static_cast<ull>(read.Values()), static_cast<ull>(values));
            if (read.cellOutside)
                return Text("File %s: the data block %s lists a cell outside its %llu values!", name_, head.c_str(),
                            static_cast<ull>(values));
            if (format_ != Format2D && count == kNoCount) {
                if (read.Values() == 0) return Text("File %s is cut: the data block %s holds no values!", name_, head.c_str());
                if (read.Values() < values)
                    return Text("File %s is cut: the data block %s holds %llu of the %llu channels of spectrum %s!", name_,
                                head.c_str(), static_cast<ull>(read.Values()), static_cast<ull>(values), label.c_str());
            }
            std::string next;
            const std::string after = Follow(f, head, values, next);
            if (!after.empty()) return after;
            if (next.empty()) {
                if (const int missing = FirstDescribed(expected, at_, expected.size()); missing >= 0)
                    return Text("File %s is cut: the data block of spectrum %s is missing!", name_,
                                SpectrumLabel(missing).c_str());
                return {};
            }
            head = next;
            s = DataBlockHeadIndex(head.c_str() + 5, s, KeyMatches(head.c_str(), "[CDAT"));
        }
    }

private:
    std::string Problem(const char* what, const std::string& head) const
    {
        return Text("File %s: the data block %s %s", name_, head.c_str(), what);
    }

    // The first spectrum of expected[from, to) whose section the header holds, or -1: a block
    // the writer wrote and the file lacks.
    int FirstDescribed(const std::vector<PlannedBlock>& expected, size_t from, size_t to) const
    {
        for (size_t k = from; k < to && k < expected.size(); ++k)
            if (planned_.Described(expected[k].spectrum)) return expected[k].spectrum;
        return -1;
    }

    // Empty when block `i` of the file, its head `head` naming spectrum `s`, is a block the
    // writer writes there: the next of the expected blocks (at_ moves behind it), none of those
    // before it missing whose spectrum the header describes. A block of a spectrum that the
    // header does not describe is taken where the writer writes it too (a file written by hand
    // with fewer sections). Else what is wrong with it.
    std::string Expected(const std::string& head, int s, size_t i, const std::vector<PlannedBlock>& expected,
                         const std::vector<DataBlock>& read, bool lum)
    {
        // A single spectrum's file holds one block, which goes into the spectrum the load
        // names, whatever its head says.
        if (!lum) {
            at_ = 1;
            return i == 0 ? std::string() : Problem("follows the one block of a spectrum's file!", head);
        }
        const bool derived = KeyMatches(head.c_str(), "[CDAT");
        if (s < 0 || s >= kMaxSpectra || derived != (s >= BaseSpectra()) || !planned_.Exists(s))
            return Problem("names no spectrum of this server!", head);
        for (const DataBlock& b : read)
            if (b.spectrum == s)
                return Text("File %s: the data block %s gives spectrum %s a second time!", name_, head.c_str(),
                            SpectrumLabel(s).c_str());
        const auto named = [s](const PlannedBlock& b) { return b.spectrum == s; };
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>(std::min(at_, expected.size()));
        const auto found = std::find_if(from, expected.end(), named);
        if (found == expected.end()) {
            if (std::any_of(expected.begin(), from, named))
                return Problem("stands out of the order in which they are written!", head);
            return Text("File %s: the data block %s is of spectrum %s, of which its header writes no block!", name_,
                        head.c_str(), SpectrumLabel(s).c_str());
        }
        const size_t k = static_cast<size_t>(found - expected.begin());
        if (const int missing = FirstDescribed(expected, at_, k); missing >= 0)
            return Text("File %s: the data block of spectrum %s is missing before the data block %s!", name_,
                        SpectrumLabel(missing).c_str(), head.c_str());
        at_ = k + 1;
        return {};
    }

    // What follows a block's values: the rest of the last value line and at most one more line
    // may stand before the next head (binary words are followed by it directly), or the end of
    // the file, with nothing but blanks. `next` gets the next head.
    std::string Follow(FILE* f, const std::string& head, uint64_t count, std::string& next) const
    {
        char line[kLineChars];
        const std::string more = Problem(Text("holds more than its %llu values!", static_cast<ull>(count)).c_str(), head);
        if (ReadTextLine(f, line, kHeadLineChars) != 0) return {};
        if (IsBlockHead(line)) {
            next = line;
            return {};
        }
        if (format_ == FormatBinary ? line[0] != '\0' : HoldsValue(line)) return more;
        if (ReadTextLine(f, line, kLineChars) != 0) return {};
        if (IsBlockHead(line)) {
            next = line;
            return {};
        }
        if (HoldsValue(line)) return more;
        if (!Blank(line) || !RestBlank(f))
            return Text("File %s: after the data block %s follows text that is no data!", name_, head.c_str());
        return {};
    }

    const char* name_;
    const Planned& planned_;
    int format_;
    bool triangle_;
    int described_;
    size_t at_ = 0; // the expected blocks before this one are read or missing
    int measure_ = -1; // of a single spectrum's file: the spectrum whose channels it holds
};

// The data file of a separate header, or a plain data file without header: values to its end,
// into `values`. Exactly `channels`, those of the spectrum `measure` it was written from, which
// spectrum `s` it goes into must have room for (`room` channels); a 2-D file's cells within
// them.
std::string SeparateValues(FILE* f, const char* name, int format, bool triangle, int s, uint64_t room,
                           int measure, uint64_t channels, DataBlock& values)
{
    if (format == FormatBinary) {
        ReadDataBlock(f, format, kNoCount, true, values);
        if (values.cutInValue) return Text("File %s is cut inside a value!", name);
    } else if (TextFormat(format)) {
        // A 2-D file's cells are placed by its XRANGE line: each must lie in the spectrum.
        ReadDataBlock(f, format, format == Format2D ? channels : kNoCount, triangle, values);
        if (values.noCount)
            return Text("File %s: value %llu is no count!", name, static_cast<ull>(values.Values() + 1));
        if (values.cutInValue) return Text("File %s is cut inside a value!", name);
        if (values.cut) return Text("File %s is cut: it ends before its [DATA] line!", name);
        if (!RestBlank(f)) return Text("File %s: value %llu cannot be read!", name, static_cast<ull>(values.Values() + 1));
        if (values.cellOutside)
            return Text("File %s lists a cell outside the %llu channels of spectrum %s!", name,
                        static_cast<ull>(channels), SpectrumLabel(measure).c_str());
        if (format == Format2D) return {};
    } else {
        return {};
    }
    const uint64_t held = values.Values();
    if (held == 0) return Text("File %s holds no values!", name);
    if (held > room)
        return Text("File %s holds %llu values, more than the %llu channels of spectrum %s!", name,
                    static_cast<ull>(held), static_cast<ull>(room), SpectrumLabel(s).c_str());
    if (held < channels)
        return Text("File %s is cut: it holds %llu of the %llu channels of spectrum %s!", name, static_cast<ull>(held),
                    static_cast<ull>(channels), SpectrumLabel(measure).c_str());
    if (held > channels)
        return Text("File %s holds %llu values, more than the %llu channels of spectrum %s!", name,
                    static_cast<ull>(held), static_cast<ull>(channels), SpectrumLabel(measure).c_str());
    return {};
}

// Why a file could not be opened: it is not there, or another program holds it.
std::string NotOpened(const char* name, int error)
{
    if (error == ENOENT || error == 0) return Text("File %s not found!", name);
    return Text("File %s cannot be opened: another program may hold it open!", name);
}

// The data file beside a header (or of a load without header): its name by the format, as the
// load makes it.
std::string SeparateName(const char* header, int kind, int32_t format)
{
    char name[kNameBytes];
    CopyText(name, sizeof name, header);
    DatSetting separate = gDat;
    separate.sephead = 1;
    separate.fmt = format;
    const int32_t runNumber = RunNumber; // the name is only looked at here
    MakeAutoIncName(name, -1, kind, separate, kNameBytes);
    RunNumber = runNumber;
    return name;
}

UniqueFile OpenData(const std::string& name, int format, int& error)
{
    errno = 0;
    UniqueFile file = TextFormat(format) ? OpenTextFile(name.c_str()) : OpenFile(name.c_str(), "rb");
    error = file ? 0 : errno;
    return file;
}

WholeDataFile Refused(std::string message)
{
    WholeDataFile check;
    check.message = std::move(message);
    return check;
}

WholeDataFile Whole()
{
    WholeDataFile check;
    check.whole = true;
    return check;
}

// A load of one input's file that lays its module out with other channels empties the module's
// other inputs: the question that asks first, or empty when none of them holds a count.
std::string LostCountsQuestion(const char* header, const Planned& planned, const DataFileRequest& request)
{
    const int s = request.spectrum;
    if (request.kind == kLumKind || request.op != 0 || s < 0 || s >= BaseSpectra()) return {};
    const int devices = ModuleCount();
    for (int t = s % devices; t < BaseSpectra(); t += devices) {
        const uint32_t* counts = SpecCounts(t);
        const uint64_t now = counts ? gSections.MappedChannels[t] : 0;
        const uint64_t then = planned.Channels(t);
        if (t == s || then == now || std::all_of(counts, counts + now, [](uint32_t c) { return c == 0; })) continue;
        return Text("%s lays module %c out with %llu channels in place of %llu: the counts of its other inputs are "
                    "lost. Load it?",
                    header, static_cast<char>('A' + s % devices), static_cast<ull>(then), static_cast<ull>(now));
    }
    return {};
}

WholeDataFile ReadSeparate(const char* header, const Planned& planned, const DataFileRequest& request, int described)
{
    const std::string name = SeparateName(header, request.kind, planned.Format());
    int error = 0;
    const UniqueFile data = OpenData(name, planned.Format(), error);
    if (!data) return Refused(NotOpened(name.c_str(), error));
    const int s = request.spectrum;
    const int measure = planned.SingleFileMeasure(s, described);
    const int refModule = s % ModuleCount();
    WholeDataFile read = Whole();
    read.blocks.emplace_back();
    DataBlock& values = read.blocks.back();
    values.spectrum = s;
    std::string problem = SeparateValues(data.get(), name.c_str(), planned.Format(),
                                         (planned.Sweepmode(refModule) & 0xE) == 6, s, planned.Channels(s), measure,
                                         planned.SingleFileValues(s, described), values);
    if (!problem.empty()) return Refused(std::move(problem));
    read.question = LostCountsQuestion(header, planned, request);
    read.format = planned.Format();
    return read;
}

} // namespace

namespace {

WholeDataFile ReadWhole(const DataFileRequest& request)
{
    const char* header = request.header;
    const bool lum = request.kind == kLumKind;
    const int start = lum ? FindSettingsModule(header) : request.spectrum;
    // A LUM file that replaces every spectrum reads its header with no derived spectrum in use.
    const int nused = Planned::ReplacesAll(request) ? gDef.nbase : gDef.nused;
    const HeaderScan scan = ScanDataHeader(header, start, request.kind, nused);
    const Planned planned(scan, request);
    // The spectrum a single spectrum's file was written from: the one its section describes.
    const int described = !lum && scan.sectionIndex >= 0 ? scan.sectionIndex : request.spectrum;
    if (!scan.opened && scan.openError != ENOENT) return Refused(NotOpened(header, scan.openError));
    if (!scan.opened) return ReadSeparate(header, planned, request, described);
    if (!scan.anyLine) return Refused(Text("File %s is empty!", header));
    if (!scan.refused.empty()) return Refused(RefusedLineMessage(header, scan.refused, true));
    // The spectra and their blocks follow the system definition in force: a header that
    // changes it lays them out in a way that is known only once it is applied.
    if (scan.systemChanged)
        return Refused(Text("File %s changes the system definition (\"sysdef=\"): a data file is loaded into the "
                            "one in force!", header));
    // Inputs without a module letter were written by a server of one module: in this one they
    // would land in other modules' inputs.
    if (scan.inputWithoutModule && ModuleCount() > 1)
        return Refused(Text("File %s holds the spectra of one module, this server has %d modules!", header,
                            ModuleCount()));
    // A header asking for a layout that cannot be made: refused as the layout refuses it.
    uint64_t channels = 0;
    if (const int s = planned.Oversized(&channels); s >= 0)
        return Refused(Text("Not enough memory!\n cannot allocate %llu channels for spectra %d!", static_cast<ull>(channels), s));
    if (!planned.Combined()) {
        if (!scan.anySetting) return Refused(Text("File %s is no data header: it holds no settings!", header));
        return ReadSeparate(header, planned, request, described);
    }
    if (scan.blockPos < 0)
        return Refused(Text("File %s is no data file, or its header is cut: no data block follows its settings!", header));
    errno = 0;
    const UniqueFile file = OpenFile(header, "rb");
    if (!file) return Refused(NotOpened(header, errno));
    if (!FileSeek(file.get(), scan.blockPos)) return Refused(Text("File %s not found!", header));
    const int refModule = lum ? start : request.spectrum % ModuleCount();
    BlockReader blocks(header, planned, refModule, described);
    // A single spectrum's file goes into the spectrum the load names, whatever its first head says.
    const int first = lum ? scan.blockIndex : request.spectrum;
    WholeDataFile read = Whole();
    std::string problem = blocks.Blocks(file.get(), scan.blockHead, first, lum, read.blocks);
    if (!problem.empty()) return Refused(std::move(problem));
    read.question = LostCountsQuestion(header, planned, request);
    read.combined = true;
    read.format = planned.Format();
    return read;
}

} // namespace

WholeDataFile ReadWholeDataFile(const DataFileRequest& request)
{
    try {
        return ReadWhole(request);
    } catch (const std::bad_alloc&) {
        return Refused(Text("File %s is too large: its values do not fit into memory!", request.header));
    }
}
