// The threshold DACs behind the inputs (over SPI) and the monitor ADCs: the FPGA system monitor
// and the external ADC of models 5 and 6.
#include <cstddef>
#include <iterator>

#include "DeviceFunctions.h"
#include "HardwareClock.h"
#include "HardwareCommon.h"
#include "HardwareState.h"
#include "Messages.h"
#include "Notify.h"
#include "RegisterMutex.h"
#include "RunFlags.h"
#include "SectionTable.h"
#include "TimeBase.h"
#include "ModuleRegisters.h"

namespace {

constexpr uint16_t kDacStrobe = 1u << 2;
constexpr uint16_t kDacSpiReady = 1u << 2;
constexpr int kSpiPolls = 100;
constexpr uint16_t kDacCommand = 0x8037;
constexpr uint16_t kDacData = 0x8038;
constexpr uint16_t kDacWriteCommand = 0x30;
constexpr uint16_t kAdcSelect = 0x8035;
constexpr unsigned kAdcValue = 0x36;
constexpr uint16_t kExtAdcSelect = 0x34;
constexpr int kFpgaChannels = 128; // 2c fits the low byte of the select
constexpr int kDacChannels = 8;
constexpr uint16_t kDacPart = 0x3FFF; // the low 14 bits of a threshold word
constexpr uint32_t kModelWithoutExtAdc = 4;
// The threshold calibration by measurement (CalibBusy 2) owns the DACs while it runs.
constexpr uint32_t kCalibByMeasurement = 2;

// FPGA system-monitor temperature: code x 503.975 / 4096 - 273.15 degrees Celsius.
double FpgaTemperature(uint16_t code)
{
    // Code 2423 gives 298.13 - 273.15, about 25 degrees.
    return code * 503.975 / 4096.0 - 273.15;
}

// One row of MonitorValues: its source and conversion.
enum class Source { Fpga, FpgaModel4, FpgaTemp, Ext, ExtTemp };
struct MonitorRow {
    int index;
    Source source;
    int channel;
    double factor; // volts = code x factor / 4096
};
// Each row stands at the position its index names. ReadModuleTemperature picks its row by position
// and stores under the same number, so a row moved or inserted must keep the two equal.
constexpr MonitorRow kMonitorRows[] = {
    {0, Source::Fpga, 1, 3.0},       {1, Source::Fpga, 2, 3.0},       {2, Source::Fpga, 16, 18.4},
    {3, Source::Fpga, 17, 18.4},     {4, Source::Fpga, 18, 5.545},    {5, Source::Fpga, 19, 5.545},
    {6, Source::Fpga, 20, 5.545},    {7, Source::Fpga, 21, 5.545},    {8, Source::Fpga, 24, 5.545},
    {9, Source::Fpga, 25, 5.545},    {10, Source::FpgaModel4, 26, 5.545},
    {11, Source::Fpga, 27, 5.545},   {12, Source::Fpga, 28, 5.545},   {13, Source::FpgaTemp, 0, 0},
    {14, Source::FpgaTemp, 36, 0},   {15, Source::FpgaTemp, 32, 0},   {16, Source::Ext, 0, 5.545},
    {17, Source::Ext, 1, 5.545},     {18, Source::Ext, 2, 5.545},     {19, Source::ExtTemp, 3, 5.545},
    {20, Source::ExtTemp, 4, 5.545}, {21, Source::ExtTemp, 5, 5.545}, {22, Source::ExtTemp, 6, 5.545},
    {23, Source::ExtTemp, 7, 5.545},
};
static_assert(std::size(kMonitorRows) == kMonitorValues);

// The caller holds the module's register semaphore, because each source first selects a channel
// and then reads the shared value register.
double MonitorValue(int m, const MonitorRow& row)
{
    switch (row.source) {
    case Source::Fpga:
    case Source::FpgaModel4: return ReadMonitorAdc(m, row.channel) * row.factor / 4096.0;
    case Source::FpgaTemp: return FpgaTemperature(ReadMonitorAdc(m, row.channel));
    case Source::Ext: return ReadExtAdc(m, row.channel) * row.factor / 4096.0;
    case Source::ExtTemp: {
        const double v = ReadExtAdc(m, row.channel) * row.factor / 4096.0;
        // The sensor gives 10 mV per degree above 500 mV: 0.75 V is 750 mV, less 500 is 250, which
        // makes 25 degrees.
        return (v * 1000.0 - 500.0) / 10.0;
    }
    }
    return 0.0;
}

// Rows 16 to 23 need the external ADC, which model 4 lacks; row 10 is read on model 4 alone. A row
// that does not apply keeps its earlier MonitorValues entry.
bool RowApplies(const MonitorRow& row, uint32_t model)
{
    if (row.source == Source::FpgaModel4) return model == kModelWithoutExtAdc;
    if (row.source == Source::Ext || row.source == Source::ExtTemp) return model != kModelWithoutExtAdc;
    return true;
}

// The monitor reads run only for a configured module while "usexadc=" is on.
bool MonitorReadable(int m)
{
    return ConfiguredModule(m) && gIni.usexadc;
}

// Pulses bit 0 over a steady select word. The word passed in must have bit 0 clear, otherwise all
// three writes are equal and there is no pulse; both callers build it that way.
void WriteAdcSelect(int m, uint16_t select)
{
    WriteRegisterNoLock(m, kAdcSelect, select);
    WriteRegisterNoLock(m, kAdcSelect, select | 1);
    WriteRegisterNoLock(m, kAdcSelect, select);
}

} // namespace

// Reads the 16-bit sum as signed, so a negative offset larger than the threshold ends at 0 and not
// at full scale: 10 with offset -20 arrives as 65526, is taken as -10 and becomes 0. A sum of 5000
// becomes 4095.
uint16_t ClampDac(uint16_t code)
{
    const int16_t v = static_cast<int16_t>(code);
    return static_cast<uint16_t>(v < 0 ? 0 : v > 4095 ? 4095 : v);
}

uint16_t WriteDacNoLock(int module, int channel, uint16_t code)
{
    if (!ValidModule(module) || channel < 0 || channel >= kDacChannels) return 0;
    // The 12-bit code sits in the upper bits of the data word: 0x800 is written as 0x8000. Data
    // and command must both be in place before the strobe starts the transfer.
    WriteRegisterNoLock(module, kDacData, static_cast<uint16_t>((code & 0xFFF) << 4));
    WriteRegisterNoLock(module, kDacCommand, static_cast<uint16_t>(channel | kDacWriteCommand));
    WriteRegisterNoLock(module, kStrobes, kDacStrobe);
    HardwareDelayMs(1);
    bool ready = false;
    for (int i = 0; i < kSpiPolls && !ready; ++i) {
        int status;
        const uint16_t v = ReadRegisterNoLock(module, kSpiStatus, &status);
        // A failed read is no answer, and 65535 has the ready bit set too, so both are excluded
        // before the bit is tested.
        ready = status == 0 && v != 65535 && (v & kDacSpiReady);
    }
    if (!ready) {
        if (!gIni.nomessages) HardwareMessage("still waiting for DAC_SPI_READY");
        ReadOrShadowNoLock(module, kSpiStatus);
    }
    // The strobe is taken back after a timeout as well, so that the next transfer starts from a
    // clear strobe.
    WriteRegisterNoLock(module, kStrobes, 0);
    return ReadOrShadowNoLock(module, kSpiData);
}

uint16_t WriteDac(int module, int channel, uint16_t code)
{
    // Checked here as well as in the NoLock form, so that a bad channel returns before the
    // semaphore is taken.
    if (!ValidModule(module) || channel < 0 || channel >= kDacChannels) return 0;
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return 0;
    const uint16_t data = WriteDacNoLock(module, channel, code);
    ReleaseRegisterMutex(module);
    return data;
}

// Copies the set thresholds into the module record and sends each with its offset added. The
// offset goes only into the code sent, never into the record, so repeated calls do not add it up.
// The semaphore is taken anew for each channel.
void SetDacThresholds(int module)
{
    if (!ValidModule(module) || gIni.testonly == 1) return;
    if (CalibBusy.load(std::memory_order_relaxed) == kCalibByMeasurement || !PresentModule(module)) return;
    ModuleRecord& rec = gModuleRecord[module];
    const uint32_t* vdac = gTav[module].vdac;
    // Reads the record at the time of the call, so an input's threshold must be stored before its
    // code is formed.
    auto code = [&](int input) { return ClampDac(static_cast<uint16_t>((rec.Thresholds[input] & kDacPart) + rec.DacOffsets[input])); };
    if (rec.ModelType == kTwoInputModel) {
        // Two inputs, on DAC channels 2 and 5.
        rec.Thresholds[0] = static_cast<uint16_t>(vdac[0] & kDacPart);
        rec.Thresholds[1] = static_cast<uint16_t>(vdac[1] & kDacPart);
        WriteDac(module, 2, code(0));
        WriteDac(module, 5, code(1));
        return;
    }
    for (int i = 0; i < kDacChannels; ++i) {
        // Channels past the end of vdac are still written, from the threshold word already in the
        // record.
        if (i < static_cast<int>(std::size(gTav[module].vdac))) rec.Thresholds[i] = static_cast<uint16_t>(vdac[i] & kDacPart);
        WriteDac(module, i, code(i));
    }
}

uint16_t ReadMonitorAdc(int module, int fpgaChannel)
{
    if (!ValidModule(module) || fpgaChannel < 0 || fpgaChannel >= kFpgaChannels) return 0;
    // Channel 36 gives select 0x48: doubling leaves bit 0 free for the pulse. The 12-bit result
    // comes left-aligned in the value register, hence the shift by 4.
    WriteAdcSelect(module, static_cast<uint16_t>(2 * fpgaChannel));
    return static_cast<uint16_t>(ReadOrShadowNoLock(module, kAdcValue) >> 4);
}

uint16_t ReadExtAdc(int module, int channel)
{
    if (!ValidModule(module) || channel < 0 || channel >= 8) return 0;
    // The channel with bit 3 set goes into the high byte: channel 3 gives 0x0B34.
    WriteAdcSelect(module, static_cast<uint16_t>(kExtAdcSelect | (channel | 8) << 8));
    HardwareDelayMs(1);
    return static_cast<uint16_t>(ReadOrShadowNoLock(module, kAdcValue) >> 4);
}

// Holds the semaphore over the whole table, so no other holder can change the channel select
// between a row's select and its read.
int ReadMonitorValues(int module)
{
    if (!MonitorReadable(module)) return -1;
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return -1;
    const uint32_t model = gModuleRecord[module].ModelType;
    for (const MonitorRow& row : kMonitorRows)
        if (RowApplies(row, model)) gHardware.MonitorValues[module][row.index] = MonitorValue(module, row);
    ReleaseRegisterMutex(module);
    return 0;
}

int ReadModuleTemperature(int module)
{
    constexpr int kTemperatureRow = 13;
    if (!MonitorReadable(module)) return -1;
    if (!TakeRegisterMutex(module, kRegisterWaitTries, kRegisterWaitMs)) return -1;
    // Only the hardware read needs the semaphore; the value is stored and announced after its
    // release.
    const double celsius = MonitorValue(module, kMonitorRows[kTemperatureRow]);
    ReleaseRegisterMutex(module);
    gHardware.MonitorValues[module][kTemperatureRow] = celsius;
    if (double* values = SpecValues(module)) values[SpectrumValue::temperature] = celsius;
    PostFrameCommand(FrameTemperature);
    return 0;
}

// The scale falls by 1000 codes per volt around 2048 at 0 V: 1 V gives 1048 and -1 V gives 3048.
// The limits 548 and 3048 are the formula's own values at 1.5 V and -1 V, so there is no step at
// either end.
uint32_t VoltToDac(double volts)
{
    if (volts > 1.5) return 548;
    if (volts < -1.0) return 3048;
    return static_cast<uint32_t>(static_cast<int>((1.0 - volts / 2.048) * 2048.0 + 0.5)) & 0xFFFF;
}

// Uses the low 12 bits only, so 5144 reads like 1048, which is 1 V. Codes outside VoltToDac's
// limits convert too: code 0 gives 2.048 V.
double DacToVolt(uint32_t code)
{
    return 2.048 * (1.0 - static_cast<double>(code % 4096) / 2048.0);
}
