// The settings-line interpreter and the readers of whole settings files: "KORV.INI", module
// settings files, control files, and the headers of data, LUM and list files. A settings line
// is a key followed directly by its value, under section heads in square brackets; ";" starts
// a comment; a line that is no setting goes back to the caller, which as a rule runs it as a
// command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "SettingsRecords.h"
#include "UniqueFile.h"

inline constexpr const char kIniFileName[] = "KORV.INI";
// Lines of settings files are read with up to this many characters; other readers take 255.
inline constexpr int kSettingLineChars = 263;
inline constexpr int kShortLineChars = 255;
// The spectrum index of the KORV.INI mode: only the start-up keys are taken, and no line is
// ever run as a command.
inline constexpr int kIniIndex = -1;

// Interprets one line for the current spectrum index, which section heads may move. Result:
// 0 a setting, a comment, "OK" or a line of KORV.INI, applied; -1 an empty line; 1 no setting
// (the caller may run it as a command); 2 a data block head (the header ends here); 3
// (kKeyRefused) a setting whose value its key does not take, nothing changed: the line is
// neither a setting nor a command, and its sender hears "failed". With no index the line is
// ignored (0). An index outside -1..63 is taken as 0.
int ReadSettingLine(const char* line, int* index);

// Reads one line of at most size - 1 characters (size at least 2): a line feed ends it and is
// not stored, a carriage return is stored as the terminator; a longer line ends after size - 1
// characters and its rest is the next line. 0 a line was read; 1 end of file (the buffer then
// holds an empty string). A last line without line feed is read like any other.
int ReadTextLine(FILE* stream, char* buffer, int size);
// One line as LoadSettingsFile reads it: as ReadTextLine, but the rest of a line longer than
// size - 1 characters is passed over, never taken as a line of its own.
int ReadWholeTextLine(FILE* stream, char* buffer, int size);

// Opens a text file (settings, control or text data) for reading, in binary mode, past a
// leading UTF-8 byte-order mark as editors on Windows write one; null when it cannot be opened.
UniqueFile OpenTextFile(const char* name);

enum SettingsLoadMode {
    LoadRunsCommands = 0, // settings and control files: lines that are no settings are commands
    LoadDataHeader = 1,   // the header of a data file is data: such lines are passed over
    // The header of a list file read for its replay: data as above, and "fstchan=" keeps the
    // value written, the one the run decoded with, where a settings file's 0 may become 1.
    LoadListHeader = 2,
    // The header of one module's list file replayed while other modules keep their settings:
    // as LoadListHeader, but only the sections of the module the reading starts with are
    // taken (its module head, its scaler section, its input spectra; a channel head without a
    // module letter, as one module writes it, names an input of that module). The derived
    // spectra and the conditions, which span the modules, stay as they are.
    LoadModuleListHeader = 3,
};
// A refusal told: a message that closes by itself, shown by the main window after the line or
// file that caused it (never inside the message of a program that sent it).
void ShowRefusal(const std::string& text);
// The message of a line whose value its key does not take: of a file refused for it (`whole`),
// or of the line left out.
std::string RefusedLineMessage(const char* file, const std::string& line, bool whole);
// True, with the message shown, when the settings or control file `name`, read from spectrum
// index `index`, holds a line whose value its key does not take: such a file is loaded as a
// whole or not at all. False also when it cannot be opened (the loads say so themselves).
bool SettingsFileRefused(const char* name, int index);

// Reads a settings file line by line through ReadSettingLine. With no name and a file suspended
// until the end of a run (SuspendCode 1), that file is resumed where it stopped. A command that
// starts a run or runs a suspended command file suspends the file; a data block head ends the
// reading (DataBlockPos). A settings or control file (not KORV.INI, not a list file's header)
// that holds a line whose value its key does not take is not read (SettingsFileRefused). 0 done
// (also when suspended or stopped), 1 the file cannot be opened or was refused.
int LoadSettingsFile(const char* name, int index, int mode = LoadRunsCommands);

// The sweepmode of every module, taken before settings are read; FollowTimeBaseBits then
// switches the clock (FollowTimeResolution) of every module whose bit 26 (100 ps) the reading
// changed, and takes the sweepmodes anew. ReadSettingLine does so after each line, unless
// LoadSettingsFile reads it, which does so before each command of the file and at its end.
struct TimeBaseBits {
    uint32_t sweepmode[kMaxModules];
};
TimeBaseBits TakeTimeBaseBits();
void FollowTimeBaseBits(TimeBaseBits& since);

// The scaler settings of the modules set up for the ratemeter (ScalerModuleCount) handed to it
// (with `withInfo` its display records too), and the ratemeter told to read them again
// (WM_COMMAND 1); with `startRatemeter` it is started when it does not run. Nothing while no
// module is set up for it.
void PublishScalerSettings(bool startRatemeter, bool withInfo);

// Reads the first "time_patch=" line of a list file into the module's word-format code.
// 0 found; 1 no such line, or the file cannot be opened.
int ReadTimePatch(const char* name, int module);

// The module of the first module section head of a file (0 when it has none, names a module
// this server does not have, or cannot be opened).
int FindSettingsModule(const char* name);

// Clears what a spectrum section defines before its keys are read: ROI count, calibration
// points, peak values, the comment lines except the name, and all ROI names. The name, the
// calibration, the range, the active word and the ROI pairs stay. A negative index counts as 0.
void ClearSpectrumDefinition(int spectrum);

// Four saved LUM base names ("pushname", "popname").
inline constexpr int kLumNameLevels = 4;

// The shaped ROI being read: its head line sets the shape and the point count, "point=" lines
// fill it, and the last point creates it.
inline constexpr int kDraftPoints = 256;
inline constexpr int kDraftSegments = 128;
struct ShapedRoiDraftData {
    int32_t shape;                     // 0 none being read, 3 polygon, 4 circle, 5 annulus, 6 pie
    int32_t expected;                  // points the head announced, at most kDraftPoints
    int32_t read;                      // points read so far
    int32_t segment;                   // segment the next point belongs to, 0..kDraftSegments - 1
    int32_t points[2 * kDraftPoints];  // x, y of each point
    int32_t counts[kDraftSegments];    // points of each segment
    char name[21];                     // name of the ROI, kept from the last head that gave one
};

// The reader's state, kept between lines and files.
struct ReaderState {
    int32_t SectionSkip = 0;     // the current section belongs to no spectrum of this system
    int32_t DataBlockIndex = 0;  // spectrum of the last data block head; -1 when it named none
    int64_t DataBlockPos = 0;    // byte offset just behind that head
    int32_t LoadKind = 0;        // 0 selected spectra, 1 LUM file, 2 new spectra
    int32_t SuspendCode = 0;     // 0 none; 1 until the run ends; 2 until a command file ends
    char SuspendFile[256] = {};  // the suspended file
    int64_t SuspendPos = 0;      // byte offset where it resumes
    int32_t SuspendIndex = 0;    // its spectrum index then
    int32_t ScalerModule = 0;    // module of the current "[SCALER " section
    int32_t ScalerSkip = 0;      // that section belongs to no module with scalers
    int32_t LoadMode = LoadRunsCommands; // SettingsLoadMode of the file being read
    int32_t ListModule = 0;              // the module of a LoadModuleListHeader reading
    // Base spectra for which the conditions of a file were written ("sntofs0="); "tofnum="
    // sets it.
    int32_t sntofs0 = kMaxInputs;
    // The sum of the input counts of "tofnum=", for the start-up check of the modules.
    int32_t InputCountSum = kMaxInputs;
    // 0 the data being loaded replaces what is there, positive it is added, negative
    // subtracted.
    int32_t DataLoadOp = 0;
    // The saved LUM base names and the level of the last one saved; -1 when none is saved.
    char LumNameStack[kLumNameLevels][256] = {};
    int32_t LumNameDepth = -1;
    ShapedRoiDraftData ShapedRoiDraft = {};
    // Files that LoadSettingsFile is reading (one inside the other when a file loads another).
    int32_t FileDepth = 0;
};

// The one settings reader of the server.
extern ReaderState gReader;
