// Module, scaler, data, run and window keys: tables of lines read from a freshly started server
// and what the records hold afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "FakeRovud.h"
#include "Hardware.h"
#include "ReaderFixture.h"
#include "SettingKeys.h"
#include "SettingsReader.h"
#include "ShellState.h"

namespace {

// The 100-ps clock in Hz. The figures expected below follow from it: one time bin is 0.1 ns, one
// scaler tick is 32000 / 1e10 s = 3.2 us.
const double kHz100ps = 1e10;
// Stands in for a module's scaler memory. The two "sc#" cases fill it and point
// gShell.ScalerBlocks[0] at it; it lives at file scope because captureless lambdas must reach it
// and the pointer outlasts each of them.
ScalerBlock gBlock;

// With these two values a first channel counts 64 time bins, 6.4 ns, and a channel 0.1 ns. Cases
// that leave this call out test a module without a clock.
void Clock(int m)
{
    gModule[m].PllValue = FreqToPllValue(kHz100ps);
    gModule[m].speed = 6;
}

// The inputs of module m with the clock's unit, as the built-in settings give them.
void ClockUnits(int m)
{
    // The unit is what marks a calibration as the clock's own: inputs with "nsec" are recalculated
    // by "fstchan=" and "sweepmode=", inputs with another unit such as "keV" keep their figures.
    for (int k = 0; k < kMaxInputs; ++k) std::strcpy(SectionText(InputSpectrum(m, k)).calunit, "nsec");
}

// Spectrum s calibrated by a user as 50 + 0.5 x channel keV.
void UserCalibration(int s)
{
    SpecValues(s)[SpectrumValue::caloff] = 50;
    SpecValues(s)[SpectrumValue::calfact] = 0.5;
    std::strcpy(SectionText(s).calunit, "keV");
    gSetting[s].caluse = 1;
}

// Replaces the 14 code bits of a threshold word and keeps the bits above them, as the volt keys
// must do. Example: 0.5 V is code 0x60C, so the word 0x892C becomes 0x860C.
uint32_t Low14(double volts, uint32_t word)
{
    return (word & ~0x3FFFu) | VoltToDac(volts);
}

// Each row gives a title, the number of modules, the inputs, the index to start with, the lines,
// the expected result and the index expected afterwards. The first lambda checks the records; the
// optional second one prepares them before the lines are read. The threshold codes in the table
// fit 2048 - 1000 x volts: 0 V is 0x800, 0.2 V is 0x738, -0.3 V is 0x92C. A higher voltage is
// therefore a smaller code.
const LineCase kModuleCases[] = {
    {"tagbits= is kept to 16, sequences= to at least 1", 1, {}, 0, {"tagbits=20", "sequences=0"}, 0, 0, [] {
         EXPECT_EQ(gTav[0].tagbits, 16);
         EXPECT_EQ(gTav[0].sequences, 1);
     }},
    {"syncout= keeps the high half", 1, {}, 0, {"syncout=12345"}, 0, 0,
     [] { EXPECT_EQ(gTav[0].syncout, 0xABCD2345u); }, [] { gTav[0].syncout = 0xABCD0000; }},
    {"module keys write the module of the current index", 2, {}, 3,
     {"cycles=4", "prena=1c", "swpreset=1e3", "rtpreset=30", "holdafter=0.25", "fdac=1234", "rxdelay=5678", "periods=3"}, 0, 3, [] {
         // Index 3 with two modules is an input of module B, since 3 % 2 = 1. The values of prena,
         // fdac and rxdelay are read as hexadecimal, those of cycles and periods as decimal.
         EXPECT_EQ(gTav[1].cycles, 4);
         EXPECT_EQ(gTav[1].prena, 0x1Cu);
         EXPECT_EQ(gTav[1].swpreset, 1000.0);
         EXPECT_EQ(gTav[1].timepreset, 30.0);
         EXPECT_EQ(gTav[1].holdafter, 0.25);
         EXPECT_EQ(gTav[1].fdac, 0x1234);
         EXPECT_EQ(gTav[1].rxdelay, 0x5678);
         EXPECT_EQ(gTav[1].periods, 3u);
         // Module A must stay at its start value, or the key has ignored the index.
         EXPECT_EQ(gTav[0].cycles, 0);
     }},
    {"a volt value outside the range is refused and changes nothing", 1, {}, 0, {"dac0v=2.0", "dac7v=-1.6", "dacv=nan"}, kKeyRefused, 0, [] {
         // All words start at 0x92C, so a write by any of the three lines would show. NaN needs
         // its own row because it fails every comparison: a test for "below the minimum or above
         // the maximum" alone would let it through.
         EXPECT_EQ(gTav[0].vdac[0], 0x92Cu);
         EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0x92C);
         EXPECT_EQ(gTav[0].vdac[3], 0x92Cu);
         // A refused value must not reach the hardware either, not even as a rewrite of the old
         // threshold.
         EXPECT_EQ(ThresholdWrites(0), 0);
     }, [] {
         for (uint32_t& v : gTav[0].vdac) v = 0x92C;
         gModuleRecord[0].Thresholds[7] = 0x92C;
     }},
    {"dac1v=0.0 sets the code of 0 V, keeps the edge bits and writes the module", 1, {}, 0, {"dac1v=0.0"}, 0, 0, [] {
         // Of 0xC92C only the 14-bit code changes, to 0x800 for 0 V; the two top bits, 0xC000,
         // stay.
         EXPECT_EQ(gTav[0].vdac[1], 0xC800u);
         EXPECT_EQ(ThresholdWrites(0), 1);
     }, [] { gTav[0].vdac[1] = 0xC92C; }},
    {"volt keys of inputs 7 and 8 write the module record", 1, {}, 0, {"dac6v=0.5", "dac7v=-0.5"}, 0, 0, [] {
         // The first six thresholds live in gTav's vdac, the seventh and eighth in the module
         // record. Key numbers count from 0, so "dac6v" is input 7.
         EXPECT_EQ(gModuleRecord[0].Thresholds[6], Low14(0.5, 0x892C));
         EXPECT_EQ(gModuleRecord[0].Thresholds[7], Low14(-0.5, 0));
     }, [] { gModuleRecord[0].Thresholds[6] = 0x892C; }},
    {"an absent module stores its thresholds without writing them", 1, {}, 0, {"dac2v=0.1"}, 0, 0, [] {
         // The value has to be kept even though nothing can be written, so that the setting is not
         // lost with the module.
         EXPECT_EQ(gTav[0].vdac[2], VoltToDac(0.1));
         EXPECT_EQ(ThresholdWrites(0), 0);
     }, [] { gModuleRecord[0].Absent = 1; }},
    {"dacv= sets inputs 2 to 8 and writes once", 1, {}, 0, {"dacv=0.5"}, 0, 0, [] {
         // "dacv" leaves the first input alone: index 0 keeps its -0.3 V while indices 1 to 7 take
         // 0.5 V, five of them in vdac and two in the module record.
         EXPECT_EQ(gTav[0].vdac[0], 0x92Cu);
         for (int k = 1; k < 6; ++k) EXPECT_EQ(gTav[0].vdac[k], VoltToDac(0.5)) << k;
         EXPECT_EQ(gModuleRecord[0].Thresholds[6], VoltToDac(0.5));
         EXPECT_EQ(gModuleRecord[0].Thresholds[7], VoltToDac(0.5));
         // Seven thresholds change but the module is written once, after the last of them, not
         // once per input.
         EXPECT_EQ(ThresholdWrites(0), 1);
     }, [] { gTav[0].vdac[0] = 0x92C; }},
    {"dacv+= moves each threshold from its own value, within the range", 1, {}, 0, {"dacv+=0.5"}, 0, 0, [] {
         EXPECT_EQ(gTav[0].vdac[1], 0x544u); // 0.2 V + 0.5 V = 0.7 V
         EXPECT_EQ(gTav[0].vdac[3], 0x350u); // 1.2 V: 1.7 V lies beyond the range
         // Index 0 is left out by "dacv+=" just as by "dacv=". The threshold that would leave the
         // range stays where it was instead of stopping at the limit, and the line as a whole
         // still counts as taken.
         EXPECT_EQ(gTav[0].vdac[0], 0x738u);
         EXPECT_EQ(ThresholdWrites(0), 1);
     }, [] {
         for (uint32_t& v : gTav[0].vdac) v = 0x738; // 0.2 V
         gTav[0].vdac[3] = 0x350;                    // 1.2 V
     }},
    {"dac0v+= adds to the first threshold", 1, {}, 0, {"dac0v+=0.25", "dac0v+=1.6"}, kKeyRefused, 0, [] {
         EXPECT_EQ(gTav[0].vdac[0], 0x4832u); // -0.3 V + 0.25 V = -0.05 V, bit 14 kept; 1.55 V refused
         EXPECT_EQ(ThresholdWrites(0), 1);
     }, [] { gTav[0].vdac[0] = 0x4000 | 0x92C; }}, // -0.3 V
    {"old 14-bit codes are converted", 1, {}, 0, {"dac0=3fff", "dac1=c000", "dac5=10000"}, 0, 0, [] {
         // The old codes 0 to 0x3FFF are mapped onto 0x224 to 0xDDC, which is 548 to 3548 or +1.5
         // V to -1.5 V. The top code 3fff thus gives 0xDDC.
         EXPECT_EQ(gTav[0].vdac[0], 0xDDCu);
         // Bits 14 and 15 are not part of the old code: c000 is code 0 with both set, so 0x224
         // comes back with 0xC000 added.
         EXPECT_EQ(gTav[0].vdac[1], 0xC224u);
         // Bit 16 and above are dropped before the conversion, which leaves code 0.
         EXPECT_EQ(gTav[0].vdac[5], 0x224u);
     }},
    {"vdac keys take the words as they are", 1, {}, 0, {"vdac1=c92c", "vdac6=1492c", "vdac7=c000"}, 0, 0, [] {
         // No conversion here, unlike the "dac" keys above: c92c is stored as c92c. Words for
         // inputs 7 and 8 are cut to 16 bits, so 1492c becomes 492C.
         EXPECT_EQ(gTav[0].vdac[1], 0xC92Cu);
         EXPECT_EQ(gModuleRecord[0].Thresholds[6], 0x492C);
         EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0xC000);
     }},
    {"the start-up's calibration request survives dontcalib=", 1, {}, 0, {"dontcalib=1"}, 0, 0,
     [] { EXPECT_EQ(gModuleRecord[0].dontcalib, 0); }, [] { gModuleRecord[0].dontcalib = -1; }},
    {"saved delay words are valid after dontcalib=1", 2, {}, 1,
     {"dontcalib=1", "calreg0=12", "calreg3=13", "cal80reg0=34", "cal80reg2=35"}, 0, 1, [] {
         // Index 1 with two modules is module B, so its record is the one to take the words.
         const ModuleRecord& r = gModuleRecord[1];
         EXPECT_EQ(r.dontcalib, 1);
         EXPECT_EQ(r.CalReg[0], 0x12);
         EXPECT_EQ(r.CalReg[3], 0x13);
         EXPECT_EQ(r.Cal80Reg[0], 0x34);
         EXPECT_EQ(r.Cal80Reg[2], 0x35);
         // Both sets of words were given, hence both low bits. The next case gives words of both
         // sets without "dontcalib=1" and expects 0, so the words alone never make a set valid.
         EXPECT_EQ(r.SavedDelaySets, 3u);
     }},
    {"delay words without dontcalib=1 are not marked valid", 1, {}, 0, {"calreg0=12", "cal80reg0=34"}, 0, 0,
     [] { EXPECT_EQ(gModuleRecord[0].SavedDelaySets, 0u); }},
    {"rt_preset= counts scaler clock ticks", 1, {}, 0, {"rt_preset=2.5", "lt_preset=0", "rt_presetena=1", "lt_presetena=1"}, 0, 0, [] {
         const ModuleRecord& r = gModuleRecord[0];
         EXPECT_DOUBLE_EQ(gShell.ScalerTimebase[0], 32000.0 / kHz100ps);
         // 2.5 s / 3.2 us = 781250 ticks. The comparison is exact although 3.2 us has no exact
         // double, so a quotient that falls just short of the whole number must not lose a tick.
         EXPECT_EQ(r.RtPresetTicks, 781250u);
         EXPECT_EQ(r.RtPreset, 2.5);
         EXPECT_EQ(r.LtPreset, 0.0);
         // A preset of 0 gives 0 ticks and is still accepted together with its enable key.
         EXPECT_EQ(r.LtPresetTicks, 0u);
         EXPECT_EQ(r.RtPresetEna, 1u);
         EXPECT_EQ(r.LtPresetEna, 1u);
     }, [] { Clock(0); }},
    {"rt_preset= without a clock keeps the preset and counts no ticks", 1, {}, 0, {"lt_preset=4"}, 0, 0, [] {
         // Without a clock the time base is 0, and dividing the preset by it would give no usable
         // count. The seconds are kept, the ticks stay 0.
         EXPECT_EQ(gShell.ScalerTimebase[0], 0.0);
         EXPECT_EQ(gModuleRecord[0].LtPreset, 4.0);
         EXPECT_EQ(gModuleRecord[0].LtPresetTicks, 0u);
     }},
    {"digio= and digval= belong to module A and wait at start-up", 2, {}, 3, {"digio=3", "digval=5"}, 0, 3, [] {
         // The index points at module B, yet both values land in module A, and B must stay
         // untouched.
         EXPECT_EQ(gTav[0].digio, 3u);
         EXPECT_EQ(gTav[0].digval, 5u);
         EXPECT_EQ(gTav[1].digio, 0u);
         // While settings are only being read at start-up no port is written. The next case sets
         // AutomationState to 2 and then expects one write for each of the two lines.
         EXPECT_EQ(DigPortWrites(), 0);
     }},
    {"digio= in a running command file writes the outputs at once", 1, {}, 0, {"digio=3", "digval=5"}, 0, 0,
     [] { EXPECT_EQ(DigPortWrites(), 2); }, [] { gShell.AutomationState = 2; }},
    {"fstchan=0 on model 6 starting at the start input is 1; the inputs holding the clock's calibration take its time",
     1, {}, 0, {"fstchan=0"}, 0, 0, [] {
         // The sweep starts at the start input here, so the first channel is raised from 0 to 1.
         // It was 3 before, so a 1 can only come from this line.
         EXPECT_EQ(gTav[0].fstchan, 1.0);
         // The offset is first channel x 64 bins x 0.1 ns = 1 x 6.4 ns. With one module the
         // spectrum number equals the input number.
         for (int s : {0, 2, 7}) EXPECT_DOUBLE_EQ(SectionValue(s, SpectrumValue::caloff), 6.4) << s;
         for (int s : {0, 2, 7}) EXPECT_DOUBLE_EQ(SectionValue(s, SpectrumValue::calfact), 0.1) << s;
         EXPECT_EQ(gSetting[0].caluse, 1);
         EXPECT_EQ(gSetting[2].caluse, 0) << "only the first spectrum's is put in use";
         EXPECT_EQ(SectionValue(1, SpectrumValue::caloff), 50.0) << "A2's user calibration stays";
         EXPECT_EQ(SectionValue(1, SpectrumValue::calfact), 0.5);
     }, [] {
         // Model 6 and a sweep mode without the FirstChannelOption bit are the two conditions for
         // raising the 0; the following cases take away one at a time.
         gModuleRecord[0].ModelType = 6;
         gTav[0].sweepmode = 0xB080;
         gTav[0].fstchan = 3;
         Clock(0);
         ClockUnits(0);
         UserCalibration(1);
     }},
    {"fstchan= below 1 on model 6 starting at the start input is 1 as well", 1, {}, 0, {"fstchan=0.5"}, 0, 0,
     [] { EXPECT_EQ(gTav[0].fstchan, 1.0); }, [] { gModuleRecord[0].ModelType = 6; }},
    {"fstchan=0 with Multi-Start, or on model 4, stays 0", 2, {}, 0, {"fstchan=0", "[CHNB1]", "fstchan=0"}, 0, 1, [] {
         // Module A is spared by its FirstChannelOption bit, module B by being a model 4.
         // "[CHNB1]" moves the index to 1, so the second "fstchan=0" goes to B.
         EXPECT_EQ(gTav[0].fstchan, 0.0);
         EXPECT_EQ(gTav[1].fstchan, 0.0);
     }, [] {
         gModuleRecord[0].ModelType = 6;
         gTav[0].sweepmode = SweepMode::FirstChannelOption;
         gModuleRecord[1].ModelType = 4;
         // Both start at 3, so that a 0 shows the line was taken and not simply left unread.
         gTav[0].fstchan = gTav[1].fstchan = 3;
     }},
    {"fstchan= leaves a user's calibration of the first spectrum and its use as they are", 1, {}, 0, {"fstchan=20"}, 0, 0,
     [] {
         EXPECT_EQ(gTav[0].fstchan, 20.0);
         // Input 1 has a keV calibration and stays as it is, while input 2 still has the clock's
         // unit and moves to 20 x 6.4 ns = 128 ns.
         EXPECT_EQ(SectionValue(0, SpectrumValue::caloff), 50.0);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calfact), 0.5);
         EXPECT_EQ(gSetting[0].caluse, 0);
         EXPECT_DOUBLE_EQ(SectionValue(1, SpectrumValue::caloff), 128.0);
     }, [] {
         Clock(0);
         ClockUnits(0);
         UserCalibration(0);
         // UserCalibration() switches the calibration on; it is switched off again here to see
         // that "fstchan=" does not put a user's calibration in use by itself.
         gSetting[0].caluse = 0;
     }},
    {"sweepmode= that starts the sweeps at the start input again makes a first channel 0 of a model 6 one", 1, {}, 0,
     {"sweepmode=b080"}, 0, 0, [] {
         // No "fstchan=" is read here: clearing the option with "sweepmode=" is enough to raise
         // the first channel, and the time offsets must follow it to 1 x 6.4 ns.
         EXPECT_EQ(gTav[0].fstchan, 1.0);
         EXPECT_DOUBLE_EQ(SectionValue(3, SpectrumValue::caloff), 6.4);
     }, [] {
         gModuleRecord[0].ModelType = 6;
         gTav[0].sweepmode = SweepMode::FirstChannelOption;
         Clock(0);
         ClockUnits(0);
     }},
    {"fstchan= without a clock leaves the calibration", 1, {}, 0, {"fstchan=5"}, 0, 0, [] {
         // The channel is stored, but with no clock there is no time to derive, so the calibration
         // is not put in use.
         EXPECT_EQ(gTav[0].fstchan, 5.0);
         EXPECT_EQ(gSetting[0].caluse, 0);
     }},
    {"lstchan= truncates, also far beyond 32 bits", 2, {}, 1, {"lstchan=123456789012.7", "lstchan=1e300"}, 0, 1,
     [] { EXPECT_EQ(gModule[1].lstchan, INT64_MAX); }},
    {"sysdef= applies a new system word", 2, {}, 0, {"sysdef=4"}, 0, 0, [] {
         EXPECT_EQ(gDef.sysdef, 4u);
         EXPECT_EQ(gTav[1].sysnum, 2);
         EXPECT_EQ(gTav[0].sysnum, 1);
     }},
    {"sysdef= waits while a module acquires", 2, {}, 0, {"sysdef=4"}, 0, 0, [] {
         // One acquiring module is enough to hold back the word for the whole server: module B
         // runs, and neither the word nor either module's system number may change.
         EXPECT_EQ(gDef.sysdef, 0u);
         EXPECT_EQ(gTav[1].sysnum, 0);
     }, [] { gStatus[1].state = StatusState::Running; }},
    {"sysdef= in a settings file read at start-up (initialising, a calibration waiting) applies", 2, {}, 0, {"sysdef=4"},
     0, 0, [] { EXPECT_EQ(gTav[1].sysnum, 2); },
     [] { gStatus[0].state = gStatus[1].state = StatusState::Initialising | StatusState::Calibrating; }},
    {"server-wide keys", 2, {}, 1,
     {"lowpass=1", "usexadc=0", "streamstatus=1", "iplowbyte=7", "sclog=ff", "sclogrefresh=4"}, 0, 1, [] {
         // These keys have no module, so the index of 1 plays no part. "sclog" is read as
         // hexadecimal, ff being 0xFF.
         EXPECT_EQ(gIni.lowpass, 1);
         EXPECT_EQ(gIni.usexadc, 0);
         EXPECT_EQ(gIni.streamstatus, 1);
         EXPECT_EQ(gIni.iplowbyte, 7);
         EXPECT_EQ(gIni.sclog, 0xFFu);
         EXPECT_EQ(gIni.sclogrefresh, 4);
     }},
    {"showstarts= is forced to 1 unless module A is a model 6", 1, {}, 0, {"showstarts=0"}, 0, 0,
     [] { EXPECT_EQ(gIni.showstarts, 1); }, [] { gModuleRecord[0].ModelType = 4; }},
    {"showstarts=0 on a model 6", 1, {}, 0, {"showstarts=0"}, 0, 0, [] { EXPECT_EQ(gIni.showstarts, 0); },
     [] { gModuleRecord[0].ModelType = 6; }},
};

// Same layout as kModuleCases. A "[SCALER x]" line picks the scaler module by its letter and
// leaves the spectrum index as it was. ScalerModuleCount has to be set in the preparation, because
// a section beyond that count is skipped together with its keys.
const LineCase kScalerCases[] = {
    {"the keys of a [SCALER B] section write module B", 2, {}, 0,
     {"[SCALER B]", "sccontrl=6", "scpresetena=1", "sctimermode=2", "scpolarity=3", "scgowatch=4", "scstamp=2", "scarm=3",
      "scloadena=5", "sccommongate=6", "scgateena=301", "scgatepol=ff", "scratemeter=1", "scoffset2=7.5",
      "scoffset6=8", "scrtstart=1500000000.5"},
     0, 0, [] {
         const ScSetting& b = gScSetting[1];
         EXPECT_EQ(b.sccontrl, 6u);
         EXPECT_EQ(b.scpresetena, 1u);
         EXPECT_EQ(b.sctimermode, 2u);
         EXPECT_EQ(b.scpolarity, 3u);
         EXPECT_EQ(b.scgowatch, 4u);
         EXPECT_EQ(b.scstamp, 2u);
         EXPECT_EQ(b.scarm, 3u);
         EXPECT_EQ(b.scloadena, 5u);
         EXPECT_EQ(b.sccommongate, 6u);
         // The gate masks are hexadecimal: 301 is 0x301, not three hundred and one.
         EXPECT_EQ(b.scgateena, 0x301u);
         EXPECT_EQ(b.scgatepol, 0xFFu);
         EXPECT_EQ(b.scratemeter, 1u);
         // The digit of "scoffset" counts from 1, so scoffset2 is element 1 and scoffset6 element
         // 5.
         EXPECT_EQ(b.scoffset[1], 7.5);
         EXPECT_EQ(b.scoffset[5], 8.0);
         // The start time is kept per module in the shell's state, not in the scaler settings.
         EXPECT_EQ(gShell.scrtstart[1], 1500000000.5);
         EXPECT_EQ(gScSetting[0].sccontrl, 0u);
     }, [] { gShell.ScalerModuleCount = 2; }},
    {"a skipped scaler section: its keys are no settings", 2, {}, 0, {"[SCALER B]", "sccontrl=6"}, 1, 0,
     [] { EXPECT_EQ(gScSetting[1].sccontrl, 0u); }, [] { gShell.ScalerModuleCount = 1; }},
    {"scname digits", 1, {}, 0,
     {"[SCALER A]", "scname0=Zero", "scname6=Six", "scname7=Seven", "scname2Two", "scname3=" + std::string(70, 'n')}, 0, 0, [] {
         const ScSetting& a = gScSetting[0];
         // The digit 0 names element 0 directly, while 6 names element 5. There is no place for 7,
         // and it must not spill over into another name.
         EXPECT_STREQ(a.scname[0], "Zero");
         EXPECT_STREQ(a.scname[5], "Six");
         // "scname2Two" lacks the equals sign, so it is not a name for element 1.
         EXPECT_STREQ(a.scname[1], "");
         // 70 characters are cut to 59 and the string still ends properly.
         EXPECT_EQ(std::string(a.scname[2]), std::string(59, 'n'));
     }, [] { gShell.ScalerModuleCount = 1; }},
    {"scpreset lines set the low half of the presets", 1, {}, 0, {"[SCALER A]", "scpreset1=4000000000", "scpreset2=7"}, 0, 0, [] {
         // 4000000000 exceeds a signed 32-bit number, so the value must be read as unsigned.
         EXPECT_EQ(gScSetting[0].scpreset1, 4000000000ull);
         // Only the low 32 bits are replaced: the 5 in the high half survives next to the new 7.
         EXPECT_EQ(gScSetting[0].scpreset2, 0x500000007ull);
     }, [] {
         gShell.ScalerModuleCount = 1;
         gScSetting[0].scpreset2 = 0x500000000ull;
     }},
    {"sc#03 while adding raises offset 2 and restarts the counter word", 1, {}, 0, {"[SCALER A]", "sc#03=100 \t; Stop"}, 0, 0, [] {
         // 50 + 100 = 150. The tab and the "; Stop" behind the number are not part of it.
         EXPECT_EQ(gScSetting[0].scoffset[2], 150.0);
         // The counter starts again from 0 because the counts so far are now in the offset; word
         // 12 carries the offset that belongs to word 2.
         EXPECT_EQ(gBlock.word[2], 0);
         EXPECT_EQ(gBlock.word[12], 150);
     }, [] {
         gShell.ScalerModuleCount = 1;
         // The sign of DataLoadOp says what a loaded value does: 1 adds it to the offset, -1
         // subtracts it, and without either it replaces the old one, as the "scrtime=" case shows.
         gReader.DataLoadOp = 1;
         gScSetting[0].scoffset[2] = 50;
         gBlock = ScalerBlock{};
         gBlock.word[2] = 9;
         gShell.ScalerBlocks[0] = &gBlock;
     }},
    {"sc#09 while subtracting is the scaler time", 1, {}, 0, {"[SCALER A]", "sc#09=250.7"}, 0, 0, [] {
         // 1000 - 250.7 = 749.3. The setting and the shell's copy keep the fraction, the scaler
         // block takes the whole number 749.
         EXPECT_DOUBLE_EQ(gScSetting[0].scoffset[kScRtimeOffset], 749.3);
         EXPECT_DOUBLE_EQ(gShell.ScalerRtOffset[0], 749.3);
         EXPECT_EQ(gBlock.word[ScalerWord::clock], 0);
         EXPECT_EQ(gBlock.word[ScalerWord::clockoffset], 749);
     }, [] {
         gShell.ScalerModuleCount = 1;
         gReader.DataLoadOp = -1;
         gScSetting[0].scoffset[kScRtimeOffset] = 1000;
         gBlock = ScalerBlock{};
         gBlock.word[ScalerWord::clock] = 5;
         gShell.ScalerBlocks[0] = &gBlock;
     }},
    {"scrtime= sets the scaler time when loading", 1, {}, 0, {"[SCALER A]", "scrtime=1500.5"}, 0, 0, [] {
         // The old 20 is replaced, not added to, as no DataLoadOp is set in this case.
         EXPECT_EQ(gScSetting[0].scoffset[kScRtimeOffset], 1500.5);
         EXPECT_EQ(gShell.ScalerRtOffset[0], 1500.5);
     }, [] {
         gShell.ScalerModuleCount = 1;
         gScSetting[0].scoffset[kScRtimeOffset] = 20;
     }},
    {"sc# numbers outside 1..9 and modules this system lacks change nothing", 1, {}, 0,
     {"[SCALER A]", "sc#00=5", "sc#10=5", "sc#3=5", "sc#", "[SCALER B]", "sc#01=5"}, 0, 0, [] {
         // The number needs exactly two digits from 01 to 09. The last line fails for another
         // reason: ScalerModuleCount allows a section B, but the system has only one module.
         for (const ScSetting& sc : gScSetting)
             for (double o : sc.scoffset) EXPECT_EQ(o, 0.0);
     }, [] { gShell.ScalerModuleCount = 2; }},
    {"ratemeter scales and bars", 1, {}, 0, {"[SCALER A]", "scrmax2=5000", "scrmax6=1", "scrbar3=5", "scrbar4=1", "scrbar1"}, kKeyRefused, 0, [] {
         // Here the digit is the element itself, unlike "scoffset2=", which goes to element 1.
         EXPECT_EQ(gScInfo[0].scrmax[2], 5000.0);
         EXPECT_EQ(gScInfo[0].scrbar[3], 5);
         // "scrbar1" without a value is refused and must leave its bar at 0.
         EXPECT_EQ(gScInfo[0].scrbar[1], 0);
     }, [] { gShell.ScalerModuleCount = 1; }},
    {"scwindowy= with armed scalers hands the ratemeter its records and starts it", 2, {}, 0,
     {"[SCALER A]", "scarm=1", "scwindowx=100", "scwindowy=120"}, 0, 0, [] {
         EXPECT_EQ(gScInfo[0].scwindowx, 100);
         EXPECT_EQ(gScInfo[0].scwindowy, 120);
         // One call for each of the two scaler modules, although only module A's section was read;
         // the ratemeter itself is started once.
         EXPECT_EQ(CountLogged("SetScInfo"), 2);
         EXPECT_EQ(CountLogged("StartRatemeter"), 1);
     }, [] {
         gShell.ScalerModuleCount = 2;
         // Replaced by a version that logs and returns 1, so that the hand-over of the records can
         // be counted.
         gRovud.SetScInfo = [](const ScInfo*, int m) { Log("SetScInfo", m); return 1; };
     }},
    {"scwindowy= without armed scalers only stores", 1, {}, 0, {"[SCALER A]", "scwindowy=120"}, 0, 0,
     [] { EXPECT_EQ(CountLogged("StartRatemeter"), 0); }, [] { gShell.ScalerModuleCount = 1; }},
};

// Longer than both limits tested below, 99 characters for data names and 255 for the LUM name.
const std::string kLong(300, 'q');

const LineCase kDataCases[] = {
    {"fmt=csv is the CSV form; fmt= renews the data name's extension", 1, {}, 0, {"fmt=csv"}, 0, 0, [] {
         EXPECT_EQ(gDat.fmt, 2);
         // The base name stays and only the extension follows the format, so that a later save
         // does not put CSV data under ".asc".
         EXPECT_STREQ(SectionText(0).datfile, "specA1.csv");
     }, [] {
         gDat.sephead = 1;
         std::strcpy(SectionText(0).datfile, "specA1.asc");
     }},
    {"fmt= with a number, fmt=dat", 1, {}, 0, {"fmt=3", "fmt=dat"}, 0, 0, [] { EXPECT_EQ(gDat.fmt, 1); }},
    {"lumfmt=asc renews the LUM name's extension", 1, {}, 0, {"lumfmt=asc"}, 0, 0, [] {
         EXPECT_EQ(gDat.lumfmt, 0);
         // The text format of a LUM file has the extension ".lum", not ".asc".
         EXPECT_STREQ(gDat.lumname, "run5.lum");
     }, [] { std::strcpy(gDat.lumname, "run5.dat"); }},
    {"lumfmt= forms", 1, {}, 0, {"lumfmt=csv", "lumfmt=dat", "lumfmt=7"}, 0, 0, [] { EXPECT_EQ(gDat.lumfmt, 7); }},
    {"autoinc=1 numbers the LUM name", 1, {}, 0, {"autoinc=1"}, 0, 0, [] {
         EXPECT_EQ(gDat.autoinc, 1);
         // A name without a number gets a three-digit one starting at 000, and the extension with
         // it.
         EXPECT_STREQ(gDat.lumname, "TEST000.lum");
     }, [] { std::strcpy(gDat.lumname, "TEST"); }},
    {"the other data options", 1, {}, 0, {"savedata=5", "sephead=1", "smoothpts=9"}, 0, 0, [] {
         EXPECT_EQ(gDat.savedata, 5u);
         EXPECT_EQ(gDat.sephead, 1);
         EXPECT_EQ(gDat.smoothpts, 9);
     }},
    {"datname= names the current spectrum's file and the current data name", 2, {}, 1,
     {"datname=b1.asc", "datname3=b3.asc", "datname8=b8.asc"}, 0, 1, [] {
         EXPECT_STREQ(SectionText(1).datfile, "b1.asc");
         EXPECT_STREQ(gDat.datname, "b1.asc");
         // Spectrum = (input - 1) x modules + module: datname3 with module B of two gives 2 x 2 +
         // 1 = 5, datname8 gives 7 x 2 + 1 = 15. Only the key without a digit also changes
         // gDat.datname, so that remains "b1.asc".
         EXPECT_STREQ(SectionText(5).datfile, "b3.asc");
         EXPECT_STREQ(SectionText(15).datfile, "b8.asc");
     }},
    {"datname= is cut to 99 characters, the data name too", 1, {}, 0, {"datname=" + kLong}, 0, 0, [] {
         EXPECT_EQ(std::string(SectionText(0).datfile), kLong.substr(0, 99));
         EXPECT_EQ(std::string(gDat.datname), kLong.substr(0, 99));
     }},
    {"lastrun= with auto-increment at most 9999; the run counter takes the run number", 1, {}, 0, {"lastrun=20000"}, 0, 0, [] {
         EXPECT_EQ(gIni.lastrun, 9999);
         // The counter is set from RunNumber, which the preparation puts at 7, not from the value
         // in the line.
         EXPECT_EQ(gIni.RunCounter, 7);
     }, [] {
         gDat.autoinc = 1;
         RunNumber = 7;
     }},
    {"numruns=", 1, {}, 0, {"numruns=5"}, 0, 0, [] {
         // Runs count from 0, so five runs end with number 4. The counter goes back from 3 to 0.
         EXPECT_EQ(gIni.lastrun, 4);
         EXPECT_EQ(gIni.RunCounter, 0);
     }, [] { gIni.RunCounter = 3; }},
    {"window keys with index 0", 1, {}, 0, {"wndwidth=640", "wndheight=480", "wndposx=12", "wndposy=40"}, 0, 0, [] {
         EXPECT_EQ(gShell.wndwidth, 640);
         EXPECT_EQ(gShell.wndheight, 480);
         EXPECT_EQ(gShell.wndposx, 12);
         EXPECT_EQ(gShell.wndposy, 40);
     }},
    {"window keys with another index are taken without effect", 2, {}, 1, {"wndwidth=640"}, 0, 1, [] { EXPECT_EQ(gShell.wndwidth, 0); }},
    {"pushname, lumname=, popname keep the LUM name", 1, {}, 0, {"pushname", "lumname=temp", "popname", "popname"}, 0, 0, [] {
         EXPECT_STREQ(gDat.lumname, "base");
         // -1 is the empty stack. The second "popname" finds nothing to take back and changes
         // neither the name nor the depth.
         EXPECT_EQ(gReader.LumNameDepth, -1);
     }, [] { std::strcpy(gDat.lumname, "base"); }},
    {"a fifth pushname overwrites the top level", 1, {}, 0,
     {"lumname=a", "pushname", "lumname=b", "pushname", "lumname=c", "pushname", "lumname=d", "pushname", "lumname=e",
      "pushname", "lumname=f", "popname"},
     0, 0, [] {
         // Four levels hold a, b, c and d; the fifth push replaces d by e at level 3. The pop
         // returns e and leaves level 2, with c, on top.
         EXPECT_STREQ(gDat.lumname, "e");
         EXPECT_EQ(gReader.LumNameDepth, 2);
     }},
    {"lumname= is cut to 255 characters", 1, {}, 0, {"lumname=" + kLong}, 0, 0,
     [] { EXPECT_EQ(std::string(gDat.lumname), kLong.substr(0, 255)); }},
    {"LUM name keys in a skipped section are no settings", 1, {}, 0, {"[CHN9]", "lumname=x"}, 1, 0,
     [] { EXPECT_STREQ(gDat.lumname, ""); }},
};

// Adds nothing to ReaderTest. It groups these tests under one name and serves as the base of
// WaysInTest below.
class ModuleKeysTest : public ReaderTest {};

TEST_F(ModuleKeysTest, ModuleKeys)
{
    for (const LineCase& c : kModuleCases) RunLineCase(c);
}

TEST_F(ModuleKeysTest, ScalerKeys)
{
    for (const LineCase& c : kScalerCases) RunLineCase(c);
    // The pointer to gBlock is taken back, so that no later test writes scaler words into this
    // file's block.
    gShell.ScalerBlocks[0] = nullptr;
}

TEST_F(ModuleKeysTest, DataRunAndWindowKeys)
{
    for (const LineCase& c : kDataCases) RunLineCase(c);
}

// The inputs a module lacks are switched off with every "sweepmode=".
TEST_F(ModuleKeysTest, SweepmodeSwitchesOffTheInputsAModuleLacks)
{
    struct Row {
        uint32_t model;
        int inputs;
        // Bits "sweepmode=" must add. On model 4 the inputs 2 to 8 have bits 16 to 22, on model 6
        // bits 17 to 23. Example: model 4 with 4 inputs lacks inputs 5 to 8, bits 19 to 22,
        // 0x780000. Model 5 gives 0x7E0000 whether 2 or 8 inputs are reported.
        uint32_t off;
    };
    const Row rows[] = {
        {4, 1, 0x7F0000}, {4, 2, 0x7E0000}, {4, 4, 0x780000}, {4, 7, 0x400000}, {4, 8, 0},
        {6, 1, 0xFE0000}, {6, 3, 0xF80000}, {6, 7, 0x800000}, {6, 8, 0},
        {5, 2, 0x7E0000}, {5, 8, 0x7E0000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << ", inputs " << r.inputs);
        // Called by hand because all rows share one test and the records are global; otherwise
        // bits set for one row would still be there for the next.
        SetUp();
        UseModules(1, {r.inputs});
        gModuleRecord[0].ModelType = r.model;
        int index = 0;
        ASSERT_EQ(ReadSettingLine("sweepmode=b080", &index), 0);
        EXPECT_EQ(gTav[0].sweepmode, 0xB080u | r.off);
    }
}

TEST_F(ModuleKeysTest, StartupValuesOfTheServerWideKeys)
{
    // These values apply until a settings file changes them, so a key missing from the file leaves
    // the server with the figures checked here.
    InitStartupValues();
    EXPECT_EQ(gIni.streamstatus, 3);
    EXPECT_EQ(gIni.showstarts, 1);
    EXPECT_EQ(gIni.sclogrefresh, 1);
    EXPECT_EQ(gIni.lastrun, 999);
    EXPECT_EQ(gIni.RunCounter, 0);
    EXPECT_EQ(gIni.sclog, 0u);
}

TEST_F(ModuleKeysTest, ConvertDacCode)
{
    uint32_t word = 0xFFFF3FFF;
    // The upper half of the word is dropped, and 0x3FFF is the old top code. The function both
    // returns the new word and writes it back to its argument, which the next line checks.
    EXPECT_EQ(ConvertDacCode(word), 0xDDCu);
    EXPECT_EQ(word, 0xDDCu);
    word = 0x8000;
    // Bit 15 is kept and the code below it is 0, which becomes 0x224.
    EXPECT_EQ(ConvertDacCode(word), 0x8224u);
}

} // namespace

namespace {

// How a settings line reaches the server: alone (a control file's line, LUMNEARCONTROL, DDE, the
// text a client stores), or in a file read in each of the reader's modes (a settings file, as
// "loadcnf" and the start-up read it; the header of a data file, as "loadlum" reads it; the
// header of a list file, as the replay reads it, of one or of every module).
struct WayIn {
    const char* what;
    // Otherwise one of the reader's load modes, handed to LoadSettingsFile() unchanged.
    int mode; // -1: one line at a time
};
const WayIn kWaysIn[] = {
    {"line", -1},
    {"settings file", LoadRunsCommands},
    {"data-file header", LoadDataHeader},
    {"list-file header", LoadListHeader},
    {"one module's list-file header", LoadModuleListHeader},
};

} // namespace

class WaysInTest : public ModuleKeysTest {
protected:
    // Sends the same lines along one way in. Results of single lines are not checked, since some
    // tests send values that are refused on purpose. A failed ASSERT leaves only this function;
    // the calling test goes on.
    void Read(const WayIn& way, const std::vector<std::string>& lines)
    {
        if (way.mode < 0) {
            // One index for all the lines, so that a section line would hold for those after it,
            // as in a file.
            int index = 0;
            for (const std::string& l : lines) ReadSettingLine(l.c_str(), &index);
            return;
        }
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        ASSERT_EQ(LoadSettingsFile(WriteFile("ways.set", text).c_str(), 0, way.mode), 0);
    }
};

// Bit 26 of "sweepmode=", however it comes in, switches the clock and everything derived from
// it: the PLL value, the time calibrations of the inputs, the preset ticks and the scalers' time
// base; back again when it is cleared. While the module acquires the time base stays.
TEST_F(WaysInTest, TheTimeBaseBitSwitchesTheClockAndItsFigures)
{
    const struct {
        // Order matters: the module starts at 1.25e10 Hz, so the first row has to change the clock
        // and the second has to bring it back. The acquiring check afterwards relies on the clock
        // the second row leaves.
        const char* sweepmode;
        double hz;
        // 64 time bins: 64 x 0.1 ns = 6.4 ns and 64 x 0.08 ns = 5.12 ns.
        double period; // ns, the first channel's unit
        // 2 s x clock / 32000: 2 x 1e10 / 32000 = 625000 and 2 x 1.25e10 / 32000 = 781250.
        uint64_t ticks; // of a 2-s real-time preset
    } clocks[] = {
        {"sweepmode=400b080", 1e10, 6.4, 625000},
        {"sweepmode=b080", 1.25e10, 5.12, 781250},
    };
    for (const WayIn& way : kWaysIn) {
        SCOPED_TRACE(way.what);
        SetUp();
        UseModules(1);
        gModuleRecord[0].Can80ps = 1;
        gModuleRecord[0].ModelType = 4;
        gModule[0].PllValue = FreqToPllValue(1.25e10);
        gModule[0].speed = 6;
        gTav[0].fstchan = 2;
        gModuleRecord[0].RtPreset = 2.0;
        // Without the clock's unit the calibrations would count as the user's and would not follow
        // the switch.
        ClockUnits(0);
        for (const auto& c : clocks) {
            SCOPED_TRACE(c.sweepmode);
            Read(way, {c.sweepmode});
            EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(c.hz));
            for (int k = 0; k < kMaxInputs; ++k) {
                // The first channel is 2, so the offset is twice its unit, 12.8 ns or 10.24 ns.
                EXPECT_DOUBLE_EQ(SectionValue(k, SpectrumValue::caloff), 2 * c.period) << "input " << k;
                EXPECT_DOUBLE_EQ(SectionValue(k, SpectrumValue::calfact), c.period / 64) << "input " << k;
            }
            EXPECT_EQ(gModuleRecord[0].RtPresetTicks, c.ticks);
            EXPECT_DOUBLE_EQ(gShell.ScalerTimebase[0], 32000.0 / c.hz);
        }
        // Acquiring: the bit is not taken, the clock stays.
        gStatus[0].state = StatusState::Running;
        Read(way, {"sweepmode=400b080"});
        EXPECT_EQ(gTav[0].sweepmode & SweepMode::Res100ps, 0u);
        EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(1.25e10));
        gStatus[0].state = 0;
    }
}

// Tag bits however they are set lay out one block per tag value, as the module settings dialog
// sets them: "cycles=" follows the tag range, whichever of the keys comes first; tags switched
// off leave one block, unless sequential cycles count the blocks.
TEST_F(WaysInTest, TagBitsSetTheBlocksOfTheirRange)
{
    const struct {
        const char* what;
        std::vector<std::string> lines;
        // One-hot tags give tagbits + 2 blocks, 2 bits making 4. Binary tags give 2 to the power
        // of tagbits, 3 bits making 8. Hidden tags give 1. Without tags "cycles=" is taken as
        // written.
        int32_t cycles;
    } cases[] = {
        {"one-hot", {"sweepmode=b180", "tagbits=2"}, 4},
        {"one-hot, bits first", {"tagbits=3", "sweepmode=b180"}, 5},
        {"one-hot, cycles= after them", {"sweepmode=b180", "tagbits=2", "cycles=1"}, 4},
        {"binary", {"sweepmode=9180", "tagbits=3"}, 8},
        {"binary, 16 bits", {"tagbits=16", "sweepmode=9180"}, 65536},
        {"hidden", {"cycles=3", "tagbits=4", "sweepmode=91a0"}, 1},
        {"switched off", {"sweepmode=b180", "tagbits=2", "sweepmode=b080"}, 1},
        {"switched off, then cycles=", {"sweepmode=b180", "sweepmode=b080", "cycles=3"}, 3},
        {"sequential cycles without tags", {"cycles=3", "sweepmode=a084"}, 3},
        {"no tags", {"tagbits=2", "cycles=3"}, 3},
    };
    for (const WayIn& way : kWaysIn) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            SetUp();
            UseModules(1);
            // Starts from one block, so that a larger count can only come from the lines.
            gTav[0].cycles = 1;
            Read(way, c.lines);
            EXPECT_EQ(gTav[0].cycles, c.cycles);
        }
    }
}

// The data-exchange library's copy of the data and acquisition settings equals the server's
// after every line that changes them, however it comes in: a client that takes them back
// (WM_COMMAND 139, as a reconnecting display sends it) changes nothing.
TEST_F(WaysInTest, EveryChangeOfTheSettingsIsPublished)
{
    const std::vector<std::string> lines[] = {
        {"lumname=NEW.lum"}, {"savedata=3"}, {"fmt=csv"}, {"lumfmt=dat"}, {"sephead=1"}, {"autoinc=1"},
        {"smoothpts=7"}, {"datname=x.asc"}, {"lumname=A.lum", "pushname", "lumname=B.lum", "popname"},
        {"sweepmode=b180", "tagbits=2"}, {"prena=4", "swpreset=500"},
    };
    for (const WayIn& way : kWaysIn) {
        for (const auto& l : lines) {
            SCOPED_TRACE(std::string(way.what) + ": " + l.front());
            SetUp();
            UseModules(2);
            FakeRovud& fake = InstallFakeRovud();
            // The library's copies are first made equal to the server's, so that a difference
            // found later comes from a line that changed a setting without publishing it.
            gRovud.StoreDatSetting(&gDat);
            for (int m = 0; m < 2; ++m) gRovud.StoreTAVSetting(&gTav[m], m);
            Read(way, l);
            // Compares bytes, including those behind the end of a name, so a publication must hand
            // over the whole record and come after the last change a line makes. In the push and
            // pop case that is the restored name.
            EXPECT_EQ(std::memcmp(&fake.dat, &gDat, sizeof gDat), 0) << fake.dat.lumname << " " << gDat.lumname;
            // Both modules are compared, though the lines address the first: a change that spreads
            // to the other one must be published as well.
            for (int m = 0; m < 2; ++m)
                EXPECT_EQ(std::memcmp(&fake.tav[m], &gTav[m], sizeof gTav[m]), 0) << "module " << m;
            RemoveFakeRovud();
        }
    }
}

// A first channel is taken up to the largest whose sweep the module can time (the sweep's end
// 2 x (first + n + 1) + 1 a 48-bit time, n the range in bins) and refused one above it with a
// message, however it comes in: the programming would cut the sweep's end to 48 bits.
TEST_F(WaysInTest, TheFirstChannelIsTakenUpToTheLastOneWhoseSweepEndFits)
{
    // The largest 47-bit number. Twice this plus 1 is 2^48 - 1, the largest 48-bit time.
    constexpr int64_t kMax47 = (int64_t{1} << 47) - 1;
    const struct {
        const char* what;
        uint32_t range, roimax, sweepmode, periods;
        int bitshift;
        // 65536 channels with bitshift 10 count 2^(10 - 6) = 16 bins each; folding multiplies 1000
        // by its 3 periods; a ROI end of 2000 outweighs a range of 1024.
        int64_t bins; // n: the range in bins, as the module's time counts it
    } rows[] = {
        {"4096 channels", 4096, 0, 0xA080, 1, 6, 4096},
        {"a ROI beyond the range", 1024, 2000, 0xA080, 1, 6, 2000},
        {"bins of 2^4 time bins", 65536, 0, 0xA080, 1, 10, 65536 << 4},
        {"folded, 3 periods", 1000, 0, 0xA080 | SweepMode::Folded, 3, 6, 3000},
        {"endless", 4096, 0, 0xA080 | SweepMode::Endless, 1, 6, 0},
    };
    for (const WayIn& way : kWaysIn) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(way.what) + ": " + r.what);
            SetUp();
            UseModules(1);
            gModuleRecord[0].ModelType = 4;
            gModule[0].speed = 6;
            gTav[0].sweepmode = r.sweepmode;
            gTav[0].periods = r.periods;
            gSetting[0].range = r.range;
            gSetting[0].roimax = static_cast<int32_t>(r.roimax);
            gSetting[0].bitshift = r.bitshift;
            // Endless sweeps end at a fixed time: only the first channel's own 48-bit time.
            const int64_t last = (r.sweepmode & SweepMode::Endless) ? kMax47 : kMax47 - 1 - r.bins;
            // Checked before any line is read: if the limit itself differs, the values sent below
            // would not lie at the border.
            ASSERT_EQ(MaxFirstChannel(0, gTav[0], gSetting[0]), last);
            // Messages from the setup or an earlier row would spoil the count of refusals.
            DoubleLog().clear();
            Read(way, {"fstchan=" + std::to_string(last)});
            EXPECT_EQ(gTav[0].fstchan, static_cast<double>(last));
            if (!(r.sweepmode & SweepMode::Endless)) {
                EXPECT_EQ(MaxTimeValue(0, gTav[0], gSetting[0]) * 2 + 1, (uint64_t{1} << 48) - 1) << "the sweep's end";
            }
            // One above the limit tests the border itself; the others are values that must be
            // refused before any conversion to an integer, which would be undefined for them.
            for (const std::string& above : {std::to_string(last + 1), std::string("1e300"), std::string("inf"), std::string("nan")}) {
                Read(way, {"fstchan=" + above});
                EXPECT_EQ(gTav[0].fstchan, static_cast<double>(last)) << above;
            }
            // A message counts if it begins with the key and names the largest channel allowed, so
            // a bare refusal without the figure is not enough.
            const auto refusals = std::count_if(DoubleLog().begin(), DoubleLog().end(), [&](const std::string& l) {
                return l.rfind("ShowWaitInfo fstchan=", 0) == 0 && l.find(std::to_string(last)) != std::string::npos;
            });
            EXPECT_EQ(refusals, 4) << "each refusal said, with the largest first channel";
        }
    }
}
