// The control language: its keyword table in the language's order, the matching, ExecCmd and
// ExecCmdLine.
#include "ControlLanguage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "CmdFiles.h"
#include "Interpreter.h"
#include "Messages.h"
#include "Settings.h"
#include "SettingsReader.h"

namespace {

// The rows in the order in which they are tried: a longer keyword stands before its prefix
// ("start2" before "start", "onstart off" before "onstart "), and rows 75 and 76 take every
// line that begins with "w" or "r" and matched nothing earlier. Compare lengths that differ
// from the keyword's own are the language's: "gtxreset" 5, "beep " 4, "CLOSEALL" 7, and
// "ramtest" 11, which makes it a whole-line match.
constexpr ControlKeyword kKeywords[] = {
    {"senddat ", 8, 8, 1, CmdSendDat, LineEffect::Reports, 0, 0},
    {"start2", 6, 6, 2, CmdPostStart, LineEffect::Changes, CmdStart2, 0},
    {"start3", 6, 6, 2, CmdPostStart, LineEffect::Changes, CmdStart3, 0},
    {"start4", 6, 6, 2, CmdPostStart, LineEffect::Changes, CmdStart4, 0},
    {"startall", 8, 8, 3, CmdPostStart, LineEffect::Changes, CmdStartAll, 0},
    {"start", 5, 5, 4, CmdPostStart, LineEffect::Changes, CmdStart1, 0},
    {"halt2", 5, 5, 5, CmdHalt, LineEffect::Changes, CmdHalt2, 0},
    {"halt3", 5, 5, 5, CmdHalt, LineEffect::Changes, CmdHalt3, 0},
    {"halt4", 5, 5, 5, CmdHalt, LineEffect::Changes, CmdHalt4, 0},
    {"halt", 4, 4, 6, CmdHalt, LineEffect::Changes, CmdHalt1, 0},
    {"cont2", 5, 5, 7, CmdContinue, LineEffect::Changes, CmdContinue2, 0},
    {"cont3", 5, 5, 7, CmdContinue, LineEffect::Changes, CmdContinue3, 0},
    {"cont4", 5, 5, 7, CmdContinue, LineEffect::Changes, CmdContinue4, 0},
    {"cont", 4, 4, 8, CmdContinue, LineEffect::Changes, CmdContinue1, 0},
    {"makedef", 7, 7, 9, CmdMakeDef, LineEffect::Changes, 0, 0},
    {"savecnf", 7, 7, 10, CmdSendMain, LineEffect::Changes, CmdSaveAllSettings, 0},
    {"savelum", 7, 7, 11, CmdSendMain, LineEffect::Changes, CmdSaveData, 0x10000},
    {"savesgl", 7, 7, 12, CmdSendMain, LineEffect::Changes, CmdSaveData, 0x20000},
    {"savedat", 7, 7, 13, CmdSendMainIndex, LineEffect::Changes, CmdSaveData, 0},
    {"loadlum", 7, 7, 14, CmdLoadLum, LineEffect::Changes, 0, 0},
    {"loaddat", 7, 7, 15, CmdLoadDat, LineEffect::Changes, 0, 0},
    {"loadcnf ", 8, 8, 16, CmdLoadCnf, LineEffect::Changes, 0, 0},
    {"if(odd)", 7, 7, 17, CmdIfRun, LineEffect::Changes, 1, 0},
    {"if(even)", 8, 8, 18, CmdIfRun, LineEffect::Changes, 0, 0},
    {"addlum", 6, 6, 19, CmdSendMainData, LineEffect::Changes, CmdAddData, 0x10000},
    {"adddat", 6, 6, 20, CmdSendMainDataIndex, LineEffect::Changes, CmdAddData, 0},
    {"sublum", 6, 6, 21, CmdSendMainData, LineEffect::Changes, CmdSubtractData, 0x10000},
    {"subdat", 6, 6, 22, CmdSendMainDataIndex, LineEffect::Changes, CmdSubtractData, 0},
    {"smooth", 6, 6, 23, CmdSmooth, LineEffect::Changes, 0, 0},
    {"eras2", 5, 5, 24, CmdSendMain, LineEffect::Changes, CmdErase2, 0},
    {"eras3", 5, 5, 24, CmdSendMain, LineEffect::Changes, CmdErase3, 0},
    {"eras4", 5, 5, 24, CmdSendMain, LineEffect::Changes, CmdErase4, 0},
    {"erase", 5, 5, 25, CmdSendMain, LineEffect::Changes, CmdErase1, kEraseSystemParam},
    {"sweep", 5, 5, 26, CmdSweep, LineEffect::Changes, 0, 0},
    {"caldn ", 6, 6, 27, CmdCalDn, LineEffect::Changes, 0, 0},
    {"caldelay", 8, 8, 28, CmdCalDelay, LineEffect::Changes, 0, 0},
    {"calibdelays", 11, 11, 29, CmdCalibDelays, LineEffect::Changes, 0, 0},
    {"caliboffsets", 12, 12, 30, CmdCalibOffsets, LineEffect::Changes, 0, 0},
    {"gtxreset", 5, 8, 31, CmdGtxReset, LineEffect::Changes, 0, 0},
    {"pulse ", 6, 6, 32, CmdPulse, LineEffect::Changes, 0, 0},
    {"waitpin ", 8, 8, 33, CmdWaitPin, LineEffect::Changes, 0, 0},
    {"onstart off", 11, 11, 34, CmdHookOff, LineEffect::Changes, HookOnStart, 0},
    {"onstart ", 8, 8, 34, CmdHookSet, LineEffect::Changes, HookOnStart, 0},
    {"onstop off", 10, 10, 35, CmdHookOff, LineEffect::Changes, HookOnStop, 0},
    {"onstop ", 7, 7, 35, CmdHookSet, LineEffect::Changes, HookOnStop, 0},
    {"onlast off", 10, 10, 36, CmdHookOff, LineEffect::Changes, HookOnLast, 0},
    {"onlast ", 7, 7, 36, CmdHookSet, LineEffect::Changes, HookOnLast, 0},
    {"onsequence off", 14, 14, 37, CmdHookOff, LineEffect::Changes, HookOnSequence, 0},
    {"onsequence ", 11, 11, 37, CmdHookSet, LineEffect::Changes, HookOnSequence, 0},
    {"oncycle off", 11, 11, 38, CmdHookOff, LineEffect::Changes, HookOnCycle, 0},
    {"oncycle ", 8, 8, 38, CmdHookSet, LineEffect::Changes, HookOnCycle, 0},
    {"exit", 4, 4, 39, CmdExitServer, LineEffect::Changes, 0, 0},
    {"alert ", 6, 6, 40, CmdAlert, LineEffect::Changes, 0, 0},
    {"waitinfo ", 9, 9, 41, CmdWaitInfo, LineEffect::Changes, 0, 0}, // the text from position 14
    {"delay ", 6, 6, 42, CmdDelay, LineEffect::Changes, 0, 0},
    {"beep ", 4, 5, 43, CmdBeep, LineEffect::Reports, 0, 0},
    {"exec ", 5, 5, 44, CmdExec, LineEffect::Changes, 0, 0},
    {"run ", 4, 4, 45, CmdRun, LineEffect::Changes, 0, 0},
    {"ZM_A", 4, 4, 46, CmdSelect, LineEffect::Changes, 0, 0},
    {"ZM_B", 4, 4, 46, CmdSelect, LineEffect::Changes, 1, 0},
    {"ZM_C", 4, 4, 46, CmdSelect, LineEffect::Changes, 2, 0},
    {"ZM_D", 4, 4, 46, CmdSelect, LineEffect::Changes, 3, 0},
    {"?", 1, 1, 47, CmdStatusReport, LineEffect::Reports, 0, 0},
    {"RROI(", 5, 5, 48, CmdRectRoiReport, LineEffect::Reports, 0, 0},
    {"sendkey ", 8, 8, 49, CmdModuleLine, LineEffect::Reports, 0, 0},
    {"PROI(", 5, 5, 50, CmdPolyRoiReport, LineEffect::Reports, 0, 0},
    {"FITROIS ZM_", 11, 11, 51, CmdFrameLetter, LineEffect::Changes, FrameFitRois, 0},
    {"FITROIS", 7, 7, 52, CmdFrame, LineEffect::Changes, FrameFitRois, 0},
    {"OPENALL", 7, 7, 53, CmdFrame, LineEffect::Changes, FrameOpenAll, 0},
    {"CLOSEALL", 7, 8, 54, CmdFrame, LineEffect::Changes, FrameCloseAll, 0},
    {"DELETEALLROIS ZM_", 17, 17, 55, CmdDeleteRoisLetter, LineEffect::Changes, FrameDeleteAllRois, 0},
    {"DELETEALLROIS", 13, 13, 56, CmdDeleteRois, LineEffect::Changes, FrameDeleteAllRois, 0},
    {"YPROJ CH_", 9, 9, 57, CmdYProj, LineEffect::Changes, FrameYProj, 0},
    {"DELNAMEDROI ", 12, 12, 58, CmdDelNamedRoi, LineEffect::Changes, FrameDelNamedRoi, 0},
    {"SELNAMEDROI ", 12, 12, 59, CmdSelNamedRoi, LineEffect::Changes, FrameSelNamedRoi, 0},
    {"AUTOCAL ZM_", 11, 11, 60, CmdFrameLetter, LineEffect::Changes, FrameAutoCal, 0},
    {"AUTOCAL", 7, 7, 61, CmdFrame, LineEffect::Changes, FrameAutoCal, 0},
    {"sendfile ", 9, 9, 62, CmdSendFile, LineEffect::Reports, 0, 0},
    {"sendconf ", 9, 9, 63, CmdSendConf, LineEffect::Reports, 0, 0},
    {"Sversion", 8, 8, 64, CmdServerVersion, LineEffect::Reports, 0, 0},
    {"Fversion", 8, 8, 65, CmdFirmwareVersion, LineEffect::Reports, 0, 0},
    {"loadfxfw", 8, 9, 66, CmdLoadFxFw, LineEffect::Changes, 0, 0},
    {"fwid", 4, 4, 67, CmdFwId, LineEffect::Reports, 0, 0},
    {"updatefirmware", 14, 14, 68, CmdUpdateFirmware, LineEffect::Changes, 0, 0},
    {"gpifreset", 9, 9, 69, CmdGpifReset, LineEffect::Changes, 0, 0},
    {"fxinit", 6, 6, 70, CmdFxInit, LineEffect::Changes, 0, 0},
    {"countertest", 11, 11, 71, CmdTestRun, LineEffect::Changes, kModeCounterTest, 0},
    {"ramtest", 11, 7, 72, CmdTestRun, LineEffect::Changes, kModeMemoryTest, 0},
    {"reep", 4, 4, 73, CmdReadEeprom, LineEffect::Reports, 0, 0},
    {"rx", 2, 2, 74, CmdReadGroup, LineEffect::Reports, 0, 0},
    {"w", 1, 1, 75, CmdWriteRegister, LineEffect::Changes, 0, 0},
    {"r", 1, 1, 76, CmdReadRegister, LineEffect::Reports, 0, 0},
};
// A keyword added or removed must change this count too, so no edit of the table passes unnoticed.
static_assert(std::size(kKeywords) == 92, "76 rows, some with several keywords");

// Evaluated by the compiler, so a misnumbered table does not build. It checks only the numbers:
// that a longer keyword stands before its prefix is left to whoever edits the table.
constexpr bool RowsInOrder()
{
    int row = 0;
    for (const ControlKeyword& k : kKeywords) {
        // A row number may repeat, as for "start2" to "start4", or rise by one; a gap or a step
        // back fails. A compare length of 0 would match every line, and a negative argument
        // position would turn into a huge size_t in CommandCall::Argument.
        if (k.row < row || k.row > row + 1 || k.compare < 1 || k.argument < 0) return false;
        row = k.row;
    }
    return row == 76;
}
static_assert(RowsInOrder(), "every row 1..76, in order");

// Case-insensitive comparison of the first n characters; a keyword shorter than n must end
// where the line ends.
bool KeywordMatches(const char* line, const ControlKeyword& k)
{
    for (int i = 0; i < k.compare; ++i) {
        // The casts are needed because tolower is undefined for negative char values, which
        // characters above 127 have where char is signed.
        const unsigned char a = static_cast<unsigned char>(line[i]);
        const unsigned char b = static_cast<unsigned char>(k.keyword[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
        // Both strings end here together, which is the whole-line match: "ramtest" compares 11
        // characters and is accepted at its terminator, while "ramtest 1" fails at the blank. A
        // line shorter than its keyword has already failed above, so neither string is read past
        // its end.
        if (a == '\0') return true;
    }
    return true;
}

} // namespace

// Hands out the static table itself: the caller frees nothing, and the pointer stays valid while
// the program runs.
const ControlKeyword* ControlKeywords(size_t& count)
{
    count = std::size(kKeywords);
    return kKeywords;
}

// The first row that fits wins, so the table order decides: "reep 1" finds "reep" and not "r", and
// "starting" finds "start", since only the compare length counts. The result points into the
// static table, or is null for a null line or one without a keyword.
const ControlKeyword* MatchControlKeyword(const char* line)
{
    if (!line) return nullptr;
    for (const ControlKeyword& k : kKeywords)
        if (KeywordMatches(line, k)) return &k;
    return nullptr;
}

bool ControlLineOnlyReports(const char* line)
{
    // A setting ("range=1024") begins like the register read "r": no report holds '='.
    if (!line || std::strchr(line, '=')) return false;
    const ControlKeyword* k = MatchControlKeyword(line);
    // A line that matches no keyword counts as one that may change something, so a caller never
    // takes an unknown line for a mere report.
    return k && k->effect == LineEffect::Reports;
}

// Without a buffer this does nothing, as do Append and MovedTo, so the rows can write a reply
// without asking whether one is wanted.
void ReplyBuffer::Clear()
{
    if (!text_) return;
    used_ = 0;
    text_[0] = '\0';
}

// The text must not lie in the reply buffer itself, because Clear empties that buffer before the
// copy.
void ReplyBuffer::Replace(const char* text)
{
    Clear();
    // Passed as an argument and not as the format, so a percent sign in the text is copied as it
    // stands.
    Append("%s", text);
}

void ReplyBuffer::Append(const char* format, ...)
{
    if (!text_ || used_ >= size_) return;
    va_list args;
    va_start(args, format);
    // The room left includes the terminator; vsnprintf cuts what does not fit and still returns
    // the full length it wanted.
    const int n = std::vsnprintf(text_ + used_, size_ - used_, format, args);
    va_end(args);
    // With size 16 and 10 characters used, a text of 20 writes 5 characters and the terminator; 10
    // + 20 is then limited to 15. So used_ stays on the terminator, and later appends add nothing.
    // A formatting error, a negative n, leaves used_ as it was.
    if (n > 0) used_ = std::min(used_ + static_cast<size_t>(n), size_ - 1);
}

// Takes over what another function wrote directly into the buffer, as CmdReadRegister does with
// ReadRegisterTrace: it hands out Cursor() and End(), then reports the new position here so that
// the next Append goes on behind it.
void ReplyBuffer::MovedTo(const char* cursor)
{
    // A cursor that went backwards or reached the end of the buffer is ignored, which keeps used_
    // below size_; the next Append then overwrites what was written.
    if (!text_ || cursor < text_ + used_ || cursor >= text_ + size_) return;
    used_ = static_cast<size_t>(cursor - text_);
}

// The argument position is a column of its own, not the compare length: "beep " compares 4
// characters but has its argument at 5, so "beep" alone matches and yields an empty argument.
const char* CommandCall::Argument() const
{
    return ArgumentAt(static_cast<size_t>(row.argument));
}

// For "waitinfo 500", 12 characters long, position 14 gives "". A line that ends exactly at the
// position gives its own terminator, which is empty too. The result points into the line and lives
// no longer than it does.
const char* CommandCall::ArgumentAt(size_t position) const
{
    // A fixed position beyond the line's end is an empty argument, never a read past it.
    return strnlen(line, position) < position ? "" : line + position;
}

// With no modules configured every index is refused, 0 included.
bool IsModule(int index)
{
    return index >= 0 && index < ModuleCount();
}

// True means refused, with the reply already written, so the caller only has to return. Call it
// before the index reaches a module record or a device.
bool RefuseModule(const CommandCall& call)
{
    if (IsModule(call.index)) return false;
    call.reply.Replace(kReplyNoModule);
    return true;
}

// The counterpart of RefuseModule for rows whose index is a spectrum: the same meaning of the
// result, but the reply is kReplyInvalid.
bool RefuseSpectrum(const CommandCall& call)
{
    if (IsSpectrum(call.index)) return false;
    call.reply.Replace(kReplyInvalid);
    return true;
}

// On success the text moves behind the number, so calls can be chained to read several. On failure
// neither text nor value changes, which lets callers preset a default, as CmdSendDat does with 0.
bool TakeDecimal(const char*& text, long long& value)
{
    // strtoll sets errno on overflow but never clears it; an old ERANGE would make a good number
    // fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // No digits, or a number too large for long long: the latter is refused instead of being taken
    // as the limit strtoll returns.
    if (end == text || errno == ERANGE) return false;
    value = v;
    text = end;
    return true;
}

// Works like TakeDecimal, in base 16 and with an optional "0x". From "8007 1" the first call takes
// 0x8007 and leaves " 1" for the second, which is how CmdWriteRegister reads register and value.
bool TakeHex(const char*& text, unsigned long long& value)
{
    // "%x" would take a minus sign and negate the number: no register, page or group has one.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // strtoull accepts "-1" without an error and returns the largest value. The blanks are skipped
    // first because it would skip them too and find the sign behind them.
    if (*p == '-') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 16);
    // Compared with p, not with text: when there are no digits, strtoull returns the pointer it
    // was given, which already stands behind the blanks.
    if (end == p || errno == ERANGE) return false;
    value = v;
    text = end;
    return true;
}

// Only the local copy of the pointer moves, so the caller's text stays where it was. What follows
// the number is ignored: "5 abc" gives 5.
bool ScanDecimal(const char* text, long long& value)
{
    return TakeDecimal(text, value);
}

// The single-number form of TakeHex, with the same refusals; callers must test the result or
// preset the value.
bool ScanHex(const char* text, unsigned long long& value)
{
    return TakeHex(text, value);
}

// 3000000000 becomes 2147483647, where a plain cast would make it -1294967296.
int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Runs one keyword line directly, without RunControlLine. The reply object lives on this stack
// frame and the call refers to it, so a row must not keep the CommandCall after it returns.
int ExecCmd(const char* line, int spectrum, char* reply, size_t replySize)
{
    ReplyBuffer out(reply, replySize);
    const ControlKeyword* k = MatchControlKeyword(line);
    // A null or unknown line is no error to the caller: it gets kCmdDone, and no row has written a
    // reply.
    if (!k) return kCmdDone;
    // The row's own result goes back unchanged, so a caller can tell kCmdStarted and kCmdSuspended
    // from kCmdDone.
    return k->run(CommandCall{line, *k, spectrum, out});
}

// Goes through RunControlLine and not straight to the keyword table. The spectrum is handed on by
// address, not by value as in ExecCmd, and of what comes back only the result code is kept.
int ExecCmdLine(const char* line, int* spectrum, char* reply, size_t replySize)
{
    ReplyBuffer out(reply, replySize);
    return RunControlLine(line, spectrum, out, true).result;
}
