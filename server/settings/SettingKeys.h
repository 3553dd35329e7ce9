// The key table of the settings-line interpreter. Every key that a settings source may hold is
// one row: its text, the stage of the matching order it belongs to, its handler and an
// argument for handlers that serve several keys. ReadSettingLine walks the rows in table order
// and the first row whose key begins the line (compared without regard to case over the key's
// length) decides; so the table order is the matching order.
//
// Adding a key: write its handler (a function of SettingLine&, result as below), and insert its
// row in SettingKeyTable.cpp among the rows of its stage, at its place in the matching order;
// say KeyTarget::Server when the key writes no record of the section it stands in, what it
// changes for a module that acquires (KeyEffect) and what its value is (KeyValue): every row
// names both. The table test fails when a row can never match because an earlier key is a prefix
// of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Settings.h"

// The stages of the matching order; the rows are sorted by stage. The stage decides when a
// row takes part:
enum class KeyStage : uint8_t {
    Common,        // "OK", "fastcalib=": every source, KORV.INI included
    Startup,       // the keys of KORV.INI: only in KORV.INI mode (index -1)
    Scaler,        // keys that precede the module head, and the head "[SCALER "
    ScalerSection, // keys of a "[SCALER " section: not while ScalerSkip is set
    ModuleHead,    // "[KORV", "[DUZIR1", "[VEROR"
    Module,        // module keys
    Data,          // data-file keys
    Spectrum,      // spectrum keys
    Window,        // main-window geometry
    Report,        // comment lines, report lines of data headers, run keys
    SectionHead,   // spectrum section heads and data block heads
    Tail,          // layout and LUM-name keys
};

// What a key writes. A section belongs to a spectrum or module of this system unless its head
// set SectionSkip; there the keys of stages Module to Report that write the section's spectrum
// or module are recognised as settings but not applied (result 0), while server-wide keys (the
// data-file options, say) still are. A Tail key in a skipped section is no setting (result 1).
enum class KeyTarget : uint8_t {
    Section, // the spectrum of the current index, or its module
    Server,  // server-wide values, or always module A
};

// What a key changes that a module which acquires uses as it was at its start. The readout
// threads and decoders of a running module write through the sections and read the active
// words, blocks, conditions and programming that the start laid out, and its list file takes
// the data settings of its start: a key that changes any of them is refused by every way in
// while a module acquires ("Measurement is running! Please stop first!", as KORV Settings).
enum class KeyEffect : uint8_t {
    None,     // names, ROIs, calibrations, the names and formats of data files, windows, ratemeter
    Layout,   // the spectra laid out anew: ranges, active words, derived spectra, systems, blocks
              // (tags, cycles), conditions, bin widths
    Hardware, // the module's programming (modes, presets, thresholds, delays, scalers) and what
              // its readout and list file take during a run (list file, its format, run counters)
};

// One line as a handler sees it.
struct SettingLine {
    const char* text;  // the whole line
    const char* value; // the text right after the key
    int& index;        // the current spectrum index; section heads move it
    int module;        // index modulo the number of modules, taken before the line (0 in KORV.INI mode)
    int arg;           // the row's argument
};

// A handler returns the result of ReadSettingLine: 0 the line was a setting, 1 no setting, 2 a
// data block head, kKeyRefused a value the handler cannot take (beyond what the module can do,
// an index beyond its list), with nothing changed; kKeyGoOn when the line is not what the key
// promised (a "[KORV" line without a module letter) and matching goes on with the next row.
using KeyHandler = int (*)(SettingLine& line);
inline constexpr int kKeyGoOn = -100;
inline constexpr int kKeyRefused = 3;

// What a key's value is. The value is the whole text after the key: leading and trailing blanks
// (and the CR of a CR LF line) aside, a text that is not wholly what its key takes is refused
// before the handler sees it (ValueIsWhole, SettingValues.h), so that "range=2O48" changes
// nothing instead of setting 2. Numbers are decimal unless they are hexadecimal words; a name
// after ";" is a name the writer puts behind the numbers of its line.
enum class KeyValue : uint8_t {
    Unchecked,      // section heads and "OK": the line is the head's to read
    Nothing,        // the key is the whole line, blanks at most follow ("nextseg", "fmt=asc")
    Text,           // a name or text, taken as it stands
    Int,            // a signed decimal number of 32 bits
    Unsigned,       // decimal digits without sign, 32 bits
    Unsigned64,     // decimal digits without sign, 64 bits ("scpreset1=")
    Hex,            // hexadecimal digits, "0x" allowed, 32 bits
    Double,         // a decimal number
    DoubleNote,     // a decimal number, then a note after ";" ("scrtstart=")
    IntList,        // signed numbers of 32 bits, each directly followed by "," before the next
    IntPair,        // two numbers of 32 bits (signed or unsigned), then a name after ";"
    HexPair,        // two hexadecimal words, then a name after ";"
    IntNamed,       // a signed number of 32 bits, then a name after ";" (shaped ROI heads)
    HexIndexText,   // one hexadecimal digit, "=" and a text ("scname")
    HexIndexDouble, // one hexadecimal digit, "=" and a decimal number ("scrmax")
    HexIndexInt,    // one hexadecimal digit, "=" and a signed number of 32 bits ("scrbar")
    PointDouble,    // two decimal digits, "=" and a decimal number ("calch", "calvl")
    CounterDouble,  // two decimal digits, "=", a decimal number and a note after ";" ("sc#")
};

// True when `value`, the text after a key, is wholly a value of the form: leading blanks, and
// trailing blanks with the CR of a CR LF line, aside. Numbers beyond the form's bits, a sign or
// a fraction where the form has none, letters and an empty text are not (SettingValues.cpp).
bool ValueIsWhole(KeyValue form, const char* value);

struct SettingKey {
    const char* key;
    KeyStage stage;
    KeyEffect effect; // no default: a new row must say it
    KeyValue value;   // no default either
    KeyHandler handler;
    int arg = 0;
    KeyTarget target = KeyTarget::Section;
};

// The rows in matching order.
const SettingKey* SettingKeyRows(size_t& count);
// The row that would take `line` for the spectrum index (a section head that names nothing
// counts as its own row), without applying anything; null when the line is no setting.
const SettingKey* FindSettingKey(const char* line, int index);
// True when the row that would take `line` refuses its text as not wholly the value of its key
// (ValueIsWhole); the refusals of the handlers aside.
bool ValueRefused(const char* line, int index);
// ReadSettingLine over a given table: the matching itself.
int MatchSettingLine(const SettingKey* rows, size_t count, const char* line, int* index);
// The same, with the skip flag of the section being read kept elsewhere than in the reader (a
// reading that applies nothing).
int MatchSettingLine(const SettingKey* rows, size_t count, const char* line, int* index, const int32_t& sectionSkip);

// Handlers of the keys of KORV.INI (StartupKeys.cpp).
int KeyOk(SettingLine& line);
int KeyFastcalib(SettingLine& line);
int KeyDevices(SettingLine& line);
int KeyStartupText(SettingLine& line);     // arg: StartupText
int KeyStartupInt(SettingLine& line);      // arg: StartupInt
int KeyStartupList(SettingLine& line);     // arg: StartupList
int KeyTofnum(SettingLine& line);
int KeySpeed(SettingLine& line);
int KeyType(SettingLine& line);
int KeyUpdaterate(SettingLine& line);
int KeyScupdaterate(SettingLine& line);
int KeyEvaldll(SettingLine& line);

enum StartupText { TextFpgafw, TextDrfpgafw };
enum StartupInt {
    IntWatchpriority, IntEvalpriority, IntBlocksize, IntFactory, IntTestonly, IntFolding,
    IntLstconv, IntReplver, IntNomessages, IntLowpass,
};
enum StartupList { ListDrtype, ListExtclk, ListOvenosc, ListDdrUse, ListDdr2gb, ListMinRate, ListTestMode };

// Section heads (SectionHeads.cpp).
int HeadScaler(SettingLine& line);
int HeadModule(SettingLine& line);
int HeadInput(SettingLine& line);          // "[CHN"
int HeadAdc(SettingLine& line);            // "[ADC"
int HeadDerived(SettingLine& line);        // "[MAP", "[POS", "[DIF", "[SUM", "[COP", "[SCA", "[SW_"
int HeadDataBlock(SettingLine& line);      // arg 0: "[TDAT", "[DATA"; arg 1: "[CDAT"

// Where a spectrum section head moves the current index, and whether the keys of its section
// are then passed over, decided from the text after the head word without applying anything:
// the heads above act on it. A head that names nothing keeps the index.
struct HeadMove {
    int index;
    bool skip;
};
// "[CHN"; with onlyModule (0..3) only that module's inputs are taken, and a head without a
// module letter names one of its inputs (one module's list-file header read for its replay).
HeadMove InputHeadMove(const char* value, int index, int onlyModule = -1);
HeadMove AdcHeadMove(const char* value, int index);     // "[ADC"
HeadMove DerivedHeadMove(const char* value, int index); // "[MAP", "[POS", ... "[SW_"
// The spectrum a data block head names ("[TDAT" and "[DATA" with derived false, "[CDAT" true);
// -1 when it names none. "[DATA]" without a number keeps the index.
int DataBlockHeadIndex(const char* value, int index, bool derived);
// Loading into new spectra: the spectrum that the next section head takes while `nused` are in
// use.
int NextFreeSpectrum(int nused);

// Keys before the module head and the keys of "[SCALER " sections (ScalerKeys.cpp).
int KeyServerInt(SettingLine& line);       // arg: ServerInt
int KeyShowstarts(SettingLine& line);
int KeySclog(SettingLine& line);
int KeyScwindowy(SettingLine& line);
int KeyScratemeter(SettingLine& line);
int KeyScalerWord(SettingLine& line);      // arg: ScalerWordKey
int KeyScpreset(SettingLine& line);        // arg: preset 0 or 1
int KeyScoffset(SettingLine& line);        // arg: counter 0..5
int KeyScname(SettingLine& line);
int KeyScrtime(SettingLine& line);
int KeyScrtstart(SettingLine& line);
int KeyScOffsetNumber(SettingLine& line);  // "sc#"
int KeyScrmax(SettingLine& line);
int KeyScrbar(SettingLine& line);

enum ServerInt { IntIplowbyte, IntScwindowx, IntSclogrefresh, IntUsexadc, IntStreamstatus };
enum ScalerWordKey {
    WordSccontrl, WordScpresetena, WordSctimermode, WordScpolarity, WordScgowatch, WordScstamp, WordScarm,
    WordScloadena, WordSccommongate, WordScgateena, WordScgatepol,
};

// Module keys (ModuleKeys.cpp).
int KeySequences(SettingLine& line);
int KeySysdef(SettingLine& line);
int KeyTagbits(SettingLine& line);
int KeyDontcalib(SettingLine& line);
int KeyModuleHex(SettingLine& line);       // arg: ModuleHex
int KeyModuleInt(SettingLine& line);       // arg: ModuleInt
int KeyModuleDouble(SettingLine& line);    // arg: ModuleDouble
int KeySweepmode(SettingLine& line);
int KeyCalreg(SettingLine& line);          // arg: word 0..3, +4 for the 80 ps words
int KeySyncout(SettingLine& line);
int KeyTimePreset(SettingLine& line);      // arg: 0 "rt_preset=", 1 "lt_preset="
int KeyDacVolts(SettingLine& line);        // arg: input 0..7
int KeyDacVoltsAdd(SettingLine& line);     // "dac0v+="
int KeyDacOld(SettingLine& line);          // arg: input 0..5
int KeyVdac(SettingLine& line);            // arg: input 0..7
int KeyDacVoltsAll(SettingLine& line);     // "dacv="
int KeyDacVoltsAllAdd(SettingLine& line);  // "dacv+="
int KeyDigio(SettingLine& line);           // arg: 0 "digio=", 1 "digval="
int KeyFstchan(SettingLine& line);
int KeyLstchan(SettingLine& line);

enum ModuleHex { HexPrena, HexFdac, HexRxdelay };
enum ModuleInt { IntCycles, IntRtPresetEna, IntLtPresetEna, IntPeriods };
enum ModuleDouble { DoubleTimepreset, DoubleSwpreset, DoubleHoldafter };

// The threshold word of an old settings file (14-bit code) in the form of today's DAC: the
// 12-bit code, the edge bits 14 and 15 kept, the upper 16 bits cleared.
uint32_t ConvertDacCode(uint32_t& word);

// Data-file, run and window keys, and the LUM name (DataKeys.cpp).
int KeySavedata(SettingLine& line);
int KeyDatname(SettingLine& line);         // arg: input 1..8 ("datname=" is 1)
int KeyFmt(SettingLine& line);             // arg: format 0..2, or kFormatNumber
int KeyLumfmt(SettingLine& line);          // arg: format 0..2, or kFormatNumber
int KeySephead(SettingLine& line);
int KeyAutoinc(SettingLine& line);
int KeySmoothpts(SettingLine& line);
int KeyWindow(SettingLine& line);          // arg: WindowValue
int KeyLastrun(SettingLine& line);
int KeyNumruns(SettingLine& line);
// "lumname=", "pushname", "popname": 0, or 1 for any other line.
int SetLumName(const char* line, int index);
int KeyLumName(SettingLine& line);

inline constexpr int kFormatNumber = -1;
enum WindowValue { WindowWidth, WindowHeight, WindowPosX, WindowPosY };

// Spectrum keys (SpectrumKeys.cpp).
int KeySpectrumField(SettingLine& line);   // arg: SpectrumField
int KeyActive(SettingLine& line);
int KeyBitshift(SettingLine& line);
int KeyCalPoint(SettingLine& line);        // arg: CalPointKey
int KeyCalValue(SettingLine& line);        // arg: SpectrumValue index
int KeyCalunit(SettingLine& line);
int KeyComment(SettingLine& line);         // arg: comment line 0..12
int KeyReport(SettingLine& line);          // arg: ReportLine

enum SpectrumField {
    FieldRange, FieldParam, FieldXdim, FieldXoffset, FieldYoffset, FieldCftfak, FieldRoimin, FieldRoimax, FieldCaluse,
    FieldEvpreset,
};
enum CalPointKey { CalCh0, CalVl0, CalCh1, CalVl1, CalChIndexed, CalVlIndexed };
enum ReportLine { ReportRealtime, ReportSweeps, ReportStarts };

// ROI keys (RoiKeys.cpp): rectangular ROIs, conditions, shaped ROIs.
int KeyRoi(SettingLine& line);
int KeyPeak(SettingLine& line);
int KeySntofs0(SettingLine& line);
int KeyCondition(SettingLine& line);
struct ConditionDef;
// A ROI condition of a file written with `sntofs0` base spectra, moved to this server's count.
void MoveToBaseCount(ConditionDef& c, int32_t sntofs0);
int KeyShapedRoi(SettingLine& line);       // arg: shape 3..6
int KeyNextseg(SettingLine& line);
int KeyPoint(SettingLine& line);
// Starts the draft of a shaped ROI for its head line; a ROI that already bears the line's name
// is deleted first.
void BeginShapedRoi(const char* line);

// The module that a module head names: the letter just before the first "]" within `reach`
// characters after the head word, 0..3 ("A" to "D", either case); kNoModuleLetter when the
// line begins with a head word but names no module; kNoModuleHead when it begins with none.
// The head words are those the settings writer uses for the three models.
inline constexpr int kNoModuleLetter = -1;
inline constexpr int kNoModuleHead = -2;
int ModuleHeadLetter(const char* line, size_t reach);
