#include "HeaderScan.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "CycleRules.h"
#include "FileCalls.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "UniqueFile.h"

namespace {

constexpr int kNewSpectraKind = 2; // LoadKind: every spectrum head takes the next free spectrum
constexpr size_t kUnlimited = static_cast<size_t>(-1);

// The scan being made: its handlers write here, never into the records.
struct ScanState {
    HeaderScan* out;
    int32_t skip;  // the reader's SectionSkip, as the heads read so far leave it
    int loadKind;
    int nused;     // spectra in use, as the heads of a load into new spectra raise it
    int32_t sntofs0; // the base count the conditions were written with ("sntofs0=")
    // Each module's sweep mode, tag bits and cycles as the reader's keys leave them: the tag
    // bits set the cycles (ApplyTagCycleRule) whichever key comes last.
    TAVSetting tags[kMaxModules];
};
ScanState* gScan = nullptr;

int Taken()
{
    gScan->out->anySetting = true;
    return 0;
}

int ScanOk(SettingLine&)
{
    return 0;
}

int ScanSetting(SettingLine&)
{
    return Taken();
}

int ScanModuleHead(SettingLine& line)
{
    const int m = ModuleHeadLetter(line.text, kUnlimited);
    if (m < 0) return kKeyGoOn;
    if (m >= ModuleCount()) {
        gScan->skip = 1;
    } else {
        line.index = m;
        gScan->skip = 0;
    }
    return Taken();
}

void Describe(int s)
{
    gScan->out->sectionIndex = s;
    if (s >= 0 && s < kMaxSpectra) gScan->out->described |= uint64_t{1} << s;
}

int Move(SettingLine& line, HeadMove move)
{
    if (gScan->loadKind == kNewSpectraKind) {
        // As the reader's TakeNextFreeSpectrum: the skip flag stays as it is.
        line.index = NextFreeSpectrum(gScan->nused);
        gScan->nused = line.index + 1;
        Describe(line.index);
        return Taken();
    }
    line.index = move.index;
    gScan->skip = move.skip ? 1 : 0;
    if (!move.skip) Describe(line.index);
    return Taken();
}

int ScanInputHead(SettingLine& line)
{
    if (gScan->loadKind != kNewSpectraKind && !(line.value[0] >= 'A' && line.value[0] <= 'D'))
        gScan->out->inputWithoutModule = true;
    return Move(line, InputHeadMove(line.value, line.index));
}

int ScanAdcHead(SettingLine& line)
{
    return Move(line, AdcHeadMove(line.value, line.index));
}

int ScanDerivedHead(SettingLine& line)
{
    const HeadMove move = DerivedHeadMove(line.value, line.index);
    const int result = Move(line, move);
    if (gScan->loadKind != kNewSpectraKind && !move.skip && line.index >= gScan->nused) gScan->nused = line.index + 1;
    return result;
}

int ScanDataBlock(SettingLine& line)
{
    const int s = DataBlockHeadIndex(line.value, line.index, line.arg == 1);
    if (s >= 0) line.index = s;
    gScan->out->blockIndex = s;
    return 2;
}

// The values: converted as the keys' own handlers convert them, a value that does not convert
// leaving the setting as it was. The input-off bits that the reader adds to a sweep mode are left
// out: they do not change a spectrum's size.
void TakeTagCycles(int m, bool wasTagged, bool taken)
{
    TAVSetting& work = gScan->tags[m];
    if (ApplyTagCycleRule(work, wasTagged) || taken) gScan->out->cycles[m].Take(static_cast<uint32_t>(work.cycles));
}

int ScanSweepmode(SettingLine& line)
{
    uint32_t v;
    if (ScanHex(line.value, v)) {
        TAVSetting& work = gScan->tags[line.module];
        // As the reader: the time base does not change under a running acquisition.
        if (ModuleAcquiring(line.module)) v = (v & ~SweepMode::Res100ps) | (work.sweepmode & SweepMode::Res100ps);
        gScan->out->sweepmode[line.module].Take(v);
        const bool wasTagged = (work.sweepmode & SweepMode::TagBits) != 0;
        work.sweepmode = v;
        TakeTagCycles(line.module, wasTagged, false);
    }
    return Taken();
}

int ScanTagbits(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) {
        gScan->tags[line.module].tagbits = std::clamp(v, 0, 16);
        TakeTagCycles(line.module, false, false);
    }
    return Taken();
}

int ScanCycles(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) {
        gScan->tags[line.module].cycles = v;
        TakeTagCycles(line.module, false, true);
    }
    return Taken();
}

int ScanRange(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) gScan->out->range[line.index].Take(static_cast<uint32_t>(v));
    return Taken();
}

int ScanXdim(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) gScan->out->xdim[line.index].Take(static_cast<uint32_t>(v));
    return Taken();
}

int ScanActive(SettingLine& line)
{
    uint32_t v;
    // As the reader: a module that acquires keeps its active words.
    if (!ModuleAcquiring(line.module) && ScanHex(line.value, v)) gScan->out->active[line.index].Take(v);
    return Taken();
}

int ScanParam(SettingLine& line)
{
    uint32_t v;
    if (ScanHex(line.value, v)) gScan->out->param[line.index].Take(v);
    return Taken();
}

int ScanBitshift(SettingLine& line)
{
    uint32_t v;
    if (ScanHex(line.value, v)) gScan->out->bitshift[line.index].Take(v);
    return Taken();
}

// As KeySntofs0: the list that follows replaces the conditions in force.
int ScanSntofs0(SettingLine& line)
{
    if (ScanInt(line.value, gScan->sntofs0)) {
        gScan->out->conditions.clear();
        gScan->out->conditionsReplaced = true;
    }
    return Taken();
}

int ScanCondition(SettingLine& line)
{
    ConditionDef c{};
    if (gScan->out->conditions.size() < kMaxConditions && ScanHexPair(line.value, c.flags, c.ref)) {
        MoveToBaseCount(c, gScan->sntofs0);
        gScan->out->conditions.push_back(c);
    }
    return Taken();
}

void TakeFormat(const SettingLine& line, ScannedValue& target)
{
    int32_t v = line.arg;
    if (line.arg == kFormatNumber && !ScanInt(line.value, v)) return;
    target.Take(static_cast<uint32_t>(v));
}

int ScanFmt(SettingLine& line)
{
    TakeFormat(line, gScan->out->fmt);
    return Taken();
}

int ScanLumfmt(SettingLine& line)
{
    TakeFormat(line, gScan->out->lumfmt);
    return Taken();
}

int ScanSysdef(SettingLine& line)
{
    uint32_t v;
    if (ScanHex(line.value, v) && v != gDef.sysdef) gScan->out->systemChanged = true;
    return Taken();
}

int ScanSephead(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) gScan->out->sephead.Take(static_cast<uint32_t>(v));
    return Taken();
}

KeyHandler ScanHandler(const SettingKey& row)
{
    const KeyHandler h = row.handler;
    if (h == KeyOk) return ScanOk;
    if (h == HeadModule) return ScanModuleHead;
    if (h == HeadInput) return ScanInputHead;
    if (h == HeadAdc) return ScanAdcHead;
    if (h == HeadDerived) return ScanDerivedHead;
    if (h == HeadDataBlock) return ScanDataBlock;
    if (h == KeySweepmode) return ScanSweepmode;
    if (h == KeyTagbits) return ScanTagbits;
    if (h == KeyModuleInt && row.arg == IntCycles) return ScanCycles;
    if (h == KeySpectrumField && row.arg == FieldRange) return ScanRange;
    if (h == KeySpectrumField && row.arg == FieldParam) return ScanParam;
    if (h == KeySpectrumField && row.arg == FieldXdim) return ScanXdim;
    if (h == KeyBitshift) return ScanBitshift;
    if (h == KeySntofs0) return ScanSntofs0;
    if (h == KeyCondition) return ScanCondition;
    if (h == KeyActive) return ScanActive;
    if (h == KeyFmt) return ScanFmt;
    if (h == KeyLumfmt) return ScanLumfmt;
    if (h == KeySephead) return ScanSephead;
    if (h == KeySysdef) return ScanSysdef;
    return ScanSetting;
}

// The reader's key table with handlers that only take note: the same keys in the same order,
// so that every line is what it is to the reader.
std::vector<SettingKey> ScanRows()
{
    size_t count;
    const SettingKey* rows = SettingKeyRows(count);
    std::vector<SettingKey> scan(rows, rows + count);
    for (SettingKey& row : scan) row.handler = ScanHandler(row);
    return scan;
}

} // namespace

HeaderScan ScanDataHeader(const char* name, int index, int loadKind, int nused)
{
    HeaderScan out;
    errno = 0;
    const UniqueFile file = OpenTextFile(name);
    if (!file) {
        out.openError = errno != 0 ? errno : ENOENT;
        return out;
    }
    out.opened = true;
    static const std::vector<SettingKey> rows = ScanRows();
    ScanState state{&out, gReader.SectionSkip, loadKind, nused, gReader.sntofs0, {}};
    std::copy(std::begin(gTav), std::end(gTav), state.tags);
    gScan = &state;
    char line[kSettingLineChars + 1];
    while (ReadWholeTextLine(file.get(), line, sizeof line) == 0) {
        out.anyLine = true;
        const int r = MatchSettingLine(rows.data(), rows.size(), line, &index, state.skip);
        if (r == kKeyRefused) {
            out.refused = line;
            break;
        }
        if (r == 2) {
            out.blockPos = FileTell(file.get());
            out.blockHead = line;
            break;
        }
    }
    gScan = nullptr;
    out.nused = state.nused;
    return out;
}

void OverlayHeaderScan(const HeaderScan& scan, SettingData* setting, TAVSetting* tav)
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        SettingData& d = setting[s];
        if (scan.range[s].set) d.range = scan.range[s].value;
        if (scan.active[s].set) d.active = scan.active[s].value;
        if (scan.param[s].set) d.param = scan.param[s].value;
        if (scan.bitshift[s].set) d.bitshift = scan.bitshift[s].value;
    }
    for (int m = 0; m < kMaxModules; ++m) {
        if (scan.sweepmode[m].set) tav[m].sweepmode = scan.sweepmode[m].value;
        if (scan.cycles[m].set) tav[m].cycles = static_cast<int32_t>(scan.cycles[m].value);
    }
}
