// The module EEPROM: the unit number in three copies and the threshold offsets. The EEPROM
// calls report no status; a byte that was not read stays 0xFF.
#include <cstring>

#include "DeviceFunctions.h"
#include "HardwareCommon.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "UsbLibrary.h"

namespace {

constexpr uint16_t kNoCopy = 0xFFFF;

// The 256 bytes at `address`, 0xFF where nothing was read.
void ReadBlock(int m, uint32_t address, uint8_t (&block)[ModuleEeprom::ReadBytes])
{
    std::memset(block, 0xFF, sizeof block);
    if (gFx.readeeprom) gFx.readeeprom(m, &gFxDevTable, address, ModuleEeprom::ReadBytes, block);
}

uint16_t Word(const uint8_t* bytes, int index)
{
    return static_cast<uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

uint16_t ReadCopy(int m, uint32_t address)
{
    uint8_t block[ModuleEeprom::ReadBytes];
    ReadBlock(m, address, block);
    return Word(block, 0);
}

} // namespace

void ReadUnitNumber(int module)
{
    if (!ValidModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    uint16_t unit = 0;
    if (!rec.Absent) {
        const uint16_t a = ReadCopy(module, ModuleEeprom::Unit1);
        const uint16_t b = ReadCopy(module, ModuleEeprom::Unit2);
        const uint16_t c = ReadCopy(module, ModuleEeprom::Unit3);
        // The third copy decides only when the first two disagree and it is not erased.
        unit = b != a && b != c && c != kNoCopy ? c : a;
    }
    rec.UnitNumber = unit;
    rec.UnitNumber16 = unit;
    gTav[module].unitnumber = unit;
}

uint16_t GetUnitNumber(int module)
{
    return ValidModule(module) ? gModuleRecord[module].UnitNumber16 : 0;
}

void ReadDacOffsets(int module)
{
    if (!PresentModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    uint8_t block[ModuleEeprom::ReadBytes];
    ReadBlock(module, ModuleEeprom::Offsets, block);
    if (Word(block, ModuleEeprom::OffsetMarkerWord) != 0) {
        rec.NoDacOffsets = 1;
        return;
    }
    for (int i = 0; i < 8; ++i) rec.DacOffsets[i] = static_cast<int16_t>(Word(block, i));
    rec.NoDacOffsets = 0;
}

void WriteDacOffsets(int module)
{
    if (!PresentModule(module) || !gFx.writeeeprom) return;
    const ModuleRecord& rec = gModuleRecord[module];
    uint8_t block[ModuleEeprom::OffsetBlockBytes] = {};
    for (int i = 0; i < 8; ++i) {
        const uint16_t w = static_cast<uint16_t>(rec.DacOffsets[i]);
        block[2 * i] = static_cast<uint8_t>(w);
        block[2 * i + 1] = static_cast<uint8_t>(w >> 8);
    }
    // Word 8, the marker, stays 0: the offsets are valid.
    gFx.writeeeprom(module, &gFxDevTable, ModuleEeprom::Offsets, sizeof block, block);
}
