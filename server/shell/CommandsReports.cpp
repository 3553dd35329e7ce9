// The rows of the control language that answer with text: the reports ("?", "senddat ",
// "sendfile ", "sendconf ", "sendkey ", the ROI reports) and the version texts. A report
// needs someone to read it: a reply buffer or, for some, the open serial link.
#include <cctype>
#include <cstdint>

#include "ControlLanguage.h"
#include "Evaluation.h"
#include "ModuleRecord.h"
#include "ProiLib.h"
#include "RemotePort.h"
#include "Reports.h"
#include "Settings.h"
#include "SettingsWriter.h"
#include "SpectrumRefs.h"

namespace {

// The limit given to SendSpectrumData with every "senddat "; the second number of the line says
// where the output begins.
constexpr int kSendDatLines = 256;

// With only the serial link open there may be no reply buffer, and Replace then writes nothing.
bool SomeoneReads(const CommandCall& call)
{
    return call.reply.Given() || RemotePortOpen();
}

// The spectra in use: one past the last active derived spectrum.
int SpectraInUse()
{
    // Clamped at both ends: a negative count becomes 0, so "senddat " refuses every spectrum, and
    // one above kMaxSpectra is cut to it.
    return gDef.nused < 0 ? 0 : (gDef.nused > kMaxSpectra ? kMaxSpectra : gDef.nused);
}

// Only the text is folded, so the prefix must be given in lower case. A text that ends early
// differs at its terminator, which stops the loop before anything beyond it is read.
bool BeginsWithNoCase(const char* text, const char* prefix, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

int CmdSendDat(const CommandCall& call)
{
    // The open serial link is not enough here, unlike in the status and ROI reports.
    if (!call.reply.Given()) return kCmdDone;
    long long s = 0, first = 0;
    const char* text = call.Argument();
    // "senddat 5 100" gives s = 5 and first = 100; "senddat 5" leaves first at 0. The second
    // number is tried only when the first was read.
    if (TakeDecimal(text, s)) TakeDecimal(text, first);
    // Checked while still long long: after the cast, 4294967296 would have become 0 and passed as
    // a valid start.
    if (s < 0 || s >= SpectraInUse() || first < 0 || first > UINT32_MAX) {
        call.reply.Replace(kReplyInvalid);
        return kCmdDone;
    }
    const int spectrum = static_cast<int>(s);
    if (gSetting[spectrum].active == 0) {
        call.reply.Replace(kReplyNotActive);
        return kCmdDone;
    }
    SendSpectrumData(call.reply.Text(), call.reply.Size(), ModuleOfSpectrum(spectrum), spectrum,
                     static_cast<uint32_t>(first), kSendDatLines);
    return kCmdDone;
}

int CmdStatusReport(const CommandCall& call)
{
    if (SomeoneReads(call)) GetStatusText(call.reply.Text(), call.reply.Size());
    return kCmdDone;
}

int CmdRectRoiReport(const CommandCall& call)
{
    if (SomeoneReads(call)) ReportRectRoi(call.Argument(), call.reply.Text(), call.reply.Size());
    return kCmdDone;
}

int CmdModuleLine(const CommandCall& call)
{
    if (!SomeoneReads(call)) return kCmdDone;
    long long m = 0;
    ScanDecimal(call.Argument(), m);
    // The module comes from the line, not from call.index, and is checked before it is narrowed to
    // int.
    if (m < 0 || m >= ModuleCount()) {
        call.reply.Replace(kReplyNoModule);
        return kCmdDone;
    }
    GetModuleLine(static_cast<int>(m), call.reply.Text(), call.reply.Size());
    return kCmdDone;
}

int CmdPolyRoiReport(const CommandCall& call)
{
    // Without the PROI library the row ends without touching the reply.
    if (SomeoneReads(call) && ProiLoaded()) ReportPolyRoi(call.Argument(), call.reply.Text(), call.reply.Size());
    return kCmdDone;
}

int CmdSendFile(const CommandCall& call)
{
    const char* name = call.Argument();
    // Whoever reads KORV.INI remotely runs the server without questions from now on.
    if (BeginsWithNoCase(name, "korv.ini", 7)) gIni.nomessages = 1;
    // No reader is asked for first, so the setting above takes effect even when nobody takes the
    // reply.
    if (!SendTextFile(call.reply.Text(), call.reply.Size(), name)) call.reply.Replace(kReplyNoFile);
    return kCmdDone;
}

int CmdSendConf(const CommandCall& call)
{
    if (!call.reply.Given()) return kCmdDone;
    long long m = 0;
    ScanDecimal(call.Argument(), m);
    if (m < 0 || m >= ModuleCount()) {
        call.reply.Replace(kReplyNoModule);
        return kCmdDone;
    }
    SendConfig(call.reply.Text(), call.reply.Size(), static_cast<int>(m));
    return kCmdDone;
}

int CmdServerVersion(const CommandCall& call)
{
    call.reply.Replace(kServerVersion);
    return kCmdDone;
}

int CmdFirmwareVersion(const CommandCall& call)
{
    const ModuleRecord& a = gModuleRecord[0];
    call.reply.Clear();
    // Both parts are hexadecimal: major 2 and minor 10 read "2.0a". No line end follows.
    call.reply.Append("%x.%02x", a.FwMajor, a.FwMinor);
    return kCmdDone;
}
