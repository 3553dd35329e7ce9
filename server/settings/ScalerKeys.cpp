// The keys before the module head (ratemeter window, scaler log, start counts) and the keys of
// a "[SCALER " section: the scaler setting of the section's module, its counter offsets,
// names and ratemeter scales. A data header loaded, added or subtracted (DataLoadOp) sets,
// raises or lowers the offsets.
#include <algorithm>
#include <cstring>

#include "DataLib.h"
#include "Hardware.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsPlatform.h"
#include "SettingsReader.h"
#include "ShellState.h"

namespace {

constexpr uint32_t kModelWithoutStart = 6;
constexpr int kScrmaxEntries = 6;
constexpr int kScrbarEntries = 4;
constexpr int kNumberedOffsets = 9; // "sc#01=" .. "sc#09="; 09 is the scaler time
// Positions in the indexed scaler lines: "scname%x=", "scrmax%x=", "scrbar%x=" and "sc#%02d=".
constexpr int kIndexDigitPos = 6;
constexpr int kIndexEqualsPos = 7;
constexpr int kIndexValuePos = 8;
constexpr int kNumberPos = 3;
constexpr int kNumberValuePos = 6;

int ScalerIndex()
{
    return std::clamp<int32_t>(gReader.ScalerModule, 0, kMaxModules - 1);
}

ScSetting& Scaler()
{
    return gScSetting[ScalerIndex()];
}

ScInfo& ScalerInfo()
{
    return gScInfo[ScalerIndex()];
}

double Combine(double old, double value)
{
    if (gReader.DataLoadOp > 0) return old + value;
    if (gReader.DataLoadOp < 0) return old - value;
    return value;
}

// Offset n (0..8: counters 1..6, real time, live time, scaler time) of the scaler module is set,
// raised or lowered; in the scaler block the counter's word restarts from 0 and word n + 10
// carries the new offset.
void TakeOffset(int n, double value)
{
    const int m = ScalerIndex();
    ScSetting& sc = gScSetting[m];
    sc.scoffset[n] = Combine(sc.scoffset[n], value);
    if (n == kScRtimeOffset) gShell.ScalerRtOffset[m] = sc.scoffset[n];
    if (ScalerBlock* block = gShell.ScalerBlocks[m]) {
        block->word[n] = 0;
        block->word[n + ScalerWord::counteroffset] = TruncToInt64(sc.scoffset[n]);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digit of an indexed line ("scname3=..."), or -1 when the line is not of that form.
int IndexDigit(const char* text)
{
    if (strnlen(text, kIndexValuePos) < kIndexValuePos || text[kIndexEqualsPos] != '=') return -1;
    return HexDigit(text[kIndexDigitPos]);
}

int32_t* ServerIntTarget(int which)
{
    switch (which) {
    case IntIplowbyte: return &gIni.iplowbyte;
    case IntScwindowx: return &gScInfo[0].scwindowx;
    case IntSclogrefresh: return &gIni.sclogrefresh;
    case IntUsexadc: return &gIni.usexadc;
    case IntStreamstatus: return &gIni.streamstatus;
    default: return nullptr;
    }
}

uint32_t* ScalerWordTarget(ScSetting& sc, int which)
{
    switch (which) {
    case WordSccontrl: return &sc.sccontrl;
    case WordScpresetena: return &sc.scpresetena;
    case WordSctimermode: return &sc.sctimermode;
    case WordScpolarity: return &sc.scpolarity;
    case WordScgowatch: return &sc.scgowatch;
    case WordScstamp: return &sc.scstamp;
    case WordScarm: return &sc.scarm;
    case WordScloadena: return &sc.scloadena;
    case WordSccommongate: return &sc.sccommongate;
    case WordScgateena: return &sc.scgateena;
    case WordScgatepol: return &sc.scgatepol;
    default: return nullptr;
    }
}

} // namespace

int KeyServerInt(SettingLine& line)
{
    if (int32_t* target = ServerIntTarget(line.arg)) ScanInt(line.value, *target);
    return 0;
}

// Only a model 6 module A may hide its start counts.
int KeyShowstarts(SettingLine& line)
{
    ScanInt(line.value, gIni.showstarts);
    if (gModuleRecord[0].ModelType != kModelWithoutStart) gIni.showstarts = 1;
    return 0;
}

int KeySclog(SettingLine& line)
{
    ScanHex(line.value, gIni.sclog);
    return 0;
}

// The window position is the last key of the ratemeter's settings: the ratemeter gets its
// records and is started when it is not running.
int KeyScwindowy(SettingLine& line)
{
    ScanInt(line.value, gScInfo[0].scwindowy);
    if (Scaler().scarm == 0 || gShell.ScalerModuleCount <= 0) return 0;
    const int modules = std::min<int32_t>(gShell.ScalerModuleCount, kMaxModules);
    for (int m = 0; m < modules; ++m)
        if (gRovud.SetScInfo) gRovud.SetScInfo(&gScInfo[m], m);
    gShell.ScalerWindow = FindRatemeterWindow();
    if (!gShell.ScalerWindow) StartRatemeter();
    return 0;
}

int KeyScratemeter(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) Scaler().scratemeter = static_cast<uint32_t>(v);
    return 0;
}

int KeyScalerWord(SettingLine& line)
{
    if (uint32_t* target = ScalerWordTarget(Scaler(), line.arg)) ScanHex(line.value, *target);
    return 0;
}

// The presets are written with 32 bits: a line sets the low half only.
int KeyScpreset(SettingLine& line)
{
    uint32_t v;
    if (!ScanUnsigned(line.value, v)) return 0;
    uint64_t& preset = line.arg == 0 ? Scaler().scpreset1 : Scaler().scpreset2;
    preset = (preset & 0xFFFFFFFF00000000ull) | v;
    return 0;
}

int KeyScoffset(SettingLine& line)
{
    if (line.arg >= 0 && line.arg < ScalerWord::kCounters) ScanDouble(line.value, Scaler().scoffset[line.arg]);
    return 0;
}

// "scname%x=": one hexadecimal digit (below 1 counts as 1) names counters 1 to 6.
int KeyScname(SettingLine& line)
{
    int digit = IndexDigit(line.text);
    if (digit < 0) return 0;
    digit = std::max(digit, 1);
    if (digit > ScalerWord::kCounters) return kKeyRefused;
    char(&name)[60] = Scaler().scname[digit - 1];
    CopyText(name, sizeof name, line.text + kIndexValuePos);
    return 0;
}

int KeyScrtime(SettingLine& line)
{
    double v;
    if (ScanDouble(line.value, v)) TakeOffset(kScRtimeOffset, v);
    return 0;
}

int KeyScrtstart(SettingLine& line)
{
    ScanDouble(line.value, gShell.scrtstart[ScalerIndex()]);
    return 0;
}

// "sc#%02d=": the offset of counter n (1..8), or with 09 the scaler time, of a module of this
// system.
int KeyScOffsetNumber(SettingLine& line)
{
    if (gReader.ScalerModule < 0 || gReader.ScalerModule >= ModuleCount()) return 0;
    const char* t = line.text;
    if (strnlen(t, kNumberValuePos) < kNumberValuePos) return 0;
    const char hi = t[kNumberPos], lo = t[kNumberPos + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return 0;
    const int n = (hi - '0') * 10 + (lo - '0');
    double v;
    if (n < 1 || n > kNumberedOffsets) return kKeyRefused;
    if (!ScanDouble(t + kNumberValuePos, v)) return 0;
    TakeOffset(n - 1, v);
    return 0;
}

int KeyScrmax(SettingLine& line)
{
    const int h = IndexDigit(line.text);
    if (h >= kScrmaxEntries) return kKeyRefused;
    if (h >= 0) ScanDouble(line.text + kIndexValuePos, ScalerInfo().scrmax[h]);
    return 0;
}

int KeyScrbar(SettingLine& line)
{
    const int h = IndexDigit(line.text);
    if (h >= kScrbarEntries) return kKeyRefused;
    if (h >= 0) ScanInt(line.text + kIndexValuePos, ScalerInfo().scrbar[h]);
    return 0;
}
