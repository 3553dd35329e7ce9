// The keyword table of the control language and what its handlers share. Internal to the
// command interpreter (ExecCmd in Interpreter.h is the way in).
#pragma once

#include <cstddef>
#include <cstdint>

// The caller's reply buffer. Nothing is ever written past its size, and whatever was written
// is terminated. Replace() puts a text at the start; Append() writes at the running position
// (a report or the register rows), cutting at the end without a mark. The position is the
// call's own, so a command that runs a nested one (a modal loop letting another command in)
// keeps its place.
class ReplyBuffer {
public:
    ReplyBuffer(char* text, size_t size) : text_(size > 0 ? text : nullptr), size_(text ? size : 0) {}
    bool Given() const { return text_ != nullptr; }
    char* Text() const { return text_; }
    size_t Size() const { return size_; }
    // Empties the buffer: the running position goes back to its start.
    void Clear();
    void Replace(const char* text);
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // For writers that take a cursor and an end (one past the buffer): the running position,
    // and the position after they wrote.
    char* Cursor() const { return text_ + used_; }
    char* End() const { return text_ + size_; }
    void MovedTo(const char* cursor);

private:
    char* text_;
    size_t size_;
    size_t used_ = 0;
};

struct ControlKeyword;
// One call of a keyword row: the whole line, the spectrum index, the reply.
struct CommandCall {
    const char* line;
    const ControlKeyword& row;
    int index;
    ReplyBuffer& reply;
    // The line from the row's argument position; "" when the line ends before it.
    const char* Argument() const;
    const char* ArgumentAt(size_t position) const;
};
using CommandFn = int (*)(const CommandCall& call);

// What a keyword's line does: it only reports (the status, ROIs, versions, a register or memory
// read, a beep), or it may change the run, the spectra, their layout or the settings and is
// then refused while another command runs.
enum class LineEffect : uint8_t { Changes, Reports };

// One keyword: compared case-insensitively over `compare` characters (a keyword shorter than
// that must then end the line), its argument at the fixed position `argument`, its number in
// the language's order, its handler, what its line does, and the row's values (a command id
// and its lParam, a hook, a test bit).

struct ControlKeyword {
    const char* keyword;
    int compare;
    int argument;
    int row;
    CommandFn run;
    LineEffect effect;
    uint32_t value;
    int32_t param;
};

// The table in the language's order, and the first row that the line matches (null: none).
const ControlKeyword* ControlKeywords(size_t& count);
const ControlKeyword* MatchControlKeyword(const char* line);
// True when the line only reports (the status, ROIs, versions, a register or memory read, a beep)
// and changes nothing of the run, the spectra, their layout or the settings.
bool ControlLineOnlyReports(const char* line);

// Replies that several rows give.
inline constexpr char kReplyOk[] = "OK";
inline constexpr char kReplyInvalid[] = "invalid parameter";
inline constexpr char kReplyNotActive[] = "not active";
inline constexpr char kReplyNoFile[] = "file not found";
inline constexpr char kReplyNoModule[] = "module not found";
// A failure ends its line as "loadfxfw" always did.
inline constexpr char kReplyFailed[] = "failed\n";

// The hooks of CommandHooks, as the hook rows name them.
enum HookId : uint32_t { HookOnStart, HookOnStop, HookOnLast, HookOnSequence, HookOnCycle };

// The tests that "countertest" and "ramtest" switch on: their bits of the mode register.
inline constexpr uint32_t kModeCounterTest = 0x01;
inline constexpr uint32_t kModeMemoryTest = 0x10;

// Results of ExecCmd.
inline constexpr int kCmdDone = 0;
inline constexpr int kCmdStarted = -1;   // the run finishes later: a file running it suspends
inline constexpr int kCmdSuspended = -2; // "run" left its control file suspended

// Checks that the handlers share.
bool IsModule(int index);                // 0 .. modules - 1
// The index as a module or a spectrum record: true (and the reply "module not found" or
// "invalid parameter") when the row must not go on.
bool RefuseModule(const CommandCall& call);
bool RefuseSpectrum(const CommandCall& call);
// The conversions of the arguments ("%d", "%ld"; "%x", "%lx"): blanks skipped, false when
// nothing converts or the number does not fit (the argument then keeps its default); a hex
// number never takes a minus sign. Take... moves the text behind the number.
bool TakeDecimal(const char*& text, long long& value);
bool TakeHex(const char*& text, unsigned long long& value);
bool ScanDecimal(const char* text, long long& value);
bool ScanHex(const char* text, unsigned long long& value);
int ClampToInt(long long value);

// A ROI by name: a rectangular ROI first, then a shaped one when their library is loaded; the
// name is compared within the 20 characters of a ROI name. The reference, or 0 when none bears
// it.
int FindNamedRoi(const char* text);


// The handlers, by concern (CommandsRun.cpp, CommandsHooks.cpp,
// CommandsDisplay.cpp, CommandsHardware.cpp, CommandsReports.cpp).
int CmdPostStart(const CommandCall& call);
int CmdHalt(const CommandCall& call);
int CmdContinue(const CommandCall& call);
int CmdMakeDef(const CommandCall& call);
int CmdSendMain(const CommandCall& call);
int CmdSendMainIndex(const CommandCall& call);
// An add or subtract of a data file by the main window (row value: its command; row param, or
// the index for the "dat" forms): "failed\n" when the main window answers that it did nothing.
int CmdSendMainData(const CommandCall& call);
int CmdSendMainDataIndex(const CommandCall& call);
int CmdLoadLum(const CommandCall& call);
int CmdLoadDat(const CommandCall& call);
int CmdLoadCnf(const CommandCall& call);
int CmdIfRun(const CommandCall& call);
int CmdSmooth(const CommandCall& call);
int CmdSweep(const CommandCall& call);
int CmdCalDn(const CommandCall& call);
int CmdCalDelay(const CommandCall& call);
int CmdCalibDelays(const CommandCall& call);
int CmdCalibOffsets(const CommandCall& call);
int CmdGtxReset(const CommandCall& call);
int CmdPulse(const CommandCall& call);
int CmdWaitPin(const CommandCall& call);
int CmdHookOff(const CommandCall& call);
int CmdHookSet(const CommandCall& call);
int CmdExitServer(const CommandCall& call);
int CmdAlert(const CommandCall& call);
int CmdWaitInfo(const CommandCall& call);
int CmdDelay(const CommandCall& call);
int CmdBeep(const CommandCall& call);
int CmdExec(const CommandCall& call);
int CmdRun(const CommandCall& call);
int CmdSelect(const CommandCall& call);
int CmdStatusReport(const CommandCall& call);
int CmdRectRoiReport(const CommandCall& call);
int CmdModuleLine(const CommandCall& call);
int CmdPolyRoiReport(const CommandCall& call);
int CmdFrameLetter(const CommandCall& call);
int CmdFrame(const CommandCall& call);
int CmdDeleteRoisLetter(const CommandCall& call);
int CmdDeleteRois(const CommandCall& call);
int CmdYProj(const CommandCall& call);
int CmdDelNamedRoi(const CommandCall& call);
int CmdSelNamedRoi(const CommandCall& call);
int CmdSendDat(const CommandCall& call);
int CmdSendFile(const CommandCall& call);
int CmdSendConf(const CommandCall& call);
int CmdServerVersion(const CommandCall& call);
int CmdFirmwareVersion(const CommandCall& call);
int CmdLoadFxFw(const CommandCall& call);
int CmdFwId(const CommandCall& call);
int CmdUpdateFirmware(const CommandCall& call);
int CmdGpifReset(const CommandCall& call);
int CmdFxInit(const CommandCall& call);
int CmdTestRun(const CommandCall& call);
int CmdReadEeprom(const CommandCall& call);
int CmdReadGroup(const CommandCall& call);
int CmdWriteRegister(const CommandCall& call);
int CmdReadRegister(const CommandCall& call);
