// The 48-bit time registers and the LED register of a module.
#include "DeviceFunctions.h"
#include "HardwareCommon.h"

namespace {

// Bits 0-15, 16-31 and 32-47 to three consecutive registers, lowest first.
void Write48(int m, uint16_t first, uint64_t value)
{
    for (int i = 0; i < 3; ++i) WriteRegister(m, static_cast<uint16_t>(first + i), static_cast<uint16_t>(value >> (16 * i)));
}

} // namespace

void WriteFirstChanRegs(int module)
{
    if (ValidModule(module)) Write48(module, 0x8010, gModuleRecord[module].FirstChanTime);
}

void WriteSweepEndRegs(int module)
{
    if (ValidModule(module)) Write48(module, 0x8013, gModuleRecord[module].SweepEndTime);
}

void WriteHoldOffRegs(int module)
{
    if (ValidModule(module)) Write48(module, 0x8016, gModuleRecord[module].HoldOffEndTime);
}

void WriteSweepPresetRegs(int module)
{
    if (ValidModule(module)) Write48(module, 0x8019, gModuleRecord[module].HwSweepPreset);
}

void WriteAuxRegister(int module, int byte)
{
    constexpr uint16_t kAux = 0x803A;
    if (!PresentModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    // A byte of 0 puts the module's own setting back; any other is an LED pattern.
    WriteRegister(module, kAux, byte == 0 ? rec.AuxCopy : static_cast<uint16_t>((byte & 0xFF) << 8));
}
