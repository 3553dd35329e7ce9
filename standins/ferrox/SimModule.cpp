/*
 * Simulates a register-controlled measurement module. Writes go into a register array, and changes
 * of single bits trigger actions such as starting a run, programming the PLL or latching counters.
 * Reads combine that array with simulated state, so one address can mean different things in the
 * two directions. Register accesses first advance the simulation to the caller's time, and waits
 * are modelled as deadlines or poll counts checked on status reads. Opening resets the registers,
 * while the EEPROM content lives on and is saved on closing.
 */
#include "SimModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ferrox {
namespace {

// Compares only the part after the last slash or backslash. Just the path side is lowered, so name
// must be given in lower case or it never matches.
bool SameFileName(const std::string& path, const char* name)
{
    size_t slash = path.find_last_of("\\/");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(base[i])) != name[i]) return false;
    return true;
}

// Stores the low byte first. The caller must make sure that at + 1 still lies inside mem.
void PutU16(std::vector<uint8_t>& mem, uint32_t at, uint16_t v)
{
    mem[at] = static_cast<uint8_t>(v);
    mem[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Handlers act on bit changes, so writing the same value twice triggers an action once; the bit
// must go back before it can fire again.
bool Rising(uint16_t old, uint16_t v, uint16_t bit) { return !(old & bit) && (v & bit); }
bool Falling(uint16_t old, uint16_t v, uint16_t bit) { return (old & bit) && !(v & bit); }

} // namespace

SimModule::SimModule(const DeviceConfig& cfg, int index) : cfg_(cfg), index_(index)
{
    InitEeprom();
    LoadSourceFile();
    // e^-mean is the Poisson probability of no event, computed once per input: a mean of 0.5 gives
    // about 0.607.
    for (int i = 0; i < 8; ++i) poissonLimit_[i] = std::exp(-cfg_.events[i]);
    sweepEvents_.reserve(64);
    rate_ = cfg_.rate;
    ResetRegisters(0);
}

void SimModule::InitEeprom()
{
    eeprom_.assign(kEepromBytes, 0xFF);
    if (!cfg_.eepromFile.empty()) {
        std::ifstream f(cfg_.eepromFile, std::ios::binary);
        std::vector<uint8_t> img((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Only an image of exactly the EEPROM size is taken. A missing or short file falls through
        // to the erased 0xFF pattern with the configured unit numbers.
        if (img.size() == kEepromBytes) {
            eeprom_ = img;
            return;
        }
    }
    PutU16(eeprom_, kEepromUnit1, cfg_.unit[0]);
    PutU16(eeprom_, kEepromUnit2, cfg_.unit[1]);
    PutU16(eeprom_, kEepromUnit3, cfg_.unit[2]);
    // Eight offsets fill 16 bytes as two's complement words and a zero word follows them. With any
    // other count the area stays 0xFF.
    if (cfg_.dacOffsets.size() == 8) {
        for (int i = 0; i < 8; ++i) PutU16(eeprom_, kEepromOffsets + 2 * i, static_cast<uint16_t>(cfg_.dacOffsets[i]));
        PutU16(eeprom_, kEepromOffsets + 16, 0);
    }
}

// Puts registers and run state back to the condition after loading a configuration. The EEPROM,
// openCount_ and openedAt_ are left alone, since they must outlast a reset.
void SimModule::ResetRegisters(int64_t now)
{
    std::memset(reg_, 0, sizeof reg_);
    reg_[0x05] = 0x0020;
    reg_[0x08] = cfg_.refClockInit;
    // Bit 5 marks the memory as present and bits 6-8 hold its size code: code 3 gives 0x20 | 0xC0
    // = 0xE0.
    reg_[0x09] = cfg_.ddr ? static_cast<uint16_t>(0x20 | ((cfg_.ddrSizeCode & 7) << 6)) : 0;
    reg_[0x0F] = 0x1;
    pllMHz_ = 0;
    pllLocked_ = timingLocked_ = cfg_.lockedAtOpen && cfg_.pllFail != PllFail::Never;
    pllEvaluations_ = 0;
    measureBusyUntil_ = 0;
    measured_ = 0;
    spiPollsLeft_ = 0;
    spiData_ = 0;
    std::memset(dac_, 0, sizeof dac_);
    adcExternal_ = false;
    adcChannel_ = 0;
    cal_ = Cal::Idle;
    ddrResetSeen_ = false;
    memReadyAt_ = now;
    running_ = false;
    presetStatus_ = 0;
    runNs_ = counterNs_ = scalerNs_ = 0;
    nextSweepNs_ = 0;
    nextStatusNs_ = 0;
    sweepCounter_ = sweepsSinceLoad_ = sweepPreset_ = 0;
    latchedSweeps_ = latchedRt_ = latchedLt_ = latchedLevel_ = 0;
    rtPreset_ = ltPreset_ = 0;
    testCarry_ = 0;
    std::memset(scaler_, 0, sizeof scaler_);
    std::memset(scalerCarry_, 0, sizeof scalerCarry_);
    std::memset(scalerLatched_, 0, sizeof scalerLatched_);
    scalerPreset_[0] = scalerPreset_[1] = 0;
    sourcePos_ = 0;
    sourceCarry_ = 0;
    lastNow_ = now;
    planDirty_ = true;
    aheadOn_ = false;
    // Has to come before the assignment below, so that a ready time set by the FIFO reset cannot
    // remain.
    FifoReset(now);
    memReadyAt_ = now; // ready at once after loading the configuration
}

// Only the name of the FPGA file matters here; its content is not read. openedAt_ is the zero
// point of the temperature drift, and openCount_ decides when a DdrFail::UntilReopen fault ends.
void SimModule::Open(int64_t now, const std::string& fpgaFile)
{
    ++openCount_;
    open_ = true;
    openedAt_ = now;
    dualRank_ = SameFileName(fpgaFile, kDualRankImage);
    ResetRegisters(now);
}

void SimModule::Close()
{
    open_ = false;
    running_ = false;
    ahead_.reset(); // the generator threads end with the module's use
    aheadOn_ = false;
    // The file is rewritten only after a successful WriteEeprom. If it cannot be opened, the dirty
    // flag stays set and the next Close tries again.
    if (eepromDirty_ && !cfg_.eepromFile.empty()) {
        std::ofstream f(cfg_.eepromFile, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(eeprom_.data()), static_cast<std::streamsize>(eeprom_.size()));
        if (f) eepromDirty_ = false;
    }
}

// Returns a shift count from 3 to 6, taken from caps bits 16-18: codes 0 to 3 give 3 to 6, and
// higher codes stay at 6.
int SimModule::SpeedCode() const
{
    unsigned c = (cfg_.caps >> 16) & 7;
    // The server takes a code of 4 or more as the 80/100 ps module and works with 6.
    return c >= 4 ? 6 : static_cast<int>(c) + 3;
}

double SimModule::TickNs() const
{
    // 32000 / fPLL seconds: 2.56 us at 80 ps (1.25e10 Hz), 3.2 us at 100 ps (1e10 Hz).
    return (reg_[0x05] & 0x8000) ? 3200.0 : 2560.0;
}

double SimModule::PeriodNs() const
{
    return (reg_[0x05] & 0x8000) ? 6.4 : 5.12; // 6.4e10 / fPLL
}

double SimModule::UnitNs() const
{
    // At 5.12 ns and speed code 6 this is 5.12 / 64 = 0.08 ns; code 3 gives 0.64 ns.
    return PeriodNs() / double(1u << SpeedCode());
}

// Accepts addresses 0x8000 to 0x806F and returns false for others without changing anything. The
// new value is stored before the handler runs, so handlers find it in reg_ and need old to detect
// edges.
bool SimModule::WriteRegister(int64_t now, uint16_t address, uint16_t value)
{
    if ((address & 0xFF00) != 0x8000 || (address & 0xFF) > 0x6F) return false;
    // Must run before the store below, so the time up to now is simulated with the old register
    // contents.
    Advance(now);
    unsigned n = address & 0xFF;
    uint16_t old = reg_[n];
    reg_[n] = value;
    planDirty_ = true; // the sweep plan is compared again at the next sweep
    switch (n) {
    case 0x00: OnControl0(now, old, value); break;
    case 0x05: OnClockControl(now, old, value); break;
    case 0x07: OnControl(now, old, value); break;
    case 0x08: OnRefClock(now, old, value); break;
    case 0x09:
        // With data in the FIFO the write changes only the register, and the capacity is left as
        // it was.
        if (fifoSize_ == 0) ResizeFifo();
        break;
    case 0x0B: OnDacControl(now, old, value); break;
    case 0x30: OnStrobe(now, old, value); break;
    case 0x35:
        // A high byte with bit 3 selects external channel (high byte & 7); otherwise the FPGA
        // channel is the low byte >> 1 (the select is written 2c, 2c | 1, 2c).
        adcExternal_ = (value >> 8) & 8;
        // Example: 0x0A00 has bit 3 set in its high byte and selects external channel 2, while
        // 0x0041 selects FPGA channel 0x41 >> 1 = 32.
        adcChannel_ = adcExternal_ ? ((value >> 8) & 7) : ((value & 0xFF) >> 1);
        break;
    case 0x50: case 0x54: case 0x55: OnScaler(static_cast<uint16_t>(n), old, value); break;
    default: break;
    }
    return true;
}

void SimModule::OnControl0(int64_t now, uint16_t old, uint16_t v)
{
    // Comes before the flush, so a write that raises both bits takes the flush size from the FIFO
    // after its reset.
    if (Rising(old, v, 0x0008)) FifoReset(now);
    // A flush makes what the FIFO holds now readable even below the minimum transfer.
    if (Rising(old, v, 0x0002)) flushBytes_ = fifoSize_;
}

// Timing lock needs an order: program the PLL over SPI, which clears timingLocked_, then pulse bit
// 4. Without the pulse the timing clocks stay unlocked even if the PLL has locked.
void SimModule::OnClockControl(int64_t now, uint16_t old, uint16_t v)
{
    if (Falling(old, v, 0x0010)) {
        // End of the PLL reset pulse: the timing clocks follow the PLL.
        timingLocked_ = pllLocked_;
    }
    // The falling edge starts the memory's ready delay and also ends a DdrFail::UntilReset fault.
    if (Falling(old, v, 0x0001)) {
        ddrResetSeen_ = true;
        memReadyAt_ = now + int64_t(cfg_.ddrResetMs) * 1000000;
    }
    if (Rising(old, v, 0x0080)) presetStatus_ = 0;
    if (Rising(old, v, 0x0100)) {
        // Load the real-time and live-time presets; the counters start from 0.
        rtPreset_ = Reg48(0x25);
        ltPreset_ = Reg48(0x28);
        counterNs_ = 0;
    }
}

void SimModule::OnControl(int64_t now, uint16_t old, uint16_t v)
{
    (void)now;
    // Loading the preset comes before the start below, so one write can do both and the run begins
    // with the new preset.
    if (Rising(old, v, 0x0010)) {
        sweepPreset_ = Reg48(0x19);
        sweepsSinceLoad_ = 0;
    }
    // Stopping depends on the level, starting on the edge: any write with bit 1 clear ends the
    // run, but rewriting a set bit does not restart it.
    if (!(v & 0x0002)) running_ = false;
    else if (Rising(old, v, 0x0002)) StartRun();
    if (Rising(old, v, 0x0004) && running_ && (reg_[0x00] & 1)) {
        GenerateSweep(false);
    }
}

void SimModule::OnRefClock(int64_t now, uint16_t old, uint16_t v)
{
    // XOR leaves the changed bits, and bits 2-3 are the reference select: 0x04 to 0x08 gives 0x0C
    // >> 2 = 3, so the lock drops. Other bits do not disturb it.
    if (((old ^ v) >> 2) & 3) {
        // Another PLL reference: the lock is lost until the PLL is programmed again.
        pllLocked_ = timingLocked_ = false;
    }
    if (Rising(old, v, 0x0010)) {
        double f = ReferenceMHz((v >> 2) & 3);
        // The result counts 200 per MHz, so 10 MHz reads 2000, and it saturates at 65535. It is
        // stored at once; only the busy bit in Status0 waits for the deadline.
        measured_ = static_cast<uint16_t>(std::lround(std::min(f * 200.0, 65535.0)));
        measureBusyUntil_ = now + int64_t(cfg_.measureMs) * 1000000;
    }
}

double SimModule::ReferenceMHz(unsigned select) const
{
    switch (select) {
    case 1: return 10.0;                          // internal oscillator
    case 2: return cfg_.oven ? cfg_.ovenMHz : 0;  // oven oscillator
    case 3: return cfg_.extMHz;                   // external clock
    default: return 0;
    }
}

// A reference of 0 means no clock and never locks. ResetRegisters zeroes the evaluation count, so
// OnlyOnRetry fails the first attempt after each open.
void SimModule::EvaluatePllLock()
{
    ++pllEvaluations_;
    double ref = ReferenceMHz((reg_[0x08] >> 2) & 3);
    // The server programs the PLL for the reference rounded to whole MHz.
    bool match = ref > 0 && pllMHz_ == static_cast<uint32_t>(ref + 0.5);
    if (cfg_.pllFail == PllFail::Never) match = false;
    if (cfg_.pllFail == PllFail::OnlyOnRetry && pllEvaluations_ == 1) match = false;
    pllLocked_ = match;
    timingLocked_ = false; // until the next PLL reset pulse
}

void SimModule::OnDacControl(int64_t now, uint16_t old, uint16_t v)
{
    (void)now;
    // A rising edge of the DAC strobe while the pulses are routed to the inputs is one
    // calibration pulse on every enabled input (none while the harness pauses the module).
    if (Rising(old, v, 0x8000) && (reg_[0x08] & 0xC0) == 0xC0 && running_ && (reg_[0x00] & 1) && !inputs_.paused)
        GenerateSweep(true);
}

// Each strobe bit uses data registers that must have been written beforehand. Several bits may
// rise in one write and are handled from the lowest up.
void SimModule::OnStrobe(int64_t now, uint16_t old, uint16_t v)
{
    if (Rising(old, v, 0x0001)) {
        uint32_t word = (uint32_t(reg_[0x34] & 0xFF) << 16) | reg_[0x33];
        spiData_ = static_cast<uint16_t>(word);
        spiPollsLeft_ = cfg_.spiPolls;
        if ((word >> 16) == 0x06) {
            // Reference word: f MHz = (bits 8-15 << 6) | (bits 0-7 >> 2).
            pllMHz_ = (((word >> 8) & 0xFF) << 6) | ((word & 0xFF) >> 2);
            EvaluatePllLock();
        }
    }
    // Latching freezes the counters so that their 16-bit parts, read one after another, belong to
    // the same moment. At 2560 ns per tick, one second latches as 390625.
    if (Rising(old, v, 0x0002)) {
        latchedSweeps_ = sweepCounter_;
        double tick = TickNs();
        latchedRt_ = static_cast<uint64_t>(double(counterNs_) / tick);
        latchedLt_ = static_cast<uint64_t>(double(counterNs_) * (1.0 - cfg_.deadFraction) / tick);
        latchedLevel_ = fifoSize_ / 8;
    }
    if (Rising(old, v, 0x0004)) {
        spiData_ = reg_[0x38];
        spiPollsLeft_ = cfg_.spiPolls;
        unsigned ch = reg_[0x37] & 0x0F;
        // The 12-bit DAC code sits in the upper bits: 0x8000 stores 0x800. Channels 8 to 15 store
        // nothing, though the transfer still takes its polls.
        if (ch < 8) dac_[ch] = reg_[0x38] >> 4;
    }
    if (Rising(old, v, 0x0008)) {
        cal_ = Cal::Running;
        calDoneAt_ = now + int64_t(cfg_.calMs) * 1000000;
    }
    // 0x0010 cancels in any state, but 0 only acknowledges a finished calibration. Dropping the
    // start bit therefore leaves a running one alone.
    if (v == 0x0010 || (v == 0 && (cal_ == Cal::Done || cal_ == Cal::Error))) cal_ = Cal::Idle;
}

void SimModule::OnScaler(uint16_t n, uint16_t old, uint16_t v)
{
    if (n == 0x50 && Rising(old, v, 0x0001))
        for (int i = 0; i < 6; ++i) scalerLatched_[i] = scaler_[i];
    if (n == 0x54 && Rising(old, v, 0x8000)) {
        scalerPreset_[0] = Reg48(0x6A);
        scalerPreset_[1] = Reg48(0x6D);
    }
    // Clearing works on the level, so each write with a bit set clears again: 0x0900 zeroes
    // counters 0 and 3. The carry goes too, or a leftover fraction would enter the next count.
    if (n == 0x55)
        for (int i = 0; i < 6; ++i)
            if (v & (0x100 << i)) {
                scaler_[i] = 0;
                scalerCarry_[i] = 0;
            }
}

// The lowest address holds the lowest 16 bits: words 1, 2, 0 give 0x20001.
uint64_t SimModule::Reg48(unsigned first) const
{
    return uint64_t(reg_[first]) | (uint64_t(reg_[first + 1]) << 16) | (uint64_t(reg_[first + 2]) << 32);
}

// Bit 0 of the register value is dropped before scaling: 10 at speed code 6 becomes 5 << 6 = 320
// bins.
uint64_t SimModule::TimeRegBins(unsigned first) const
{
    // v < 2^47 and the speed code at most 6: the bins stay below 2^53.
    return (Reg48(first) >> 1) << SpeedCode();
}

// The span is at least 1, even when the end is not after the beginning, so callers never get an
// empty window.
void SimModule::EventWindow(uint64_t* first, uint64_t* span) const
{
    const uint64_t begin = TimeRegBins(0x10), end = TimeRegBins(0x13);
    *first = begin;
    *span = end > begin ? end - begin : 1;
}

uint16_t SimModule::Status0(int64_t now) const
{
    uint16_t s = presetStatus_;
    if (timingLocked_) s |= 0x0008;
    if (pllLocked_) s |= 0x0020;
    if (dualRank_) s |= 0x0080;
    if (now < measureBusyUntil_) s |= 0x0400;
    if (inputs_.goActive) s |= 0x0800;
    bool ddrOk = true;
    switch (cfg_.ddrFail) {
    case DdrFail::None: break;
    case DdrFail::UntilReopen: ddrOk = openCount_ >= 2; break;
    case DdrFail::UntilReset: ddrOk = ddrResetSeen_; break;
    case DdrFail::Never: ddrOk = false; break;
    }
    // A configured memory fault matters only while the DDR memory is in use; otherwise the ready
    // time alone decides.
    if (now >= memReadyAt_ && (!DdrInUse() || ddrOk)) s |= 0x4000;
    return s;
}

uint16_t SimModule::Status1() const
{
    uint16_t s = static_cast<uint16_t>((cfg_.model & 0xFF) << 8);
    uint64_t words = fifoSize_ / 8;
    // The two fill-level bits are reported only without DDR. Words are 8 bytes, so they appear at
    // 23552 and 8192 bytes.
    if (!DdrInUse()) {
        if (words >= 2944) s |= 0x0001;
        if (words >= 1024) s |= 0x0002;
    }
    if (fifoSize_) s |= 0x0008;
    if (fifoFull_) s |= 0x0010;
    return s;
}

// Not const, because each call uses up one poll: with 3 polls left, three calls report busy and
// the fourth reports ready. A negative count never becomes ready.
uint16_t SimModule::SpiStatus(int64_t now)
{
    uint16_t s = 0;
    if (spiPollsLeft_ == 0) s |= 0x0005;
    else if (spiPollsLeft_ > 0) --spiPollsLeft_;
    // Calibration finishes only when polled here, not when its time passes. An outcome other than
    // Done or Error leaves it running, which the caller sees as a timeout.
    if (cal_ == Cal::Running && now >= calDoneAt_) {
        if (cfg_.calOutcome == CalOutcome::Done) cal_ = Cal::Done;
        if (cfg_.calOutcome == CalOutcome::Error) cal_ = Cal::Error;
    }
    if (cal_ == Cal::Done) s |= 0x0008;
    if (cal_ == Cal::Error) s |= 0x000A; // done, with the error bit
    return s;
}

// Returns a 12-bit code limited to 0..4095, which ReadRegister shifts up by 4. Temperatures drift
// linearly with the minutes since Open.
uint16_t SimModule::AdcCode(int64_t now) const
{
    double minutes = double(now - openedAt_) / 60e9;
    auto clamp = [](double code) { return static_cast<uint16_t>(std::clamp(std::lround(code), 0L, 4095L)); };
    if (adcExternal_) {
        if (adcChannel_ < 3) return clamp(cfg_.extVolts[adcChannel_] * 4096.0 / 5.545);
        // Temperature sensors: v = code x 5.545 / 4096 volts, T = (v x 1000 - 500) / 10.
        double t = cfg_.boardTemp + cfg_.tempDrift * minutes;
        // Example: 25 degrees gives 750 mV, and 0.75 x 4096 / 5.545 rounds to code 554.
        return clamp((t * 10.0 + 500.0) / 1000.0 * 4096.0 / 5.545);
    }
    unsigned c = adcChannel_;
    if (c == 0 || c == 32 || c == 36) {
        double t = cfg_.fpgaTemp + cfg_.tempDrift * minutes;
        // This sensor scale starts at absolute zero: 25 degrees gives 298.15 x 4096 / 503.975,
        // code 2423.
        return clamp((t + 273.15) * 4096.0 / 503.975);
    }
    double factor = 5.545, volts = 3.3;
    if (c == 1 || c == 2) factor = 3.0, volts = 1.0;
    else if (c == 16 || c == 17) factor = 18.4, volts = 12.0;
    else if (!((c >= 18 && c <= 21) || (c >= 24 && c <= 28))) volts = 0.0;
    // Only a positive setting replaces the nominal voltage, so 0 means "not configured". The bound
    // is needed because the channel can reach 127.
    if (c < 64 && cfg_.adcVolts[c] > 0) volts = cfg_.adcVolts[c];
    return clamp(volts * 4096.0 / factor);
}

uint16_t SimModule::InputByte() const
{
    uint8_t b = inputs_.digInputs;
    if (cfg_.loopback) {
        uint8_t out = reg_[0x24] & 0xFF, mask = reg_[0x24] >> 8;
        // The high byte of register 0x24 selects the looped-back bits and the low byte supplies
        // them: 0x0F05 replaces the lower four inputs with 5.
        b = static_cast<uint8_t>((b & ~mask) | (out & mask));
    }
    // Bits 4 and 7 are taken from the GO line and pin 13, overriding both digInputs and the
    // loopback.
    b = static_cast<uint8_t>(b & ~0x90);
    if (!inputs_.goActive) b |= 0x10; // the GO-Line input reads 0 while active
    if (inputs_.pin13) b |= 0x80;
    return b;
}

// Addresses without a case of their own return the last value written. Counter reads give the
// latched copies, so a strobe must come first.
uint16_t SimModule::ReadRegister(int64_t now, unsigned n)
{
    Advance(now);
    switch (n) {
    case 0x00: return cfg_.board;
    case 0x01: return Status1();
    case 0x03: return cfg_.firmware;
    case 0x06: return Status0(now);
    case 0x0A: return measured_;
    case 0x1C: return static_cast<uint16_t>(latchedSweeps_);
    case 0x1D: return static_cast<uint16_t>(latchedSweeps_ >> 16);
    case 0x1E: return static_cast<uint16_t>(latchedSweeps_ >> 32);
    case 0x1F: return static_cast<uint16_t>(latchedLevel_);
    case 0x20: return static_cast<uint16_t>(latchedLevel_ >> 16);
    case 0x23: return InputByte();
    case 0x25: return static_cast<uint16_t>(latchedRt_);
    case 0x26: return static_cast<uint16_t>(latchedRt_ >> 16);
    case 0x27: return static_cast<uint16_t>(latchedRt_ >> 32);
    case 0x28: return static_cast<uint16_t>(latchedLt_);
    case 0x29: return static_cast<uint16_t>(latchedLt_ >> 16);
    case 0x2A: return static_cast<uint16_t>(latchedLt_ >> 32);
    case 0x30: return spiData_;
    case 0x31: return SpiStatus(now);
    case 0x36: return static_cast<uint16_t>(AdcCode(now) << 4);
    case 0x40: case 0x41: case 0x42: case 0x43:
        // Results appear only while the calibration is Done; before that, and after it is
        // acknowledged, the written register value is returned. A skew of 3 gives the byte 0xFD.
        if (cal_ == Cal::Done) {
            if (cfg_.calResultSet) return cfg_.calResult[n - 0x40];
            // One byte per input code 8..15 (word 0 low byte: the reference input), the
            // correction that cancels the input's skew.
            unsigned c = (n - 0x40) * 2;
            return static_cast<uint16_t>((uint8_t(-cfg_.skew[c])) | (uint16_t(uint8_t(-cfg_.skew[c + 1])) << 8));
        }
        return reg_[n];
    default: break;
    }
    if (n >= 0x58 && n <= 0x69) {
        // Six counters take three words each, lowest first: 0x5C is offset 4, so counter 1, bits
        // 16-31.
        unsigned i = (n - 0x58) / 3, part = (n - 0x58) % 3;
        uint64_t v = uint64_t(scalerLatched_[i]) & 0xFFFFFFFFFFFFull; // two's complement in 48 bits
        return static_cast<uint16_t>(v >> (16 * part));
    }
    if (n > 0x6F) return 0;
    return reg_[n];
}

void SimModule::ReadEeprom(uint32_t address, int len, uint8_t* buf) const
{
    for (int i = 0; i < len; ++i) {
        // The 64-bit sum keeps an address near the 32-bit limit from wrapping to the start; bytes
        // past the end read as erased.
        uint64_t a = uint64_t(address) + uint64_t(i);
        buf[i] = a < kEepromBytes ? eeprom_[a] : 0xFF;
    }
}

int SimModule::WriteEeprom(uint32_t address, int len, const uint8_t* buf)
{
    uint64_t end = uint64_t(address) + uint64_t(len);
    // A controller image never reaches the threshold-offset and unit-number pages.
    if (len <= 0 || end > kEepromBytes || (address < kEepromOffsets && end > kEepromOffsets)) {
        ++stats_.eepromRefused;
        return -1;
    }
    std::memcpy(eeprom_.data() + address, buf, static_cast<size_t>(len));
    // Only memory changes here; Close writes the file.
    eepromDirty_ = true;
    return 0;
}

} // namespace ferrox
