// Lines of KORV.INI and of settings files, one table of cases: the lines are read in order from
// a freshly started server and the records must hold what the keys and heads say.
#include <cstring>
#include <functional>
#include <string>

#include "ReaderFixture.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "SettingsReader.h"
#include "ShellState.h"

namespace {

const std::string kLongText(210, 'f');

// Each row gives a title, the module count, the inputs per module (empty for the default of 8),
// the starting index, the lines, the expected result and index, and a check of the records. Index
// -1 selects KORV.INI mode and stays -1. Where a row has several lines, the result belongs to the
// last one.
const LineCase kIniCases[] = {
    {"devices= above 4 gives 4", 1, {}, -1, {"devices=7"}, 0, -1, [] {
         EXPECT_EQ(gIni.devices, 4);
         EXPECT_EQ(gCDef.nmodules, 4);
         // nbase is the module count times the largest input count: 4 * 8 = 32.
         EXPECT_EQ(gDef.nbase, 32);
     }},
    {"devices= 0 gives 1", 2, {}, -1, {"devices=0"}, 0, -1, [] {
         EXPECT_EQ(gIni.devices, 1);
         EXPECT_EQ(gDef.nbase, 8);
     }},
    {"keys are compared without regard to case", 1, {}, -1, {"DEVICES=3", "Tofnum=2,3"}, 0, -1, [] {
         EXPECT_EQ(gIni.devices, 3);
         EXPECT_EQ(gModule[0].tofnum, 2);
         EXPECT_EQ(gModule[1].tofnum, 3);
     }},
    {"a short tofnum= list leaves the other modules", 1, {}, -1, {"devices=2", "tofnum=4"}, 0, -1, [] {
         EXPECT_EQ(gModule[0].tofnum, 4);
         EXPECT_EQ(gModule[1].tofnum, 8);
         // The modules have 4 and 8 inputs. Spectra are laid out for the larger count, 2 * 8 = 16,
         // while InputCountSum adds the real counts, 4 + 8 = 12.
         EXPECT_EQ(gDef.nbase, 16);
         EXPECT_EQ(gCDef.nbaseslots, 16);
         EXPECT_EQ(gReader.sntofs0, 16);
         EXPECT_EQ(gReader.InputCountSum, 12);
     }},
    {"tofnum= is kept to 1..8", 1, {}, -1, {"devices=2", "tofnum=12,0"}, 0, -1, [] {
         EXPECT_EQ(gModule[0].tofnum, 8);
         EXPECT_EQ(gModule[1].tofnum, 1);
         // 12 is lowered to 8 and 0 raised to 1, so the sum is 9.
         EXPECT_EQ(gReader.InputCountSum, 9);
     }},
    {"a model 5 module has 2 inputs whatever tofnum= says", 1, {}, -1,
     {"devices=2", "type=5,4", "tofnum=8,8"}, 0, -1, [] {
         // type=5 makes the first module a model 5, so its 8 becomes 2; the second module, type 4,
         // keeps 8.
         EXPECT_EQ(gModule[0].tofnum, 2);
         EXPECT_EQ(gModule[1].tofnum, 8);
     }},
    {"lists take only as many values as there are modules", 1, {}, -1, {"tofnum=4,4", "speed=1,1"}, 0, -1, [] {
         EXPECT_EQ(gModule[0].tofnum, 4);
         // With one module the second value of each list is dropped, so module 1 keeps its
         // defaults. This is why devices= has to come before the lists in the other rows.
         EXPECT_EQ(gModule[1].tofnum, 8);
         EXPECT_EQ(gDef.nbase, 4);
         EXPECT_EQ(gModule[1].speedsel, 4);
     }},
    {"speed= gives the speed codes", 1, {}, -1, {"devices=3", "speed=4,2,9"}, 0, -1, [] {
         EXPECT_EQ(gModule[0].speedsel, 4);
         EXPECT_EQ(gModule[0].speed, 7);
         EXPECT_EQ(gModule[1].speedsel, 2);
         EXPECT_EQ(gModule[1].speed, 5);
         // The selection 9 gives the same speed code as 4, namely 7.
         EXPECT_EQ(gModule[2].speed, 7);
     }},
    {"type= is kept to the models 4..6", 1, {}, -1, {"devices=2", "type=9,3"}, 0, -1, [] {
         EXPECT_EQ(gModule[0].type, 6);
         EXPECT_EQ(gModule[1].type, 4);
     }},
    {"updaterate= at least 10 ms", 1, {}, -1, {"updaterate=5"}, 0, -1, [] { EXPECT_EQ(gIni.updaterate, 10); }},
    {"a value that does not convert is refused and changes nothing", 1, {}, -1, {"updaterate=fast", "tofnum=,4", "devices="}, kKeyRefused, -1, [] {
         // Three kinds of bad value: text for a number, a list with an empty first element, and
         // nothing at all. Each field still holds its default, so a refused line must not store a
         // partial result.
         EXPECT_EQ(gIni.updaterate, 1000);
         EXPECT_EQ(gModule[0].tofnum, 8);
         EXPECT_EQ(gIni.devices, 1);
     }},
    {"text values are cut to their fields", 1, {}, -1, {"fpgafw=" + kLongText, "drfpgafw=dr image.bin"}, 0, -1, [] {
         // Of the 210 characters 199 remain. The second value shows that a blank inside a text
         // does not end it.
         EXPECT_EQ(std::string(gIni.fpgafw), kLongText.substr(0, 199));
         EXPECT_STREQ(gIni.drfpgafw, "dr image.bin");
     }},
    {"every other start-up key", 1, {}, -1,
     {"devices=2", "drtype=1,0", "extclk=1,2", "ovenosc=0,1", "DDR_USE=0,0", "DDR_2GB=2,8", "MIN_RATE=5,6",
      "TEST_MODE=0,3", "watchpriority=2", "evalpriority=-1", "blocksize=65536", "factory=1", "testonly=1",
      "folding=0", "lstconv=1", "replver=0", "nomessages=1", "scupdaterate=250", "fastcalib=0", "lowpass=1"},
     0, -1, [] {
         // devices=2 is the first line so that the two-value lists reach both modules; the checks
         // look at one or the other of them.
         EXPECT_EQ(gModule[0].drtype, 1);
         EXPECT_EQ(gTav[0].extclk, 1);
         EXPECT_EQ(gTav[1].extclk, 2);
         EXPECT_EQ(gModule[0].ovenosc, 0);
         EXPECT_EQ(gModule[1].DDR_USE, 0);
         EXPECT_EQ(gModule[1].DDR_2GB, 8);
         EXPECT_EQ(gModule[0].MIN_RATE, 5);
         EXPECT_EQ(gModule[1].TEST_MODE, 3);
         EXPECT_EQ(gIni.watchpriority, 2);
         EXPECT_EQ(gIni.evalpriority, -1);
         EXPECT_EQ(gIni.blocksize, 65536);
         EXPECT_EQ(gIni.factory, 1);
         EXPECT_EQ(gIni.testonly, 1);
         EXPECT_EQ(gIni.folding, 0);
         EXPECT_EQ(gIni.lstconv, 1);
         EXPECT_EQ(gIni.replver, 0);
         EXPECT_EQ(gIni.nomessages, 1);
         EXPECT_EQ(gScSetting[0].scupdaterate, 250u);
         EXPECT_EQ(gIni.fastcalib, 0);
         EXPECT_EQ(gIni.lowpass, 1);
     }},
    {"settings keys and commands in KORV.INI are passed over", 1, {}, -1, {"range=100", "[CHN1]", "start"}, 0, -1, [] {
         // These lines return 0 as if taken, yet neither the setting nor the skip state changes.
         // In a settings file the same head would select a spectrum.
         EXPECT_EQ(gSetting[0].range, 0u);
         EXPECT_EQ(gReader.SectionSkip, 0);
     }},
    {"OK and comments in KORV.INI", 1, {}, -1, {"okay", ";devices=4"}, 0, -1, [] { EXPECT_EQ(gIni.devices, 1); }},
    {"an empty line", 1, {}, -1, {""}, -1, -1, [] {}},
};

// Here the starting index is a spectrum or module number, so the KORV.INI keys do not apply.
// Result 0 means the line was taken or passed over, 1 that it is no setting, and 2 that a data
// block begins. Input spectra are interleaved by module: index = (input - 1) * modules + module,
// so [CHNB3] with two modules gives 2 * 2 + 1 = 5. A head may move the index and still skip, as
// [CHNA4] does: it lands on 3 * 2 + 0 = 6, but module A has only 3 inputs.
const LineCase kSettingsCases[] = {
    {"KORV.INI keys are no settings elsewhere", 1, {}, 0, {"devices=3"}, 1, 0, [] { EXPECT_EQ(gIni.devices, 1); }},
    {"tofnum= in a settings file", 1, {}, 0, {"tofnum=4"}, 1, 0, [] { EXPECT_EQ(gModule[0].tofnum, 8); }},
    {"fastcalib= is taken everywhere", 1, {}, 0, {"fastcalib=0"}, 0, 0, [] { EXPECT_EQ(gIni.fastcalib, 0); }},
    {"any line beginning with OK", 1, {}, 0, {"Okay, go"}, 0, 0, [] {}},

    {"[CHNB3] with two modules of four inputs", 2, {4, 4}, 0, {"[CHNB3]"}, 0, 5, [] { EXPECT_EQ(gReader.SectionSkip, 0); }},
    {"[CHN5] numbers the spectra directly", 2, {4, 4}, 0, {"[CHN5]"}, 0, 4, [] {}},
    {"[CHNA9] lies beyond the inputs: skipped", 2, {4, 4}, 0, {"[CHNA9]", "range=10"}, 1, 0, [] {
         // Input 9 of module A would be 8 * 2 = 16, past the 8 base spectra, so the index stays 0
         // and the range= line that follows must not write to spectrum 0.
         EXPECT_EQ(gReader.SectionSkip, 1);
         EXPECT_EQ(gSetting[0].range, 0u);
     }},
    {"an input beyond the module's own count is skipped", 2, {3, 4}, 0, {"[CHNA4]"}, 0, 6, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},
    {"[CHN] of a module this system lacks is skipped", 2, {}, 1, {"[CHNC1]"}, 0, 1, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},
    {"[CHN99] with one module is skipped", 1, {}, 2, {"[CHN99]"}, 0, 2, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},
    {"[CHN0] is skipped", 1, {}, 0, {"[CHN3]", "[CHN0]"}, 0, 2, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},
    {"[CHNx] is skipped, an accepted head ends the skip", 1, {}, 0, {"[CHNx]", "[CHN3]"}, 0, 2, [] {
         // The skip set by the unreadable head must not outlast it, or the valid section after it
         // would be lost.
         EXPECT_EQ(gReader.SectionSkip, 0);
     }},

    {"module head as the writer writes it", 2, {}, 0, {"[KORV B] 7 FW 3.54 SV 1.235 "}, 0, 1, [] {}},
    {"short module head, lower case", 4, {}, 0, {"[KORVc]"}, 0, 2, [] {}},
    {"module heads of the other two models", 2, {}, 0, {"[DUZIR1 B] 3 FW 1.02 SV 1.235 "}, 0, 1, [] {}},
    {"module head of model 6", 2, {}, 1, {"[VEROR A] 3 FW 1.02 SV 1.235 "}, 0, 0, [] {}},
    {"short head of module A", 2, {}, 1, {"[VEROR]"}, 0, 0, [] {}},
    {"a [KORV line without module letter is no head", 2, {}, 1, {"[KORV X]"}, 1, 1, [] {}},
    {"module head of a module this system lacks", 2, {}, 1, {"[KORV C] 1 FW 1.0 SV 1.235 "}, 0, 1, [] {
         // The index stays on module B; only the skip flag keeps the keys that follow from
         // overwriting it.
         EXPECT_EQ(gReader.SectionSkip, 1);
     }},
    {"a module head ends a skip", 2, {4, 4}, 0, {"[CHNA9]", "[KORV B]"}, 0, 1, [] { EXPECT_EQ(gReader.SectionSkip, 0); }},

    {"[SUM3] names a derived spectrum and raises nused", 1, {}, 0, {"[SUM3] X-sum"}, 0, 11, [] {
         // Derived spectra are numbered from 0 after the base spectra: 8 + 3 = 11, and nused
         // becomes 11 + 1 = 12.
         EXPECT_EQ(gDef.nused, 12);
         EXPECT_EQ(gReader.SectionSkip, 0);
     }},
    {"a derived head past the last spectrum is skipped", 1, {}, 4, {"[MAP70] far"}, 0, 4, [] {
         // 8 + 70 = 78 lies past the last index, 63, so neither the index nor nused moves.
         EXPECT_EQ(gReader.SectionSkip, 1);
         EXPECT_EQ(gDef.nused, 8);
     }},
    {"the last spectrum is the highest a derived head reaches", 1, {}, 4, {"[MAP55] last", "[COP56] beyond"}, 0, 63, [] {
         // 8 + 55 = 63 is still accepted and raises nused to 64. 8 + 56 = 64 is refused, which
         // leaves the index at 63 and sets the skip.
         EXPECT_EQ(gReader.SectionSkip, 1);
         EXPECT_EQ(gDef.nused, 64);
     }},
    {"derived heads without a number or below 0", 1, {}, 4, {"[MAP]", "[SW_-1]"}, 0, 4, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},
    {"the head word does not set the kind", 1, {}, 0, {"[DIF0] d", "[POS1] p", "[SCA2] s"}, 0, 10, [] {
         EXPECT_EQ(gSetting[10].active, 0u);
     }},
    {"[ADC3] skips its section", 1, {}, 0, {"[ADC3]"}, 0, 2, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},
    {"[ADC99] keeps the index", 1, {}, 5, {"[ADC99]"}, 0, 5, [] { EXPECT_EQ(gReader.SectionSkip, 1); }},

    {"[TDAT3,1024 ]", 1, {}, 0, {"[TDAT3,1024 ]"}, 2, 3, [] { EXPECT_EQ(gReader.DataBlockIndex, 3); }},
    {"[CDAT2,256 ] with 16 base spectra", 2, {}, 0, {"[CDAT2,256 ]"}, 2, 18, [] { EXPECT_EQ(gReader.DataBlockIndex, 18); }},
    {"[DATA] keeps the index", 1, {}, 5, {"[DATA]"}, 2, 5, [] { EXPECT_EQ(gReader.DataBlockIndex, 5); }},
    {"a data block past the last spectrum names none", 2, {}, 5, {"[CDAT60,1 ]"}, 2, 5, [] { EXPECT_EQ(gReader.DataBlockIndex, -1); }},
    {"[TDAT64] names none", 1, {}, 5, {"[TDAT64,1 ]"}, 2, 5, [] { EXPECT_EQ(gReader.DataBlockIndex, -1); }},

    {"a scaler letter outside A to D", 1, {}, 0, {"[SCALER x]"}, 0, 0, [] { EXPECT_EQ(gReader.ScalerSkip, 1); }},
    {"an index outside the spectra is taken as 0", 1, {}, 99, {"[DATA]"}, 2, 0, [] {}},
};

class SettingLinesTest : public ReaderTest {};

TEST_F(SettingLinesTest, KorvIniLines)
{
    for (const LineCase& c : kIniCases) RunLineCase(c);
}

TEST_F(SettingLinesTest, SettingsFileLines)
{
    for (const LineCase& c : kSettingsCases) RunLineCase(c);
}

TEST_F(SettingLinesTest, WithoutIndexALineIsIgnored)
{
    // A null index makes the call return 0 before anything is stored, so devices keeps its default
    // of 1.
    EXPECT_EQ(ReadSettingLine("devices=2", nullptr), 0);
    EXPECT_EQ(ReadSettingLine("[CHN2]", nullptr), 0);
    EXPECT_EQ(gIni.devices, 1);
}

TEST_F(SettingLinesTest, SpectrumHeadClearsTheDefinitionButKeepsCalibrationAndLayout)
{
    // [SUM3] with the 8 base spectra of one module selects 8 + 3 = 11, so that spectrum is filled
    // with old contents first.
    const int s = 11;
    SpectrumTexts& t = sections_->texts[s];
    std::strcpy(t.cmline[0], "last run");
    std::strcpy(t.cmline[kCmlineName], "old name");
    std::strcpy(t.cmline[10], "comment");
    std::strcpy(t.cmlin11, "c11");
    std::strcpy(t.cmlin12, "c12");
    std::strcpy(t.calunit, "ns");
    std::strcpy(sections_->names[s].name[130], "poly");
    sections_->values[s][SpectrumValue::peak + 5] = 3.0;
    sections_->values[s][SpectrumValue::calvl + 1] = 2.5;
    sections_->rois[s].pair[0] = {10, 20};
    gSetting[s].roicount = 4;
    gSetting[s].calpoints = 3;
    gSetting[s].range = 1024;
    gSetting[s].active = 5;

    int index = 0;
    ASSERT_EQ(ReadSettingLine("[SUM3] X-sum", &index), 0);

    EXPECT_EQ(Name(s), "X-sum");
    EXPECT_STREQ(t.cmline[0], "");
    EXPECT_STREQ(t.cmline[10], "");
    EXPECT_STREQ(t.cmlin11, "");
    EXPECT_STREQ(t.cmlin12, "");
    EXPECT_STREQ(sections_->names[s].name[130], "");
    EXPECT_EQ(sections_->values[s][SpectrumValue::peak + 5], 0.0);
    // Only the counts go back to 0; the calibration values and ROI pairs they refer to are left in
    // place.
    EXPECT_EQ(gSetting[s].roicount, 0);
    EXPECT_EQ(gSetting[s].calpoints, 0);
    // Calibration, unit, layout, kind and the ROI pairs stay.
    EXPECT_EQ(sections_->values[s][SpectrumValue::calvl + 1], 2.5);
    EXPECT_STREQ(t.calunit, "ns");
    EXPECT_EQ(gSetting[s].range, 1024u);
    EXPECT_EQ(gSetting[s].active, 5u);
    EXPECT_EQ(sections_->rois[s].pair[0].end, 20u);

    // An input head clears its spectrum too, and keeps the name.
    std::strcpy(sections_->texts[2].cmline[kCmlineName], "A3");
    std::strcpy(sections_->texts[2].cmline[3], "note");
    // [CHN3] is spectrum 2. The head sets the index outright, so the 11 left from the head above
    // has no influence.
    ASSERT_EQ(ReadSettingLine("[CHN3]", &index), 0);
    EXPECT_EQ(Name(2), "A3");
    EXPECT_STREQ(sections_->texts[2].cmline[3], "");
}

TEST_F(SettingLinesTest, LoadingIntoNewSpectraTakesTheNextFreeOne)
{
    // With LoadKind 2 the number in a head is ignored: the spectrum is the old nused, which then
    // grows by one. So [MAP2] goes to 10 and [CHN1] to 11.
    gReader.LoadKind = 2;
    gDef.nused = 10;
    gReader.SectionSkip = 1;
    int index = 0;
    EXPECT_EQ(ReadSettingLine("[MAP2] first", &index), 0);
    EXPECT_EQ(index, 10);
    EXPECT_EQ(ReadSettingLine("[CHN1] second", &index), 0);
    EXPECT_EQ(index, 11);
    EXPECT_EQ(gDef.nused, 12);
    EXPECT_EQ(Name(10), "first");
    EXPECT_EQ(Name(11), "second");
    // In this mode the heads leave SectionSkip as they found it, here the 1 set beforehand.
    EXPECT_EQ(gReader.SectionSkip, 1);

    // With all 64 spectra in use there is no free one, so the head falls back to the last, 63, and
    // nused does not pass 64.
    gDef.nused = 64;
    EXPECT_EQ(ReadSettingLine("[SUM0]", &index), 0);
    EXPECT_EQ(index, 63);
    EXPECT_EQ(gDef.nused, 64);
}

TEST_F(SettingLinesTest, ScalerHeads)
{
    int index = 0;
    // The letter counts from A = 0, so with one scaler module C (2) is skipped and A (0) accepted.
    gShell.ScalerModuleCount = 1;
    ReadSettingLine("[SCALER C]", &index);
    EXPECT_EQ(gReader.ScalerSkip, 1);
    ReadSettingLine("[SCALER A]", &index);
    EXPECT_EQ(gReader.ScalerSkip, 0);

    // Without hardware the settings of the first scaler section are kept.
    gShell.ScalerModuleCount = 0;
    gModuleRecord[0].Absent = 1;
    ReadSettingLine("[SCALER B]", &index);
    EXPECT_EQ(gReader.ScalerModule, 1);
    EXPECT_EQ(gReader.ScalerSkip, 0);
    // The count rises from 0 to 1 although the section is for B, module 1. This happens only while
    // the module record is marked Absent; with Absent 0 below, the same zero count leads to a
    // skip.
    EXPECT_EQ(gShell.ScalerModuleCount, 1);

    gModuleRecord[0].Absent = 0;
    gShell.ScalerModuleCount = 0;
    ReadSettingLine("[SCALER A]", &index);
    EXPECT_EQ(gReader.ScalerSkip, 1);

    // KORV.INI has no scaler sections.
    index = kIniIndex;
    gReader.ScalerSkip = 0;
    EXPECT_EQ(ReadSettingLine("[SCALER x]", &index), 0);
    EXPECT_EQ(gReader.ScalerSkip, 0);
}

// Handler for the key table below. It logs which row fired and for which index in one number: arg
// 3 at index 1 gives "key 301". Returning 0 reports the key as taken.
int RecordKey(SettingLine& line)
{
    Log("key", line.arg * 100 + line.index);
    return 0;
}

// Keys of a skipped section that write its spectrum or module are passed over; server-wide
// keys are still taken; tail keys there are no settings.
TEST_F(SettingLinesTest, ASkippedSectionKeepsItsKeysFromTheirTargets)
{
    // A small table of its own, so that the test depends on stage and target alone and not on the
    // real keys. fmt= is the one row with KeyTarget::Server and must therefore get through a skip.
    const SettingKey rows[] = {
        {"[KORV", KeyStage::ModuleHead, KeyEffect::None, KeyValue::Unchecked, HeadModule},
        {"tagbits=", KeyStage::Module, KeyEffect::Layout, KeyValue::Text, RecordKey, 1},
        {"fmt=", KeyStage::Data, KeyEffect::None, KeyValue::Text, RecordKey, 2, KeyTarget::Server},
        {"roimin=", KeyStage::Spectrum, KeyEffect::None, KeyValue::Text, RecordKey, 3},
        {"cmline1=", KeyStage::Report, KeyEffect::None, KeyValue::Text, RecordKey, 4},
        {"[CHN", KeyStage::SectionHead, KeyEffect::None, KeyValue::Unchecked, HeadInput},
        {"range=", KeyStage::Tail, KeyEffect::Layout, KeyValue::Text, RecordKey, 5},
    };
    // One module with 4 inputs makes both [KORV B] and [CHN6] heads of something the system lacks.
    UseModules(1, {4});
    int index = 0;
    auto line = [&](const char* text) { return MatchSettingLine(rows, std::size(rows), text, &index); };

    EXPECT_EQ(line("[KORV B]"), 0);
    EXPECT_EQ(gReader.SectionSkip, 1);
    EXPECT_EQ(line("tagbits=4"), 0);
    EXPECT_EQ(line("fmt=1"), 0);
    EXPECT_EQ(line("[CHN6]"), 0);
    EXPECT_EQ(line("roimin=5"), 0);
    EXPECT_EQ(line("cmline1=x"), 0);
    // A Tail key in a skipped section answers 1, no setting, while the other keys passed over
    // answer 0.
    EXPECT_EQ(line("range=8"), 1);
    // Only fmt= (arg 2) reached its handler, and at index 0, so the skipped heads did not move the
    // index.
    EXPECT_EQ(DoubleLog(), std::vector<std::string>{"key 200"});

    DoubleLog().clear();
    EXPECT_EQ(line("[CHN2]"), 0);
    EXPECT_EQ(line("roimin=5"), 0);
    EXPECT_EQ(line("range=8"), 0);
    EXPECT_EQ(line("[KORV A]"), 0);
    EXPECT_EQ(line("tagbits=4"), 0);
    // After accepted heads the same keys arrive: roimin= and range= at spectrum 1, tagbits= at
    // module 0. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"key 301", "key 501", "key 100"}));
}

// Keys are compared over their own length, the first match deciding: a row whose key begins
// with the key of an earlier row that takes part in the same mode could never match.
TEST_F(SettingLinesTest, EveryKeyOfTheTableCanMatch)
{
    size_t count = 0;
    const SettingKey* rows = SettingKeyRows(count);
    auto iniOnly = [](KeyStage s) { return s == KeyStage::Startup; };
    auto elsewhere = [](KeyStage s) { return s != KeyStage::Startup; };
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < i; ++j) {
            // An earlier Common row is compared with every later row. Otherwise both rows must be
            // start-up keys or both must not be, since such rows never compete for the same line.
            const bool sameMode = rows[j].stage == KeyStage::Common || (iniOnly(rows[i].stage) && iniOnly(rows[j].stage)) ||
                                  (elsewhere(rows[i].stage) && elsewhere(rows[j].stage));
            // The later key is treated as the line text, so an earlier "[CHN" would hide a later
            // "[CHNA". A key entered twice is found the same way.
            EXPECT_FALSE(sameMode && KeyMatches(rows[i].key, rows[j].key))
                << '"' << rows[i].key << "\" is hidden by \"" << rows[j].key << '"';
        }
}

// Each key of KORV.INI is taken in KORV.INI mode and is no setting anywhere else.
TEST_F(SettingLinesTest, StartupKeysOnlyInKorvIni)
{
    size_t count = 0;
    const SettingKey* rows = SettingKeyRows(count);
    for (size_t i = 0; i < count; ++i) {
        // evaldll= is left out because its value names a library to load; the next test covers it.
        if (rows[i].stage != KeyStage::Startup || std::strcmp(rows[i].key, "evaldll=") == 0) continue;
        // "2" serves as a number, as a list of one value and as a text, so one value fits the
        // varied keys.
        const std::string line = std::string(rows[i].key) + "2";
        bool settingElsewhere = false;
        // A start-up key may also match a row of another stage. Such a line can be a setting in a
        // settings file, so the expected 1 is checked only where no other row matches.
        for (size_t j = 0; j < count; ++j)
            if (rows[j].stage != KeyStage::Startup && KeyMatches(line.c_str(), rows[j].key)) settingElsewhere = true;
        // Both indexes are set afresh for each key, so no line depends on where an earlier one
        // left them.
        int ini = kIniIndex, spectrum = 0;
        EXPECT_EQ(ReadSettingLine(line.c_str(), &ini), 0) << line;
        if (!settingElsewhere) {
            EXPECT_EQ(ReadSettingLine(line.c_str(), &spectrum), 1) << line;
        }
    }
}

TEST_F(SettingLinesTest, EvaldllNamesTheLibraryWithDllAndLoadsIt)
{
    int index = kIniIndex;
    ASSERT_EQ(ReadSettingLine("evaldll=goodeval.so", &index), 0);
    // The extension given in the line is replaced, so goodeval.so is loaded under a name ending in
    // .dll.
    EXPECT_STREQ(gIni.evaldll, kFakeEvalLibrary);
    EXPECT_EQ(EvalDllLoaded.load(), 1u);
    ASSERT_NE(EvalBuf, nullptr);
    int block[3] = {};
    // Calling through the pointer shows that it leads to the entry of the loaded library, which
    // records its arguments.
    EvalBuf(2, 8, 0x5, block, 3);
    EXPECT_EQ(gFakeEvalBufCall[0], 2);
    EXPECT_EQ(gFakeEvalBufCall[2], 0x5);

    // A new "evaldll=" releases the library first; a missing one is reported.
    DoubleLog().clear();
    ReadSettingLine("evaldll=missing", &index);
    EXPECT_TRUE(Logged("FreeEvalLibrary good"));
    EXPECT_TRUE(Logged("LoadEvalLibrary missing.dll"));
    EXPECT_TRUE(Logged("ServerMessageBox missing.dll not found 0"));
    // The flag and the pointer must be cleared together, or a caller could use the entry of a
    // library already released.
    EXPECT_EQ(EvalDllLoaded.load(), 0u);
    EXPECT_EQ(EvalBuf, nullptr);

    // A library without EvalBuf is released and not used.
    DoubleLog().clear();
    ReadSettingLine("evaldll=noentry", &index);
    EXPECT_TRUE(Logged("FreeEvalLibrary other"));
    EXPECT_TRUE(Logged("ServerMessageBox EvalBuf not found 0"));
    // Loading alone is not enough: the flag stays 0 unless the entry point was found too.
    EXPECT_EQ(EvalDllLoaded.load(), 0u);

    // The name is cut to 59 characters before ".dll" replaces its extension.
    const std::string longName(70, 'e');
    ReadSettingLine(("evaldll=" + longName).c_str(), &index);
    // 59 characters plus the 4 of ".dll" give a name of 63.
    EXPECT_EQ(std::string(gIni.evaldll), longName.substr(0, 59) + ".dll");
}

} // namespace
