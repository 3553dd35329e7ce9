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

// Keys are compared over their own length, the first match deciding: a key that begins with
// another key must come before it ("fmt=csv" before "fmt=", "calch0=" before "calch").
// Module, data, spectrum, window and report keys take their places between the module heads
// and the section heads, tail keys after the section heads.
constexpr SettingKey kRows[] = {
    {"OK", S::Common, KeyOk, 0},
    {"fastcalib=", S::Common, KeyFastcalib, 0},

    {"devices=", S::Startup, KeyDevices, 0},
    {"fpgafw=", S::Startup, KeyStartupText, TextFpgafw},
    {"drfpgafw=", S::Startup, KeyStartupText, TextDrfpgafw},
    {"tofnum=", S::Startup, KeyTofnum, 0},
    {"speed=", S::Startup, KeySpeed, 0},
    {"watchpriority=", S::Startup, KeyStartupInt, IntWatchpriority},
    {"evalpriority=", S::Startup, KeyStartupInt, IntEvalpriority},
    {"blocksize=", S::Startup, KeyStartupInt, IntBlocksize},
    {"type=", S::Startup, KeyType, 0},
    {"drtype=", S::Startup, KeyStartupList, ListDrtype},
    {"factory=", S::Startup, KeyStartupInt, IntFactory},
    {"testonly=", S::Startup, KeyStartupInt, IntTestonly},
    {"folding=", S::Startup, KeyStartupInt, IntFolding},
    {"lstconv=", S::Startup, KeyStartupInt, IntLstconv},
    {"replver=", S::Startup, KeyStartupInt, IntReplver},
    {"nomessages=", S::Startup, KeyStartupInt, IntNomessages},
    {"updaterate=", S::Startup, KeyUpdaterate, 0},
    {"scupdaterate=", S::Startup, KeyScupdaterate, 0},
    {"extclk=", S::Startup, KeyStartupList, ListExtclk},
    {"ovenosc=", S::Startup, KeyStartupList, ListOvenosc},
    {"evaldll=", S::Startup, KeyEvaldll, 0},
    {"DDR_USE=", S::Startup, KeyStartupList, ListDdrUse},
    {"DDR_2GB=", S::Startup, KeyStartupList, ListDdr2gb},
    {"MIN_RATE=", S::Startup, KeyStartupList, ListMinRate},
    {"TEST_MODE=", S::Startup, KeyStartupList, ListTestMode},
    {"lowpass=", S::Startup, KeyStartupInt, IntLowpass},

    {"showstarts=", S::Scaler, KeyShowstarts, 0, Server},
    {"iplowbyte=", S::Scaler, KeyServerInt, IntIplowbyte, Server},
    {"scwindowx=", S::Scaler, KeyServerInt, IntScwindowx, Server},
    {"scwindowy=", S::Scaler, KeyScwindowy, 0, Server},
    {"scratemeter=", S::Scaler, KeyScratemeter, 0, Server},
    {"sclog=", S::Scaler, KeySclog, 0, Server},
    {"sclogrefresh=", S::Scaler, KeyServerInt, IntSclogrefresh, Server},
    {"[SCALER ", S::Scaler, HeadScaler, 0},

    {"sccontrl=", S::ScalerSection, KeyScalerWord, WordSccontrl, Server},
    {"scpresetena=", S::ScalerSection, KeyScalerWord, WordScpresetena, Server},
    {"sctimermode=", S::ScalerSection, KeyScalerWord, WordSctimermode, Server},
    {"scpolarity=", S::ScalerSection, KeyScalerWord, WordScpolarity, Server},
    {"scgowatch=", S::ScalerSection, KeyScalerWord, WordScgowatch, Server},
    {"scstamp=", S::ScalerSection, KeyScalerWord, WordScstamp, Server},
    {"scarm=", S::ScalerSection, KeyScalerWord, WordScarm, Server},
    {"scloadena=", S::ScalerSection, KeyScalerWord, WordScloadena, Server},
    {"sccommongate=", S::ScalerSection, KeyScalerWord, WordSccommongate, Server},
    {"scgateena=", S::ScalerSection, KeyScalerWord, WordScgateena, Server},
    {"scgatepol=", S::ScalerSection, KeyScalerWord, WordScgatepol, Server},
    {"scpreset1=", S::ScalerSection, KeyScpreset, 0, Server},
    {"scpreset2=", S::ScalerSection, KeyScpreset, 1, Server},
    {"scoffset1=", S::ScalerSection, KeyScoffset, 0, Server},
    {"scoffset2=", S::ScalerSection, KeyScoffset, 1, Server},
    {"scoffset3=", S::ScalerSection, KeyScoffset, 2, Server},
    {"scoffset4=", S::ScalerSection, KeyScoffset, 3, Server},
    {"scoffset5=", S::ScalerSection, KeyScoffset, 4, Server},
    {"scoffset6=", S::ScalerSection, KeyScoffset, 5, Server},
    {"scname", S::ScalerSection, KeyScname, 0, Server},
    {"scrtime=", S::ScalerSection, KeyScrtime, 0, Server},
    {"scrtstart=", S::ScalerSection, KeyScrtstart, 0, Server},
    {"sc#", S::ScalerSection, KeyScOffsetNumber, 0, Server},
    {"scrmax", S::ScalerSection, KeyScrmax, 0, Server},
    {"scrbar", S::ScalerSection, KeyScrbar, 0, Server},

    {"[KORV", S::ModuleHead, HeadModule, 0},
    {"[DUZIR1", S::ModuleHead, HeadModule, 0},
    {"[VEROR", S::ModuleHead, HeadModule, 0},

    {"lowpass=", S::Module, KeyStartupInt, IntLowpass, Server},
    {"usexadc=", S::Module, KeyServerInt, IntUsexadc, Server},
    {"streamstatus=", S::Module, KeyServerInt, IntStreamstatus, Server},
    {"sequences=", S::Module, KeySequences, 0},
    {"sysdef=", S::Module, KeySysdef, 0, Server},
    {"tagbits=", S::Module, KeyTagbits, 0},
    {"dontcalib=", S::Module, KeyDontcalib, 0},
    {"rtpreset=", S::Module, KeyModuleDouble, DoubleTimepreset},
    {"timepreset=", S::Module, KeyModuleDouble, DoubleTimepreset},
    {"prena=", S::Module, KeyModuleHex, HexPrena},
    {"sweepmode=", S::Module, KeySweepmode, 0},
    {"calreg0=", S::Module, KeyCalreg, 0},
    {"calreg1=", S::Module, KeyCalreg, 1},
    {"calreg2=", S::Module, KeyCalreg, 2},
    {"calreg3=", S::Module, KeyCalreg, 3},
    {"cal80reg0=", S::Module, KeyCalreg, 4},
    {"cal80reg1=", S::Module, KeyCalreg, 5},
    {"cal80reg2=", S::Module, KeyCalreg, 6},
    {"cal80reg3=", S::Module, KeyCalreg, 7},
    {"swpreset=", S::Module, KeyModuleDouble, DoubleSwpreset},
    {"syncout=", S::Module, KeySyncout, 0},
    {"rt_preset=", S::Module, KeyTimePreset, 0},
    {"lt_preset=", S::Module, KeyTimePreset, 1},
    {"rt_presetena=", S::Module, KeyModuleInt, IntRtPresetEna},
    {"lt_presetena=", S::Module, KeyModuleInt, IntLtPresetEna},
    {"fdac=", S::Module, KeyModuleHex, HexFdac},
    {"rxdelay=", S::Module, KeyModuleHex, HexRxdelay},
    {"cycles=", S::Module, KeyModuleInt, IntCycles},
    {"dac0v=", S::Module, KeyDacVolts, 0},
    {"dac0v+=", S::Module, KeyDacVoltsAdd, 0},
    {"dac0=", S::Module, KeyDacOld, 0},
    {"vdac0=", S::Module, KeyVdac, 0},
    {"vdac1=", S::Module, KeyVdac, 1},
    {"vdac2=", S::Module, KeyVdac, 2},
    {"vdac3=", S::Module, KeyVdac, 3},
    {"vdac4=", S::Module, KeyVdac, 4},
    {"vdac5=", S::Module, KeyVdac, 5},
    {"vdac6=", S::Module, KeyVdac, 6},
    {"vdac7=", S::Module, KeyVdac, 7},
    {"dac1v=", S::Module, KeyDacVolts, 1},
    {"dac1=", S::Module, KeyDacOld, 1},
    {"dacv=", S::Module, KeyDacVoltsAll, 0},
    {"dacv+=", S::Module, KeyDacVoltsAllAdd, 0},
    {"dac2v=", S::Module, KeyDacVolts, 2},
    {"dac2=", S::Module, KeyDacOld, 2},
    {"dac3v=", S::Module, KeyDacVolts, 3},
    {"dac3=", S::Module, KeyDacOld, 3},
    {"dac4v=", S::Module, KeyDacVolts, 4},
    {"dac4=", S::Module, KeyDacOld, 4},
    {"dac5v=", S::Module, KeyDacVolts, 5},
    {"dac5=", S::Module, KeyDacOld, 5},
    {"dac6v=", S::Module, KeyDacVolts, 6},
    {"dac7v=", S::Module, KeyDacVolts, 7},
    {"bitshift=", S::Module, KeyBitshift, 0},
    {"evpreset=", S::Module, KeySpectrumField, FieldEvpreset},
    {"digio=", S::Module, KeyDigio, 0, Server},
    {"digval=", S::Module, KeyDigio, 1, Server},

    {"savedata=", S::Data, KeySavedata, 0, Server},
    {"datname=", S::Data, KeyDatname, 1},
    {"datname2=", S::Data, KeyDatname, 2},
    {"datname3=", S::Data, KeyDatname, 3},
    {"datname4=", S::Data, KeyDatname, 4},
    {"datname5=", S::Data, KeyDatname, 5},
    {"datname6=", S::Data, KeyDatname, 6},
    {"datname7=", S::Data, KeyDatname, 7},
    {"datname8=", S::Data, KeyDatname, 8},
    {"fmt=asc", S::Data, KeyFmt, 0, Server},
    {"fmt=csv", S::Data, KeyFmt, 2, Server},
    {"fmt=dat", S::Data, KeyFmt, 1, Server},
    {"fmt=", S::Data, KeyFmt, kFormatNumber, Server},
    {"lumfmt=asc", S::Data, KeyLumfmt, 0, Server},
    {"lumfmt=dat", S::Data, KeyLumfmt, 1, Server},
    {"lumfmt=csv", S::Data, KeyLumfmt, 2, Server},
    {"lumfmt=", S::Data, KeyLumfmt, kFormatNumber, Server},
    {"sephead=", S::Data, KeySephead, 0, Server},
    {"autoinc=", S::Data, KeyAutoinc, 0, Server},
    {"smoothpts=", S::Data, KeySmoothpts, 0, Server},

    {"cftfak=", S::Spectrum, KeySpectrumField, FieldCftfak},
    {"roimin=", S::Spectrum, KeySpectrumField, FieldRoimin},
    {"roimax=", S::Spectrum, KeySpectrumField, FieldRoimax},
    {"roi=", S::Spectrum, KeyRoi, 0},
    {"peak=", S::Spectrum, KeyPeak, 0},
    {"sntofs0=", S::Spectrum, KeySntofs0, 0, Server},
    {"condition=", S::Spectrum, KeyCondition, 0, Server},
    {"polyroi=", S::Spectrum, KeyShapedRoi, 3},
    {"circleroi=", S::Spectrum, KeyShapedRoi, 4},
    {"ringroi=", S::Spectrum, KeyShapedRoi, 5},
    {"pieroi=", S::Spectrum, KeyShapedRoi, 6},
    {"nextseg", S::Spectrum, KeyNextseg, 0},
    {"point=", S::Spectrum, KeyPoint, 0},
    {"fstchan=", S::Spectrum, KeyFstchan, 0},
    {"lstchan=", S::Spectrum, KeyLstchan, 0},
    {"holdafter=", S::Spectrum, KeyModuleDouble, DoubleHoldafter},
    {"caluse=", S::Spectrum, KeySpectrumField, FieldCaluse},
    {"calch0=", S::Spectrum, KeyCalPoint, CalCh0},
    {"calvl0=", S::Spectrum, KeyCalPoint, CalVl0},
    {"calch1=", S::Spectrum, KeyCalPoint, CalCh1},
    {"calvl1=", S::Spectrum, KeyCalPoint, CalVl1},
    {"calch", S::Spectrum, KeyCalPoint, CalChIndexed},
    {"calvl", S::Spectrum, KeyCalPoint, CalVlIndexed},
    {"caloff=", S::Spectrum, KeyCalValue, SpectrumValue::caloff},
    {"calfact=", S::Spectrum, KeyCalValue, SpectrumValue::calfact},
    {"calfact2=", S::Spectrum, KeyCalValue, SpectrumValue::calfact2},
    {"calfact3=", S::Spectrum, KeyCalValue, SpectrumValue::calfact3},
    {"calunit=", S::Spectrum, KeyCalunit, 0},

    {"wndwidth=", S::Window, KeyWindow, WindowWidth},
    {"wndheight=", S::Window, KeyWindow, WindowHeight},
    {"wndposx=", S::Window, KeyWindow, WindowPosX},
    {"wndposy=", S::Window, KeyWindow, WindowPosY},

    {"cmline0=", S::Report, KeyComment, 0},
    {"cmline1=", S::Report, KeyComment, 1},
    {"cmline2=", S::Report, KeyComment, 2},
    {"cmline3=", S::Report, KeyComment, 3},
    {"cmline4=", S::Report, KeyComment, 4},
    {"cmline5=", S::Report, KeyComment, 5},
    {"cmline6=", S::Report, KeyComment, 6},
    {"cmline7=", S::Report, KeyComment, 7},
    {"cmline8=", S::Report, KeyComment, 8},
    {"cmline9=", S::Report, KeyComment, 9},
    {"cmlin10=", S::Report, KeyComment, 10},
    {"cmlin11=", S::Report, KeyComment, 11},
    {"cmlin12=", S::Report, KeyComment, 12},
    {"REALTIME: ", S::Report, KeyReport, ReportRealtime},
    {"SWEEPS: ", S::Report, KeyReport, ReportSweeps},
    {"STARTS: ", S::Report, KeyReport, ReportStarts},
    {"lastrun=", S::Report, KeyLastrun, 0, Server},
    {"numruns=", S::Report, KeyNumruns, 0, Server},

    {"[CHN", S::SectionHead, HeadInput, 0},
    {"[ADC", S::SectionHead, HeadAdc, 0},
    {"[MAP", S::SectionHead, HeadDerived, 0},
    {"[POS", S::SectionHead, HeadDerived, 0},
    {"[DIF", S::SectionHead, HeadDerived, 0},
    {"[SUM", S::SectionHead, HeadDerived, 0},
    {"[COP", S::SectionHead, HeadDerived, 0},
    {"[SCA", S::SectionHead, HeadDerived, 0},
    {"[SW_", S::SectionHead, HeadDerived, 0},
    {"[TDAT", S::SectionHead, HeadDataBlock, 0},
    {"[DATA", S::SectionHead, HeadDataBlock, 0},
    {"[CDAT", S::SectionHead, HeadDataBlock, 1},

    {"range=", S::Tail, KeySpectrumField, FieldRange},
    {"periods=", S::Tail, KeyModuleInt, IntPeriods},
    {"active=", S::Tail, KeyActive, 0},
    {"param=", S::Tail, KeySpectrumField, FieldParam},
    {"xdim=", S::Tail, KeySpectrumField, FieldXdim},
    {"xoffset=", S::Tail, KeySpectrumField, FieldXoffset},
    {"yoffset=", S::Tail, KeySpectrumField, FieldYoffset},
    {"lumname=", S::Tail, KeyLumName, 0, Server},
    {"pushname", S::Tail, KeyLumName, 0, Server},
    {"popname", S::Tail, KeyLumName, 0, Server},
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
