// List-file replay: a recorded list file fed block by block through the data-block handler of
// the module that recorded it on a 200 ms timer of the user-interface thread, as the readout
// threads feed live data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "SettingsRecords.h"
#include "ShellState.h"

// The replay's state (ReplayState, its buffer sizes) is gShell.ReplayState (ShellState.h).

// Start of the replay of the module in gShell.ReplayState.module (the flag is not used: every
// start replays from the beginning), and its end; StopReplay does nothing unless replay is on.
// The end takes the run's real time: the one the list file's counter words recorded, else the
// time the replay took.
void StartReplay(int continueFlag);
void StopReplay();
// One tick of the replay timer: speed x 5 blocks handed to the data-block handler of the
// replayed module; at the end of the data the halt of its system is posted.
void ReplayTimerProc();

// What a list file holds for its replay: whether it opens, the module of its header's module
// section (-1 when it has none: module A), the offset of its first data byte (-1 without a
// "[DATA]" line), and whether its data part holds any event word.
struct ListFileScan {
    bool opens;
    int module;
    int64_t dataPos;
    bool events;
    int timePatch;        // the header's "time_patch=", -1 without one
    bool streamsCounters; // "streamstatus=" not 0 and a firmware above 3.60 (the module head's
                          // "FW"; none named counts as above): the module wrote counter readings
                          // into its stream; otherwise a part's only reading is its trailer
};
ListFileScan ScanListFile(const char* name);
// The module a list file belongs to: that of its header's module section, module A without
// one; -1 when the file does not open or names a module this server does not have.
int ReplayModuleOfFile(const char* name);
// The module of the replay in use (gReplay's list file), -1 when none can run.
int ReplayModule();
// Whether a replay of a list file in the word format `timePatch` can be limited to a range of
// sweeps: only the formats whose words carry a sweep counter (and not 0x21, whose decoder the
// range was never offered for) can. The format of a list file (its header's, else the one of the
// module it replays into) and whether a range can be replayed from it.
bool ReplayRangeOffered(int timePatch);
int ListFileFormat(const char* name);
// With replay in use and more than one module, the spectra and modules that a replay's start
// leaves as they are: those of the modules other than the one replayed (a derived spectrum
// belongs to the module of its sources).
bool ReplayKeepsSpectrum(int spectrum);
bool ReplayKeepsModule(int module);

// Loads the settings of the record's list file (unless replay is off or the modified settings
// are chosen). 1 when the record names no file or it cannot be opened, else 0.
int LoadReplaySettings(ReplaySetting& record);
// With the modified settings only the file is checked: 1, "%s not found!" shown and the record's
// replay switched off, when it cannot be opened; else 0.
int CheckReplayFile(ReplaySetting& record);
// The list file of a name typed into the replay dialog: a name without a drive or a leading
// separator lies in the start folder, as a chosen one names its folder. False when the whole
// name does not fit `size` bytes.
bool ReplayFileName(const char* typed, const char* startFolder, char* out, size_t size);
// Why a list file cannot be replayed: "No Listfile for Replay!" without a name, "%s not found!"
// for one that does not open, a file of a module this server does not have, a file whose data
// part holds no event; empty when it can be replayed.
std::string ReplayFileProblem(const char* name);
// A start in replay mode of system 1..4 (0: of all systems) is refused before it erases
// anything when the list file cannot be replayed, or when its module is not in that system:
// true, the reason shown (main window to the front), the replay setting as it was. Otherwise
// the module to replay is taken for the start (gShell.ReplayState.module).
bool ReplayStartRefused(int system);
// Finds the first data byte of gReplay's list file. 1 when it cannot be opened (replay is then
// switched off), else 0.
int FindReplayData();
// The blocks of one tick for a speed: below 1 the speed is 1000, above kReplayMaxSpeed it is
// kReplayMaxSpeed, so that the count of a tick never overflows.
inline constexpr int kReplayMaxSpeed = 100000;
int ReplaySpeed(int speed);

// One block read from a list file's data part: `bytes` whole event words in the buffer (at most
// kReplayBlockBytes); `end` the end of the data was reached; `malformed` it ended at a word that
// does not parse (an ASCII token that is not hexadecimal, a 64-bit line not of 16 digits), and
// `stopPos` is the file offset of that word.
struct ReplayBlock {
    uint32_t bytes;
    bool end;
    bool malformed;
    int64_t stopPos;
};
// Reads one block: binary (listFormat not 0) 1024 4-byte words or 2048 2-byte elements for
// 8-byte events; ASCII hexadecimal words separated by white space (width 4) or lines of 16
// hexadecimal digits (width 8). Only whole words are counted in `bytes`.
ReplayBlock ReadReplayBlock(FILE* file, int listFormat, int width, uint8_t* buffer);
