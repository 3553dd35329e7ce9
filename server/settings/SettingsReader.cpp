// Reading whole settings files: lines, suspension around commands that start a run, the data
// block heads of data files, and the small scans of list and LUM files.
#include "SettingsReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DataLib.h"
#include "FileCalls.h"
#include "FileNames.h"
#include "Hardware.h"
#include "HeaderScan.h"
#include "MainJobs.h"
#include "Messages.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsPlatform.h"
#include "TimeBase.h"
#include "Shell.h"
#include "ShellState.h"
#include "UniqueFile.h"
#include "WaitInfo.h"

ReaderState gReader;

namespace {

constexpr int kRefusalMs = 3000;

constexpr int kModuleHeadReach = 16; // characters searched for the "]" of a module head
constexpr char kTimePatchKey[] = "time_patch=";

// ReadTextLine, telling whether the line ended because the buffer was full.
int ReadLine(FILE* f, char* buffer, int size, bool& full)
{
    full = false;
    if (size < 2) {
        if (size == 1) buffer[0] = '\0';
        return 1;
    }
    int n = 0;
    bool any = false;
    for (;;) {
        const int c = std::getc(f);
        if (c == EOF) break;
        any = true;
        if (c == '\n') break;
        buffer[n++] = c == '\r' ? '\0' : static_cast<char>(c);
        if (n == size - 1) {
            full = true;
            break;
        }
    }
    buffer[n] = '\0';
    return any ? 0 : 1;
}

// Reads one line and passes over whatever of it does not fit: no settings line is that long,
// and the rest of an overlong line (the tail of a comment, say) must never be taken for a
// setting or a command of its own.
int ReadWholeLine(FILE* f, char* buffer, int size)
{
    bool full;
    const int result = ReadLine(f, buffer, size, full);
    if (full)
        for (int c = std::getc(f); c != EOF && c != '\n'; c = std::getc(f)) {}
    return result;
}

bool SameNameNoCase(const char* a, const char* b)
{
    return std::strlen(a) == std::strlen(b) && KeyMatches(a, b);
}

// With modules A and B in different systems the LUM base name of a file that is itself the LUM
// file loses the module letter once its sections move on to the second input of a module.
void RemoveLumModuleLetter(const std::string& fileName, int previous, int index)
{
    if (ModuleCount() < 2) return;
    if ((gDef.sysdef & 3u) == ((gDef.sysdef >> 2) & 3u)) return;
    if (!SameNameNoCase(fileName.c_str(), gDat.lumname)) return;
    if (previous == 0 && index == 2) RemoveModuleLetter(gDat.lumname, 'A');
    else if (previous == 1 && index == 3) RemoveModuleLetter(gDat.lumname, 'B');
}

// After a module's settings: thresholds to its hardware, scaler settings to the ratemeter.
void ApplyLoadedModule(int index)
{
    const int m = index % ModuleCount();
    if (!gModuleRecord[m].Absent) SetDacThresholds(m);
    PublishScalerSettings(true, false);
}

} // namespace

void PublishScalerSettings(bool startRatemeter, bool withInfo)
{
    if (gShell.ScalerModuleCount <= 0) return;
    gShell.ScalerWindow = FindRatemeterWindow();
    const int modules = std::min<int32_t>(gShell.ScalerModuleCount, kMaxModules);
    for (int k = 0; k < modules; ++k) {
        if (gRovud.SetScSetting) gRovud.SetScSetting(&gScSetting[k], k);
        if (withInfo && gRovud.SetScInfo) gRovud.SetScInfo(&gScInfo[k], k);
    }
    if (gShell.ScalerWindow) SendRatemeterCommand(gShell.ScalerWindow, ScalerReread);
    else if (startRatemeter) StartRatemeter();
}

UniqueFile OpenTextFile(const char* name)
{
    UniqueFile file = OpenFile(name, "rb");
    if (!file) return file;
    unsigned char mark[3] = {};
    const size_t n = std::fread(mark, 1, sizeof mark, file.get());
    if (n != sizeof mark || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF) std::rewind(file.get());
    return file;
}

int ReadTextLine(FILE* stream, char* buffer, int size)
{
    bool full;
    return ReadLine(stream, buffer, size, full);
}

int ReadWholeTextLine(FILE* stream, char* buffer, int size)
{
    return ReadWholeLine(stream, buffer, size);
}

void ShowRefusal(const std::string& text)
{
    if (!PostMainJob([text] { ShowWaitInfo(kRefusalMs, text.c_str()); })) ShowWaitInfo(kRefusalMs, text.c_str());
}

std::string RefusedLineMessage(const char* file, const std::string& line, bool whole)
{
    std::string shown = line;
    while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n')) shown.pop_back();
    return std::string(file ? std::string("File ") + file + ": " : std::string()) + "\"" + shown +
           "\" holds no value that its key takes! " +
           (whole ? "Nothing of the file was loaded." : "The line was left out.");
}

bool SettingsFileRefused(const char* name, int index)
{
    if (!name || index == kIniIndex) return false;
    const HeaderScan scan = ScanDataHeader(name, index, gReader.LoadKind, gDef.nused);
    if (scan.refused.empty()) return false;
    ShowRefusal(RefusedLineMessage(name, scan.refused, true));
    return true;
}

int LoadSettingsFile(const char* name, int index, int mode)
{
    std::string fileName;
    UniqueFile file;
    if (name || gReader.SuspendCode != 1) {
        if (!name) return 1;
        fileName = name;
        // The name must fit the suspension record, or a resumption would open another file.
        if (fileName.size() >= sizeof gReader.SuspendFile) return 1;
        // A file is taken as a whole or not at all; a list file's header is the run's record and
        // is read as it stands.
        if (mode <= LoadDataHeader && SettingsFileRefused(name, index)) return 1;
        file = OpenTextFile(name);
        if (!file) return 1;
        // An "End" pressed before this reading began belongs to an earlier one; only a
        // resumption keeps it.
        gShell.WaitInfoCancel = 0;
    } else {
        gReader.SuspendCode = 0;
        fileName = gReader.SuspendFile;
        file = OpenFile(fileName.c_str(), "rb");
        if (!file || !FileSeek(file.get(), gReader.SuspendPos)) return 1;
    }
    FILE* const f = file.get();
    TimeBaseBits timeBase = TakeTimeBaseBits();
    ++gReader.FileDepth;
    // A command of a control file may read the header of a data file before the control file
    // goes on.
    const int32_t outerMode = gReader.LoadMode;
    gReader.LoadMode = mode;
    if (mode == LoadModuleListHeader) gReader.ListModule = std::clamp(index, 0, kMaxModules - 1);

    char line[kSettingLineChars + 1];
    while (ReadWholeLine(f, line, sizeof line) == 0) {
        const int previous = index;
        const int r = ReadSettingLine(line, &index);
        // A value refused here is one of KORV.INI or of a list file's header, or one that a
        // handler refuses and tells why: the line is left out, and said so.
        if (r == kKeyRefused && ValueRefused(line, previous))
            ShowRefusal(RefusedLineMessage(fileName.c_str(), line, false));
        if (r == 2) {
            gReader.DataBlockPos = FileTell(f);
            break;
        }
        if (r == 1) {
            if (gShell.WaitInfoCancel) {
                gShell.WaitInfoCancel = 0;
                break;
            }
            if (mode == LoadRunsCommands) {
                FollowTimeBaseBits(timeBase);
                const int e = ExecCmd(line, index, nullptr, 0);
                if (e < 0) {
                    gReader.SuspendCode = e == -2 ? 2 : 1;
                    gReader.SuspendPos = FileTell(f);
                    gReader.SuspendIndex = index;
                    CopyText(gReader.SuspendFile, sizeof gReader.SuspendFile, fileName.c_str());
                    break;
                }
                if (gShell.SelectionPending) {
                    if (gShell.CurrentSelection >= 0 && gShell.CurrentSelection < kMaxModules) index = gShell.CurrentSelection;
                    gShell.SelectionPending = 0;
                }
                if (gShell.WaitInfoCancel) {
                    gShell.WaitInfoCancel = 0;
                    break;
                }
            }
        }
        RemoveLumModuleLetter(fileName, previous, index);
    }
    gReader.LoadMode = outerMode;
    --gReader.FileDepth;
    FollowTimeBaseBits(timeBase);

    gReader.SectionSkip = 0;
    gShell.CurrentSelection = 0;
    file.reset();
    if (index < 0) return 0;
    ApplyLoadedModule(index);
    return 0;
}

TimeBaseBits TakeTimeBaseBits()
{
    TimeBaseBits bits{};
    for (int m = 0; m < kMaxModules; ++m) bits.sweepmode[m] = gTav[m].sweepmode;
    return bits;
}

void FollowTimeBaseBits(TimeBaseBits& since)
{
    const int devices = std::clamp(ModuleCount(), 0, kMaxModules);
    for (int m = 0; m < devices; ++m)
        if ((since.sweepmode[m] ^ gTav[m].sweepmode) & SweepMode::Res100ps) FollowTimeResolution(m);
    since = TakeTimeBaseBits();
}

int ReadTimePatch(const char* name, int module)
{
    if (module < 0 || module >= kMaxModules) return 1;
    const UniqueFile f = OpenFile(name, "rb");
    if (!f) return 1;
    char line[kShortLineChars + 1];
    int result = 1;
    while (ReadWholeLine(f.get(), line, sizeof line) == 0) {
        if (!KeyMatches(line, kTimePatchKey)) continue;
        uint32_t code;
        if (ScanHex(line + sizeof kTimePatchKey - 1, code)) gModuleRecord[module].time_patch = static_cast<uint16_t>(code);
        result = 0;
        break;
    }
    return result;
}

int FindSettingsModule(const char* name)
{
    const UniqueFile f = OpenTextFile(name);
    if (!f) return 0;
    char line[kSettingLineChars + 1];
    int module = 0;
    while (ReadWholeLine(f.get(), line, sizeof line) == 0) {
        const int m = ModuleHeadLetter(line, kModuleHeadReach);
        if (m == kNoModuleHead) continue;
        if (m >= 0 && m < ModuleCount()) module = m;
        break;
    }
    return module;
}
