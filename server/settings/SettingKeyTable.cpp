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
// Marks a setting of the whole server. SkippedInSection asks for KeyTarget::Section, so a Server
// row such as "digio=" or "fmt=" is still applied while the keys of a skipped section are passed
// over. Tail rows are the exception: MatchSettingLine turns them away in a skipped section without
// looking at the target.
constexpr KeyTarget Server = KeyTarget::Server;
// What a row changes for a module that acquires (KeyEffect).
constexpr KeyEffect Free = KeyEffect::None;
// For rows such as "range=", "tofnum=" and "sweepmode=". The matcher itself never looks at the
// effect; it travels with the row to whoever gets it from FindSettingKey or SettingKeyRows.
constexpr KeyEffect Lay = KeyEffect::Layout;
constexpr KeyEffect Hw = KeyEffect::Hardware;
// What a row's value is (KeyValue), in short.
namespace V {
// For "OK" and the section heads. The head handlers read the rest of the line themselves, since it
// can hold a letter, a number, a bracket and a name at once.
constexpr KeyValue Any = KeyValue::Unchecked;
// The key is the whole setting, as in "fmt=csv", "nextseg" or "popname"; which variant was meant
// reaches the handler through the row's last number, 2 for "fmt=csv".
constexpr KeyValue Nothing = KeyValue::Nothing;
constexpr KeyValue Text = KeyValue::Text;
constexpr KeyValue Int = KeyValue::Int;
constexpr KeyValue Unsigned = KeyValue::Unsigned;
constexpr KeyValue U64 = KeyValue::Unsigned64;
constexpr KeyValue Hex = KeyValue::Hex;
constexpr KeyValue Dbl = KeyValue::Double;
constexpr KeyValue DoubleNote = KeyValue::DoubleNote;
constexpr KeyValue List = KeyValue::IntList;
constexpr KeyValue IntPair = KeyValue::IntPair;
constexpr KeyValue HexPair = KeyValue::HexPair;
// The number of points of a shaped ROI with a name behind it. KeyShapedRoi scans the number from
// the value, while BeginShapedRoi looks for the ';' in the full line.
constexpr KeyValue IntNamed = KeyValue::IntNamed;
// The key stops before the index digit: "scname3=abc" matches "scname" and leaves "3=abc" as
// value. The handlers of the three HexIndex kinds read the full line at fixed places, digit at 6,
// '=' at 7, value from 8, so their keys must stay six characters long.
constexpr KeyValue HexIndexText = KeyValue::HexIndexText;
constexpr KeyValue HexIndexDouble = KeyValue::HexIndexDouble;
constexpr KeyValue HexIndexInt = KeyValue::HexIndexInt;
// As with the indexed scaler keys, the number belongs to the value: "calch2=5" matches "calch" and
// leaves "2=5". Points 0 and 1 have rows of their own further up, which match first.
constexpr KeyValue PointDouble = KeyValue::PointDouble;
// For "sc#05=12" the value is "05=12". KeyScOffsetNumber takes the two digits at positions 3 and 4
// of the full line and the number from position 6, and so changes offset 4 of the list.
constexpr KeyValue CounterDouble = KeyValue::CounterDouble;
} // namespace V

// Keys are compared over their own length, the first match deciding: a key that begins with
// another key must come before it ("fmt=csv" before "fmt=", "calch0=" before "calch").
// Module, data, spectrum, window and report keys take their places between the module heads
// and the section heads, tail keys after the section heads.
constexpr SettingKey kRows[] = {
    {"OK", S::Common, Free, V::Any, KeyOk, 0},
    {"fastcalib=", S::Common, Free, V::Int, KeyFastcalib, 0},

    {"devices=", S::Startup, Lay, V::Int, KeyDevices, 0},
    {"fpgafw=", S::Startup, Hw, V::Text, KeyStartupText, TextFpgafw},
    {"drfpgafw=", S::Startup, Hw, V::Text, KeyStartupText, TextDrfpgafw},
    {"tofnum=", S::Startup, Lay, V::List, KeyTofnum, 0},
    {"speed=", S::Startup, Hw, V::List, KeySpeed, 0},
    {"watchpriority=", S::Startup, Free, V::Int, KeyStartupInt, IntWatchpriority},
    {"evalpriority=", S::Startup, Free, V::Int, KeyStartupInt, IntEvalpriority},
    {"blocksize=", S::Startup, Hw, V::Int, KeyStartupInt, IntBlocksize},
    {"type=", S::Startup, Hw, V::List, KeyType, 0},
    {"drtype=", S::Startup, Hw, V::List, KeyStartupList, ListDrtype},
    {"factory=", S::Startup, Free, V::Int, KeyStartupInt, IntFactory},
    {"testonly=", S::Startup, Free, V::Int, KeyStartupInt, IntTestonly},
    {"folding=", S::Startup, Lay, V::Int, KeyStartupInt, IntFolding},
    {"lstconv=", S::Startup, Free, V::Int, KeyStartupInt, IntLstconv},
    {"replver=", S::Startup, Free, V::Int, KeyStartupInt, IntReplver},
    {"nomessages=", S::Startup, Free, V::Int, KeyStartupInt, IntNomessages},
    {"updaterate=", S::Startup, Free, V::Int, KeyUpdaterate, 0},
    {"scupdaterate=", S::Startup, Free, V::Int, KeyScupdaterate, 0},
    {"extclk=", S::Startup, Hw, V::List, KeyStartupList, ListExtclk},
    {"ovenosc=", S::Startup, Hw, V::List, KeyStartupList, ListOvenosc},
    {"evaldll=", S::Startup, Lay, V::Text, KeyEvaldll, 0},
    {"DDR_USE=", S::Startup, Hw, V::List, KeyStartupList, ListDdrUse},
    {"DDR_2GB=", S::Startup, Hw, V::List, KeyStartupList, ListDdr2gb},
    {"MIN_RATE=", S::Startup, Hw, V::List, KeyStartupList, ListMinRate},
    {"TEST_MODE=", S::Startup, Hw, V::List, KeyStartupList, ListTestMode},
    {"lowpass=", S::Startup, Hw, V::Int, KeyStartupInt, IntLowpass},

    {"showstarts=", S::Scaler, Hw, V::Int, KeyShowstarts, 0, Server},
    {"iplowbyte=", S::Scaler, Free, V::Int, KeyServerInt, IntIplowbyte, Server},
    {"scwindowx=", S::Scaler, Free, V::Int, KeyServerInt, IntScwindowx, Server},
    {"scwindowy=", S::Scaler, Free, V::Int, KeyScwindowy, 0, Server},
    {"scratemeter=", S::Scaler, Free, V::Int, KeyScratemeter, 0, Server},
    {"sclog=", S::Scaler, Free, V::Hex, KeySclog, 0, Server},
    {"sclogrefresh=", S::Scaler, Free, V::Int, KeyServerInt, IntSclogrefresh, Server},
    {"[SCALER ", S::Scaler, Free, V::Any, HeadScaler, 0},

    {"sccontrl=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordSccontrl, Server},
    {"scpresetena=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScpresetena, Server},
    {"sctimermode=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordSctimermode, Server},
    {"scpolarity=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScpolarity, Server},
    {"scgowatch=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScgowatch, Server},
    {"scstamp=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScstamp, Server},
    {"scarm=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScarm, Server},
    {"scloadena=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScloadena, Server},
    {"sccommongate=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordSccommongate, Server},
    {"scgateena=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScgateena, Server},
    {"scgatepol=", S::ScalerSection, Hw, V::Hex, KeyScalerWord, WordScgatepol, Server},
    {"scpreset1=", S::ScalerSection, Hw, V::U64, KeyScpreset, 0, Server},
    {"scpreset2=", S::ScalerSection, Hw, V::U64, KeyScpreset, 1, Server},
    {"scoffset1=", S::ScalerSection, Free, V::Dbl, KeyScoffset, 0, Server},
    {"scoffset2=", S::ScalerSection, Free, V::Dbl, KeyScoffset, 1, Server},
    {"scoffset3=", S::ScalerSection, Free, V::Dbl, KeyScoffset, 2, Server},
    {"scoffset4=", S::ScalerSection, Free, V::Dbl, KeyScoffset, 3, Server},
    {"scoffset5=", S::ScalerSection, Free, V::Dbl, KeyScoffset, 4, Server},
    {"scoffset6=", S::ScalerSection, Free, V::Dbl, KeyScoffset, 5, Server},
    {"scname", S::ScalerSection, Free, V::HexIndexText, KeyScname, 0, Server},
    {"scrtime=", S::ScalerSection, Hw, V::Dbl, KeyScrtime, 0, Server},
    {"scrtstart=", S::ScalerSection, Hw, V::DoubleNote, KeyScrtstart, 0, Server},
    {"sc#", S::ScalerSection, Hw, V::CounterDouble, KeyScOffsetNumber, 0, Server},
    {"scrmax", S::ScalerSection, Free, V::HexIndexDouble, KeyScrmax, 0, Server},
    {"scrbar", S::ScalerSection, Free, V::HexIndexInt, KeyScrbar, 0, Server},

    {"[KORV", S::ModuleHead, Free, V::Any, HeadModule, 0},
    {"[DUZIR1", S::ModuleHead, Free, V::Any, HeadModule, 0},
    {"[VEROR", S::ModuleHead, Free, V::Any, HeadModule, 0},

    {"lowpass=", S::Module, Hw, V::Int, KeyStartupInt, IntLowpass, Server},
    {"usexadc=", S::Module, Hw, V::Int, KeyServerInt, IntUsexadc, Server},
    {"streamstatus=", S::Module, Hw, V::Int, KeyServerInt, IntStreamstatus, Server},
    {"sequences=", S::Module, Hw, V::Int, KeySequences, 0},
    {"sysdef=", S::Module, Lay, V::Hex, KeySysdef, 0, Server},
    {"tagbits=", S::Module, Lay, V::Int, KeyTagbits, 0},
    {"dontcalib=", S::Module, Hw, V::Int, KeyDontcalib, 0},
    {"rtpreset=", S::Module, Hw, V::Dbl, KeyModuleDouble, DoubleTimepreset},
    {"timepreset=", S::Module, Hw, V::Dbl, KeyModuleDouble, DoubleTimepreset},
    {"prena=", S::Module, Hw, V::Hex, KeyModuleHex, HexPrena},
    {"sweepmode=", S::Module, Lay, V::Hex, KeySweepmode, 0},
    {"calreg0=", S::Module, Hw, V::Hex, KeyCalreg, 0},
    {"calreg1=", S::Module, Hw, V::Hex, KeyCalreg, 1},
    {"calreg2=", S::Module, Hw, V::Hex, KeyCalreg, 2},
    {"calreg3=", S::Module, Hw, V::Hex, KeyCalreg, 3},
    {"cal80reg0=", S::Module, Hw, V::Hex, KeyCalreg, 4},
    {"cal80reg1=", S::Module, Hw, V::Hex, KeyCalreg, 5},
    {"cal80reg2=", S::Module, Hw, V::Hex, KeyCalreg, 6},
    {"cal80reg3=", S::Module, Hw, V::Hex, KeyCalreg, 7},
    {"swpreset=", S::Module, Hw, V::Dbl, KeyModuleDouble, DoubleSwpreset},
    {"syncout=", S::Module, Hw, V::Hex, KeySyncout, 0},
    {"rt_preset=", S::Module, Hw, V::Dbl, KeyTimePreset, 0},
    {"lt_preset=", S::Module, Hw, V::Dbl, KeyTimePreset, 1},
    {"rt_presetena=", S::Module, Hw, V::Int, KeyModuleInt, IntRtPresetEna},
    {"lt_presetena=", S::Module, Hw, V::Int, KeyModuleInt, IntLtPresetEna},
    {"fdac=", S::Module, Hw, V::Hex, KeyModuleHex, HexFdac},
    {"rxdelay=", S::Module, Hw, V::Hex, KeyModuleHex, HexRxdelay},
    {"cycles=", S::Module, Lay, V::Int, KeyModuleInt, IntCycles},
    {"dac0v=", S::Module, Hw, V::Dbl, KeyDacVolts, 0},
    {"dac0v+=", S::Module, Hw, V::Dbl, KeyDacVoltsAdd, 0},
    {"dac0=", S::Module, Hw, V::Hex, KeyDacOld, 0},
    {"vdac0=", S::Module, Hw, V::Hex, KeyVdac, 0},
    {"vdac1=", S::Module, Hw, V::Hex, KeyVdac, 1},
    {"vdac2=", S::Module, Hw, V::Hex, KeyVdac, 2},
    {"vdac3=", S::Module, Hw, V::Hex, KeyVdac, 3},
    {"vdac4=", S::Module, Hw, V::Hex, KeyVdac, 4},
    {"vdac5=", S::Module, Hw, V::Hex, KeyVdac, 5},
    {"vdac6=", S::Module, Hw, V::Hex, KeyVdac, 6},
    {"vdac7=", S::Module, Hw, V::Hex, KeyVdac, 7},
    {"dac1v=", S::Module, Hw, V::Dbl, KeyDacVolts, 1},
    {"dac1=", S::Module, Hw, V::Hex, KeyDacOld, 1},
    {"dacv=", S::Module, Hw, V::Dbl, KeyDacVoltsAll, 0},
    {"dacv+=", S::Module, Hw, V::Dbl, KeyDacVoltsAllAdd, 0},
    {"dac2v=", S::Module, Hw, V::Dbl, KeyDacVolts, 2},
    {"dac2=", S::Module, Hw, V::Hex, KeyDacOld, 2},
    {"dac3v=", S::Module, Hw, V::Dbl, KeyDacVolts, 3},
    {"dac3=", S::Module, Hw, V::Hex, KeyDacOld, 3},
    {"dac4v=", S::Module, Hw, V::Dbl, KeyDacVolts, 4},
    {"dac4=", S::Module, Hw, V::Hex, KeyDacOld, 4},
    {"dac5v=", S::Module, Hw, V::Dbl, KeyDacVolts, 5},
    {"dac5=", S::Module, Hw, V::Hex, KeyDacOld, 5},
    {"dac6v=", S::Module, Hw, V::Dbl, KeyDacVolts, 6},
    {"dac7v=", S::Module, Hw, V::Dbl, KeyDacVolts, 7},
    {"bitshift=", S::Module, Lay, V::Hex, KeyBitshift, 0},
    {"evpreset=", S::Module, Hw, V::Dbl, KeySpectrumField, FieldEvpreset},
    {"digio=", S::Module, Hw, V::Hex, KeyDigio, 0, Server},
    {"digval=", S::Module, Free, V::Int, KeyDigio, 1, Server},

    {"savedata=", S::Data, Hw, V::Hex, KeySavedata, 0, Server},
    {"datname=", S::Data, Free, V::Text, KeyDatname, 1},
    {"datname2=", S::Data, Free, V::Text, KeyDatname, 2},
    {"datname3=", S::Data, Free, V::Text, KeyDatname, 3},
    {"datname4=", S::Data, Free, V::Text, KeyDatname, 4},
    {"datname5=", S::Data, Free, V::Text, KeyDatname, 5},
    {"datname6=", S::Data, Free, V::Text, KeyDatname, 6},
    {"datname7=", S::Data, Free, V::Text, KeyDatname, 7},
    {"datname8=", S::Data, Free, V::Text, KeyDatname, 8},
    {"fmt=asc", S::Data, Free, V::Nothing, KeyFmt, 0, Server},
    {"fmt=csv", S::Data, Free, V::Nothing, KeyFmt, 2, Server},
    {"fmt=dat", S::Data, Free, V::Nothing, KeyFmt, 1, Server},
    {"fmt=", S::Data, Free, V::Int, KeyFmt, kFormatNumber, Server},
    {"lumfmt=asc", S::Data, Hw, V::Nothing, KeyLumfmt, 0, Server},
    {"lumfmt=dat", S::Data, Hw, V::Nothing, KeyLumfmt, 1, Server},
    {"lumfmt=csv", S::Data, Hw, V::Nothing, KeyLumfmt, 2, Server},
    {"lumfmt=", S::Data, Hw, V::Int, KeyLumfmt, kFormatNumber, Server},
    {"sephead=", S::Data, Free, V::Int, KeySephead, 0, Server},
    {"autoinc=", S::Data, Free, V::Int, KeyAutoinc, 0, Server},
    {"smoothpts=", S::Data, Free, V::Int, KeySmoothpts, 0, Server},

    {"cftfak=", S::Spectrum, Lay, V::Hex, KeySpectrumField, FieldCftfak},
    {"roimin=", S::Spectrum, Free, V::Int, KeySpectrumField, FieldRoimin},
    {"roimax=", S::Spectrum, Free, V::Int, KeySpectrumField, FieldRoimax},
    {"roi=", S::Spectrum, Free, V::IntPair, KeyRoi, 0},
    {"peak=", S::Spectrum, Free, V::Dbl, KeyPeak, 0},
    {"sntofs0=", S::Spectrum, Lay, V::Int, KeySntofs0, 0, Server},
    {"condition=", S::Spectrum, Lay, V::HexPair, KeyCondition, 0, Server},
    {"polyroi=", S::Spectrum, Free, V::IntNamed, KeyShapedRoi, 3},
    {"circleroi=", S::Spectrum, Free, V::IntNamed, KeyShapedRoi, 4},
    {"ringroi=", S::Spectrum, Free, V::IntNamed, KeyShapedRoi, 5},
    {"pieroi=", S::Spectrum, Free, V::IntNamed, KeyShapedRoi, 6},
    {"nextseg", S::Spectrum, Free, V::Nothing, KeyNextseg, 0},
    {"point=", S::Spectrum, Free, V::IntPair, KeyPoint, 0},
    {"fstchan=", S::Spectrum, Hw, V::Dbl, KeyFstchan, 0},
    {"lstchan=", S::Spectrum, Hw, V::Dbl, KeyLstchan, 0},
    {"holdafter=", S::Spectrum, Hw, V::Dbl, KeyModuleDouble, DoubleHoldafter},
    {"caluse=", S::Spectrum, Free, V::Int, KeySpectrumField, FieldCaluse},
    {"calch0=", S::Spectrum, Free, V::Dbl, KeyCalPoint, CalCh0},
    {"calvl0=", S::Spectrum, Free, V::Dbl, KeyCalPoint, CalVl0},
    {"calch1=", S::Spectrum, Free, V::Dbl, KeyCalPoint, CalCh1},
    {"calvl1=", S::Spectrum, Free, V::Dbl, KeyCalPoint, CalVl1},
    {"calch", S::Spectrum, Free, V::PointDouble, KeyCalPoint, CalChIndexed},
    {"calvl", S::Spectrum, Free, V::PointDouble, KeyCalPoint, CalVlIndexed},
    {"caloff=", S::Spectrum, Free, V::Dbl, KeyCalValue, SpectrumValue::caloff},
    {"calfact=", S::Spectrum, Free, V::Dbl, KeyCalValue, SpectrumValue::calfact},
    {"calfact2=", S::Spectrum, Free, V::Dbl, KeyCalValue, SpectrumValue::calfact2},
    {"calfact3=", S::Spectrum, Free, V::Dbl, KeyCalValue, SpectrumValue::calfact3},
    {"calunit=", S::Spectrum, Free, V::Text, KeyCalunit, 0},

    {"wndwidth=", S::Window, Free, V::Int, KeyWindow, WindowWidth},
    {"wndheight=", S::Window, Free, V::Int, KeyWindow, WindowHeight},
    {"wndposx=", S::Window, Free, V::Int, KeyWindow, WindowPosX},
    {"wndposy=", S::Window, Free, V::Int, KeyWindow, WindowPosY},

    {"cmline0=", S::Report, Free, V::Text, KeyComment, 0},
    {"cmline1=", S::Report, Free, V::Text, KeyComment, 1},
    {"cmline2=", S::Report, Free, V::Text, KeyComment, 2},
    {"cmline3=", S::Report, Free, V::Text, KeyComment, 3},
    {"cmline4=", S::Report, Free, V::Text, KeyComment, 4},
    {"cmline5=", S::Report, Free, V::Text, KeyComment, 5},
    {"cmline6=", S::Report, Free, V::Text, KeyComment, 6},
    {"cmline7=", S::Report, Free, V::Text, KeyComment, 7},
    {"cmline8=", S::Report, Free, V::Text, KeyComment, 8},
    {"cmline9=", S::Report, Free, V::Text, KeyComment, 9},
    {"cmlin10=", S::Report, Free, V::Text, KeyComment, 10},
    {"cmlin11=", S::Report, Free, V::Text, KeyComment, 11},
    {"cmlin12=", S::Report, Free, V::Text, KeyComment, 12},
    {"REALTIME: ", S::Report, Hw, V::Dbl, KeyReport, ReportRealtime},
    {"SWEEPS: ", S::Report, Hw, V::Dbl, KeyReport, ReportSweeps},
    {"STARTS: ", S::Report, Hw, V::Dbl, KeyReport, ReportStarts},
    {"lastrun=", S::Report, Free, V::Int, KeyLastrun, 0, Server},
    {"numruns=", S::Report, Free, V::Int, KeyNumruns, 0, Server},

    {"[CHN", S::SectionHead, Free, V::Any, HeadInput, 0},
    {"[ADC", S::SectionHead, Free, V::Any, HeadAdc, 0},
    {"[MAP", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[POS", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[DIF", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[SUM", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[COP", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[SCA", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[SW_", S::SectionHead, Lay, V::Any, HeadDerived, 0},
    {"[TDAT", S::SectionHead, Free, V::Any, HeadDataBlock, 0},
    {"[DATA", S::SectionHead, Free, V::Any, HeadDataBlock, 0},
    {"[CDAT", S::SectionHead, Free, V::Any, HeadDataBlock, 1},

    {"range=", S::Tail, Lay, V::Unsigned, KeySpectrumField, FieldRange},
    {"periods=", S::Tail, Hw, V::Unsigned, KeyModuleInt, IntPeriods},
    {"active=", S::Tail, Lay, V::Hex, KeyActive, 0},
    {"param=", S::Tail, Lay, V::Hex, KeySpectrumField, FieldParam},
    {"xdim=", S::Tail, Lay, V::Int, KeySpectrumField, FieldXdim},
    {"xoffset=", S::Tail, Lay, V::Int, KeySpectrumField, FieldXoffset},
    {"yoffset=", S::Tail, Lay, V::Int, KeySpectrumField, FieldYoffset},
    {"lumname=", S::Tail, Free, V::Text, KeyLumName, 0, Server},
    {"pushname", S::Tail, Free, V::Nothing, KeyLumName, 0, Server},
    {"popname", S::Tail, Free, V::Nothing, KeyLumName, 0, Server},
};

// Compares each row with the one before it by the order of the KeyStage enumerators; equal stages
// pass. Only the stages are checked: "calch" put above "calch0=" would still compile, and would
// then catch the lines meant for "calch0=". The order of keys within a stage has to be kept by
// hand.
constexpr bool StagesInOrder()
{
    // Starts at 1 because row 0 has no row before it.
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i].stage < kRows[i - 1].stage) return false;
    return true;
}
// A row added under the wrong stage stops the build. The walk takes the first match, so a row out
// of its stage could answer for a key of another: "[SCALER " has to be met before "[SCA", which
// begins the same way.
static_assert(StagesInOrder(), "the key table is sorted by stage");

// Decides by the caller's index which rows exist for a line. This lets one key stand twice:
// "lowpass=" is found in its Startup row when the index is kIniIndex and in its Module row, with
// target Server, for a spectrum index.
bool StageTakesPart(S stage, int index)
{
    if (stage == S::Common) return true;
    // Start-up rows are tied to kIniIndex in both directions: a "devices=" or "tofnum=" line that
    // comes with a spectrum index finds no row here and changes nothing.
    if (stage == S::Startup) return index == kIniIndex;
    // Must come before the scaler test, or the keys of a scaler section could be matched with the
    // start-up index whenever ScalerSkip is 0.
    if (index == kIniIndex) return false;
    // HeadScaler sets ScalerSkip for a module that is not taken. "sccontrl=" then matches no row
    // and the walk ends with 1, as for an unknown line. The "[SCALER " head belongs to stage
    // Scaler and stays visible, so the next head can end the skipping.
    if (stage == S::ScalerSection) return !gReader.ScalerSkip;
    return true;
}

// True for a row whose key belongs to the section being skipped. The heads lie outside the range
// of stages tested, otherwise no later head could be run to clear SectionSkip and the rest of the
// file would be passed over.
bool SkippedInSection(const SettingKey& row, int32_t sectionSkip)
{
    // The two comparisons rest on the order of the KeyStage enumerators: a new stage placed
    // between Module and Report is skipped along with them. Tail lies beyond the range because
    // MatchSettingLine answers it with another result.
    return sectionSkip && row.stage >= S::Module && row.stage <= S::Report && row.target == KeyTarget::Section;
}

} // namespace

// Hands out the table itself, not a copy: the rows are constant and stay valid for the whole run
// of the program. The count comes back through the parameter.
const SettingKey* SettingKeyRows(size_t& count)
{
    count = std::size(kRows);
    return kRows;
}

// Runs one line through the table between a copy of the settings and a comparison with it, so that
// no handler has to publish on its own. The result is the matcher's, passed on unchanged: -1 for
// an empty line, kKeyRefused for a bad value, 2 after a data block head.
int ReadSettingLine(const char* text, int* index)
{
    // A line that changes the data or acquisition settings publishes them at once, whichever
    // way it came (control file, settings file, data-file header, another program): the
    // library's copy is what a client that reconnects hands back with WM_COMMAND 139.
    const DatSetting dat = gDat;
    // Every module is copied, not just the one the index points to: a module head or a server-wide
    // key can change the settings of another.
    TAVSetting tav[kMaxModules];
    std::copy(std::begin(gTav), std::end(gTav), tav);
    // Has to be taken before the line runs, since FollowTimeBaseBits is given this earlier state
    // to work from.
    TimeBaseBits timeBase = TakeTimeBaseBits();
    const int result = MatchSettingLine(kRows, std::size(kRows), text, index);
    // Left out while FileDepth is not 0. It stands before the two comparisons, so that a change it
    // made to gDat or gTav would be published together with the line's own.
    if (gReader.FileDepth == 0) FollowTimeBaseBits(timeBase);
    // The bytes are compared, not the keys: a line that writes the value already in force
    // publishes nothing, and neither does a refused line.
    if (std::memcmp(&dat, &gDat, sizeof dat) != 0) PublishDatSetting();
    // One comparison covers the whole array and does not tell which module changed, so the call
    // gets the number of modules and not a module's index.
    if (std::memcmp(tav, gTav, sizeof tav) != 0) PublishTavSettings(ModuleCount());
    return result;
}

// Looks a line up without running it. Stage, index and ScalerSkip count as in MatchSettingLine,
// but SectionSkip does not: a key in a skipped section is found too. The search also ends at the
// first match, where the matcher may go on after kKeyGoOn. Null when the line has no key.
const SettingKey* FindSettingKey(const char* text, int index)
{
    if (!text || text[0] == '\0' || text[0] == ';') return nullptr;
    // The index is a copy here, so the caller's value stays as it is. kIniIndex is let through
    // because it selects the start-up rows; anything else out of range is looked up as for
    // spectrum 0.
    if (index < kIniIndex || index >= kMaxSpectra) index = 0;
    // Table order decides: "calch0=12" gives the "calch0=" row although "calch" would match as
    // well.
    for (const SettingKey& row : kRows)
        if (StageTakesPart(row.stage, index) && KeyMatches(text, row.key)) return &row;
    return nullptr;
}

// Tells beforehand whether the form of a line's value would be turned down. The handler is not
// run, so a refusal that only the handler can give, such as that of KeyScrmax for an index of 6 or
// more, does not show here. A comment, an empty line or an unknown key is not refused.
bool ValueRefused(const char* text, int index)
{
    const SettingKey* row = FindSettingKey(text, index);
    return row && !ValueIsWhole(row->value, text + std::strlen(row->key));
}

// The usual entry: the walk with the reader's own skip flag. The longer form lets a caller bring a
// flag of its own, but ScalerSkip is read from gReader either way.
int MatchSettingLine(const SettingKey* rows, size_t count, const char* text, int* index)
{
    return MatchSettingLine(rows, count, text, index, gReader.SectionSkip);
}

// Walks the rows until one handles the line. The skip flag comes by reference and is read at each
// matching row, so a change made by a handler that then answers kKeyGoOn already counts for the
// rows after it.
int MatchSettingLine(const SettingKey* rows, size_t count, const char* text, int* index, const int32_t& sectionSkip)
{
    // Tested first: without an index neither the stages nor the module can be worked out, and the
    // line counts as done.
    if (!index) return 0;
    // The correction is written back to the caller, so the lines that follow start from spectrum 0
    // too.
    if (*index < kIniIndex || *index >= kMaxSpectra) *index = 0;
    if (text[0] == ';') return 0;
    // An empty line gets a result of its own, which lets a caller tell it from a comment line,
    // answered with 0.
    if (text[0] == '\0') return -1;

    // Taken once, before any handler runs, so the line's module follows the count in force when
    // the line came in. The division below needs a count of at least 1.
    const int devices = ModuleCount();
    // Base spectra are interleaved over the modules, so the remainder gives the module: with 2
    // modules, index 5 belongs to module 1, the place to which InputHeadMove sends "[CHNB3]" (1 +
    // 2 x 2). The start-up index gets module 0, as no remainder is taken for a negative index.
    SettingLine line{text, text, *index, *index >= 0 ? *index % devices : 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const SettingKey& row = rows[i];
        if (!StageTakesPart(row.stage, *index) || !KeyMatches(text, row.key)) continue;
        // Answered with 1, as if the key were unknown, while the other keys of a skipped section
        // give 0. Server tail rows such as "lumname=" are held back as well. Both tests stand
        // before the value check, so a malformed value in a skipped section is not reported as
        // refused.
        if (row.stage == S::Tail && sectionSkip) return 1;
        if (SkippedInSection(row, sectionSkip)) return 0;
        // The value starts directly behind the key, blanks included. It is set anew for each
        // matching row, because a later row may have a key of another length.
        line.value = text + std::strlen(row.key);
        // What is written is what is taken: a value that is not wholly its key's changes nothing.
        if (!ValueIsWhole(row.value, line.value)) return kKeyRefused;
        // The number by which rows share a handler: KeyScpreset gets 0 for "scpreset1=" and 1 for
        // "scpreset2=", KeyShapedRoi gets the shape, 3 for "polyroi=".
        line.arg = row.arg;
        const int result = row.handler(line);
        // kKeyGoOn means that the handler did not take the line. HeadModule gives it for "[KORV]",
        // which has no module letter before the bracket; the later rows are then tried, none fits,
        // and the walk ends with 1.
        if (result != kKeyGoOn) return result;
    }
    // Lines of KORV.INI that are no start-up keys are passed over, never run.
    return *index == kIniIndex ? 0 : 1;
}
