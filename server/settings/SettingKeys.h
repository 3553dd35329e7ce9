// The key table of the settings-line interpreter. Every key that a settings source may hold is
// one row: its text, the stage of the matching order it belongs to, its handler and an
// argument for handlers that serve several keys. ReadSettingLine walks the rows in table order
// and the first row whose key begins the line (compared without regard to case over the key's
// length) decides; so the table order is the matching order.
//
// Adding a key: write its handler (a function of SettingLine&, result as below), and insert its
// row in SettingKeyTable.cpp among the rows of its stage, at its place in the matching order;
// say KeyTarget::Server when the key writes no record of the section it stands in. The table
// test fails when a row can never match because an earlier key is a prefix of it.
#pragma once

#include <cstddef>
#include <cstdint>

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

// One line as a handler sees it.
struct SettingLine {
    const char* text;  // the whole line
    const char* value; // the text right after the key
    int& index;        // the current spectrum index; section heads move it
    int module;        // index modulo the number of modules, taken before the line (0 in KORV.INI mode)
    int arg;           // the row's argument
};

// A handler returns the result of ReadSettingLine: 0 the line was a setting, 1 no setting, 2 a
// data block head; kKeyGoOn when the line is not what the key promised (a "[KORV" line without
// a module letter) and matching goes on with the next row.
using KeyHandler = int (*)(SettingLine& line);
inline constexpr int kKeyGoOn = -100;

struct SettingKey {
    const char* key;
    KeyStage stage;
    KeyHandler handler;
    int arg = 0;
    KeyTarget target = KeyTarget::Section;
};

// The rows in matching order.
const SettingKey* SettingKeyRows(size_t& count);
// ReadSettingLine over a given table: the matching itself.
int MatchSettingLine(const SettingKey* rows, size_t count, const char* line, int* index);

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

// The module that a module head names: the letter just before the first "]" within `reach`
// characters after the head word, 0..3 ("A" to "D", either case); kNoModuleLetter when the
// line begins with a head word but names no module; kNoModuleHead when it begins with none.
// The head words are those the settings writer uses for the three models.
inline constexpr int kNoModuleLetter = -1;
inline constexpr int kNoModuleHead = -2;
int ModuleHeadLetter(const char* line, size_t reach);
