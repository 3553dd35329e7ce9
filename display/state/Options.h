// The display program's option set (ClientOptions): one value per option key, read from the
// command line, "VORLIX.INI" and "VORLIX.CFG", written to "*.CFG" files; the device family and
// the device INI's settings; the comment labels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceFamily.h"
#include "ViewTypes.h"

inline constexpr int kMaxUserTools = 88;
inline constexpr int kToolTableSize = 67;
inline constexpr int kDefaultUserToolCount = 24;
inline constexpr int kFunctionKeys = 12;
inline constexpr size_t kFunctionKeyBytes = 40;  // 39 characters
inline constexpr size_t kLogFileBytes = 126;     // 125 characters
inline constexpr int kCommentLabels = 13;
inline constexpr size_t kCommentLabelBytes = 60; // 59 characters
inline constexpr size_t kDeviceBytes = 10;       // 9 characters
inline constexpr size_t kLibraryNameBytes = 60;
inline constexpr size_t kStartDirBytes = 1025;   // 1024 characters

// Fields carry the keys' names. Values marked "initial" hold from program load and are not
// touched by the defaults step of InitOptions; every other value is set by that step. The
// member initialisers are the program-load state.
struct ClientOptions {
    int32_t maxiter = 40;       // initial
    int32_t maximized = 0;      // initial
    int32_t confirmstart = 1;   // initial
    int32_t metrics[4] = {};    // "/metrics.x=", ".y=", ".w=", ".h=": plot area in percent
    int32_t sgraphtype = 0;
    int32_t sgraphsize = 0;
    int32_t sgraphmnmx = 0;     // pixel modes of new single views minus 2
    MapViewBlock mapTemplate = {};  // "/mgraphtype=" is its graph type, "/invroipix=" (initial) its flag
    IsoParams isoTemplate = {};
    AxisParams axisTemplate = {};   // "/FrameStyle=" .. "/ycaluse="
    int32_t autoscale = 0, autoscmin = 0, scaletype = 0, minval = 0, maxval = 0;
    int32_t autoscalescope = 0, autoscminscope = 0, scaletypescope = 0, minvalscope = 0, maxvalscope = 0;
    int32_t colsctype = 0;
    int32_t regshape = 0;
    int32_t updateall = 0;
    int32_t updaterate = 0;
    int32_t cursorid = 0;
    int32_t toolbar = 0;        // bit 0 shown, bit 1 help tips, bit 2 hover notifications
    int32_t statusbar = 0;
    int32_t statusbox = 0;
    int32_t threshold = 0;
    int32_t slicexpos = 0, sliceypos = 0;
    int32_t fontsize = 0;
    int32_t custfxpos = 0, custfypos = 0;
    int32_t lfoptions = 0;      // read and written in hexadecimal
    char logfile[kLogFileBytes] = {};
    char fkeys[kFunctionKeys][kFunctionKeyBytes] = {}; // "/f1=".."/f12=", initial
    // The user tool list: tool numbers of the tool table (0 separator, 1 row break).
    int32_t userTools[kMaxUserTools] = {};            // initial 0, 2, 3, .., 66
    int32_t userToolCount = 0;
    char commentLabels[kCommentLabels][kCommentLabelBytes] = {};
    // "/device=": the string as typed and what the matching row set.
    char device[kDeviceBytes] = {};
    int32_t family = FamilyLum3;
    char dataLibrary[kLibraryNameBytes] = {};
    int32_t toolCount = 0;
    int32_t firstChannel = 0;
    // The device INI.
    int32_t adcnum = 0;
    int32_t systems = 0;
    int32_t replver = 0;
    // The current directory when an option file was read last.
    char startDir[kStartDirBytes] = {};

    ClientOptions();
};

extern ClientOptions gOptions;

// Interprets one option line; a line that matches no key is ignored.
void ParseOptionLine(const char* line);
// The defaults step: every option not marked initial takes its default, with the axis, MAP and
// isometric templates, "DATA.TXT" as log file and the tool-list count 24.
void SetOptionDefaults();
// The whole option start-up from the command line (without the program name).
void InitOptions(const char* commandLine);
// Reads an option file over the current values; returns 0 (a missing file is not reported).
int LoadOptionFile(const char* path);
// Writes the whole option set; false (after the message) when the file cannot be opened.
bool SaveOptionFile(const char* path);
// Device settings of the current family: the table's defaults, then its device INI.
void ReadDeviceIni();
// The thirteen default labels, then up to 13 lines of the file.
void LoadCommentLabels(const char* path);

// The first shown channel, the family row and the section device string of the options.
inline const DeviceFamilyRow& CurrentFamily()
{
    return FamilyRow(gOptions.family);
}
