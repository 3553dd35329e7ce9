// Configuration of the simulated modules: a plain-text file of "key=value" lines. Keys before
// the first section hold for every device; a section "[device0]".."[device3]" (or "[A]".."[D]")
// overrides them for one device. The README lists every key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferrox {

inline constexpr int kMaxDevices = 4;

enum class CountMode { Poisson, Fixed };
enum class TimeMode { Uniform, Peaks, Pattern };
enum class TagMode { Random, Sweep, Fixed };
enum class DdrFail { None, UntilReopen, UntilReset, Never };
enum class PllFail { None, Never, OnlyOnRetry };
enum class CalOutcome { Done, Error, Never };

struct DeviceConfig {
    // Identification.
    int model = 6;                  // status 1 bits 8-15: 4, 5, 6 (3 for the removal test)
    uint16_t board = 0xC11;         // register 0
    uint16_t firmware = 0x0360;     // register 3
    std::string fwid = "FXFW-V11";  // getfwid text
    std::string gpifid = "FXFW-V11";// gpifreset text
    int gpifStatus = 0;             // gpifreset result
    uint32_t caps = 0x0AC40000;     // device record +0
    uint32_t caps2 = 0;             // device record +4
    uint32_t options = 0x28;        // device record +8
    uint32_t minTransfer = 512;     // device record +12 (0 is reported as 0)
    uint32_t devWord24 = 0x24;      // device record +24
    uint32_t devWord28 = 0x28;      // device record +28
    // Memory.
    bool ddr = true;                // DDR memory present
    int ddrSizeCode = 2;            // register 9 bits 6-8 at open, 1..5
    uint64_t ddrBytes = 0;          // FIFO bytes with DDR in use; 0: 1 MiB << (size code - 1)
    uint64_t internalWords = 65536; // FIFO 8-byte words without DDR
    // EEPROM.
    uint16_t unit[3] = {0, 0, 0};   // unit number copies at 0x3FF00, 0x3FE00, 0x3FD00
    bool unitSet = false;           // false: 100 + index in all three
    std::vector<int> dacOffsets;    // 8 values written at 0x3FC00 with marker 0; empty: no block
    std::string eepromFile;         // persisted EEPROM image ("" none)
    // Clock.
    bool oven = true;               // oven oscillator present
    double ovenMHz = 10.0;          // what the oven measures (9.0 = broken)
    double extMHz = 0.0;            // external clock, 0 = none
    uint16_t refClockInit = 0x05;   // register 8 at open (internal reference, internal clock)
    bool lockedAtOpen = true;
    // Calibration.
    int skew[8] = {0, 0, 0, 0, 0, 0, 0, 0}; // bins added to event times of input codes 8..15 in pulses
    bool calResultSet = false;
    uint16_t calResult[4] = {0, 0, 0, 0};
    int calMs = 100;
    CalOutcome calOutcome = CalOutcome::Done;
    // Events.
    double rate = 1000.0;           // sweeps per second; 0: sweeps only on software start
    bool rateMax = false;           // "rate=max": sweeps as fast as the FIFO takes them
    double events[8] = {1, 1, 1, 1, 1, 1, 1, 1}; // mean events per sweep of input codes 8..15
    CountMode counts = CountMode::Poisson;
    TimeMode times = TimeMode::Uniform;
    std::vector<double> peaks = {100.0}; // peak positions in bins after the first channel, by input
    double peakWidth = 4.0;         // standard deviation of a peak in bins
    TagMode tags = TagMode::Random;
    uint32_t tagValue = 0;
    uint64_t seed = 1;
    bool fast = true;               // sweeps made ahead by generator threads (same words)
    int fastThreads = 2;            // generator threads per module
    bool swStartOnly = true;        // model 6 with register 0x0B bit 13: sweeps only on pulses
    int pulseHeight = 0;            // DAC code; events of an input whose DAC code is above it are suppressed (0 off)
    double deadFraction = 0.0;      // live time = real time x (1 - dead fraction)
    double scalerRate[6] = {0, 0, 0, 0, 0, 0}; // counts per second added to the scalers
    bool scalerEvents = true;       // scalers also count the events of STOP1..STOP6
    double testRate = 2.0e6;        // test-pattern words per second
    int streamStatusMs = 100;
    // Source list file.
    std::string sourceFile;
    double sourceRate = 0.0;        // words per second, 0: as fast as the FIFO takes them
    bool sourceLoop = false;
    // Monitor ADCs (volts, degrees Celsius).
    double fpgaTemp = 45.0;
    double boardTemp = 40.0;
    double tempDrift = 0.0;         // degrees per minute of wall time, for a moving display
    double adcVolts[64] = {};       // FPGA channel voltages; 0 = the built-in default
    double extVolts[3] = {3.3, 3.3, 3.3};
    // Digital I/O.
    bool loopback = false;
    // Timing.
    int idleWaitMs = 30;
    int measureMs = 2;
    int resetReadyMs = 2;
    int ddrResetMs = 5;
    // Failure injections.
    int openError = 0;              // 0, -1, -2 or -20
    bool requireFpgaFile = false;   // fxopen fails with -2 when the named FPGA file does not exist
    PllFail pllFail = PllFail::None;
    DdrFail ddrFail = DdrFail::None;
    int spiPolls = 0;               // polls of register 0x31 before an SPI transfer is ready; -1 never
    int readEmptyEvery = 0;         // every n-th register answer ... (0 off)
    int readShortEvery = 0;
    int readRotateEvery = 0;
    int readErrorEvery = 0;
    int bulkErrorEvery = 0;
    int writeErrorEvery = 0;
};

struct SimConfig {
    int devices = 1;
    std::string controlName = "FERROXSIM_CTL";
    DeviceConfig dev[kMaxDevices];
    std::vector<std::string> errors; // lines or values not understood
};

// Parses the text of a configuration file. Never throws; what it does not understand goes
// into `errors` and leaves the default.
SimConfig ParseSimConfig(const std::string& text);

} // namespace ferrox
