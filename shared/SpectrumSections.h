// Layouts of the named shared sections that the server creates and its clients map by name.
// %d is the spectrum number 0..63 (module number 0..3 for the scaler block), in decimal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SettingsRecords.h"

// Section names.
inline constexpr const char kCountsSectionFmt[] = "KORV_S0_%d"; // u32 per channel
inline constexpr const char kRoiSectionFmt[] = "KORV_RG_%d";    // RoiPairs
inline constexpr const char kValueSectionFmt[] = "KORV_CT_%d";  // SpectrumValues
inline constexpr const char kTextSectionFmt[] = "KORV_CM_%d";   // SpectrumTexts
inline constexpr const char kRoiNameSectionFmt[] = "KORV_RN_%d"; // RoiNames
inline constexpr const char kScalerSectionFmt[] = "KORV_CNT_%d"; // ScalerBlock

// Section sizes in bytes.
inline constexpr uint32_t kRoiSectionBytes = 1024;
inline constexpr uint32_t kValueSectionBytes = 3584;
inline constexpr uint32_t kTextSectionBytes0 = 16384; // spectrum 0
inline constexpr uint32_t kTextSectionBytes = 2048;   // every other spectrum
inline constexpr uint32_t kRoiNameSectionBytes = 4032;
inline constexpr uint32_t kScalerSectionBytes = 160;

inline constexpr uint32_t TextSectionBytes(int spectrum)
{
    return spectrum == 0 ? kTextSectionBytes0 : kTextSectionBytes;
}

// Per spectrum, the mapped views of its sections and their mapping handles, handed to the
// data-exchange library with StoreData. The addresses are valid only in the server's process.
struct SpectrumViews {
    uint32_t* countsview; // "KORV_S0_%d", null while unmapped
    void* roiview;        // "KORV_RG_%d"
    void* textview;       // "KORV_CM_%d"
    double* valueview;    // "KORV_CT_%d"
    void* countsmap;      // mapping handles (HANDLE)
    void* roimap;
    void* textmap;
    void* valuemap;
};
static_assert(sizeof(void*) == 8, "the programs are 64-bit");
static_assert(sizeof(SpectrumViews) == 64);
static_assert(offsetof(SpectrumViews, countsmap) == 32);
static_assert(offsetof(SpectrumViews, valuemap) == 56);

// "KORV_CT_%d": 448 doubles, by index. Unlisted indices are zero.
namespace SpectrumValue {
inline constexpr int Count = 448;
inline constexpr int realtime = 0;     // seconds
inline constexpr int totalsum = 1;
inline constexpr int roisum = 2;
inline constexpr int roirate = 3;
inline constexpr int fifofull = 4;
inline constexpr int sweeps = 5;        // module's first spectrum
inline constexpr int starts = 6;        // module's first spectrum
// 7, 8: the ROI sum and its channel count that a client asked for (near control 1141).
inline constexpr int sequencesum = 9;   // sequential cycles: sum over the sequences
inline constexpr int runstart = 10;     // start of the run, seconds since 1970, less the real time counted
inline constexpr int caloff = 11;
inline constexpr int calfact = 12;
inline constexpr int calfact2 = 13;
inline constexpr int calfact3 = 14;
inline constexpr int monitor15 = 15;    // module status word (module's first spectrum)
inline constexpr int temperature = 16;  // module temperature in degrees Celsius
inline constexpr int monitor17 = 17;    // FIFO level
inline constexpr int inputevents = 18;  // all events of the input counted by the decoders
inline constexpr int calch = 19;        // 19..34: channels of calibration points 0..15
inline constexpr int calvl = 35;        // 35..50: values of calibration points 0..15
// Size of the list file being recorded, in millions of bytes, in the section of the module's
// first spectrum. It has its own index so that it never overwrites calibration channel 15.
inline constexpr int listfilesize = 51;
// Sequential cycles: the module's current cycle and sequence, published on every status tick.
// Beside the ROI sum of values 7 and 8, which a client reads after asking for it.
inline constexpr int cyclenum = 52;
inline constexpr int seqnum = 53;
inline constexpr int peak = 64;         // 64..191: peak value per rectangular ROI
inline constexpr int roigrossnet = 192; // 192 + 2r gross, 193 + 2r net sum of ROI r (display program)
inline constexpr int kCalPoints = 16;
inline constexpr int kPeaks = 128;
} // namespace SpectrumValue
static_assert(SpectrumValue::calch + SpectrumValue::kCalPoints == SpectrumValue::calvl);
static_assert(SpectrumValue::calvl + SpectrumValue::kCalPoints <= SpectrumValue::listfilesize);
static_assert(SpectrumValue::seqnum < SpectrumValue::peak);
static_assert(SpectrumValue::roigrossnet + 2 * SpectrumValue::kPeaks == SpectrumValue::Count);
static_assert(SpectrumValue::Count * sizeof(double) == kValueSectionBytes);

// "KORV_CM_%d": text fields, each terminated by a zero byte. The reply runs to the end of the
// section: 15360 bytes in spectrum 0, 1024 in the others.
struct SpectrumTexts {
    char cmline[11][60]; // cmline0 (start/stop time of the last run), cmline1 (spectrum name),
                         // cmline2..cmline9, cmlin10
    char datfile[100];   // data-file name
    char calunit[40];    // calibration unit
    char cmdline[80];    // command line to execute (remote control)
    char cmlin11[80];
    char cmlin12[64];
    char reply[1024];    // reply of an executed command (continues to the end of the section)
};
static_assert(sizeof(SpectrumTexts) == kTextSectionBytes);
static_assert(offsetof(SpectrumTexts, datfile) == 660);
static_assert(offsetof(SpectrumTexts, calunit) == 760);
static_assert(offsetof(SpectrumTexts, cmdline) == 800);
static_assert(offsetof(SpectrumTexts, cmlin11) == 880);
static_assert(offsetof(SpectrumTexts, cmlin12) == 960);
static_assert(offsetof(SpectrumTexts, reply) == 1024);
inline constexpr int kCmlineName = 1; // cmline1 is the spectrum name

inline constexpr uint32_t ReplyBytes(int spectrum)
{
    return TextSectionBytes(spectrum) - static_cast<uint32_t>(offsetof(SpectrumTexts, reply));
}

// "KORV_RG_%d": the rectangular ROIs of a spectrum; (0, 0) is an empty slot.
inline constexpr int kMaxRois = 128;
struct RoiPair {
    uint32_t first; // first channel
    uint32_t end;   // last channel + 1
};
struct RoiPairs {
    RoiPair pair[kMaxRois];
};
static_assert(sizeof(RoiPairs) == kRoiSectionBytes);

// "KORV_RN_%d": 192 names of 21 bytes; slots 0..127 rectangular ROIs, 128..191 the shaped
// ROIs of the spectrum (slot 128 + id modulo 100).
inline constexpr int kRoiNameLen = 21;
inline constexpr int kRoiNameSlots = 192;
inline constexpr int kProiNameBase = 128;
struct RoiNames {
    char name[kRoiNameSlots][kRoiNameLen];
};
static_assert(sizeof(RoiNames) == kRoiNameSectionBytes);

// "KORV_CNT_%d": the scaler block of a module, 20 signed 64-bit words.
namespace ScalerWord {
inline constexpr int Count = 20;
inline constexpr int counter = 0;        // 0..5: counters 1..6
inline constexpr int realtime = 6;       // ms
inline constexpr int livetime = 7;       // ms
inline constexpr int clock = 8;          // wall-clock ms of the last read while running, 0 halted
inline constexpr int counteroffset = 10; // 10..15: offsets of counters 1..6
inline constexpr int realtimeoffset = 16;
inline constexpr int livetimeoffset = 17;
inline constexpr int clockoffset = 18;   // word 8 + word 18 is the scaler time in ms
inline constexpr int updating = 19;      // 1 while the server rewrites the block
inline constexpr int kCounters = 6;
} // namespace ScalerWord
struct ScalerBlock {
    int64_t word[ScalerWord::Count];
};
static_assert(sizeof(ScalerBlock) == kScalerSectionBytes);
