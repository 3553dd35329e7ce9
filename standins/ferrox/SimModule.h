// One simulated module: its registers as the server writes and reads them, its EEPROM, clock
// and PLL, monitor ADCs, DACs, scalers, the delay calibration, and a FIFO that is filled with
// list-mode event words lazily, from the time elapsed between calls.
//
// Times are nanoseconds of a clock that the caller passes in (`now`), so that tests can drive
// the module without waiting. The class is not thread-safe: the device bus holds one lock per
// module around every call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SimAhead.h"
#include "SimConfig.h"
#include "SimFormats.h"

namespace ferrox {

inline constexpr uint32_t kEepromBytes = 0x40000;
inline constexpr uint32_t kEepromOffsets = 0x3FC00;
inline constexpr uint32_t kEepromUnit3 = 0x3FD00;
inline constexpr uint32_t kEepromUnit2 = 0x3FE00;
inline constexpr uint32_t kEepromUnit1 = 0x3FF00;
inline constexpr char kDualRankImage[] = "veror_fpga_db_20_03_57.bin";

// Inputs that a test harness sets while the server runs.
struct SimInputs {
    bool goActive = false;
    bool pin13 = false;
    uint8_t digInputs = 0;
    bool paused = false;
};

struct SimStats {
    uint64_t sweeps = 0;       // sweeps started (calibration pulses and software starts included)
    uint64_t events = 0;       // events generated, start markers and counter words not counted
    uint64_t wordsStored = 0;  // words put into the FIFO
    uint64_t wordsDropped = 0; // words lost for a full FIFO (generated = stored + dropped)
    uint64_t bytesRead = 0;
    uint64_t wordsRead = 0;    // words handed out by bulk reads
    uint64_t sweepsAhead = 0;  // "fast=1": sweeps taken from the generator threads or replayed
    uint64_t presetStops = 0;
    uint64_t eepromRefused = 0; // EEPROM writes refused (out of range, or an image reaching 0x3FC00)
};

// One event of a sweep before it is encoded.
struct PendingEvent {
    uint64_t time;
    uint8_t code, edge, bit;
};

class SimModule {
public:
    SimModule(const DeviceConfig& cfg, int index);

    // fxopen: the FPGA configuration is loaded, so every register starts anew. The EEPROM and
    // the count of opens survive.
    void Open(int64_t now, const std::string& fpgaFile);
    // fxclose: run state cleared; the EEPROM is written to its file when it changed.
    void Close();
    bool IsOpen() const { return open_; }
    int OpenCount() const { return openCount_; }

    // Register n = address & 0xFF; only addresses 0x8000 + n with n <= 0x6F are writes.
    // Returns false for an address that is not a register write (nothing changes then).
    bool WriteRegister(int64_t now, uint16_t address, uint16_t value);
    // The value of register n as a read returns it. Only the SPI status register counts polls.
    uint16_t ReadRegister(int64_t now, unsigned n);

    // Bulk read: copies whole event words into buf, at most len bytes, by the rules of the
    // minimum transfer and the flush. Returns the bytes copied (0: nothing to give now).
    uint32_t ReadBulk(int64_t now, uint8_t* buf, uint32_t len);

    void ReadEeprom(uint32_t address, int len, uint8_t* buf) const;
    // Returns 0, or -1 when the write is refused.
    int WriteEeprom(uint32_t address, int len, const uint8_t* buf);

    // Brings generation up to `now`.
    void Advance(int64_t now);

    void SetInputs(const SimInputs& in) { inputs_ = in; }
    // Tests: with "fast=1" wait for the generator threads rather than make a sweep that is not
    // ready, so that every sweep comes through them.
    void SetAheadWait(bool wait) { aheadWait_ = wait; }
    void SetRate(double sweepsPerSecond);
    void InjectFifoFull();

    const DeviceConfig& Config() const { return cfg_; }
    const SimStats& Stats() const { return stats_; }
    uint64_t FifoBytes() const { return fifoSize_; }
    bool Running() const { return running_; }
    uint64_t SweepCounter() const { return sweepCounter_; }
    int DacCode(int channel) const { return dac_[channel & 7]; }
    bool DualRank() const { return dualRank_; }
    int SpeedCode() const; // 3..6, the code the server uses with this module
    double TickNs() const;  // real-time and live-time counter tick
    double UnitNs() const;  // event time bin
    double PeriodNs() const; // clock period: 2^SpeedCode() time bins
    FormatRow Format() const { return FormatFor(reg_[0x0F], SpeedCode()); }

private:
    // Registers.
    void ResetRegisters(int64_t now);
    void OnControl0(int64_t now, uint16_t old, uint16_t v);
    void OnClockControl(int64_t now, uint16_t old, uint16_t v);
    void OnControl(int64_t now, uint16_t old, uint16_t v);
    void OnRefClock(int64_t now, uint16_t old, uint16_t v);
    void OnDacControl(int64_t now, uint16_t old, uint16_t v);
    void OnStrobe(int64_t now, uint16_t old, uint16_t v);
    void OnScaler(uint16_t n, uint16_t old, uint16_t v);
    uint16_t Status0(int64_t now) const;
    uint16_t Status1() const;
    uint16_t SpiStatus(int64_t now);
    uint16_t AdcCode(int64_t now) const;
    uint16_t InputByte() const;
    uint64_t Reg48(unsigned first) const;
    // A time register group (0x10, 0x13, 0x16) as the server writes it: 2v + 1 with v in clock
    // periods; the value here is v in time bins, the unit of the event words.
    uint64_t TimeRegBins(unsigned first) const;
    // The window of a sweep's events in time bins: [first, first + span), span at least 1.
    void EventWindow(uint64_t* first, uint64_t* span) const;
    void EvaluatePllLock();
    double ReferenceMHz(unsigned select) const;

    // Generation (SimGenerator.cpp).
    bool DdrInUse() const;
    uint64_t FifoCapacity() const;
    void FifoReset(int64_t now);
    void ResizeFifo();
    void PushWord(uint64_t word, unsigned width);
    uint64_t FifoFree() const { return fifoCap_ - fifoSize_; }
    void StartRun();
    void StopByPreset(uint16_t statusBit);
    bool TimedSweeps() const;
    bool Endless() const;
    void GenerateSweep(bool pulse);
    void SkipSweeps(uint64_t n);
    // Generation ahead ("fast=1"): the plan of the sweeps, and one sweep taken from the
    // generator threads or the replay into the FIFO (false: the sweep is made here).
    SweepPlan MakePlan() const;
    const SweepPlan& Plan();
    bool TakeSweepAhead();
    bool TakeFromThreads(const SweepPlan& p, uint64_t g, uint64_t c, SweepView* v); // false: not made yet
    // Sweeps of the threads' current chunk, or replayed, taken in one copy; `due(most)` says
    // how many of the next `most` sweeps are due now.
    template <class Due>
    uint64_t TakeSweepsAhead(Due due, uint64_t minFree);
    void PushWords(uint8_t* words, uint64_t count, unsigned width);
    void EmitCounterWords();
    void GenerateTestWords(int64_t dtNs);
    void FeedSource(int64_t dtNs);
    void CountScalerRates(int64_t upTo); // run time up to which the scaler rates count
    bool CheckScalerPresets();
    bool InputEnabled(unsigned bit) const;
    void LoadSourceFile();
    void InitEeprom();

    DeviceConfig cfg_;
    int index_;
    bool open_ = false;
    int openCount_ = 0;
    bool dualRank_ = false;
    SimInputs inputs_;
    SimStats stats_;

    uint16_t reg_[256] = {}; // last written values (the read value of write-only registers)
    int64_t openedAt_ = 0;
    int64_t lastNow_ = 0;

    // Clock and PLL.
    uint32_t pllMHz_ = 0;
    bool pllLocked_ = false;
    bool timingLocked_ = false;
    int pllEvaluations_ = 0;
    int64_t measureBusyUntil_ = 0;
    uint16_t measured_ = 0;
    int spiPollsLeft_ = 0;
    uint16_t spiData_ = 0;
    int dac_[8] = {};
    bool adcExternal_ = false;
    unsigned adcChannel_ = 0;

    // Delay calibration.
    enum class Cal { Idle, Running, Done, Error } cal_ = Cal::Idle;
    int64_t calDoneAt_ = 0;

    // Memory and FIFO.
    bool ddrResetSeen_ = false;
    int64_t memReadyAt_ = 0;
    std::vector<uint8_t> fifo_;
    uint64_t fifoCap_ = 0, fifoHead_ = 0, fifoSize_ = 0;
    uint64_t flushBytes_ = 0; // bytes that a flush made readable below the minimum transfer
    bool lostPending_ = false;
    bool fifoFull_ = false;
    unsigned fifoWidth_ = 8;  // bytes of the words stored last
    uint64_t readCarry_ = 0;  // bytes read of a word not yet counted as read

    // Acquisition.
    bool running_ = false;
    uint16_t presetStatus_ = 0; // status 0 bits 8, 9, 12
    int64_t runNs_ = 0;         // acquisition time of the sweep timeline
    int64_t counterNs_ = 0;     // acquisition time since the real-time counter was cleared
    double nextSweepNs_ = 0;
    int64_t nextStatusNs_ = 0;
    double rate_ = 0;
    uint64_t sweepCounter_ = 0;    // register 0x1C-0x1E
    uint64_t sweepsSinceLoad_ = 0; // against the hardware sweep preset
    uint64_t sweepPreset_ = 0;
    uint64_t genIndex_ = 0;        // seeds each sweep's random numbers
    uint64_t latchedSweeps_ = 0, latchedRt_ = 0, latchedLt_ = 0, latchedLevel_ = 0;
    uint64_t rtPreset_ = 0, ltPreset_ = 0;
    double testCarry_ = 0;
    uint64_t testWords_ = 0;

    // Scalers.
    int64_t scaler_[6] = {};
    double scalerCarry_[6] = {};
    int64_t scalerNs_ = 0;
    int64_t scalerLatched_[6] = {};
    uint64_t scalerPreset_[2] = {};

    // Source list file.
    std::vector<uint8_t> source_;
    unsigned sourceWidth_ = 8;
    size_t sourcePos_ = 0;
    double sourceCarry_ = 0;

    std::vector<uint8_t> eeprom_;
    bool eepromDirty_ = false;
    std::vector<PendingEvent> sweepEvents_; // scratch of one sweep
    double poissonLimit_[8] = {};          // exp(-mean events) per input

    // Generation ahead. The plan is made again after any register write.
    SweepPlan plan_;
    bool planDirty_ = true;
    bool planAhead_ = false;   // the plan's format has a sweep maker
    bool aheadOn_ = false;     // the generator threads make sweeps of plan_
    uint64_t aheadDelta_ = 0;  // sweep counter minus sweep number of what they make
    bool aheadWait_ = false;
    std::unique_ptr<SweepAhead> ahead_;
    SweepChunk own_;           // a sweep the threads had not made yet, made by the caller
    SweepScratch ownScratch_;
    bool replayOn_ = false;    // plan_ is replayed from replay_ (no threads)
    SweepReplay replay_;
    std::vector<uint8_t> stamped_; // replayed sweeps on their way into the FIFO
};

} // namespace ferrox
