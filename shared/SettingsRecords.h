// The settings and status records that the server exchanges byte for byte with its clients
// through the data-exchange library (ROVUD.DLL). Field order, widths and sizes are binding:
// the display program and the ratemeter read the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMaxModules = 4;
inline constexpr int kMaxSpectra = 64;
inline constexpr int kMaxInputs = 8;

// A spectrum index that names one of the 64 spectrum records. Taken in 64 bits, so that a wider
// index (an offset sum, a size) is checked whole and not cut to an int first.
inline constexpr bool IsSpectrum(int64_t s) { return s >= 0 && s < kMaxSpectra; }

// One spectrum's setting (64 records, index = spectrum). Bytes 0..79 are what the settings
// dialogs copy into their working copies and back; from byte 84 the words are the work space
// of the evaluation plan, rebuilt before every run.
struct SettingData {
    uint32_t range;      // channels of the spectrum
    uint32_t cftfak;     // pulse pairs: low 16 bits width factor in 1/256, high 16 bits largest width
    int32_t roimin;      // first channel of the preset ROI
    int32_t roimax;      // end of the preset ROI (exclusive)
    int32_t roicount;    // rectangular ROIs in the spectrum's ROI list, 0..128
    int32_t caluse;      // calibration kind: 0 none, 1 linear, 3 quadratic, 5 cubic, 7 square-root law
    int32_t calpoints;   // calibration points, 0..16
    uint32_t param;      // derived spectrum sources: low 16 bits first (x), high 16 bits second (y)
    uint16_t xoffset;    // MAP x offset (low half of the offsets word)
    uint16_t yoffset;    // MAP y offset (high half)
    int32_t xdim;        // channels per row of a MAP or scaler spectrum
    uint32_t bitshift;   // low 16 bits binning shift code, high 16 bits see the settings key
    uint32_t active;     // type word: system number (inputs) or kind (derived) and flags
    double evpreset;     // ROI preset: counts in [roimin, roimax) that stop the module, 0 none
    uint8_t reserved56[8];
    double scaoffset;    // scaler spectrum: offset of the counter value
    double scadiv;       // scaler spectrum: bin size (divisor), at least 1.0
    uint32_t viewword;   // display program: view kind (low 16 bits), derived kind (high 16 bits)
    // Evaluation plan work words (32-bit words 21..37 of the record).
    uint32_t PlanYSize;   // MAP, SCA: rows; TOF: 1
    uint32_t PlanXShift;  // x shift (the display program shows it as the map's x compression)
    uint32_t PlanYShift;  // y shift
    uint32_t PlanKind;
    uint32_t PlanSourceX; // SCA: counter selector 0x100, 0x101 or 0x102
    uint32_t PlanSourceY; // SW_: next write channel
    uint32_t PlanXOffset;
    uint32_t PlanYOffset;
    uint32_t PlanXIsBase;
    uint32_t PlanYIsBase;
    uint32_t planword31;
    uint32_t proicount;   // display program: number of shaped ROIs of the spectrum
    uint32_t PlanCond;    // compiled condition index + 1, 0 none
    uint32_t PlanShift;   // TOF, SCA: low 16 bits of bitshift; read by every event decoder
    uint32_t PlanSourceZ;
    uint32_t PlanZShift;
    uint32_t planword37;
};
static_assert(sizeof(SettingData) == 152);
static_assert(offsetof(SettingData, range) == 0);
static_assert(offsetof(SettingData, cftfak) == 4);
static_assert(offsetof(SettingData, roimin) == 8);
static_assert(offsetof(SettingData, roimax) == 12);
static_assert(offsetof(SettingData, roicount) == 16);
static_assert(offsetof(SettingData, caluse) == 20);
static_assert(offsetof(SettingData, calpoints) == 24);
static_assert(offsetof(SettingData, param) == 28);
static_assert(offsetof(SettingData, xoffset) == 32);
static_assert(offsetof(SettingData, yoffset) == 34);
static_assert(offsetof(SettingData, xdim) == 36);
static_assert(offsetof(SettingData, bitshift) == 40);
static_assert(offsetof(SettingData, active) == 44);
static_assert(offsetof(SettingData, evpreset) == 48);
static_assert(offsetof(SettingData, scaoffset) == 64);
static_assert(offsetof(SettingData, scadiv) == 72);
static_assert(offsetof(SettingData, viewword) == 80);
static_assert(offsetof(SettingData, PlanYSize) == 84);
static_assert(offsetof(SettingData, PlanXShift) == 88);
static_assert(offsetof(SettingData, PlanYShift) == 92);
static_assert(offsetof(SettingData, PlanKind) == 96);
static_assert(offsetof(SettingData, proicount) == 128);
static_assert(offsetof(SettingData, PlanCond) == 132);
static_assert(offsetof(SettingData, PlanShift) == 136);
static_assert(offsetof(SettingData, PlanZShift) == 144);
// The dialogs' working copies take bytes 0..79.
inline constexpr size_t kSettingDialogBytes = 80;

// Bits of SettingData::active.
namespace ActiveBits {
inline constexpr uint32_t SystemMask = 0x7;    // input spectrum: system 1..4, 0 off
inline constexpr uint32_t ActiveMask = 0xFF;   // any bit set: the spectrum is active
inline constexpr uint32_t KindMask = 0xF;      // derived spectrum: kind
inline constexpr uint32_t SweepCopyMask = 0xF00; // input spectrum: copy of sweepmode bits 8..11
inline constexpr uint32_t MapKeepX = 1u << 4;
inline constexpr uint32_t MapKeepY = 1u << 5;
inline constexpr uint32_t NoCompression = 1u << 7; // SUM/DIF: range = sum of source ranges
inline constexpr int CondShift = 16;           // condition number + 1 in bits 16..31
} // namespace ActiveBits

// Kinds of derived spectra (low 4 bits of active).
enum SpectrumKind : uint32_t {
    KindNone = 0,
    KindMap = 3,
    KindPos = 4,
    KindSum = 5,
    KindDif = 6,
    KindGetSVal = 7,
    KindCop = 8,
    KindDll = 9,
    KindSweepHistory = 10,
    KindMap2 = 11,
    KindTof = 12,
    KindSca = 13,
};

// The acquisition setting of one module (4 records in the server, up to 6 in the display
// program's copy).
struct TAVSetting {
    uint32_t sweepmode;  // mode bits (SweepMode)
    uint32_t prena;      // preset enables (PresetEnable)
    int32_t cycles;      // cycles of sequential-cycle mode
    int32_t sequences;   // sequences, at least 1
    uint32_t syncout;    // sync outputs (low 16 bits)
    uint32_t digio;      // digital I/O control word
    uint32_t digval;     // digital output value
    uint32_t vdac[6];    // threshold words vdac0..vdac5 (vdac0: start input, or input 8 on model 6)
    uint16_t fdac;       // low half of the fdac/rxdelay word
    uint16_t rxdelay;    // high half
    int32_t tagbits;     // tag bits, 0..16
    int32_t extclk;      // reference clock selection
    uint32_t periods;    // periods per sweep
    uint32_t unitnumber; // unit (serial) number read from the module
    uint32_t memmode;    // FIFO memory word; bit 0 cleared for an absent module
    int32_t sysnum;      // system of the module 1..4, 0 while none of its inputs is active
    double holdafter;    // hold-off after a sweep
    double swpreset;     // sweep preset
    double fstchan;      // first channel (start of the sweep window)
    double timepreset;   // real-time preset in seconds
};
static_assert(sizeof(TAVSetting) == 112);
static_assert(offsetof(TAVSetting, sweepmode) == 0);
static_assert(offsetof(TAVSetting, prena) == 4);
static_assert(offsetof(TAVSetting, cycles) == 8);
static_assert(offsetof(TAVSetting, sequences) == 12);
static_assert(offsetof(TAVSetting, syncout) == 16);
static_assert(offsetof(TAVSetting, digio) == 20);
static_assert(offsetof(TAVSetting, digval) == 24);
static_assert(offsetof(TAVSetting, vdac) == 28);
static_assert(offsetof(TAVSetting, fdac) == 52);
static_assert(offsetof(TAVSetting, rxdelay) == 54);
static_assert(offsetof(TAVSetting, tagbits) == 56);
static_assert(offsetof(TAVSetting, extclk) == 60);
static_assert(offsetof(TAVSetting, periods) == 64);
static_assert(offsetof(TAVSetting, unitnumber) == 68);
static_assert(offsetof(TAVSetting, memmode) == 72);
static_assert(offsetof(TAVSetting, sysnum) == 76);
static_assert(offsetof(TAVSetting, holdafter) == 80);
static_assert(offsetof(TAVSetting, swpreset) == 88);
static_assert(offsetof(TAVSetting, fstchan) == 96);
static_assert(offsetof(TAVSetting, timepreset) == 104);

// Bits of TAVSetting::sweepmode.
namespace SweepMode {
inline constexpr uint32_t TimeDiff = 1u << 0;
inline constexpr uint32_t SeqCycles = 1u << 2;
inline constexpr uint32_t RefInput2 = 1u << 3;
inline constexpr uint32_t SoftwareStart = 1u << 4;
inline constexpr uint32_t TagsHidden = 1u << 5;
inline constexpr uint32_t Endless = 1u << 6;
inline constexpr uint32_t StartEvents = 1u << 7;
inline constexpr uint32_t TagBits = 1u << 8;
inline constexpr uint32_t PulseWidth = 1u << 11;
inline constexpr uint32_t NoSweepCounter = 1u << 12;
inline constexpr uint32_t OneHotTags = 1u << 13;
inline constexpr uint32_t RefStart = 1u << 14;
inline constexpr uint32_t StartSpectrum = 1u << 15;
inline constexpr int InputOffShift = 16;        // bits 16..22 (models 4, 5) or 16..23 (model 6)
inline constexpr uint32_t Res100ps = 1u << 26;
inline constexpr uint32_t Folded = 1u << 27;
inline constexpr uint32_t Interleaved = 1u << 28;
inline constexpr uint32_t FirstChannelOption = 1u << 29;
inline constexpr uint32_t OneDecoder = 1u << 30;
} // namespace SweepMode

// Bits of TAVSetting::prena.
namespace PresetEnable {
inline constexpr uint32_t RealTime = 1u << 0;
inline constexpr uint32_t Sweeps = 1u << 2;
inline constexpr uint32_t RoiFirstInput = 1u << 3;
inline constexpr uint32_t Starts = 1u << 4;
inline constexpr int RoiInputShift = 5;         // bits 5..11: ROI presets of inputs 2..8
} // namespace PresetEnable

// The data-file setting (one record).
struct DatSetting {
    uint32_t savedata;   // bit 0 save at run end, bit 1 list file, bit 2 no histogramming
    int32_t autoinc;     // raise the run number of file names after each save
    int32_t fmt;         // spectrum data format
    int32_t lumfmt;      // format of LUM files and list files
    int32_t sephead;     // header in a separate file
    int32_t smoothpts;   // points of the smoothing window
    uint32_t dataopts;   // bit 0: add and subtract with calibration (set by clients)
    char lumname[256];   // base name of LUM and list files
    char datname[256];   // current spectrum data file name
    char cmdtext[256];   // command line a client stores before it posts command 1123
};
static_assert(sizeof(DatSetting) == 796);
static_assert(offsetof(DatSetting, savedata) == 0);
static_assert(offsetof(DatSetting, autoinc) == 4);
static_assert(offsetof(DatSetting, fmt) == 8);
static_assert(offsetof(DatSetting, lumfmt) == 12);
static_assert(offsetof(DatSetting, sephead) == 16);
static_assert(offsetof(DatSetting, smoothpts) == 20);
static_assert(offsetof(DatSetting, dataopts) == 24);
static_assert(offsetof(DatSetting, lumname) == 28);
static_assert(offsetof(DatSetting, datname) == 284);
static_assert(offsetof(DatSetting, cmdtext) == 540);

namespace SaveFlags {
inline constexpr uint32_t SaveAtEnd = 1u << 0;
inline constexpr uint32_t ListFile = 1u << 1;
inline constexpr uint32_t NoHistogram = 1u << 2;
} // namespace SaveFlags

// The list-file replay setting (one record).
struct ReplaySetting {
    int32_t use;         // 1 replay mode on
    int32_t flags;       // bit 0: use the modified (server's) settings
    int32_t rangemode;   // 0 all data, 1 start range
    int32_t speed;       // blocks per 200 ms tick / 5; below 1 means 1000
    double rangestart;   // first sweep of the start range
    double rangeend;     // rangestart + preset
    double preset;       // length of the start range in sweeps
    char filename[256];  // list file to replay
};
static_assert(sizeof(ReplaySetting) == 296);
static_assert(offsetof(ReplaySetting, rangestart) == 16);
static_assert(offsetof(ReplaySetting, rangeend) == 24);
static_assert(offsetof(ReplaySetting, preset) == 32);
static_assert(offsetof(ReplaySetting, filename) == 40);

// The system definition.
inline constexpr int kDefDataSpectra = 56;
struct DefData {
    int32_t nbase;       // base (input) spectra
    int32_t nused;       // one past the last active derived spectrum, at least nbase
    int32_t nsystems;    // highest system number that holds a module, 1..4
    int32_t reserved12;  // never written
    uint32_t sysdef;     // bits 2m..2m+1: system of module m minus 1; bit 31 presets stop all
    uint32_t activewords[kDefDataSpectra]; // active words of spectra 0..55
    uint32_t sysnums[kDefDataSpectra];     // system numbers of spectra 0..55
};
static_assert(sizeof(DefData) == 468);
static_assert(offsetof(DefData, sysdef) == 16);
static_assert(offsetof(DefData, activewords) == 20);
static_assert(offsetof(DefData, sysnums) == 244);

namespace SysDef {
inline constexpr uint32_t PresetStopsAll = 1u << 31;
} // namespace SysDef

struct CDefData {
    int32_t reserved0;
    int32_t nactivebase; // one past the last active base spectrum
    int32_t nbaseslots;  // base spectrum slots ("tofnum=")
    int32_t nmodules;    // modules ("devices=")
    uint8_t unused[452];
};
static_assert(sizeof(CDefData) == 468);
static_assert(offsetof(CDefData, nactivebase) == 4);
static_assert(offsetof(CDefData, nbaseslots) == 8);
static_assert(offsetof(CDefData, nmodules) == 12);

// The acquisition status of one spectrum (64 records). Module values (state, realtime,
// fifofull, sweeps, starts) live in the record of the module's first spectrum.
struct StatusData {
    uint32_t state;      // 0 off, bit 0 running, bit 1 reading out after a stop, 8 initialising, 0x10 calibrating
    uint32_t maxval;     // largest channel content
    double realtime;     // seconds
    double fifofull;     // FIFO-full (data lost) count
    double totalsum;     // total counts
    double roisum;       // counts in [roimin, roimax)
    double roirate;      // ROI counts per second
    double sweeps;
    double starts;
    double spare;        // cleared by erase
};
static_assert(sizeof(StatusData) == 72);
static_assert(offsetof(StatusData, maxval) == 4);
static_assert(offsetof(StatusData, realtime) == 8);
static_assert(offsetof(StatusData, fifofull) == 16);
static_assert(offsetof(StatusData, totalsum) == 24);
static_assert(offsetof(StatusData, roisum) == 32);
static_assert(offsetof(StatusData, roirate) == 40);
static_assert(offsetof(StatusData, sweeps) == 48);
static_assert(offsetof(StatusData, starts) == 56);
static_assert(offsetof(StatusData, spare) == 64);

namespace StatusState {
inline constexpr uint32_t Running = 1u << 0;
inline constexpr uint32_t ReadingOut = 1u << 1;
inline constexpr uint32_t Initialising = 8;
inline constexpr uint32_t Calibrating = 0x10;
} // namespace StatusState

// The scaler setting of one module ("[SCALER %c]" section).
struct ScSetting {
    uint32_t scstamp;      // bit 0 counter field S1 in the event word, bit 1 S1 and S2
    uint32_t scratemeter;  // 1: show the ratemeter program
    uint32_t scupdaterate; // ratemeter period in ms
    uint32_t scrunning;    // 1 while the scalers count (set by the server)
    uint32_t scalnum;      // highest enabled counter
    uint32_t sccontrl;
    uint32_t scpresetena;
    uint32_t sctimermode;
    uint32_t scpolarity;
    uint32_t scgowatch;
    uint32_t scarm;
    uint32_t scloadena;
    uint32_t sccommongate;
    uint32_t scgateena;
    uint32_t scgatepol;
    uint32_t reserved60;
    uint64_t scpreset1;
    uint64_t scpreset2;
    double scoffset[9];    // counters 1..6, real time, live time; element 8 the scaler time (scrtime)
    char scname[6][60];    // counter names
};
static_assert(sizeof(ScSetting) == 512);
static_assert(offsetof(ScSetting, scgatepol) == 56);
static_assert(offsetof(ScSetting, scpreset1) == 64);
static_assert(offsetof(ScSetting, scpreset2) == 72);
static_assert(offsetof(ScSetting, scoffset) == 80);
static_assert(offsetof(ScSetting, scname) == 152);
inline constexpr int kScRtimeOffset = 8; // index of scrtime in scoffset

// The ratemeter display record of one module.
struct ScInfo {
    double scrmax[6];      // full scale of each scaler's bar
    int32_t scrbar[4];     // scalers (0..5) shown as the four bars
    int32_t scwindowx;     // window position
    int32_t scwindowy;
};
static_assert(sizeof(ScInfo) == 72);
static_assert(offsetof(ScInfo, scrbar) == 48);
static_assert(offsetof(ScInfo, scwindowx) == 64);
static_assert(offsetof(ScInfo, scwindowy) == 68);

