// The report commands' texts: what a remote controller parses, so every format is exact. Each
// text is appended at a running position in one pass; a reply that does not fit is cut at the
// end of the caller's buffer and terminated.
#include "Reports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CmdFiles.h"
#include "ControlLanguage.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "RemotePort.h"
#include "Settings.h"
#include "ShellState.h"
#include "SettingsWriter.h"
#include "SpectrumMemory.h"
#include "UniqueFile.h"

namespace {

constexpr char TAB = '\t';
constexpr char CR = '\r';
constexpr char LF = '\n';
// The lines of a listed file are cut after this many characters.
constexpr size_t kListedLineChars = 1021;
// The serial text of one module: its head, its sweep line and eight input lines.
constexpr size_t kModuleTextBytes = 2048;
// The counter tick of the real-time counter is 32000 periods of the module's clock.
constexpr double kCounterTickPeriods = 32000.0;

int Modules()
{
    return std::clamp(gIni.devices, 1, kMaxModules);
}

int Inputs(int m)
{
    return std::clamp(gModule[m].tofnum, 0, 8);
}

// The unit number as reports show it: a module without one shows minus "iplowbyte=".
long long ShownUnit(int m)
{
    const uint32_t unit = gModuleRecord[m].UnitNumber;
    return unit != 0 ? static_cast<long long>(unit) : -static_cast<long long>(gIni.iplowbyte);
}

double Value(int s, int index)
{
    const double* values = SpecValues(s);
    return values ? values[index] : 0.0;
}

double RealTimeSeconds(int m)
{
    const ModuleRecord& rec = gModuleRecord[m];
    const double hz = PllValueToFreq(gModule[m].PllValue);
    if (hz <= 0) return 0.0;
    return static_cast<double>(rec.RealTimeCount + rec.RealTimeOffset) * (kCounterTickPeriods / hz);
}

char Letter(int m)
{
    return static_cast<char>('A' + m);
}

// "%c #%d%c" and the state of the module's first spectrum.
void AppendModuleHead(ReplyBuffer& out, int m)
{
    out.Append("%c #%lld%c", Letter(m), ShownUnit(m), TAB);
    switch (gStatus[m].state) {
    case 1: out.Append("ON %c", TAB); break;
    case 3: out.Append("READ OUT %c", TAB); break;
    default: out.Append("OFF%c", TAB); break;
    }
}

void AppendSweepLine(ReplyBuffer& out, int m)
{
    out.Append("Sweeps: %.0lf%cStarts: %.0lf%cTime:  %.2lf%c%c", Value(m, SpectrumValue::sweeps), TAB,
               Value(m, SpectrumValue::starts), TAB, Value(m, SpectrumValue::realtime), CR, LF);
}

// The lines of the module's active inputs; the serial text has no FIFO-full count.
void AppendInputLines(ReplyBuffer& out, int m, bool fifofull)
{
    for (int k = 0; k < Inputs(m); ++k) {
        const int s = InputSpectrum(m, k);
        if (!IsSpectrum(s) || gSetting[s].active == 0) continue;
        out.Append("%c%d:%c", Letter(m), k + 1, TAB);
        if (fifofull) out.Append("Fifofull: %.0lf%c", Value(s, SpectrumValue::fifofull), TAB);
        out.Append("Total: %.0lf", Value(s, SpectrumValue::totalsum));
        out.Append("%cROI:   %.0lf", TAB, Value(s, SpectrumValue::roisum));
        out.Append("%cRate:  %.2lf%c%c", TAB, Value(s, SpectrumValue::roirate), CR, LF);
    }
}

} // namespace

int GetStatusText(char* reply, size_t replySize)
{
    const int modules = Modules();
    ReplyBuffer out(reply, replySize);
    out.Clear();
    for (int m = 0; out.Given() && m < modules; ++m) {
        AppendModuleHead(out, m);
        out.Append("Realtime=%.0lf", RealTimeSeconds(m));
        out.Append("%cFifo=%x %.2lf %.0lf %.1lf", TAB, gTav[m].memmode, Value(m, SpectrumValue::monitor17),
                   Value(m, SpectrumValue::monitor15), Value(m, SpectrumValue::temperature));
        out.Append("%c%c", CR, LF);
        AppendSweepLine(out, m);
        AppendInputLines(out, m, true);
    }
    if (!RemotePortOpen()) return 0;
    for (int m = 0; m < modules; ++m) {
        char text[kModuleTextBytes];
        ReplyBuffer line(text, sizeof text);
        line.Clear();
        AppendModuleHead(line, m);
        line.Append("%c%c", CR, LF);
        AppendSweepLine(line, m);
        AppendInputLines(line, m, false);
        WriteToComm(text);
    }
    return 1;
}

int SendTextFile(char* reply, size_t replySize, const char* fileName)
{
    UniqueFile file(fileName ? OpenFile(fileName, "rb") : nullptr);
    if (!file) return 0;
    ReplyBuffer out(reply, replySize);
    out.Clear();
    const bool link = RemotePortOpen();
    char line[kListedLineChars + 3];
    while (ReadControlLine(file.get(), line, kListedLineChars)) {
        out.Append("%s%c%c", line, CR, LF);
        if (link) {
            const size_t n = std::strlen(line);
            line[n] = CR;
            line[n + 1] = LF;
            line[n + 2] = '\0';
            WriteToComm(line);
        }
    }
    return 1;
}

void SendConfig(char* reply, size_t replySize, int module)
{
    if (module < 0 || module >= kMaxModules) return;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.cnf", "tempcnf", module);
    WriteSettingsFile(name, 0, ScopeModule, module, 0);
    SendTextFile(reply, replySize, name);
}

void SendSpectrumData(char* reply, size_t replySize, int module, int spectrum, uint32_t first, int lineLimit)
{
    ReplyBuffer out(reply, replySize);
    if (!out.Given() || !IsSpectrum(spectrum) || module < 0 || module >= kMaxModules) return;
    out.Clear();
    out.Append("[%c #%lld %d]%c%c", Letter(module), ShownUnit(module), spectrum, CR, LF);
    const uint32_t* counts = SpecCounts(spectrum);
    if (!counts) return;
    const uint64_t channels = gSections.MappedChannels[spectrum];
    int lines = 0;
    for (uint64_t c = first; c < channels && lines < lineLimit; ++c) {
        if (counts[c] == 0) continue;
        out.Append("%llu%c%u%c%c", static_cast<unsigned long long>(c), TAB, counts[c], CR, LF);
        ++lines;
    }
}

void GetModuleLine(int module, char* reply, size_t replySize)
{
    ReplyBuffer out(reply, replySize);
    if (!out.Given() || module < 0 || module >= kMaxModules) return;
    out.Clear();
    out.Append("%c #%lld%c%x%c%x%c%x %d%c%c", Letter(module), ShownUnit(module), TAB, gModuleRecord[module].Capabilities,
               TAB, gModule[module].PllValue, TAB, gTav[module].sweepmode, gModule[module].speedsel, CR, LF);
}
