// Spectrum keys, rectangular and shaped ROIs and conditions: tables of lines read from a
// freshly started server and what the records, sections and the ROI library got.
#include <cstring>
#include <string>

#include "FakeProi.h"
#include "ReaderFixture.h"
#include "SettingKeys.h"
#include "SettingsReader.h"
#include "TimeBase.h"

namespace {

// Feeds lines of settings files to the reader and checks what they leave in the global records,
// the shared sections and the fake ROI library. Each table row gives the modules and their inputs,
// the spectrum index at the start, the lines, the expected result and final index, a check and,
// where needed, a preparation. The checks are plain lambdas that look at globals, so a row depends
// on the state being fresh and on its preparation running before the lines. The last two tests
// call ReadSettingLine directly, for the display frame and for the whole key table.
const double kHz100ps = 1e10;

void Clock(int m)
{
    // 1e10 Hz is a bin of 0.1 ns. A row that does not call Clock runs without a known clock, and
    // then bitshift= is only stored.
    gModule[m].PllValue = FreqToPllValue(kHz100ps);
    gModule[m].speed = 6;
}

// Spectrum s in use with these named ROIs (pairs n, n + 1).
void GiveRois(int s, std::vector<std::string> names)
{
    gSetting[s].active = 5;
    gSetting[s].roicount = static_cast<int32_t>(names.size());
    for (size_t n = 0; n < names.size(); ++n) {
        // Nothing limits this copy, so the names given have to fit the slot with their terminator.
        std::strcpy(SectionNames(s).name[n], names[n].c_str());
        // ROI 0 begins at channel 0; the rows which check that a ROI was left alone look for that
        // 0.
        SectionRois(s).pair[n] = RoiPair{static_cast<uint32_t>(n), static_cast<uint32_t>(n + 1)};
    }
}

// Longer than each text field it is written to, so that the cut shows: 100 characters become 59,
// 39 or 20 depending on the field.
const std::string kLong(100, 'c');

const LineCase kSpectrumCases[] = {
    {"layout keys of a derived spectrum", 1, {}, 0,
     {"[SUM3] s", "range=1024", "active=5", "param=80018000", "xdim=32", "xoffset=3", "yoffset=70000"}, 0, 11, [] {
         // "[SUM3]" selects spectrum 11, as the 8 input spectra of the one module come first and
         // derived spectra count from 0.
         const SettingData& d = gSetting[11];
         EXPECT_EQ(d.range, 1024u);
         EXPECT_EQ(d.active, 5u);
         EXPECT_EQ(d.param, 0x80018000u);
         EXPECT_EQ(d.xdim, 32);
         EXPECT_EQ(d.xoffset, 3);
         // Only the low 16 bits are kept: 70000 becomes 4464.
         EXPECT_EQ(d.yoffset, 70000 & 0xFFFF);
     }},
    {"active=0 on input 3 of a model 4 module with 8 inputs switches the input off", 1, {}, 0, {"[CHN3]", "active=0"}, 0, 2, [] {
         EXPECT_EQ(gSetting[2].active, 0u);
         // Inputs are switched off by bits 16 and up, so input 3 sets bit 18. The rest of the
         // mode, 0xB080, must survive.
         EXPECT_EQ(gTav[0].sweepmode, 0xB080u | (1u << 18));
     }, [] {
         gModuleRecord[0].ModelType = 4;
         gTav[0].sweepmode = 0xB080;
     }},
    {"active=1 on input 8 of a model 6 module with 8 inputs switches it on", 1, {}, 0, {"[CHN8]", "active=1"}, 0, 7,
     [] { EXPECT_EQ(gTav[0].sweepmode, 0x7F0000u); },
     [] {
         gModuleRecord[0].ModelType = 6;
         // All eight inputs start switched off. Switching on input 8 clears bit 16 + 7 = 23, which
         // leaves 0x7F0000.
         gTav[0].sweepmode = 0xFF0000;
     }},
    {"active= of the start input of a model 4 module gives it its spectrum", 2, {4, 4}, 0, {"[CHNB4]", "active=2"}, 0, 7,
     [] { EXPECT_EQ(gTav[1].sweepmode, SweepMode::StartSpectrum); }},
    {"active= is ignored while the module's first spectrum is not idle", 1, {}, 0, {"[CHN2]", "active=0"}, 0, 1, [] {
         // Neither the spectrum nor the mode word may change; a change of one alone would leave
         // the two contradicting each other.
         EXPECT_EQ(gSetting[1].active, 1u);
         EXPECT_EQ(gTav[0].sweepmode, 0u);
     }, [] {
         gSetting[1].active = 1;
         // The state that counts is the one of the module's first spectrum, not that of the
         // spectrum the line belongs to.
         gStatus[0].state = StatusState::ReadingOut;
     }},
    {"active= while the server starts (initialising, a calibration waiting) defines a derived spectrum and switches inputs",
     1, {}, 0,
     {"[CHN2]", "active=0", "[SUM0] s", "active=5"}, 0, 8, [] {
         EXPECT_EQ(gSetting[1].active, 0u);
         EXPECT_EQ(gTav[0].sweepmode, 1u << 17);
         EXPECT_EQ(gSetting[8].active, 5u);
     }, [] {
         gSetting[1].active = 1;
         // The states are bits and can be set together. These two let active= through, whereas
         // ReadingOut and Running block it.
         gStatus[0].state = StatusState::Initialising | StatusState::Calibrating;
     }},
    {"active= is ignored while the module runs", 1, {}, 0, {"[SUM0] s", "active=5"}, 0, 8,
     [] { EXPECT_EQ(gSetting[8].active, 0u); }, [] { gStatus[0].state = StatusState::Running; }},
    {"bitshift= of module A's first input with a known clock: bin width and further inputs", 1, {4}, 0, {"[CHN1]", "bitshift=2"}, 0, 0, [] {
         // The bin width of the first input goes to all inputs of its module, here spectra 0 to 3.
         // Slot 7 lies beyond the 4 inputs and stays 0.
         for (int s = 0; s < 4; ++s) EXPECT_EQ(gSetting[s].bitshift, 2u) << s;
         EXPECT_EQ(gSetting[7].bitshift, 0u);
         // Each step of bitshift doubles the bin: 0.1 ns * 2^2 = 0.4 ns.
         EXPECT_DOUBLE_EQ(SectionValue(0, SpectrumValue::calfact), CalcBinWidth(kHz100ps, 0, 2));
         EXPECT_DOUBLE_EQ(SectionValue(0, SpectrumValue::calfact), 0.4);
         EXPECT_EQ(gSetting[0].caluse, 1);
         EXPECT_DOUBLE_EQ(SectionValue(1, SpectrumValue::calfact), 0.4) << "an input with the clock's calibration";
         // The factor follows the clock for this input as well, but only the first input's
         // calibration is put in use.
         EXPECT_EQ(gSetting[1].caluse, 0);
         EXPECT_EQ(SectionValue(2, SpectrumValue::calfact), 0.5) << "a user's calibration stays";
         EXPECT_EQ(SectionValue(2, SpectrumValue::caloff), 50.0);
     }, [] {
         Clock(0);
         // The unit tells whose calibration it is: "nsec" belongs to the clock and is
         // recalculated, while another unit such as keV marks a user's calibration, which is kept.
         for (int s = 0; s < 8; ++s) std::strcpy(SectionText(s).calunit, "nsec");
         std::strcpy(SectionText(2).calunit, "keV");
         SpecValues(2)[SpectrumValue::caloff] = 50;
         SpecValues(2)[SpectrumValue::calfact] = 0.5;
     }},
    // The high half is each input's own: the lowest channel of its derived spectra, or the edge
    // distance of the interleaved pair it begins (model 6: the first input begins the start pair).
    {"bitshift= of the first input: its bin width to the other inputs, their own high halves kept", 1, {4}, 0,
     {"[CHN1]", "bitshift=2000002"}, 0, 0, [] {
         EXPECT_EQ(gSetting[0].bitshift, 0x2000002u);
         EXPECT_EQ(gSetting[1].bitshift, 0x2u);
         // The low half is replaced and the high half kept: 0x500003 becomes 0x500002. The 0x200
         // in the first input's high half is not passed on.
         EXPECT_EQ(gSetting[2].bitshift, 0x500002u);
         EXPECT_EQ(gSetting[3].bitshift, 0x2u);
     }, [] {
         Clock(0);
         gSetting[2].bitshift = 0x500003;
     }},
    {"bitshift= of a first input with a user's calibration changes only the bin widths", 1, {4}, 0, {"[CHN1]", "bitshift=2"},
     0, 0, [] {
         // With a user's calibration on the first input neither its values nor its use change, but
         // the other inputs still follow the new bin width.
         EXPECT_EQ(SectionValue(0, SpectrumValue::calfact), 0.5);
         EXPECT_EQ(SectionValue(0, SpectrumValue::caloff), 50.0);
         EXPECT_EQ(gSetting[0].caluse, 0);
         EXPECT_DOUBLE_EQ(SectionValue(3, SpectrumValue::calfact), 0.4);
     }, [] {
         Clock(0);
         for (int s = 0; s < 8; ++s) std::strcpy(SectionText(s).calunit, "nsec");
         std::strcpy(SectionText(0).calunit, "keV");
         SpecValues(0)[SpectrumValue::caloff] = 50;
         SpecValues(0)[SpectrumValue::calfact] = 0.5;
     }},
    {"bitshift= of a module's last input also goes to its eighth slot", 2, {3, 3}, 0, {"[CHNB3]", "bitshift=10003"}, 0, 5, [] {
         EXPECT_EQ(gSetting[5].bitshift, 0x10003u);
         // With two modules the spectra of module B are the odd ones, so its third input is 5 and
         // its eighth slot is 15. The slot gets the whole word, high half included.
         EXPECT_EQ(gSetting[15].bitshift, 0x10003u);
         EXPECT_EQ(gSetting[1].bitshift, 0u);
     }, [] { Clock(1); }},
    {"bitshift= without a clock is only stored", 1, {4}, 0, {"[CHN1]", "bitshift=2"}, 0, 0, [] {
         EXPECT_EQ(gSetting[1].bitshift, 0u);
         EXPECT_EQ(gSetting[0].caluse, 0);
     }},
    {"binning and preset keys", 1, {}, 0, {"[CHN2]", "evpreset=1000", "cftfak=2580100", "roimin=10", "roimax=4000"}, 0, 1, [] {
         EXPECT_EQ(gSetting[1].evpreset, 1000.0);
         // The value is read as hexadecimal, unlike evpreset=, roimin= and roimax= in the same
         // row.
         EXPECT_EQ(gSetting[1].cftfak, 0x2580100u);
         EXPECT_EQ(gSetting[1].roimin, 10);
         EXPECT_EQ(gSetting[1].roimax, 4000);
     }},
    {"calvl03= raises the points to 4; calch16= changes nothing", 1, {}, 0, {"[CHN1]", "calvl03=24", "calch16=5", "calvl99=1"}, kKeyRefused, 0, [] {
         EXPECT_EQ(SectionValue(0, SpectrumValue::calvl + 3), 24.0);
         // The number of points is the highest index set plus one, 3 + 1. Points 0 to 2 count
         // although no line gave them, and their values stay 0.
         EXPECT_EQ(gSetting[0].calpoints, 4);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calvl), 0.0);
     }},
    {"one-digit calibration keys", 1, {}, 0, {"[CHN1]", "calch0=1", "calvl0=2", "calch1=3", "calvl1=4", "calch00=5", "calvl00=6"}, 0, 0, [] {
         // calch0= and calch00= name the same point, so the later line wins: 1 is replaced by 5,
         // and 2 by 6 for calvl.
         EXPECT_EQ(SectionValue(0, SpectrumValue::calch), 5.0);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calvl), 6.0);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calch + 1), 3.0);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calvl + 1), 4.0);
         EXPECT_EQ(gSetting[0].calpoints, 2);
     }},
    {"calibration coefficients and unit", 1, {}, 0,
     {"[CHN1]", "caluse=3", "caloff=0.5", "calfact=0.08", "calfact2=1e-6", "calfact3=-2", "calunit=" + kLong}, 0, 0, [] {
         EXPECT_EQ(gSetting[0].caluse, 3);
         EXPECT_EQ(SectionValue(0, SpectrumValue::caloff), 0.5);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calfact), 0.08);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calfact2), 1e-6);
         EXPECT_EQ(SectionValue(0, SpectrumValue::calfact3), -2.0);
         // The unit is cut to 39 characters, which leaves room for the terminator.
         EXPECT_EQ(std::string(SectionText(0).calunit), kLong.substr(0, 39));
     }},
    {"comment lines are cut to their fields", 1, {}, 0,
     {"[CHN1]", "cmline1=" + kLong, "cmline9=nine", "cmlin10=" + kLong, "cmlin11=" + kLong, "cmlin12=" + kLong}, 0, 0, [] {
         const SpectrumTexts& t = SectionText(0);
         EXPECT_EQ(std::string(t.cmline[1]), kLong.substr(0, 59));
         EXPECT_STREQ(t.cmline[9], "nine");
         // The last comment lines have their own field lengths, so each of them is cut at a
         // different place: 59, 79 and 63 characters.
         EXPECT_EQ(std::string(t.cmline[10]), kLong.substr(0, 59));
         EXPECT_EQ(std::string(t.cmlin11), kLong.substr(0, 79));
         EXPECT_EQ(std::string(t.cmlin12), kLong.substr(0, 63));
     }},
    {"report lines of a data header", 2, {}, 3, {"REALTIME: 12.5", "SWEEPS: 100", "STARTS: 200"}, 0, 3, [] {
         // The line belongs to spectrum 3, the second input of module B. The real time is kept for
         // that spectrum, while sweeps and starts go to the module's entry 1.
         EXPECT_EQ(gStatus[3].realtime, 12.5);
         EXPECT_EQ(SectionValue(3, SpectrumValue::realtime), 12.5);
         // The 7 comes from the preparation: the accumulated time takes the module's own real
         // time, not the 12.5 just read for another of its spectra.
         EXPECT_EQ(gRun.AccumRealTime[1], 7.0);
         EXPECT_EQ(gStatus[1].sweeps, 100.0);
         EXPECT_EQ(SectionValue(1, SpectrumValue::sweeps), 100.0);
         EXPECT_EQ(gRun.SweepBase[1], 100.0);
         EXPECT_EQ(gStatus[1].starts, 200.0);
         EXPECT_EQ(SectionValue(1, SpectrumValue::starts), 200.0);
         // The sweeps must not be stored with the input itself as well.
         EXPECT_EQ(gStatus[3].sweeps, 0.0);
     }, [] { gStatus[1].realtime = 7; }},
};

const LineCase kRoiCases[] = {
    {"roi= with a name on a spectrum with 2 ROIs adds ROI 3", 1, {}, 11, {"roi=10 20 ;peakA"}, 0, 11, [] {
         // New ROIs go to the end of the list: with 2 present the third gets index 2 for its
         // bounds and its name.
         EXPECT_EQ(gSetting[11].roicount, 3);
         EXPECT_EQ(SectionRois(11).pair[2].first, 10u);
         EXPECT_EQ(SectionRois(11).pair[2].end, 20u);
         EXPECT_STREQ(SectionNames(11).name[2], "peakA");
     }, [] { GiveRois(11, {"a", "b"}); }},
    {"a later roi= of that name in another spectrum moves the ROI and adds nothing", 1, {}, 12, {"roi=12 22 ;peakA"}, 0, 12, [] {
         // The name is looked up across the spectra, so the ROI found in spectrum 11 is changed
         // although the line is read for spectrum 12.
         EXPECT_EQ(SectionRois(11).pair[2].first, 12u);
         EXPECT_EQ(SectionRois(11).pair[2].end, 22u);
         EXPECT_EQ(gSetting[11].roicount, 3);
         EXPECT_EQ(gSetting[12].roicount, 0);
     }, [] { GiveRois(11, {"a", "b", "peakA"}); }},
    {"a named ROI of a switched-off spectrum is moved, not duplicated", 1, {}, 12, {"roi=12 22 ;peakA"}, 0, 12, [] {
         EXPECT_EQ(SectionRois(11).pair[0].first, 12u);
         EXPECT_EQ(SectionRois(11).pair[0].end, 22u);
         EXPECT_EQ(gSetting[12].roicount, 0);
     }, [] {
         GiveRois(11, {"peakA"});
         // An active value without a kind in its low bits; the search for names must still cover
         // this spectrum.
         gSetting[11].active = 0x10;
     }},
    {"peak= after the third roi= sets peak entry 2", 1, {}, 0, {"[SUM3] s", "roi=1 2", "roi=3 4", "roi=5 6", "peak=7.5"}, 0, 11, [] {
         // peak= belongs to the latest roi= line, at index count - 1 = 2.
         EXPECT_EQ(SectionValue(11, SpectrumValue::peak + 2), 7.5);
         // Entry 66 pins down the place in the shared section: the peak list begins at 64.
         EXPECT_EQ(SectionValue(11, 66), 7.5);
     }},
    {"peak= before the spectrum's first roi= lies outside the peak list", 1, {}, 0, {"[SUM3] s", "peak=7.5"}, 0, 11,
     [] { EXPECT_EQ(SectionValue(11, SpectrumValue::peak - 1), 7.5); }},
    {"roi= on a full list changes nothing, not even the first shaped-ROI name", 1, {}, 11, {"roi=1 2 ;late"}, 0, 11, [] {
         EXPECT_EQ(gSetting[11].roicount, kMaxRois);
         // The names of the shaped ROIs share one array with those of the rectangular ones, so a
         // name written past the full list could land here.
         EXPECT_STREQ(SectionNames(11).name[kProiNameBase], "shaped");
         EXPECT_EQ(SectionRois(11).pair[kMaxRois - 1].first, 0u);
     }, [] {
         gSetting[11].roicount = kMaxRois;
         std::strcpy(SectionNames(11).name[kProiNameBase], "shaped");
     }},
    {"a ROI count beyond the list from the display program is kept to the list", 1, {}, 11, {"roi=1 2", "peak=3"}, 0, 11, [] {
         // The count itself is left at 500, but the index is kept to the list, so peak= goes to
         // its last entry.
         EXPECT_EQ(gSetting[11].roicount, 500);
         EXPECT_EQ(SectionValue(11, SpectrumValue::peak + kMaxRois - 1), 3.0);
     }, [] { gSetting[11].roicount = 500; }},
    {"a negative ROI count counts as none", 1, {}, 11, {"roi=1 2"}, 0, 11, [] {
         // The negative count is taken as 0, so the new ROI becomes the first one and the count
         // becomes 1.
         EXPECT_EQ(gSetting[11].roicount, 1);
         EXPECT_EQ(SectionRois(11).pair[0].end, 2u);
     }, [] { gSetting[11].roicount = -4; }},
    {"an empty name is no name: an unnamed ROI elsewhere stays", 1, {}, 12, {"roi=7 8 ;"}, 0, 12, [] {
         // If the empty name matched, ROI 0 of spectrum 11 would be moved to 7 and 8; instead
         // spectrum 12 gets a new ROI.
         EXPECT_EQ(SectionRois(11).pair[0].first, 0u);
         EXPECT_EQ(gSetting[12].roicount, 1);
     }, [] { GiveRois(11, {""}); }},
    {"a name from the display program without terminator matches no longer name", 1, {}, 12,
     {"roi=7 8 ;" + std::string(25, 'x')}, 0, 12, [] {
         EXPECT_EQ(SectionRois(11).pair[0].first, 0u);
         EXPECT_EQ(gSetting[12].roicount, 1);
         EXPECT_EQ(std::string(SectionNames(12).name[0]), std::string(20, 'x'));
     }, [] {
         GiveRois(11, {""});
         // Fills the slot to its last byte, so the comparison of names has to stop at the slot's
         // end by itself.
         std::memset(SectionNames(11).name[0], 'x', kRoiNameLen);
     }},
    {"roi= with one bound changes nothing", 1, {}, 11, {"roi=10", "roi=10,20"}, kKeyRefused, 11, [] { EXPECT_EQ(gSetting[11].roicount, 0); }},
};

const LineCase kConditionCases[] = {
    {"with sntofs0 8 and 16 base spectra, conditions on derived spectra move", 2, {}, 0,
     {"sntofs0=8", "condition=1 30009", "condition=2 3b60009", "condition=6 3b60009"}, 0, 0, [] {
         ASSERT_EQ(ConditionCount, 3);
         // The file was written with 8 base spectra and this server has 16, so spectrum 9 moves by
         // 8 to 17 (0x11). The high half, 3, stays as it is.
         EXPECT_EQ(ConditionTable[0].ref, 0x30011u);
         // For a shaped ROI the high half is an id with its spectrum in the hundreds, so it moves
         // as well: 0x3b6 is 950, and 950 + 8 * 100 is 1750.
         EXPECT_EQ(ConditionTable[1].ref, (1750u << 16) | 17);
         EXPECT_EQ(ConditionTable[2].ref, (1750u << 16) | 17);
         EXPECT_EQ(ConditionTable[1].flags, 2u);
         // Shows that a condition just read is not marked as compiled yet.
         EXPECT_EQ(ConditionTable[0].compiled, -1);
     }},
    {"combinations and conditions on base spectra do not move", 2, {}, 0,
     {"sntofs0=8", "condition=10 10000 ;both", "condition=1 30007"}, 0, 0, [] {
         EXPECT_EQ(ConditionTable[0].ref, 0x10000u);
         // Spectrum 7 lies below the file's 8 base spectra, so its number means the same on both
         // servers.
         EXPECT_EQ(ConditionTable[1].ref, 0x30007u);
     }},
    {"condition names", 1, {}, 0,
     {"condition=1 30002 ;in peak : peakA", "condition=1 2", "condition=1 2 ;" + kLong + " : " + kLong, "condition=1 2 ;a:b",
      "condition=1 2 ;:"},
     0, 0, [] {
         ASSERT_EQ(ConditionCount, 5);
         // The text behind ';' is split at " : " into the condition's name and the ROI's name.
         EXPECT_STREQ(ConditionTable[0].name, "in peak");
         EXPECT_STREQ(ConditionTable[0].roiname, "peakA");
         EXPECT_STREQ(ConditionTable[1].name, "");
         EXPECT_STREQ(ConditionTable[1].roiname, "");
         // The separator is found although the name before it is far longer than its field; each
         // part is cut only after the split, to 39 and 20 characters.
         EXPECT_EQ(std::string(ConditionTable[2].name), kLong.substr(0, 39));
         EXPECT_EQ(std::string(ConditionTable[2].roiname), kLong.substr(0, 20));
         // A colon without blanks around it is no separator, and such a text gives neither name.
         EXPECT_STREQ(ConditionTable[3].name, "");
         EXPECT_STREQ(ConditionTable[3].roiname, "");
         EXPECT_STREQ(ConditionTable[4].roiname, "");
     }},
    {"conditions are kept in a skipped section", 1, {}, 0, {"[CHN9]", "condition=1 2 ;c"}, 0, 0,
     [] { EXPECT_EQ(ConditionCount, 1); }},
    {"the 64th condition is the last; numbers that do not convert add none", 1, {}, 0,
     {"condition=1 2", "condition=1 3", "condition=x 2", "condition=1"}, kKeyRefused, 0, [] {
         EXPECT_EQ(ConditionCount, kMaxConditions);
         // One place is left, so "condition=1 2" takes it and "condition=1 3" is dropped without
         // overwriting it. The last line lacks its second number, which makes the row end in
         // kKeyRefused.
         EXPECT_EQ(ConditionTable[kMaxConditions - 1].ref, 2u);
     }, [] { ConditionCount = kMaxConditions - 1; }},
};

const std::vector<std::string> kBox = {"point=10 10", "point=100 10", "point=100 100", "point=10 100"};

// Puts head and tail together into the lines of one row. The head comes by value, so the shared
// kBox stays unchanged.
std::vector<std::string> Lines(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A line such as polyroi=4 opens a draft and says how many points follow. The point= lines fill
// it, nextseg starts a new segment, and the last point announced creates the ROI in the library.
// The high half of the library's result is the id that decides the name slot.
const LineCase kShapedCases[] = {
    {"polyroi=4 with four points: one polygon of 4 points in 1 segment", 1, {}, 0,
     Lines({"[MAP1] m", "range=65536", "xdim=256", "polyroi=4 ;box"}, kBox), 0, 9, [] {
         ASSERT_EQ(gFakeProiCalls.size(), 1u);
         const FakeProiCall& c = gFakeProiCalls[0];
         EXPECT_EQ(c.display, 9);
         EXPECT_EQ(c.shape, 3);
         EXPECT_EQ(c.npoints, 4);
         EXPECT_EQ(c.nsegments, 1);
         EXPECT_EQ(c.points, (std::vector<int32_t>{10, 10, 100, 10, 100, 100, 10, 100}));
         EXPECT_EQ(c.counts, std::vector<int32_t>{4});
         // The library is given the spectrum's size: 65536 channels in rows of 256.
         EXPECT_EQ(c.channels, 65536);
         EXPECT_EQ(c.xsize, 256);
         EXPECT_STREQ(SectionNames(9).name[kProiNameBase], "box");
         // Shape 0 means that no draft is open, so a further point= would be ignored.
         EXPECT_EQ(gReader.ShapedRoiDraft.shape, 0);
     }, UseFakeProi},
    {"nextseg after the second point: 2 segments of 2 points", 1, {}, 9,
     {"polyroi=4 ;two", kBox[0], kBox[1], "nextseg", kBox[2], kBox[3]}, 0, 9, [] {
         ASSERT_EQ(gFakeProiCalls.size(), 1u);
         EXPECT_EQ(gFakeProiCalls[0].nsegments, 2);
         EXPECT_EQ(gFakeProiCalls[0].counts, (std::vector<int32_t>{2, 2}));
     }, UseFakeProi},
    {"shape codes; the second ROI of a spectrum gets its own name slot", 1, {}, 9,
     {"circleroi=2 ;c", kBox[0], kBox[1], "ringroi=3 ;r", kBox[0], kBox[1], kBox[2], "pieroi=3 ;p", kBox[0], kBox[1], kBox[2]}, 0, 9, [] {
         ASSERT_EQ(gFakeProiCalls.size(), 3u);
         // The codes 4, 5 and 6 stand for circle, ring and pie; the polygon has 3.
         EXPECT_EQ(gFakeProiCalls[0].shape, 4);
         EXPECT_EQ(gFakeProiCalls[1].shape, 5);
         EXPECT_EQ(gFakeProiCalls[2].shape, 6);
         EXPECT_STREQ(SectionNames(9).name[kProiNameBase + 1], "r");
         EXPECT_STREQ(SectionNames(9).name[kProiNameBase + 2], "p");
     }, UseFakeProi},
    {"a head without ';' keeps the last name and deletes nothing", 1, {}, 9,
     {"circleroi=2 ;keep", kBox[0], kBox[1], "circleroi=2", kBox[0], kBox[1]}, 0, 9, [] {
         // Without ';' the second circle takes over the name of the first, and no ROI of that name
         // is deleted before it.
         EXPECT_STREQ(SectionNames(9).name[kProiNameBase + 1], "keep");
     }, UseFakeProi},
    {"a ROI handle of another spectrum or beyond the name slots names nothing", 1, {}, 9,
     {"circleroi=2 ;other", kBox[0], kBox[1]}, 0, 9, [] {
         for (int n = kProiNameBase; n < kRoiNameSlots; ++n) EXPECT_STREQ(SectionNames(9).name[n], "");
     }, [] {
         UseFakeProi();
         // The id is 503, which belongs to spectrum 5 - 1 = 4 and not to 9, so no slot of spectrum
         // 9 may be written.
         gFakeProiResult = (5 * 100 + 3) << 16;
     }},
    {"number 70 of the spectrum has no name slot", 1, {}, 9, {"circleroi=2 ;far", kBox[0], kBox[1]}, 0, 9, [] {
         for (int n = kProiNameBase; n < kRoiNameSlots; ++n) EXPECT_STREQ(SectionNames(9).name[n], "");
     }, [] {
         UseFakeProi();
         // Id 1070 does belong to spectrum 9, but its number 70 lies beyond the slots.
         gFakeProiResult = (10 * 100 + 70) << 16;
     }},
    {"a failed creation ends the ROI: further points are ignored", 1, {}, 9, Lines({"polyroi=2 ;f"}, kBox), 0, 9, [] {
         // kBox has four points and the ROI takes two. The call made at the second point fails,
         // and the remaining two must not lead to another.
         EXPECT_EQ(gFakeProiCalls.size(), 1u);
         EXPECT_STREQ(SectionNames(9).name[kProiNameBase], "");
     }, [] {
         UseFakeProi();
         gFakeProiResult = -1;
     }},
    {"without the ROI library the points are read and nothing is created", 1, {}, 9, Lines({"polyroi=4 ;box"}, kBox), 0, 9, [] {
         EXPECT_EQ(gFakeProiCalls.size(), 0u);
         // The draft is closed after the fourth point even though no library was there to take it.
         EXPECT_EQ(gReader.ShapedRoiDraft.shape, 0);
     }, [] { gFakeProiCalls.clear(); }},
    {"point= without a shaped-ROI line changes nothing", 1, {}, 9, {"point=1 2", "nextseg"}, 0, 9,
     [] { EXPECT_EQ(gReader.ShapedRoiDraft.read, 0); }, UseFakeProi},
    {"more than 256 points: the ROI is made of the first 256", 1, {}, 9, [] {
         std::vector<std::string> lines{"polyroi=300 ;big"};
         // The x coordinate equals the point's index, so the check below can tell which points
         // were kept.
         for (int i = 0; i < 300; ++i) lines.push_back("point=" + std::to_string(i) + " 1");
         for (int i = 0; i < 200; ++i) lines.push_back("nextseg");
         return lines;
     }(), 0, 9, [] {
         ASSERT_EQ(gFakeProiCalls.size(), 1u);
         EXPECT_EQ(gFakeProiCalls[0].npoints, kDraftPoints);
         // Points are stored as x, y pairs, so 2 * 255 is the x of the 256th and last point kept.
         EXPECT_EQ(gFakeProiCalls[0].points[2 * 255], 255);
         // However many nextseg lines come, here 200, the segment index stops at the last entry of
         // its array.
         EXPECT_EQ(gReader.ShapedRoiDraft.segment, kDraftSegments - 1);
     }, UseFakeProi},
    {"a shaped-ROI line deletes the rectangular ROI of its name first", 1, {}, 9, {"polyroi=4 ;peakA"}, 0, 9,
     [] {
         // The ROI goes away as soon as the head line is read, before any point. It is found by
         // name in spectrum 11 although the new ROI is for spectrum 9.
         EXPECT_EQ(gSetting[11].roicount, 1);
         EXPECT_STREQ(SectionNames(11).name[0], "a");
         EXPECT_STREQ(SectionNames(11).name[1], "");
     },
     [] {
         UseFakeProi();
         GiveRois(11, {"a", "peakA"});
     }},
    {"... or the shaped ROI of its name", 1, {}, 9, {"polyroi=4 ;box"}, 0, 9, [] {
         EXPECT_TRUE(gFakeProis.empty());
         EXPECT_STREQ(SectionNames(11).name[kProiNameBase], "");
     }, [] {
         UseFakeProi();
         gSetting[11].active = 5;
         // The id 1200 is (11 + 1) * 100 + 0, so the name belongs in the first shaped-ROI slot of
         // spectrum 11.
         gFakeProis.push_back({11, 1200, 3, {0, 0, 1, 1}, {1}, 3});
         std::strcpy(SectionNames(11).name[kProiNameBase], "box");
     }},
    {"an unnamed shaped ROI deletes no unnamed ROI", 1, {}, 9, {"polyroi=4 ;"}, 0, 9, [] {
         EXPECT_EQ(gSetting[11].roicount, 1);
     }, [] {
         UseFakeProi();
         GiveRois(11, {""});
     }},
};

class SpectrumKeysTest : public ReaderTest {
protected:
    void TearDown() override
    {
        // UseFakeProi fills this table of library functions; emptying it lets the next test start
        // without a ROI library.
        gProi = ProiLibApi{};
        ReaderTest::TearDown();
    }
};

TEST_F(SpectrumKeysTest, SpectrumKeys)
{
    for (const LineCase& c : kSpectrumCases) RunLineCase(c);
}

TEST_F(SpectrumKeysTest, RectangularRois)
{
    for (const LineCase& c : kRoiCases) RunLineCase(c);
}

TEST_F(SpectrumKeysTest, Conditions)
{
    for (const LineCase& c : kConditionCases) RunLineCase(c);
}

TEST_F(SpectrumKeysTest, ShapedRois)
{
    for (const LineCase& c : kShapedCases) RunLineCase(c);
}

// With the display frame present the frame deletes the ROI that a shaped-ROI line replaces.
TEST_F(SpectrumKeysTest, TheFrameDeletesTheReplacedRoi)
{
    GiveRois(11, {"peakA"});
    DoubleFrameExists = true;
    int index = 9;
    ReadSettingLine("polyroi=4 ;peakA", &index);
    // Taken back before the checks, so that the flag does not stay set for later tests.
    DoubleFrameExists = false;
    // The argument holds the spectrum in its low half and the ROI's number, counted from 1, in its
    // high half: ROI 0 of spectrum 11 gives 11 + 65536.
    EXPECT_TRUE(Logged("SendFrameCommand 1301 " + std::to_string(11 | (1 << 16))));
    // The count is still 1 because the reader leaves the deletion to the frame, and the frame here
    // only logs the command.
    EXPECT_EQ(gSetting[11].roicount, 1);
}

// Every key of the table, given a value of its form, is a setting wherever a settings file may
// hold it: none falls through to the command interpreter.
TEST_F(SpectrumKeysTest, EveryKeyIsASetting)
{
    size_t count = 0;
    const SettingKey* rows = SettingKeyRows(count);
    for (size_t i = 0; i < count; ++i) {
        const KeyStage stage = rows[i].stage;
        // Keys for start-up and for heads are left out, since they are not plain settings inside a
        // section; a head would also move the index checked below.
        if (stage == KeyStage::Startup || stage == KeyStage::ModuleHead || stage == KeyStage::SectionHead ||
            rows[i].key[0] == '[')
            continue;
        // A fresh server for each key keeps the effect of one, such as a changed mode, from
        // reaching the next.
        SetUp();
        int index = 0;
        std::string value = "0";
        // The value has to suit the form of the key, or the line would be refused. Numbered keys
        // get their number here, in front of the '=': a point key takes two digits, as in
        // "calvl03=24".
        switch (rows[i].value) {
        case KeyValue::Nothing: value = ""; break;
        case KeyValue::IntPair:
        case KeyValue::HexPair: value = "1 2"; break;
        case KeyValue::HexIndexText:
        case KeyValue::HexIndexDouble:
        case KeyValue::HexIndexInt: value = "1=0"; break;
        case KeyValue::PointDouble:
        case KeyValue::CounterDouble: value = "01=0"; break;
        default: break;
        }
        const std::string line = std::string(rows[i].key) + value;
        // Thresholds within the volts a DAC takes, for "dac0v+=" and "dacv+=".
        for (uint32_t& v : gTav[0].vdac) v = 0x92C;
        EXPECT_EQ(ReadSettingLine(line.c_str(), &index), 0) << line;
        // A plain setting must leave the current spectrum alone, as the lines after it still
        // belong to the same section.
        EXPECT_EQ(index, 0) << line;
    }
}

} // namespace
