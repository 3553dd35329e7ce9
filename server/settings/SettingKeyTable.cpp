// The matching order of settings keys and the line interpreter that walks it.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "DataLib.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "SpectrumSections.h"

namespace {

using S = KeyStage;
constexpr KeyTarget Server = KeyTarget::Server;
// What a row changes for a module that acquires (KeyEffect).
constexpr KeyEffect Free = KeyEffect::None;
constexpr KeyEffect Lay = KeyEffect::Layout;
constexpr KeyEffect Hw = KeyEffect::Hardware;

// Keys are compared over their own length, the first match deciding: a key that begins with
// another key must come before it ("fmt=csv" before "fmt=", "calch0=" before "calch").
// Module, data, spectrum, window and report keys take their places between the module heads
// and the section heads, tail keys after the section heads.
constexpr SettingKey kRows[] = {
    {"OK", S::Common, Free, KeyOk, 0},
    {"fastcalib=", S::Common, Free, KeyFastcalib, 0},

    {"devices=", S::Startup, Lay, KeyDevices, 0},
    {"fpgafw=", S::Startup, Hw, KeyStartupText, TextFpgafw},
    {"drfpgafw=", S::Startup, Hw, KeyStartupText, TextDrfpgafw},
    {"tofnum=", S::Startup, Lay, KeyTofnum, 0},
    {"speed=", S::Startup, Hw, KeySpeed, 0},
    {"watchpriority=", S::Startup, Free, KeyStartupInt, IntWatchpriority},
    {"evalpriority=", S::Startup, Free, KeyStartupInt, IntEvalpriority},
    {"blocksize=", S::Startup, Hw, KeyStartupInt, IntBlocksize},
    {"type=", S::Startup, Hw, KeyType, 0},
    {"drtype=", S::Startup, Hw, KeyStartupList, ListDrtype},
    {"factory=", S::Startup, Free, KeyStartupInt, IntFactory},
    {"testonly=", S::Startup, Free, KeyStartupInt, IntTestonly},
    {"folding=", S::Startup, Lay, KeyStartupInt, IntFolding},
    {"lstconv=", S::Startup, Free, KeyStartupInt, IntLstconv},
    {"replver=", S::Startup, Free, KeyStartupInt, IntReplver},
    {"nomessages=", S::Startup, Free, KeyStartupInt, IntNomessages},
    {"updaterate=", S::Startup, Free, KeyUpdaterate, 0},
    {"scupdaterate=", S::Startup, Free, KeyScupdaterate, 0},
    {"extclk=", S::Startup, Hw, KeyStartupList, ListExtclk},
    {"ovenosc=", S::Startup, Hw, KeyStartupList, ListOvenosc},
    {"evaldll=", S::Startup, Lay, KeyEvaldll, 0},
    {"DDR_USE=", S::Startup, Hw, KeyStartupList, ListDdrUse},
    {"DDR_2GB=", S::Startup, Hw, KeyStartupList, ListDdr2gb},
    {"MIN_RATE=", S::Startup, Hw, KeyStartupList, ListMinRate},
    {"TEST_MODE=", S::Startup, Hw, KeyStartupList, ListTestMode},
    {"lowpass=", S::Startup, Hw, KeyStartupInt, IntLowpass},

    {"showstarts=", S::Scaler, Hw, KeyShowstarts, 0, Server},
    {"iplowbyte=", S::Scaler, Free, KeyServerInt, IntIplowbyte, Server},
    {"scwindowx=", S::Scaler, Free, KeyServerInt, IntScwindowx, Server},
    {"scwindowy=", S::Scaler, Free, KeyScwindowy, 0, Server},
    {"scratemeter=", S::Scaler, Free, KeyScratemeter, 0, Server},
    {"sclog=", S::Scaler, Free, KeySclog, 0, Server},
    {"sclogrefresh=", S::Scaler, Free, KeyServerInt, IntSclogrefresh, Server},
    {"[SCALER ", S::Scaler, Free, HeadScaler, 0},

    {"sccontrl=", S::ScalerSection, Hw, KeyScalerWord, WordSccontrl, Server},
    {"scpresetena=", S::ScalerSection, Hw, KeyScalerWord, WordScpresetena, Server},
    {"sctimermode=", S::ScalerSection, Hw, KeyScalerWord, WordSctimermode, Server},
    {"scpolarity=", S::ScalerSection, Hw, KeyScalerWord, WordScpolarity, Server},
    {"scgowatch=", S::ScalerSection, Hw, KeyScalerWord, WordScgowatch, Server},
    {"scstamp=", S::ScalerSection, Hw, KeyScalerWord, WordScstamp, Server},
    {"scarm=", S::ScalerSection, Hw, KeyScalerWord, WordScarm, Server},
    {"scloadena=", S::ScalerSection, Hw, KeyScalerWord, WordScloadena, Server},
    {"sccommongate=", S::ScalerSection, Hw, KeyScalerWord, WordSccommongate, Server},
    {"scgateena=", S::ScalerSection, Hw, KeyScalerWord, WordScgateena, Server},
    {"scgatepol=", S::ScalerSection, Hw, KeyScalerWord, WordScgatepol, Server},
    {"scpreset1=", S::ScalerSection, Hw, KeyScpreset, 0, Server},
    {"scpreset2=", S::ScalerSection, Hw, KeyScpreset, 1, Server},
    {"scoffset1=", S::ScalerSection, Free, KeyScoffset, 0, Server},
    {"scoffset2=", S::ScalerSection, Free, KeyScoffset, 1, Server},
    {"scoffset3=", S::ScalerSection, Free, KeyScoffset, 2, Server},
    {"scoffset4=", S::ScalerSection, Free, KeyScoffset, 3, Server},
    {"scoffset5=", S::ScalerSection, Free, KeyScoffset, 4, Server},
    {"scoffset6=", S::ScalerSection, Free, KeyScoffset, 5, Server},
    {"scname", S::ScalerSection, Free, KeyScname, 0, Server},
    {"scrtime=", S::ScalerSection, Hw, KeyScrtime, 0, Server},
    {"scrtstart=", S::ScalerSection, Hw, KeyScrtstart, 0, Server},
    {"sc#", S::ScalerSection, Hw, KeyScOffsetNumber, 0, Server},
    {"scrmax", S::ScalerSection, Free, KeyScrmax, 0, Server},
    {"scrbar", S::ScalerSection, Free, KeyScrbar, 0, Server},

    {"[KORV", S::ModuleHead, Free, HeadModule, 0},
    {"[DUZIR1", S::ModuleHead, Free, HeadModule, 0},
    {"[VEROR", S::ModuleHead, Free, HeadModule, 0},

    {"lowpass=", S::Module, Hw, KeyStartupInt, IntLowpass, Server},
    {"usexadc=", S::Module, Hw, KeyServerInt, IntUsexadc, Server},
    {"streamstatus=", S::Module, Hw, KeyServerInt, IntStreamstatus, Server},
    {"sequences=", S::Module, Hw, KeySequences, 0},
    {"sysdef=", S::Module, Lay, KeySysdef, 0, Server},
    {"tagbits=", S::Module, Lay, KeyTagbits, 0},
    {"dontcalib=", S::Module, Hw, KeyDontcalib, 0},
    {"rtpreset=", S::Module, Hw, KeyModuleDouble, DoubleTimepreset},
    {"timepreset=", S::Module, Hw, KeyModuleDouble, DoubleTimepreset},
    {"prena=", S::Module, Hw, KeyModuleHex, HexPrena},
    {"sweepmode=", S::Module, Lay, KeySweepmode, 0},
    {"calreg0=", S::Module, Hw, KeyCalreg, 0},
    {"calreg1=", S::Module, Hw, KeyCalreg, 1},
    {"calreg2=", S::Module, Hw, KeyCalreg, 2},
    {"calreg3=", S::Module, Hw, KeyCalreg, 3},
    {"cal80reg0=", S::Module, Hw, KeyCalreg, 4},
    {"cal80reg1=", S::Module, Hw, KeyCalreg, 5},
    {"cal80reg2=", S::Module, Hw, KeyCalreg, 6},
    {"cal80reg3=", S::Module, Hw, KeyCalreg, 7},
    {"swpreset=", S::Module, Hw, KeyModuleDouble, DoubleSwpreset},
    {"syncout=", S::Module, Hw, KeySyncout, 0},
    {"rt_preset=", S::Module, Hw, KeyTimePreset, 0},
    {"lt_preset=", S::Module, Hw, KeyTimePreset, 1},
    {"rt_presetena=", S::Module, Hw, KeyModuleInt, IntRtPresetEna},
    {"lt_presetena=", S::Module, Hw, KeyModuleInt, IntLtPresetEna},
    {"fdac=", S::Module, Hw, KeyModuleHex, HexFdac},
    {"rxdelay=", S::Module, Hw, KeyModuleHex, HexRxdelay},
    {"cycles=", S::Module, Lay, KeyModuleInt, IntCycles},
    {"dac0v=", S::Module, Hw, KeyDacVolts, 0},
    {"dac0v+=", S::Module, Hw, KeyDacVoltsAdd, 0},
    {"dac0=", S::Module, Hw, KeyDacOld, 0},
    {"vdac0=", S::Module, Hw, KeyVdac, 0},
    {"vdac1=", S::Module, Hw, KeyVdac, 1},
    {"vdac2=", S::Module, Hw, KeyVdac, 2},
    {"vdac3=", S::Module, Hw, KeyVdac, 3},
    {"vdac4=", S::Module, Hw, KeyVdac, 4},
    {"vdac5=", S::Module, Hw, KeyVdac, 5},
    {"vdac6=", S::Module, Hw, KeyVdac, 6},
    {"vdac7=", S::Module, Hw, KeyVdac, 7},
    {"dac1v=", S::Module, Hw, KeyDacVolts, 1},
    {"dac1=", S::Module, Hw, KeyDacOld, 1},
    {"dacv=", S::Module, Hw, KeyDacVoltsAll, 0},
    {"dacv+=", S::Module, Hw, KeyDacVoltsAllAdd, 0},
    {"dac2v=", S::Module, Hw, KeyDacVolts, 2},
    {"dac2=", S::Module, Hw, KeyDacOld, 2},
    {"dac3v=", S::Module, Hw, KeyDacVolts, 3},
    {"dac3=", S::Module, Hw, KeyDacOld, 3},
    {"dac4v=", S::Module, Hw, KeyDacVolts, 4},
    {"dac4=", S::Module, Hw, KeyDacOld, 4},
    {"dac5v=", S::Module, Hw, KeyDacVolts, 5},
    {"dac5=", S::Module, Hw, KeyDacOld, 5},
    {"dac6v=", S::Module, Hw, KeyDacVolts, 6},
    {"dac7v=", S::Module, Hw, KeyDacVolts, 7},
    {"bitshift=", S::Module, Lay, KeyBitshift, 0},
    {"evpreset=", S::Module, Hw, KeySpectrumField, FieldEvpreset},
    {"digio=", S::Module, Hw, KeyDigio, 0, Server},
    {"digval=", S::Module, Free, KeyDigio, 1, Server},

    {"savedata=", S::Data, Hw, KeySavedata, 0, Server},
    {"datname=", S::Data, Free, KeyDatname, 1},
    {"datname2=", S::Data, Free, KeyDatname, 2},
    {"datname3=", S::Data, Free, KeyDatname, 3},
    {"datname4=", S::Data, Free, KeyDatname, 4},
    {"datname5=", S::Data, Free, KeyDatname, 5},
    {"datname6=", S::Data, Free, KeyDatname, 6},
    {"datname7=", S::Data, Free, KeyDatname, 7},
    {"datname8=", S::Data, Free, KeyDatname, 8},
    {"fmt=asc", S::Data, Free, KeyFmt, 0, Server},
    {"fmt=csv", S::Data, Free, KeyFmt, 2, Server},
    {"fmt=dat", S::Data, Free, KeyFmt, 1, Server},
    {"fmt=", S::Data, Free, KeyFmt, kFormatNumber, Server},
    {"lumfmt=asc", S::Data, Hw, KeyLumfmt, 0, Server},
    {"lumfmt=dat", S::Data, Hw, KeyLumfmt, 1, Server},
    {"lumfmt=csv", S::Data, Hw, KeyLumfmt, 2, Server},
    {"lumfmt=", S::Data, Hw, KeyLumfmt, kFormatNumber, Server},
    {"sephead=", S::Data, Free, KeySephead, 0, Server},
    {"autoinc=", S::Data, Free, KeyAutoinc, 0, Server},
    {"smoothpts=", S::Data, Free, KeySmoothpts, 0, Server},

    {"cftfak=", S::Spectrum, Lay, KeySpectrumField, FieldCftfak},
    {"roimin=", S::Spectrum, Free, KeySpectrumField, FieldRoimin},
    {"roimax=", S::Spectrum, Free, KeySpectrumField, FieldRoimax},
    {"roi=", S::Spectrum, Free, KeyRoi, 0},
    {"peak=", S::Spectrum, Free, KeyPeak, 0},
    {"sntofs0=", S::Spectrum, Lay, KeySntofs0, 0, Server},
    {"condition=", S::Spectrum, Lay, KeyCondition, 0, Server},
    {"polyroi=", S::Spectrum, Free, KeyShapedRoi, 3},
    {"circleroi=", S::Spectrum, Free, KeyShapedRoi, 4},
    {"ringroi=", S::Spectrum, Free, KeyShapedRoi, 5},
    {"pieroi=", S::Spectrum, Free, KeyShapedRoi, 6},
    {"nextseg", S::Spectrum, Free, KeyNextseg, 0},
    {"point=", S::Spectrum, Free, KeyPoint, 0},
    {"fstchan=", S::Spectrum, Hw, KeyFstchan, 0},
    {"lstchan=", S::Spectrum, Hw, KeyLstchan, 0},
    {"holdafter=", S::Spectrum, Hw, KeyModuleDouble, DoubleHoldafter},
    {"caluse=", S::Spectrum, Free, KeySpectrumField, FieldCaluse},
    {"calch0=", S::Spectrum, Free, KeyCalPoint, CalCh0},
    {"calvl0=", S::Spectrum, Free, KeyCalPoint, CalVl0},
    {"calch1=", S::Spectrum, Free, KeyCalPoint, CalCh1},
    {"calvl1=", S::Spectrum, Free, KeyCalPoint, CalVl1},
    {"calch", S::Spectrum, Free, KeyCalPoint, CalChIndexed},
    {"calvl", S::Spectrum, Free, KeyCalPoint, CalVlIndexed},
    {"caloff=", S::Spectrum, Free, KeyCalValue, SpectrumValue::caloff},
    {"calfact=", S::Spectrum, Free, KeyCalValue, SpectrumValue::calfact},
    {"calfact2=", S::Spectrum, Free, KeyCalValue, SpectrumValue::calfact2},
    {"calfact3=", S::Spectrum, Free, KeyCalValue, SpectrumValue::calfact3},
    {"calunit=", S::Spectrum, Free, KeyCalunit, 0},

    {"wndwidth=", S::Window, Free, KeyWindow, WindowWidth},
    {"wndheight=", S::Window, Free, KeyWindow, WindowHeight},
    {"wndposx=", S::Window, Free, KeyWindow, WindowPosX},
    {"wndposy=", S::Window, Free, KeyWindow, WindowPosY},

    {"cmline0=", S::Report, Free, KeyComment, 0},
    {"cmline1=", S::Report, Free, KeyComment, 1},
    {"cmline2=", S::Report, Free, KeyComment, 2},
    {"cmline3=", S::Report, Free, KeyComment, 3},
    {"cmline4=", S::Report, Free, KeyComment, 4},
    {"cmline5=", S::Report, Free, KeyComment, 5},
    {"cmline6=", S::Report, Free, KeyComment, 6},
    {"cmline7=", S::Report, Free, KeyComment, 7},
    {"cmline8=", S::Report, Free, KeyComment, 8},
    {"cmline9=", S::Report, Free, KeyComment, 9},
    {"cmlin10=", S::Report, Free, KeyComment, 10},
    {"cmlin11=", S::Report, Free, KeyComment, 11},
    {"cmlin12=", S::Report, Free, KeyComment, 12},
    {"REALTIME: ", S::Report, Hw, KeyReport, ReportRealtime},
    {"SWEEPS: ", S::Report, Hw, KeyReport, ReportSweeps},
    {"STARTS: ", S::Report, Hw, KeyReport, ReportStarts},
    {"lastrun=", S::Report, Free, KeyLastrun, 0, Server},
    {"numruns=", S::Report, Free, KeyNumruns, 0, Server},

    {"[CHN", S::SectionHead, Free, HeadInput, 0},
    {"[ADC", S::SectionHead, Free, HeadAdc, 0},
    {"[MAP", S::SectionHead, Lay, HeadDerived, 0},
    {"[POS", S::SectionHead, Lay, HeadDerived, 0},
    {"[DIF", S::SectionHead, Lay, HeadDerived, 0},
    {"[SUM", S::SectionHead, Lay, HeadDerived, 0},
    {"[COP", S::SectionHead, Lay, HeadDerived, 0},
    {"[SCA", S::SectionHead, Lay, HeadDerived, 0},
    {"[SW_", S::SectionHead, Lay, HeadDerived, 0},
    {"[TDAT", S::SectionHead, Free, HeadDataBlock, 0},
    {"[DATA", S::SectionHead, Free, HeadDataBlock, 0},
    {"[CDAT", S::SectionHead, Free, HeadDataBlock, 1},

    {"range=", S::Tail, Lay, KeySpectrumField, FieldRange},
    {"periods=", S::Tail, Hw, KeyModuleInt, IntPeriods},
    {"active=", S::Tail, Lay, KeyActive, 0},
    {"param=", S::Tail, Lay, KeySpectrumField, FieldParam},
    {"xdim=", S::Tail, Lay, KeySpectrumField, FieldXdim},
    {"xoffset=", S::Tail, Lay, KeySpectrumField, FieldXoffset},
    {"yoffset=", S::Tail, Lay, KeySpectrumField, FieldYoffset},
    {"lumname=", S::Tail, Free, KeyLumName, 0, Server},
    {"pushname", S::Tail, Free, KeyLumName, 0, Server},
    {"popname", S::Tail, Free, KeyLumName, 0, Server},
};

constexpr bool StagesInOrder()
{
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i].stage < kRows[i - 1].stage) return false;
    return true;
}
static_assert(StagesInOrder(), "the key table is sorted by stage");

bool StageTakesPart(S stage, int index)
{
    if (stage == S::Common) return true;
    if (stage == S::Startup) return index == kIniIndex;
    if (index == kIniIndex) return false;
    if (stage == S::ScalerSection) return !gReader.ScalerSkip;
    return true;
}

bool SkippedInSection(const SettingKey& row, int32_t sectionSkip)
{
    return sectionSkip && row.stage >= S::Module && row.stage <= S::Report && row.target == KeyTarget::Section;
}

} // namespace

const SettingKey* SettingKeyRows(size_t& count)
{
    count = std::size(kRows);
    return kRows;
}

int ReadSettingLine(const char* text, int* index)
{
    // A line that changes the data or acquisition settings publishes them at once, whichever
    // way it came (control file, settings file, data-file header, another program): the
    // library's copy is what a client that reconnects hands back with WM_COMMAND 139.
    const DatSetting dat = gDat;
    TAVSetting tav[kMaxModules];
    std::copy(std::begin(gTav), std::end(gTav), tav);
    TimeBaseBits timeBase = TakeTimeBaseBits();
    const int result = MatchSettingLine(kRows, std::size(kRows), text, index);
    if (gReader.FileDepth == 0) FollowTimeBaseBits(timeBase);
    if (std::memcmp(&dat, &gDat, sizeof dat) != 0) PublishDatSetting();
    if (std::memcmp(tav, gTav, sizeof tav) != 0) PublishTavSettings(ModuleCount());
    return result;
}

const SettingKey* FindSettingKey(const char* text, int index)
{
    if (!text || text[0] == '\0' || text[0] == ';') return nullptr;
    if (index < kIniIndex || index >= kMaxSpectra) index = 0;
    for (const SettingKey& row : kRows)
        if (StageTakesPart(row.stage, index) && KeyMatches(text, row.key)) return &row;
    return nullptr;
}

int MatchSettingLine(const SettingKey* rows, size_t count, const char* text, int* index)
{
    return MatchSettingLine(rows, count, text, index, gReader.SectionSkip);
}

int MatchSettingLine(const SettingKey* rows, size_t count, const char* text, int* index, const int32_t& sectionSkip)
{
    if (!index) return 0;
    if (*index < kIniIndex || *index >= kMaxSpectra) *index = 0;
    if (text[0] == ';') return 0;
    if (text[0] == '\0') return -1;

    const int devices = ModuleCount();
    SettingLine line{text, text, *index, *index >= 0 ? *index % devices : 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const SettingKey& row = rows[i];
        if (!StageTakesPart(row.stage, *index) || !KeyMatches(text, row.key)) continue;
        if (row.stage == S::Tail && sectionSkip) return 1;
        if (SkippedInSection(row, sectionSkip)) return 0;
        line.value = text + std::strlen(row.key);
        line.arg = row.arg;
        const int result = row.handler(line);
        if (result != kKeyGoOn) return result;
    }
    // Lines of KORV.INI that are no start-up keys are passed over, never run.
    return *index == kIniIndex ? 0 : 1;
}
