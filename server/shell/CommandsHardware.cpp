// The rows of the control language that reach the modules: software start, calibration
// pulses and delays, PLL, dig I/O, the service rows ("factory=" of KORV.INI), the test runs,
// and the EEPROM and register rows. A row that takes the index as a module checks it against
// the configured modules before any record, shadow or device is touched; register, group and
// page numbers that do not parse or lie outside the module are refused.
#include <atomic>

#include "CmdFiles.h"
#include "ControlLanguage.h"
#include "Dialogs.h"
#include "Hardware.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "StatusRecords.h"
#include "SystemRun.h"
#include "WaitInfo.h"

namespace {

constexpr int kModuleA = 0;
constexpr int kGpifReopenMs = 3000;
constexpr int kEepromPage = 64;         // bytes of a "reep" page
constexpr unsigned kWriteAddress = 0x8000; // a register n is written at 0x8000 + n
constexpr unsigned kLastRegister = kRegisterCount - 1;
constexpr unsigned kGroupRegisters = 16; // an "rx" group: four quads
constexpr unsigned kLastGroup = (kRegisterCount - kGroupRegisters) / kGroupRegisters;
constexpr int kMessageMs = 3000;
constexpr char kMeasuring[] = "Measurement is running! Please stop first!";

bool ServiceMode()
{
    return gIni.factory != 0;
}

int Refuse(const CommandCall& call)
{
    call.reply.Replace(kReplyInvalid);
    return kCmdDone;
}

// A module measures or reads out, or its readout threads have not ended: they take and release
// the modules' register semaphores, which a close of the modules would free under them. Says so.
bool RefuseWhileMeasuring()
{
    for (int m = 0; m < kMaxModules; ++m) {
        const uint32_t state =
            m < ModuleCount() ? std::atomic_ref<uint32_t>(gStatus[m].state).load(std::memory_order_relaxed) : 0;
        if ((state & (StatusState::Running | StatusState::ReadingOut)) || ReadoutThreadsExist(m)) {
            ShowWaitInfo(kMessageMs, kMeasuring);
            return true;
        }
    }
    return false;
}

long long Number(const CommandCall& call)
{
    long long n = 0;
    ScanDecimal(call.Argument(), n);
    return n;
}

} // namespace

int CmdSweep(const CommandCall& call)
{
    if (!RefuseModule(call)) SoftwareStart(call.index);
    return kCmdDone;
}

int CmdCalDn(const CommandCall& call)
{
    const long long n = Number(call);
    for (long long i = 0; i < n; ++i) PulseDacs(kModuleA);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdCalDelay(const CommandCall& call)
{
    // The calibration has ended when it returns: a control file goes on with its next line and
    // waits for nothing. It lays the spectra out anew and reprograms the module, so it begins
    // only when no readout runs, as the rows that reopen the modules (a module prepared for the
    // GO-Line has its readout threads before its run begins). One that does not begin says why:
    // a readout, or no module A. One that ran without a result it could take replies "failed";
    // its message has said why, as one refused does.
    if (RefuseWhileMeasuring()) {
        call.reply.Replace(kReplyFailed);
        return kCmdDone;
    }
    switch (CalibrateDelays(kModuleA)) {
    case DelayCalibDone: call.reply.Replace(kReplyOk); break;
    case DelayCalibFailed: call.reply.Replace(kReplyFailed); break;
    default:
        if (gModuleRecord[kModuleA].Absent) call.reply.Replace(kReplyNoModule);
        break;
    }
    return kCmdDone;
}

int CmdCalibDelays(const CommandCall& call)
{
    CalibrateDelaysByRun(kModuleA);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdCalibOffsets(const CommandCall& call)
{
    OffsetCalibFlag[kModuleA] = 1;
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdGtxReset(const CommandCall& call)
{
    for (int m = 0; m < ModuleCount(); ++m) SetupPll(m, 10); // a 10 MHz reference
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdPulse(const CommandCall& call)
{
    PulseDigOut(ClampToInt(Number(call)));
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdWaitPin(const CommandCall& call)
{
    WaitDigInputOff(kModuleA, ClampToInt(Number(call)));
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdLoadFxFw(const CommandCall& call)
{
    if (!ServiceMode()) return kCmdDone;
    const int r = WriteFirmwareFile(call.Argument(), nullptr);
    call.reply.Replace(r < 0 ? kReplyFailed : "done, please power down and restart\n");
    return kCmdDone;
}

int CmdFwId(const CommandCall& call)
{
    if (!ServiceMode()) return kCmdDone;
    char id[16] = {};
    GetFirmwareId(kModuleA, id);
    call.reply.Clear();
    call.reply.Append("FW-ID=%s\n", id);
    return kCmdDone;
}

int CmdUpdateFirmware(const CommandCall&)
{
    // The About dialog offers the controller update only in service mode, which ends with the
    // dialog.
    if (gIni.devices != 1) return kCmdDone;
    gIni.factory = 1;
    SendMainCommand(CmdAbout);
    gIni.factory = 0;
    return kCmdDone;
}

int CmdGpifReset(const CommandCall& call)
{
    if (!ServiceMode()) return kCmdDone;
    // The modules are closed and opened again: never under a running readout.
    if (RefuseWhileMeasuring()) return kCmdDone;
    char id[16] = {};
    if (GpifReset(kModuleA, id) < 0) {
        call.reply.Replace("not implemented\n");
        return kCmdDone;
    }
    call.reply.Clear();
    call.reply.Append("FW-ID=%s\n", id);
    // The controller's interface starts anew: the modules are opened again.
    CloseModules();
    DelayMs(kGpifReopenMs);
    OpenModules();
    int status;
    ReadRegister(kModuleA, 0, &status);
    ReadRegister(kModuleA, 5, &status);
    return kCmdDone;
}

int CmdFxInit(const CommandCall& call)
{
    if (ServiceMode()) {
        // Never under a running readout.
        if (RefuseWhileMeasuring()) return kCmdDone;
        CloseModules();
        OpenModules();
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdTestRun(const CommandCall& call)
{
    // Module A's test flags, from which the programming of the start makes the mode register:
    // the memory test (mode bit 4) is flags bit 1; the counter test (mode bit 0) is flags bit 0
    // with a test pattern whose mode word has bit 0 (3, unless 2 is chosen already).
    ModuleRecord& rec = gModuleRecord[kModuleA];
    if (call.row.value & kModeMemoryTest) rec.TestFlags |= 2;
    if (call.row.value & kModeCounterTest) {
        rec.TestFlags |= 1;
        if (rec.TestPattern != 2 && rec.TestPattern != 3) rec.TestPattern = 3;
    }
    NoteCmdFileStart(CmdStart1);
    PostMainCommand(CmdStart1);
    call.reply.Replace(kReplyOk);
    return kCmdStarted;
}

int CmdReadEeprom(const CommandCall& call)
{
    unsigned long long page;
    if (!ScanHex(call.Argument(), page) || page > (UINT32_MAX - kEepromPage + 1) / kEepromPage) return Refuse(call);
    uint8_t bytes[kEepromPage] = {};
    int status = -1;
    if (gFx.readeeprom && gModuleRecord[kModuleA].Opened)
        status = gFx.readeeprom(kModuleA, &gFxDevTable, static_cast<uint32_t>(page * kEepromPage), kEepromPage, bytes);
    call.reply.Clear();
    if (status < 0) {
        call.reply.Append("err=%d\n", status);
        return kCmdDone;
    }
    for (int line = 0; line < kEepromPage / 8; ++line) {
        const uint8_t* b = bytes + 8 * line;
        call.reply.Append("%2x %2x %2x %2x %2x %2x %2x %2x\n", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    }
    return kCmdDone;
}

int CmdReadGroup(const CommandCall& call)
{
    if (RefuseModule(call)) return kCmdDone;
    unsigned long long group;
    if (!ScanHex(call.Argument(), group) || group > kLastGroup) return Refuse(call);
    call.reply.Clear();
    for (unsigned quad = 0; quad < 4; ++quad) {
        // Reading a quad's first register refreshes the whole quad in the shadow.
        const unsigned first = static_cast<unsigned>(group) * kGroupRegisters + 4 * quad;
        int status;
        ReadRegister(call.index, first, &status);
        if (status != 0) {
            call.reply.Append("err=%d\n", status);
            continue;
        }
        const uint16_t* shadow = gModuleRecord[call.index].RegisterShadow + first;
        for (int i = 0; i < 4; ++i) call.reply.Append("%04x\n", shadow[i]);
    }
    return kCmdDone;
}

int CmdWriteRegister(const CommandCall& call)
{
    if (RefuseModule(call)) return kCmdDone;
    // "w7 1", "w 7 1" and "w8007 1" all write register 7.
    const char* text = call.Argument();
    unsigned long long n, value;
    if (!TakeHex(text, n) || !TakeHex(text, value) || n > 0xFFFF || value > 0xFFFF) return Refuse(call);
    const unsigned address = static_cast<unsigned>(n) | kWriteAddress;
    if (address - kWriteAddress > kLastRegister) return Refuse(call);
    const int status = WriteRegister(call.index, static_cast<uint16_t>(address), static_cast<uint16_t>(value));
    call.reply.Clear();
    if (status != 0) call.reply.Append("err=%d\n", status);
    else call.reply.Append("ok\n");
    return kCmdDone;
}

int CmdReadRegister(const CommandCall& call)
{
    if (!call.reply.Given() || RefuseModule(call)) return kCmdDone;
    unsigned long long n;
    if (!ScanHex(call.Argument(), n) || (n & 0xFFFF) > kLastRegister) return Refuse(call);
    call.reply.Clear();
    // In service mode the words exchanged come first, written at the running position.
    char* cursor = call.reply.Cursor();
    int status;
    const uint16_t value = ReadRegisterTrace(call.index, static_cast<unsigned>(n & 0xFFFF), &status, &cursor, call.reply.End());
    call.reply.MovedTo(cursor);
    if (status != 0) call.reply.Append("err=%d\n", status);
    else call.reply.Append("%04x\n", value);
    return kCmdDone;
}
