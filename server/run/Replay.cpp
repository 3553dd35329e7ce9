// List-file replay: the settings of a list file's header, the search for its data, the start,
// the ticks that read the data block by block into the data-block handler of the module that
// recorded the file, and the end.
// Standard C++; the timer and the sleeps go through ReplayTimer.h.
#include "Replay.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CmdFiles.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "FileCalls.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "Notify.h"
#include "ProiLib.h"
#include "Messages.h"
#include "ReplayTimer.h"
#include "RunClock.h"
#include "RunControl.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"
#include "StatusDialog.h"
#include "StatusRecords.h"
#include "SystemDefinition.h"
#include "WaitInfo.h"
#include "WordFormats.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr uint32_t kStatusRead = 162;
constexpr uint32_t kStatusLayout = 139;
constexpr int kBlocksPerSpeed = 5;
constexpr int kBroadcastBlocks = 50;
constexpr int kStopInTickMs = 1000;
constexpr int kMessageMs = 3000;
constexpr size_t kReadAheadBytes = size_t{1} << 18;
constexpr size_t kModuleHeadReach = 16; // characters searched for the "]" of a module head
// The firmware from which on (exclusive) a module writes counter readings into its stream.
constexpr uint32_t kFirstStreamingFirmware = 0x360;
// lParam of the display frame's "delete all ROIs": 100 + s deletes those of spectrum s.
constexpr intptr_t kFrameRoisOfSpectrum = 100;

ReplayState& State() { return gShell.ReplayState; }

// The module the running or starting replay feeds; module A when the state holds none valid.
int Replayed() { return std::clamp(State().module, 0, kMaxModules - 1); }

// The run state of the replay: the state word of the replayed module's first spectrum.
std::atomic_ref<uint32_t> RunState() { return std::atomic_ref<uint32_t>(gStatus[Replayed()].state); }


int BaseSpectra() { return std::clamp(gDef.nbase, 0, kMaxSpectra); }

// The message box of the replay's file messages (title "KORV Server").
void ReplayMessage(const char* text)
{
    MainWindowToFront();
    ServerMessageBox(text, kMbOk);
}

void NotFound(ReplaySetting& record)
{
    char text[300];
    std::snprintf(text, sizeof text, "%.256s not found!", record.filename);
    ReplayMessage(text);
    std::atomic_ref<int32_t>(record.use).store(0, relaxed);
}

// The record's file name, terminated within its field.
const char* FileName(const ReplaySetting& record)
{
    return std::memchr(record.filename, 0, sizeof record.filename) ? record.filename : nullptr;
}

// A name that names its folder itself: a drive ("C:") or a leading separator.
bool NamesItsFolder(const char* name)
{
    if (name[0] == '\\' || name[0] == '/') return true;
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

bool Opens(const char* name)
{
    if (!name) return false;
    FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

int HexDigit(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool SameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

bool Space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The value of a "key=" line, or null.
const char* ValueOf(const char* line, const char* key)
{
    const size_t n = std::strlen(key);
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(key[i]))) return nullptr;
    return line + n;
}

// Whether the data part from the current position holds an event word: a text list one
// character that is not white space, a binary list one whole word.
bool HoldsEvents(FILE* f, bool text, int width)
{
    if (text) {
        for (int c = std::getc(f); c != EOF; c = std::getc(f))
            if (!Space(c)) return true;
        return false;
    }
    uint8_t word[8];
    return std::fread(word, 1, static_cast<size_t>(width), f) == static_cast<size_t>(width);
}

// ASCII list of 4-byte words: hexadecimal numbers separated by white space. A token that is not
// one (or does not fit 32 bits) ends the data there.
ReplayBlock ReadAscii32(FILE* file, uint8_t* buffer)
{
    ReplayBlock out{};
    constexpr int kWords = kReplayBlockBytes / 4;
    int n = 0;
    while (n < kWords) {
        int c = std::getc(file);
        while (c != EOF && Space(c)) c = std::getc(file);
        if (c == EOF) {
            out.end = true;
            break;
        }
        const int64_t start = FileTell(file) - 1;
        uint64_t value = 0;
        int digits = 0;
        bool bad = false;
        for (; c != EOF && !Space(c); c = std::getc(file)) {
            const int d = HexDigit(c);
            if (d < 0 || (value >> 28) != 0) bad = true;
            if (bad) break;
            value = value << 4 | static_cast<uint64_t>(d);
            ++digits;
        }
        if (bad || digits == 0) {
            out.end = out.malformed = true;
            out.stopPos = start;
            break;
        }
        const auto word = static_cast<uint32_t>(value);
        std::memcpy(buffer + 4 * n, &word, 4);
        ++n;
    }
    out.bytes = static_cast<uint32_t>(n) * 4;
    return out;
}

// ASCII list of 8-byte events: lines of at most 19 characters, each 16 hexadecimal digits (digits
// 12 to 15 the lowest 16 bits, 0 to 3 the highest), white space after them allowed.
ReplayBlock ReadAscii64(FILE* file, uint8_t* buffer)
{
    ReplayBlock out{};
    constexpr int kEvents = kReplayBlockBytes / 8;
    int n = 0;
    char line[20];
    while (n < kEvents) {
        const int64_t start = FileTell(file);
        if (!std::fgets(line, sizeof line, file)) {
            out.end = true;
            break;
        }
        uint64_t value = 0;
        bool bad = false;
        for (int i = 0; i < 16 && !bad; ++i) {
            const int d = HexDigit(static_cast<unsigned char>(line[i]));
            if (d < 0) bad = true; // also the terminator of a short line
            else value = value << 4 | static_cast<uint64_t>(d);
        }
        for (int i = 16; !bad && line[i]; ++i)
            if (!Space(static_cast<unsigned char>(line[i]))) bad = true;
        if (bad) {
            out.end = out.malformed = true;
            out.stopPos = start;
            break;
        }
        std::memcpy(buffer + 8 * n, &value, 8);
        ++n;
    }
    out.bytes = static_cast<uint32_t>(n) * 8;
    return out;
}

// The bytes of the tick's block count of blocks: speed x 5, at most kReplayMaxSpeed x 5.
int TickBlocks() { return ReplaySpeed(std::atomic_ref<int32_t>(gReplay.speed).load(relaxed)) * kBlocksPerSpeed; }

// The base spectra of the replayed module: the module's inputs m + k x modules.
bool OfModule(int s, int m, int modules) { return s % modules == m; }

// The module a derived spectrum belongs to, as the evaluation plan takes it: that of its first
// source when that is a base spectrum, else that of its second; -1 when neither names one.
int DerivedModule(int s, int modules)
{
    const uint32_t param = gSetting[s].param;
    const int x = DecodeSpecRef(static_cast<uint16_t>(param & 0xFFFF));
    const int y = DecodeSpecRef(static_cast<uint16_t>(param >> 16));
    const int nbase = std::clamp(gDef.nbase, 0, kMaxSpectra);
    const int source = x >= 0 && x < nbase ? x : y;
    return source >= 0 && source < kMaxSpectra ? source % modules : -1;
}

void StopMessage(int64_t pos)
{
    char text[400];
    std::snprintf(text, sizeof text, "Replay stopped at byte %lld of %.256s: no list data there",
                  static_cast<long long>(pos), gReplay.filename);
    ShowWaitInfo(kMessageMs, text);
}

} // namespace

int ReplaySpeed(int speed)
{
    if (speed < 1) return 1000;
    return std::min(speed, kReplayMaxSpeed);
}

ReplayBlock ReadReplayBlock(FILE* file, int listFormat, int width, uint8_t* buffer)
{
    if (!file || !buffer || (width != 4 && width != 8)) return ReplayBlock{0, true, false, 0};
    if (listFormat == 0) return width == 4 ? ReadAscii32(file, buffer) : ReadAscii64(file, buffer);
    ReplayBlock out{};
    const size_t size = width == 4 ? 4 : 2;
    const size_t asked = kReplayBlockBytes / size;
    const size_t got = std::fread(buffer, size, asked, file);
    out.end = got < asked;
    // The bytes of a last word that is not whole are not handed over.
    out.bytes = static_cast<uint32_t>(got * size / static_cast<size_t>(width) * static_cast<size_t>(width));
    return out;
}

ListFileScan ScanListFile(const char* name)
{
    ListFileScan out{false, -1, -1, false, -1, false};
    FILE* f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) return out;
    out.opens = true;
    bool text = true; // a header without "lumfmt=": any character that is not white space
    int width = 4;
    bool module = false;
    bool streamstatus = false;
    // The firmware of the module head ("FW 3.60"): only one above 3.60 writes readings into its
    // stream, whatever "streamstatus=" asks.
    uint32_t firmware = UINT32_MAX;
    char line[kSettingLineChars + 1];
    while (ReadTextLine(f, line, sizeof line) == 0) {
        if (SameNoCase(line, "[DATA]")) {
            out.dataPos = FileTell(f);
            break;
        }
        if (!module) {
            const int m = ModuleHeadLetter(line, kModuleHeadReach);
            if (m != kNoModuleHead) {
                module = true;
                out.module = m >= 0 ? m : -1;
                unsigned major = 0, minor = 0;
                if (const char* fw = std::strstr(line, " FW "); fw && std::sscanf(fw + 4, "%x.%x", &major, &minor) == 2)
                    firmware = (major << 8) | (minor & 0xFF);
            }
        }
        if (const char* v = ValueOf(line, "lumfmt=")) text = ValueOf(v, "asc") || (v[0] == '0' && !std::isdigit(static_cast<unsigned char>(v[1])));
        if (const char* v = ValueOf(line, "time_patch=")) {
            out.timePatch = static_cast<int>(std::strtoul(v, nullptr, 16) & 0xFFFF);
            width = (out.timePatch & 1) ? 8 : 4;
        }
        if (const char* v = ValueOf(line, "streamstatus=")) streamstatus = std::atoi(v) != 0;
    }
    out.streamsCounters = streamstatus && firmware > kFirstStreamingFirmware;
    if (out.dataPos >= 0) out.events = HoldsEvents(f, text, width);
    std::fclose(f);
    return out;
}

int ReplayModuleOfFile(const char* name)
{
    const ListFileScan scan = ScanListFile(name);
    if (!scan.opens) return -1;
    const int m = scan.module < 0 ? 0 : scan.module;
    return m < ModuleCount() ? m : -1;
}

bool ReplayRangeOffered(int timePatch)
{
    // The range is a window on the words' sweep numbers.
    constexpr int kRangeCodes = 0x04 | 0x08 | 0x10;
    const WordFormat* format = timePatch >= 0 ? FindWordFormat(static_cast<uint16_t>(timePatch)) : nullptr;
    return format && format->sweeps.bits != 0 && (timePatch & kRangeCodes) != 0;
}

int ListFileFormat(const char* name)
{
    const ListFileScan scan = ScanListFile(name);
    if (scan.timePatch >= 0) return scan.timePatch;
    const int m = ReplayModuleOfFile(name);
    return m >= 0 ? gModuleRecord[m].time_patch : -1;
}

int ReplayModule()
{
    if (!gIni.replver || !ReplayOn()) return -1;
    return ReplayModuleOfFile(FileName(gReplay));
}

bool ReplayKeepsSpectrum(int s)
{
    const int modules = ModuleCount();
    if (!gIni.replver || !ReplayOn() || modules < 2 || s < 0 || s >= kMaxSpectra) return false;
    const int m = State().module;
    if (s < std::clamp(gDef.nbase, 0, kMaxSpectra)) return !OfModule(s, m, modules);
    const int owner = DerivedModule(s, modules);
    return owner >= 0 && owner != m;
}

bool ReplayKeepsModule(int module)
{
    if (!gIni.replver || !ReplayOn() || ModuleCount() < 2) return false;
    return module != State().module;
}

int LoadReplaySettings(ReplaySetting& record)
{
    // 1. Nothing to load without a file, with replay off or with the modified settings.
    const char* name = FileName(record);
    if (!name || !name[0]) return 1;
    if (!record.use || (record.flags & 1)) return 0;
    // 2. A file that cannot be opened switches replay off; one that cannot be replayed (of a
    // module this server does not have, or without events) changes nothing.
    if (!Opens(name)) {
        NotFound(record);
        return 1;
    }
    if (const std::string problem = ReplayFileProblem(name); !problem.empty()) {
        ReplayMessage(problem.c_str());
        return 1;
    }
    // The settings of the measuring modules stay under their readout threads.
    if (AnyModuleBusy()) {
        ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
        return 0;
    }
    // The file's name survives the clearing of the records below (the record may be gReplay).
    char file[sizeof record.filename];
    std::memcpy(file, name, sizeof file);
    const std::unique_ptr<LayoutSettings> before = LayoutSettings::Take();
    if (!before) {
        ShowWaitInfo(2000, "no memory");
        return 0;
    }
    const int module = std::max(ReplayModuleOfFile(file), 0);
    const int modules = ModuleCount();
    if (modules == 1) {
        // 3. The module's spectra, the shaped ROIs, conditions and calculated spectra cleared.
        ResetModuleSpectra(0);
        if (gProi.DeleteAllProis) gProi.DeleteAllProis();
        ClearConditions();
        ClearCalcSpectra(0);
        // The section bookkeeping stays: a section is made anew only where the header's layout
        // differs, and a section that stays is still published with its channels (SpecChannels).
        for (int s = 0; s < kMaxSpectra; ++s) gSetting[s] = SettingData{};
        gDef.nused = gDef.nbase;
        // 4. The header is data: none of its lines runs as a command, and its first channel is
        // the one the run decoded with.
        LoadSettingsFile(file, 0, LoadListHeader);
    } else {
        // With more modules only the replayed module's spectra are cleared and take the
        // header's settings (their displays drop their ROIs first); the other modules keep
        // layout, settings, calibrations and counts, and the derived spectra, conditions and
        // shaped ROIs, which span the modules, stay the server's.
        for (int k = 0; k < kMaxInputs; ++k) {
            const int s = module + k * modules;
            if (s >= kMaxSpectra) break;
            if (FrameExists()) SendFrameCommand(FrameDeleteAllRois, kFrameRoisOfSpectrum + s);
            ClearSpectrumDefinition(s);
            gSetting[s] = SettingData{};
        }
        LoadSettingsFile(file, module, LoadModuleListHeader);
    }
    State().module = module;
    // 5. The list format of the header; only the save at the end is kept.
    State().listFormat = gDat.lumfmt;
    gDat.savedata &= SaveFlags::SaveAtEnd;
    PublishDatSetting();
    // 6. A header that asks for a layout that cannot be made leaves the server's settings.
    if (LayoutFitsOrRestore(*before)) LayOutSpectra();
    // 7. The spectra's settings published to the display program and the status dialog.
    for (int s = 0; s < BaseSpectra(); ++s) {
        StoreSpectrumSetting(s);
        if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, s);
    }
    // 8. The status of every spectrum published, the status dialog rebuilt.
    PublishAllStatus();
    RebuildStatusDialog();
    // 9. The clients told of the layout and of the new data.
    if (gSections.LayoutChanged.exchange(0)) PostStatusToAll(kStatusLayout);
    PostStatusToAll(kStatusRead);
    return 0;
}

int CheckReplayFile(ReplaySetting& record)
{
    if (Opens(FileName(record))) return 0;
    NotFound(record);
    return 1;
}

bool ReplayFileName(const char* typed, const char* startFolder, char* out, size_t size)
{
    if (!typed || !out || size == 0) return false;
    int n;
    if (!typed[0] || NamesItsFolder(typed) || !startFolder || !startFolder[0]) {
        n = std::snprintf(out, size, "%s", typed);
    } else {
        const size_t folder = std::strlen(startFolder);
        const char last = startFolder[folder - 1];
        const char* separator = last == '\\' || last == '/' ? "" : "\\";
        n = std::snprintf(out, size, "%s%s%s", startFolder, separator, typed);
    }
    return n >= 0 && static_cast<size_t>(n) < size;
}

std::string ReplayFileProblem(const char* name)
{
    if (!name || !name[0]) return "No Listfile for Replay!";
    const ListFileScan scan = ScanListFile(name);
    char text[400];
    if (!scan.opens) {
        std::snprintf(text, sizeof text, "%.256s not found!", name);
        return text;
    }
    if (scan.module >= ModuleCount()) {
        const char letter = static_cast<char>('A' + scan.module);
        std::snprintf(text, sizeof text, "%.256s is a list file of module %c: this server has no module %c!", name,
                      letter, letter);
        return text;
    }
    if (!scan.events) {
        std::snprintf(text, sizeof text, "%.256s holds no events!", name);
        return text;
    }
    return "";
}

bool ReplayStartRefused(int system)
{
    if (!gIni.replver || !ReplayOn()) return false;
    const char* name = FileName(gReplay);
    const std::string problem = ReplayFileProblem(name);
    if (!problem.empty()) {
        ReplayMessage(problem.c_str());
        return true;
    }
    const int m = ReplayModuleOfFile(name);
    if (m < 0) { // changed since the check
        ReplayMessage(ReplayFileProblem(name).c_str());
        return true;
    }
    // The formats without a sweep counter replay the whole file whatever the range says.
    const int format = ListFileFormat(name);
    if (gReplay.rangemode != 0 && !ReplayRangeOffered(format)) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "%.256s holds no sweep counter (word format %x): a range of sweeps cannot be replayed from it. "
                      "Please choose All in the Replay dialog.",
                      name, format);
        ReplayMessage(text);
        return true;
    }
    const int own = gTav[m].sysnum;
    if (system != 0 && own != system) {
        char text[400];
        std::snprintf(text, sizeof text, "%.256s replays into module %c, which belongs to system %d!", name, 'A' + m, own);
        ReplayMessage(text);
        return true;
    }
    State().module = m;
    return false;
}

int FindReplayData()
{
    ReplayState& r = State();
    const char* name = FileName(gReplay);
    FILE* f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) {
        NotFound(gReplay);
        return 1;
    }
    char line[kSettingLineChars + 1];
    r.dataPos = -1;
    while (ReadTextLine(f, line, sizeof line) == 0) {
        if (SameNoCase(line, "[DATA]")) {
            r.dataPos = FileTell(f);
            break;
        }
    }
    if (r.dataPos < 0) {
        std::fseek(f, 0, SEEK_END);
        r.dataPos = FileTell(f);
    }
    std::fclose(f);
    return 0;
}

void StartReplay(int)
{
    ReplayState& r = State();
    // 1. Nothing without replay on and the file's data part found.
    if (!ReplayOn() || FindReplayData() == 1) return;
    const int m = Replayed();
    // 2. The read buffer, kept until the server ends.
    if (!r.buffer) {
        r.buffer = static_cast<uint8_t*>(std::malloc(kReplayBufferBytes));
        if (!r.buffer) {
            ShowWaitInfo(2000, "no memory");
            return;
        }
    }
    // 3. The start prepared as a start of the module's system; nothing recorded yet (and the
    // counters of the recording not taken in a replay of a range of sweeps).
    if (PrepareReplayStart(m) != 0) return;
    gRun.RecordedCounters[m].store(gReplay.rangemode != 0 ? RecordedCounter::Ignored : 0u, relaxed);
    gRun.RecordedRealTime[m].store(0.0, relaxed);
    gRun.RecordedSweeps[m].store(0.0, relaxed);
    gRun.ReadingSeen[m].store(0, relaxed);
    gRun.LastReadingTime[m].store(0.0, relaxed);
    gRun.LastReadingSweeps[m].store(0.0, relaxed);
    gRun.ReadingsInStream[m].store(ScanListFile(gReplay.filename).streamsCounters ? 1u : 0u, relaxed);
    // 4. The list file opened afresh at its data part.
    r.endReached = 0;
    if (r.file) std::fclose(r.file);
    r.file = std::fopen(gReplay.filename, "rb");
    if (!r.file) {
        NotFound(gReplay);
        return;
    }
    // A read-ahead of many blocks: the file is read in few calls, the blocks copied from it.
    std::setvbuf(r.file, nullptr, _IOFBF, kReadAheadBytes);
    if (!FileSeek(r.file, r.dataPos)) {
        std::fclose(r.file);
        r.file = nullptr;
        return;
    }
    // 5. The tick timer started.
    r.tick = 0;
    r.timer = StartReplayTimer();
    if (!r.timer) {
        std::fclose(r.file);
        r.file = nullptr;
        return;
    }
    RunState().store(1, relaxed);
}

void ReplayTimerProc()
{
    ReplayState& r = State();
    // 1. One tick at a time, none after the end of the data.
    if (r.tick != 0 || r.endReached) return;
    r.tick = 1;
    // 2. The event width of the module's format.
    const int m = Replayed();
    const int width = gEval.EventWidth[m] == 8 ? 8 : 4;
    // 3. The tick's blocks through the module's data-block handler.
    const int blocks = TickBlocks();
    for (int i = 0; i < blocks; ++i) {
        if (!r.file || !r.buffer) break;
        const ReplayBlock block = ReadReplayBlock(r.file, r.listFormat, width, r.buffer);
        if (block.end) {
            r.endReached = 1;
            if (gShell.AutomationState.load(relaxed) != 0 || OnStopActive())
                gShell.AutomationState.fetch_or(AutomationBits::HaltRequested, relaxed);
        }
        if (block.malformed) StopMessage(block.stopPos);
        HandleDataBlock(m, r.buffer, block.bytes);
        if (r.endReached) break;
    }
    // 4. At the end of the data the module's system is halted.
    if (r.endReached) PostMainCommand(kHaltCmd[std::clamp(gTav[m].sysnum, 1, 4) - 1]);
    // 5. The base spectra's status updated.
    for (int s = 0; s < BaseSpectra(); ++s) UpdateSpectrumStatus(s);
    // 6. A short tick tells the clients itself and lets the data settle.
    if (blocks < kBroadcastBlocks) {
        PostStatusToAll(kStatusRead);
        ReplaySleep(1);
    }
    // 7. The tick is over unless a stop came meanwhile.
    if (r.tick == 1) r.tick = 0;
}

void StopReplay()
{
    ReplayState& r = State();
    // 1. Nothing while replay is off.
    if (!ReplayOn()) return;
    // 2. A stop from inside a tick (a preset reached in the data-block handler).
    if (r.tick == 1) {
        r.tick = 2;
        ReplaySleep(kStopInTickMs);
    }
    r.tick = 2;
    if (r.timer) KillReplayTimer(r.timer);
    // 3. The module idle: no run to end.
    if (RunState().load(relaxed) == 0) {
        // 4. Only the tick state is cleared.
        r.tick = 0;
        return;
    }
    r.timer = 0;
    // The run's real time: the one the list file recorded (of the range replayed), else, for
    // the whole file, the time the replay took. A range that no reading of the recording
    // reaches has no real time that could be known: the status says so rather than show the
    // replay's time as the measurement's.
    const int m = Replayed();
    const uint32_t recorded = gRun.RecordedCounters[m].load(relaxed);
    if (recorded & RecordedCounter::RealTime) {
        gRun.AccumRealTime[m] += gRun.RecordedRealTime[m].load(relaxed);
    } else if (recorded & RecordedCounter::Ignored) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "%.256s: the real time of the sweeps replayed cannot be known, the recording holds no reading "
                      "of its counters for them. The time shown leaves them out.",
                      gReplay.filename);
        ShowWaitInfo(kMessageMs, text);
    } else {
        gRun.AccumRealTime[m] += static_cast<double>(RunClockMs() - gRun.RunStartClock[m]) / 1000.0;
    }
    std::atomic_ref<double>(gStatus[m].realtime).store(gRun.AccumRealTime[m], relaxed);
    RunState().store(0, relaxed);
    r.tick = 0;
    for (int s = 0; s < BaseSpectra(); ++s) UpdateSpectrumStatus(s);
    // The replayed sweeps become the module's count, as a live run's become at its end: a
    // status taken with replay off, and a continue, go on from them.
    gRun.SweepBase[m] = std::atomic_ref<double>(gStatus[m].sweeps).load(relaxed);
    if (gReplay.rangemode == 1) {
        gReplay.rangestart += gReplay.preset;
        gReplay.rangeend = gReplay.rangestart + gReplay.preset;
    }
    if (r.file) {
        std::fclose(r.file);
        r.file = nullptr;
    }
    CommandHooks& hooks = gShell.CommandHooks;
    if (hooks.onstop.on) {
        const bool last = hooks.onlast.on && (gIni.RunCounter >= gIni.lastrun || r.endReached);
        char line[kHookChars + 1];
        std::snprintf(line, sizeof line, "%s", last ? hooks.onlast.text : hooks.onstop.text);
        ExecCmd(line, 0, nullptr, 0);
        ++gIni.RunCounter;
    }
    if (gShell.SuspendedCmdFile.state == 1) RunCmdFile(nullptr, gShell.SuspendedCmdFile.index);
    else if (gReader.SuspendCode == 1) LoadSpectrumData(gReader.SuspendIndex, 1, 0, 1);
    PostStatusToAll(kStatusRead);
}
