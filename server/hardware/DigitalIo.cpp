// The digital I/O port of a module, its GO-Line control bits and the software start.
#include "DeviceFunctions.h"

#include <atomic>

#include "StatusRecords.h"
#include "HardwareClock.h"
#include "HardwareCommon.h"
#include "Notify.h"
#include "RunFlags.h"
#include "ModuleRegisters.h"

namespace {

constexpr uint16_t kDigPort = 0x8024;
constexpr unsigned kDigInputs = 0x23;

// Bits of TAVSetting::digio.
namespace DigIo {
constexpr uint32_t RunningPattern = 1u << 0; // the outputs show which modules run
constexpr uint32_t FixedPattern = 1u << 1;   // the outputs show the low byte of digval
constexpr uint32_t Invert = 1u << 2;
constexpr uint32_t Driven = 1u << 3;         // driven outputs; clear: open outputs
constexpr uint32_t GoLineInput = 1u << 4;    // port bit 4 is the GO-Line input
constexpr uint32_t PreparedRuns = 1u << 5;   // a prepared module counts as running
constexpr uint32_t PatternBits = 0xF3;       // bits 0, 1, 4, 5, 6, 7: a pattern is computed
constexpr uint32_t PortBits = 0x13;          // bits 0, 1, 4: the port of module A is written
constexpr uint32_t GoLineOut = 1u << 9;      // control bit 7 follows the run state
constexpr uint32_t GoLineHold = 1u << 10;
} // namespace DigIo

// Control register 0x07: bit 2 the software start, bit 6 and 7 the GO-Line output control.
constexpr uint16_t kSoftwareStartBit = 1u << 2;
constexpr uint16_t kGoLineSweepPreset = 1u << 6;
constexpr uint16_t kGoLineRelease = 1u << 7;

constexpr uint8_t kPulseBit = 1u << 3;
constexpr uint8_t kPin13Bit = 1u << 7;
constexpr int kPulseMaxMs = 1000;
constexpr int kInputPollMs = 5;

bool FirstSpectrumRunning(int m)
{
    return (gStatus[m].state & StatusState::Running) != 0;
}

bool Stopped(int m)
{
    return gModuleRecord[m].ModuleStopped.load(std::memory_order_relaxed) != 0;
}

} // namespace

// Sends the record's two bytes as one word, the mask on top: output 0x08 with mask 0xFF is 0xFF08.
// The read that follows also refreshes DigInByte.
int WriteDigPort(int module)
{
    if (!ConfiguredModule(module)) return 0;
    ModuleRecord& rec = gModuleRecord[module];
    WriteRegister(module, kDigPort, static_cast<uint16_t>(rec.DigOutByte | rec.DigMaskByte << 8));
    return ReadDigPort(module);
}

int ReadDigPort(int module)
{
    if (!ValidModule(module)) return 0;
    ModuleRecord& rec = gModuleRecord[module];
    rec.DigInByte = static_cast<uint8_t>(ReadOrShadow(module, kDigInputs));
    return rec.DigInByte;
}

int SetDigOutByte(int module, uint32_t word)
{
    if (!ConfiguredModule(module) || !PresentModule(module)) return 0;
    // Module A's setting decides for whichever module is addressed. Only the output byte is
    // inverted, the mask passes unchanged: 0xFF01 becomes 0xFFFE.
    if (gTav[0].digio & DigIo::Invert) word ^= 0xFF;
    ModuleRecord& rec = gModuleRecord[module];
    rec.DigOutByte = static_cast<uint8_t>(word);
    rec.DigMaskByte = static_cast<uint8_t>(word >> 8);
    rec.DigInByte = rec.DigOutByte;
    return WriteDigPort(module);
}

// Toggles the bit twice, so it ends as it began whatever its level was. The calling thread waits
// in between; with 0 ms the two writes follow each other directly.
void PulseDigOut(int ms)
{
    if (!PresentModule(0)) return;
    if (ms < 0 || ms > kPulseMaxMs) ms = kPulseMaxMs;
    ModuleRecord& rec = gModuleRecord[0];
    rec.DigOutByte ^= kPulseBit;
    WriteDigPort(0);
    if (ms > 0) HardwareDelayMs(ms);
    rec.DigOutByte ^= kPulseBit;
    WriteDigPort(0);
}

void WaitDigInputOff(int module, int ms)
{
    if (!ConfiguredModule(module) || !PresentModule(module)) return;
    // A zero or negative time still gives one read, and the message if the input is on.
    const int64_t deadline = HardwareNowMs() + (ms > 0 ? ms : 0);
    int input = ReadDigPort(module);
    while ((input & kPin13Bit) && HardwareNowMs() < deadline) {
        HardwareDelayMs(kInputPollMs);
        input = ReadDigPort(module);
    }
    // Decides by the last read, so an input that went off during the final wait is no timeout.
    if (!(input & kPin13Bit)) return;
    MainWindowToFront();
    HardwareMessage("Timeout! dig 7 (pin 13) still ON");
}

void UpdateDigOutputs()
{
    const uint32_t d = gTav[0].digio;
    const int modules = ConfiguredModules();
    // 1. - 3.
    uint32_t p = 0;
    // The running pattern wins over the fixed one when both bits are set. With modules 0 and 2
    // running, p is 0x05; a stopped module drops out even while its status still says running.
    if (d & DigIo::PatternBits) {
        if (d & DigIo::RunningPattern) {
            for (int m = 0; m < modules; ++m)
                if (FirstSpectrumRunning(m) && !Stopped(m)) p |= 1u << m;
        } else if (d & DigIo::FixedPattern) {
            p = gTav[0].digval & 0xFF;
        }
    }
    if (d & DigIo::Invert) p ^= 0xFF;
    // Open outputs carry the pattern in the mask and driven ones in the output byte: p = 0x05
    // gives output 0 with mask 0xFA when open, and output 0x05 with mask 0xFF when driven.
    uint8_t out = 0, mask = static_cast<uint8_t>(~p);
    if (d & DigIo::Driven) {
        out = static_cast<uint8_t>(p);
        mask = 0xFF;
    }
    // 4. - 5.
    ModuleRecord& a = gModuleRecord[0];
    // Must come after the mask is formed, since a driven pattern sets all eight mask bits,
    // including the one of the input.
    if (d & DigIo::GoLineInput) {
        mask &= static_cast<uint8_t>(~(1u << 4));
        a.DigMaskByte = mask;
    }
    if (d & DigIo::PortBits) {
        a.DigOutByte = out;
        a.DigMaskByte = mask;
        // WriteDigPort reads the inputs back; with module A absent the byte stays 0 instead of
        // showing an old input.
        a.DigInByte = 0;
        if (PresentModule(0)) WriteDigPort(0);
    }
    // 6. The GO-Line control bits of every configured module.
    for (int m = 0; m < modules; ++m) {
        ModuleRecord& rec = gModuleRecord[m];
        // From here each module's own digio counts, no longer that of module A.
        const uint32_t e = gTav[m].digio;
        uint16_t copy = std::atomic_ref<uint16_t>(rec.CtrlCopy).load(std::memory_order_relaxed);
        if (e & DigIo::GoLineOut) {
            const bool prepared = ModulePrepared[m].load(std::memory_order_relaxed) == 1 && (e & DigIo::PreparedRuns);
            const bool running = prepared || FirstSpectrumRunning(m);
            // A running module has the release bit cleared. One that is stopped or idle gets it
            // set only with GoLineHold; without that the bit stays as the copy had it.
            if (running && !Stopped(m)) copy &= static_cast<uint16_t>(~kGoLineRelease);
            else if (e & DigIo::GoLineHold) copy |= kGoLineRelease;
        } else {
            copy &= static_cast<uint16_t>(~kGoLineRelease);
        }
        // Set only when the module both holds the line and has its sweep preset enabled; any other
        // combination clears it.
        if ((e & DigIo::GoLineHold) && (gTav[m].prena & PresetEnable::Sweeps)) copy |= kGoLineSweepPreset;
        else copy &= static_cast<uint16_t>(~kGoLineSweepPreset);
        // The status step of a running module reads the copy meanwhile.
        std::atomic_ref<uint16_t>(rec.CtrlCopy).store(copy, std::memory_order_relaxed);
        // The copy is updated for an absent module too; only the register write is left out.
        if (PresentModule(m)) WriteRegister(m, kControl, copy);
    }
}

void SoftwareStart(int module)
{
    if (!ConfiguredModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    // With the start bit left in the copy both writes below would be equal and make no pulse, so
    // the word without the bit goes out first.
    if (rec.CtrlCopy & kSoftwareStartBit) WriteCopy(module, kControl, rec.CtrlCopy, rec.CtrlCopy & ~kSoftwareStartBit);
    WriteRegister(module, kControl, rec.CtrlCopy | kSoftwareStartBit);
    WriteRegister(module, kControl, rec.CtrlCopy);
}
