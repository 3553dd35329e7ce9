// The whole file read before a load, add or subtract changes anything. The header is scanned
// through the reader's own key table (HeaderScan), and every data block read into the copy that
// the load applies: its head must name a spectrum of this server, it must hold the values its
// head announces, no more than its spectrum will have channels, and the next block head (or the
// end of the file) must follow.
#include "WholeDataFile.h"

#include <algorithm>
#include <cctype>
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
#include "UniqueFile.h"

namespace {

constexpr int kNameBytes = 256;
constexpr int kLumKind = 1;
constexpr int kHeadLineChars = 80; // as the load reads the rest of the last value line
constexpr int kLineChars = 256;    // and the one more line before the next block head
constexpr uint64_t kNoBound = UINT64_MAX;
constexpr uint64_t kLargestRoundedRange = 0xFFFFFFC0;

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
// every spectrum), with what the header gives.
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

    uint32_t Sweepmode(int m) const { return scan_.sweepmode[m].set ? scan_.sweepmode[m].value : gTav[m].sweepmode; }
    int32_t Format() const
    {
        const ScannedValue& v = request_.kind == kLumKind ? scan_.lumfmt : scan_.fmt;
        return v.set ? static_cast<int32_t>(v.value) : request_.kind == kLumKind ? gDat.lumfmt : gDat.fmt;
    }
    bool Combined() const
    {
        return request_.kind == kLumKind || (scan_.sephead.set ? static_cast<int32_t>(scan_.sephead.value) : gDat.sephead) == 0;
    }

    // The most channels spectrum t can have once the load has laid it out (kNoBound: the
    // header leaves it open). The settings that decide it are taken as the header leaves them;
    // where the layout may or may not multiply by the cycles, they are counted in.
    uint64_t ChannelBound(int t) const
    {
        if (t < 0 || t >= kMaxSpectra || scan_.systemChanged) return kNoBound;
        if (t < BaseSpectra()) {
            const int m = t % ModuleCount();
            // A base spectrum has its module's range, a multiple of 64 unless module A counts
            // time differences or folds; an active one of range 0 gets 256.
            const uint64_t range = Range(m);
            if (range == 0) return kNoBound;
            const uint64_t rounded = std::min<uint64_t>((range + 63) & ~uint64_t{63}, kLargestRoundedRange);
            const uint64_t channels = std::max(range, rounded);
            // The section holds the module's cycles in sequential-cycle mode, or when the
            // spectrum's active word has bit 8 or 11 (copied from the sweep mode by the system
            // definition).
            const uint32_t cycleBits = (1u << 8) | (1u << 11);
            const bool cycles = (Sweepmode(m) & 0xE) == SweepMode::SeqCycles ||
                                ((AnyActiveBits(t) | scan_.sweepmode[m].anyBits | gTav[m].sweepmode) & cycleBits) != 0;
            if (!cycles) return channels;
            const int32_t n = scan_.cycles[m].set ? static_cast<int32_t>(scan_.cycles[m].value) : gTav[m].cycles;
            return n < 1 ? kNoBound : channels * static_cast<uint64_t>(n);
        }
        // A derived spectrum keeps the range it is given, or less; a map may take its x
        // dimension times its rows, and a sum that keeps every channel its sources' ranges.
        const uint64_t range = Range(t);
        const uint32_t active = FinalActive(t);
        if (range == 0 || (active & ActiveBits::KindMask) == KindMap || (AnyActiveBits(t) & ActiveBits::NoCompression))
            return kNoBound;
        return range;
    }

    // The base spectrum whose counts section the header asks larger than any section may be
    // (OversizedBaseSpectrum of the settings as the load will lay them out), and its channels;
    // -1 when every one fits, or when the header changes the system word, whose new active
    // words the scan does not follow (the load then refuses such a layout after the header).
    int Oversized(uint64_t* channels) const
    {
        if (scan_.systemChanged) return -1;
        return OversizedBaseSpectrum(setting_.data(), tav_.data(), channels);
    }

    // The channels of base spectrum t by a range: the range, times the cycles where its section
    // holds them. 0 when that is not known before the layout (a header that changes the system
    // word), or t is no active input.
    uint64_t BaseChannels(int t, uint64_t range) const
    {
        if (t < 0 || t >= BaseSpectra() || scan_.systemChanged) return 0;
        if ((FinalActive(t) & ActiveBits::ActiveMask) == 0) return 0;
        if (range == 0) range = 256; // as an active spectrum of range 0 gets it
        const uint64_t channels = CountsChannels(setting_.data(), tav_.data(), t, static_cast<uint32_t>(range));
        return channels == kBadChannels ? 0 : channels;
    }
    // The values the writer writes for base spectrum t with this header: its range's channels.
    uint64_t WrittenChannels(int t) const
    {
        if (t >= 0 && t < BaseSpectra()) return BaseChannels(t, setting_[t].range);
        return DerivedChannels(t);
    }
    // The spectrum whose channels a single spectrum's file must hold: the one its header
    // describes (it was written from that one), or the one it goes into when that one has more
    // (the rest of it would keep older counts).
    int SingleFileMeasure(int target, int described) const
    {
        return WrittenChannels(target) > WrittenChannels(described) ? target : described;
    }
    // A derived spectrum (or a new spectrum a file goes into) is written with the channels of
    // its section, which its range laid out: the range that the header gives it, times the
    // cycles where its active word has the section hold them. 0 when the header gives no range.
    uint64_t DerivedChannels(int t) const
    {
        if (t < BaseSpectra() || t >= kMaxSpectra || scan_.systemChanged || !scan_.range[t].set) return 0;
        if ((FinalActive(t) & ActiveBits::ActiveMask) == 0) return 0;
        const uint64_t channels = CountsChannels(setting_.data(), tav_.data(), t, scan_.range[t].value);
        return channels == kBadChannels ? 0 : channels;
    }
    // The channels t has once the load has laid it out with its module's range.
    uint64_t LaidOutChannels(int t) const
    {
        return t >= 0 && t < BaseSpectra() ? BaseChannels(t, ModuleRange(setting_.data(), tav_.data(), t % ModuleCount()))
                                           : 0;
    }

    // A spectrum that a block may fill: an input of this server, or a derived spectrum that is
    // in use and defined once the header is read.
    bool Exists(int t) const
    {
        if (t < 0 || t >= kMaxSpectra) return false;
        if (t < BaseSpectra()) return true;
        return t < std::max(scan_.nused, replaceAll_ ? BaseSpectra() : gDef.nused) &&
               (FinalActive(t) & ActiveBits::KindMask) != KindNone;
    }

    // Whether the writer wrote a block for spectrum t with this header: every spectrum in use
    // whose section in the header is active.
    bool Written(int t) const
    {
        if (!scan_.active[t].set || (scan_.active[t].value & ActiveBits::ActiveMask) == 0) return false;
        return t < BaseSpectra() || t < scan_.nused;
    }

private:
    void Plan()
    {
        setting_.resize(kMaxSpectra);
        if (!replaceAll_) setting_.assign(std::begin(gSetting), std::end(gSetting));
        for (int s = 0; s < kMaxSpectra; ++s) {
            if (scan_.range[s].set) setting_[s].range = scan_.range[s].value;
            setting_[s].active = FinalActive(s);
        }
        tav_.assign(std::begin(gTav), std::end(gTav));
        for (int m = 0; m < kMaxModules; ++m) {
            if (scan_.sweepmode[m].set) tav_[m].sweepmode = scan_.sweepmode[m].value;
            if (scan_.cycles[m].set) tav_[m].cycles = static_cast<int32_t>(scan_.cycles[m].value);
        }
    }

    uint64_t Range(int s) const
    {
        if (scan_.range[s].set) return scan_.range[s].value;
        return replaceAll_ ? 0 : gSetting[s].range;
    }
    uint32_t LiveActive(int s) const { return replaceAll_ ? 0 : gSetting[s].active; }
    // Every bit the active word may have while the load lays the spectrum out.
    uint32_t AnyActiveBits(int s) const { return scan_.active[s].anyBits | LiveActive(s) | FinalActive(s); }
    uint32_t FinalActive(int s) const
    {
        const uint32_t active = scan_.active[s].set ? scan_.active[s].value : LiveActive(s);
        // A single spectrum's file makes an inactive spectrum a display spectrum (7).
        if (request_.kind != kLumKind && s == request_.spectrum && active == 0) return 7;
        return active;
    }

    const HeaderScan& scan_;
    const DataFileRequest& request_;
    bool replaceAll_;
    std::vector<SettingData> setting_; // the spectra's settings as the load will lay them out
    std::vector<TAVSetting> tav_;      // the modules' sweep records likewise
};

// Reads the blocks of a combined file from its first one.
class BlockReader {
public:
    // `described`: the spectrum whose section the header of a single spectrum's file describes.
    BlockReader(const char* name, const Planned& planned, int refModule, int described)
        : name_(name), planned_(planned), format_(planned.Format()),
          triangle_((planned.Sweepmode(refModule) & 0xE) == 6), described_(described)
    {
    }

    // Empty when every block can be read whole; else the message. `lum`: the blocks of a LUM
    // file, each naming its spectrum, one for every spectrum the writer writes with its header.
    // `blocks` gets every block read, with its values.
    std::string Blocks(FILE* f, std::string head, int s, bool lum, std::vector<DataBlock>& blocks)
    {
        std::vector<bool> seen(kMaxSpectra, false);
        for (bool first = true;; first = false) {
            if ((!first || lum) && !NamesSpectrum(head, s)) return Problem("names no spectrum of this server!", head);
            if (s >= 0 && s < kMaxSpectra) seen[s] = true;
            const uint64_t count = BlockHeadCount(head.c_str());
            if (format_ == FormatBinary && count == kNoCount)
                return Problem("does not say how many values it holds!", head);
            blocks.emplace_back();
            DataBlock& values = blocks.back();
            values.spectrum = s;
            ReadDataBlock(f, format_, count, triangle_, values);
            if (values.noCount)
                return Text("File %s: value %llu of the data block %s is no count!", name_,
                            static_cast<ull>(values.Values() + 1), head.c_str());
            if (values.cutInValue && (format_ == Format2D || count == kNoCount || values.Values() >= count))
                return Text("File %s is cut inside value %llu of the data block %s!", name_,
                            static_cast<ull>(values.Values()), head.c_str());
            if (values.cut && format_ == Format2D)
                return Text("File %s is cut: the data block %s ends before its [DATA] line!", name_, head.c_str());
            if (values.cut)
                return Text("File %s is cut: the data block %s ends after %llu of its %llu values!", name_, head.c_str(),
                            static_cast<ull>(values.Values()), static_cast<ull>(count));
            if (values.cellOutside)
                return Text("File %s: the data block %s lists a cell outside its %llu values!", name_, head.c_str(),
                            static_cast<ull>(count));
            const uint64_t held = count != kNoCount ? count : format_ == Format2D ? 0 : values.Values();
            const uint64_t bound = planned_.ChannelBound(s);
            if (bound != kNoBound && held > bound)
                return Text("File %s: the data block %s holds %llu values, more than the %llu channels of spectrum %s!",
                            name_, head.c_str(), static_cast<ull>(held), static_cast<ull>(bound),
                            SpectrumLabel(s).c_str());
            if (format_ != Format2D && count == kNoCount && held == 0)
                return Text("File %s is cut: the data block %s holds no values!", name_, head.c_str());
            // A single spectrum's file holds the channels of the spectrum it was written from.
            const int written = first && !lum ? planned_.SingleFileMeasure(s, described_) : s;
            const uint64_t channels = format_ == Format2D ? 0 : planned_.WrittenChannels(written);
            if (held < channels)
                return Text("File %s is cut: the data block %s holds %llu of the %llu channels of spectrum %s!", name_,
                            head.c_str(), static_cast<ull>(held), static_cast<ull>(channels), SpectrumLabel(written).c_str());
            std::string next;
            const std::string after = Follow(f, head, count, next);
            if (!after.empty()) return after;
            if (next.empty()) return lum ? Missing(seen) : std::string();
            head = next;
            s = DataBlockHeadIndex(head.c_str() + 5, s, KeyMatches(head.c_str(), "[CDAT"));
        }
    }

private:
    std::string Problem(const char* what, const std::string& head) const
    {
        return Text("File %s: the data block %s %s", name_, head.c_str(), what);
    }

    // A "[TDAT" or "[DATA" head names an input spectrum, a "[CDAT" head a derived one that
    // exists.
    bool NamesSpectrum(const std::string& head, int s) const
    {
        if (!planned_.Exists(s)) return false;
        return KeyMatches(head.c_str(), "[CDAT") || s < BaseSpectra();
    }

    // The first spectrum that the writer wrote a block for but the file holds none of.
    std::string Missing(const std::vector<bool>& seen) const
    {
        for (int t = 0; t < kMaxSpectra; ++t)
            if (!seen[t] && planned_.Written(t))
                return Text("File %s is cut: the data block of spectrum %s is missing!", name_, SpectrumLabel(t).c_str());
        return {};
    }

    // What follows a block's values: the rest of the last value line and at most one more line
    // may stand before the next head (binary words are followed by it directly), or the end of
    // the file, with nothing but blanks. `next` gets the next head.
    std::string Follow(FILE* f, const std::string& head, uint64_t count, std::string& next) const
    {
        char line[kLineChars];
        const std::string more =
            count != kNoCount ? Problem(Text("holds more than its %llu values!", static_cast<ull>(count)).c_str(), head)
                              : Problem("holds values that cannot be read!", head);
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
};

// The data file of a separate header, or a plain data file without header: values to its end,
// into `values`. At most `bound`, the channels of spectrum `s` it goes into; at least `channels`,
// those of spectrum `measure`.
std::string SeparateValues(FILE* f, const char* name, int format, uint64_t bound, int s, uint64_t channels,
                           int measure, DataBlock& values)
{
    uint64_t held = 0;
    if (format == FormatBinary) {
        ReadDataBlock(f, format, kNoCount, true, values);
        if (values.cutInValue) return Text("File %s is cut inside a value!", name);
        held = values.Values();
    } else if (TextFormat(format)) {
        ReadDataBlock(f, format, kNoCount, true, values);
        if (values.noCount)
            return Text("File %s: value %llu is no count!", name, static_cast<ull>(values.Values() + 1));
        if (values.cutInValue) return Text("File %s is cut inside a value!", name);
        if (values.cut) return Text("File %s is cut: it ends before its [DATA] line!", name);
        if (!RestBlank(f)) return Text("File %s: value %llu cannot be read!", name, static_cast<ull>(values.Values() + 1));
        held = format == Format2D ? 0 : values.Values();
        if (format != Format2D && held == 0) return Text("File %s holds no values!", name);
    } else {
        return {};
    }
    if (format == FormatBinary && held == 0) return Text("File %s holds no values!", name);
    if (bound != kNoBound && held > bound)
        return Text("File %s holds %llu values, more than the %llu channels of spectrum %s!", name,
                    static_cast<ull>(held), static_cast<ull>(bound), SpectrumLabel(s).c_str());
    if (format != Format2D && held < channels)
        return Text("File %s is cut: it holds %llu of the %llu channels of spectrum %s!", name, static_cast<ull>(held),
                    static_cast<ull>(channels), SpectrumLabel(measure).c_str());
    return {};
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

UniqueFile OpenData(const std::string& name, int format)
{
    return TextFormat(format) ? OpenTextFile(name.c_str()) : OpenFile(name.c_str(), "rb");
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
        const uint64_t then = planned.LaidOutChannels(t);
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
    const UniqueFile data = OpenData(name, planned.Format());
    if (!data) return Refused(Text("File %s not found!", name.c_str()));
    const int s = request.spectrum;
    const int measure = planned.SingleFileMeasure(s, described);
    WholeDataFile read = Whole();
    read.blocks.emplace_back();
    DataBlock& values = read.blocks.back();
    values.spectrum = s;
    std::string problem = SeparateValues(data.get(), name.c_str(), planned.Format(), planned.ChannelBound(s), s,
                                         planned.WrittenChannels(measure), measure, values);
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
    if (!scan.opened) return ReadSeparate(header, planned, request, described);
    if (!scan.anyLine) return Refused(Text("File %s is empty!", header));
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
    const UniqueFile file = OpenFile(header, "rb");
    if (!file || !FileSeek(file.get(), scan.blockPos)) return Refused(Text("File %s not found!", header));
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

std::string BlocksFitTheReadSettings(const WholeDataFile& file, const DataFileRequest& request)
{
    for (const DataBlock& block : file.blocks) {
        const int t = block.spectrum;
        // 2-D blocks list the cells that count, not every channel.
        if (file.format == Format2D || t < 0 || t >= BaseSpectra()) continue;
        const bool single = request.kind != kLumKind && t == request.spectrum;
        if ((gSetting[t].active & ActiveBits::ActiveMask) == 0 && !single) continue;
        const uint32_t range = gSetting[t].range ? gSetting[t].range : 256;
        const uint64_t channels = CountsChannels(gSetting, gTav, t, range);
        if (channels == kBadChannels || block.Values() >= channels) continue;
        return Text("File %s is cut: it holds %llu of the %llu channels of spectrum %s!", request.header,
                    static_cast<ull>(block.Values()), static_cast<ull>(channels), SpectrumLabel(t).c_str());
    }
    if (request.kind != kLumKind) return {};
    const int used = std::clamp(std::max(gDef.nused, gDef.nbase), 0, kMaxSpectra);
    for (int t = 0; t < used; ++t) {
        if (!(gReader.ActiveRead >> t & 1) || (gSetting[t].active & ActiveBits::ActiveMask) == 0) continue;
        if (std::none_of(file.blocks.begin(), file.blocks.end(), [t](const DataBlock& b) { return b.spectrum == t; }))
            return Text("File %s is cut: the data block of spectrum %s is missing!", request.header,
                        SpectrumLabel(t).c_str());
    }
    return {};
}
