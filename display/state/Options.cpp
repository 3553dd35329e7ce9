/*
 * Turns option lines into fields of the one global option set, gOptions. A line is compared with
 * the keys of kOptionKeys in table order, and the first match hands the rest of the line to
 * ApplyKey, which stores it as the row's kind demands. InitOptions fixes the order of start-up,
 * and since a later step can write over the values of an earlier one, moving a step changes which
 * value wins. The matched device row also sets toolCount, against which the user tools of later
 * lines are checked.
 */
#include "Options.h"

#include <cstdio>
#include <cstring>

#include "OptionKeys.h"
#include "TextLines.h"

ClientOptions gOptions;

ClientOptions::ClientOptions()
{
    // File names count from 1 and slots from 0: slot 0 gets "run f1.ctl" and slot 11 "run
    // f12.ctl", the same shift that KORV_FKEY makes.
    for (int i = 0; i < kFunctionKeys; ++i) std::snprintf(fkeys[i], sizeof fkeys[i], "run f%d.ctl", i + 1);
    // The initial tool list: a separator, then every tool from 2 on.
    userTools[0] = 0;
    // Tool t goes to slot t - 1, so tool 66 lands in slot 65; the slots after it keep the 0 of the
    // member initialiser.
    for (int t = 2; t < kToolTableSize; ++t) userTools[t - 1] = t;
}

namespace {

// A lambda without captures converts to the plain function pointer OptionField. The member may be
// a nested path or an array element, but it must be an int32_t or the row does not compile.
#define KORV_FIELD(member) [](ClientOptions& o) { return &o.member; }
#define KORV_INT(key, member, def) OptionKey{key, OptionKind::Int, KORV_FIELD(member), def, false}
#define KORV_INITIAL(key, member, def) OptionKey{key, OptionKind::Int, KORV_FIELD(member), def, true}
// The number is pasted into the key and lowered by one for the index: KORV_FKEY(12) gives "/f12="
// and slot 11.
#define KORV_FKEY(n) OptionKey{"/f" #n "=", OptionKind::FKey, nullptr, n - 1, true}

} // namespace

// The "=" at the end of a key keeps similar keys apart: "/minval=" cannot take a "/minvalscope="
// line, nor "/f1=" a "/f10=" line. A new key that is a prefix of another must stand after it. Int
// and Hex rows need a field function, because it is called without a null check, and the value of
// an FKey row indexes fkeys unchecked.
const OptionKey kOptionKeys[] = {
    {"/device=", OptionKind::Device, nullptr, 0, true},
    KORV_INITIAL("/maximized=", maximized, 0),
    KORV_INITIAL("/confirmstart=", confirmstart, 1),
    KORV_INT("/metrics.x=", metrics[0], 15),
    KORV_INT("/metrics.y=", metrics[1], 5),
    KORV_INT("/metrics.w=", metrics[2], 70),
    KORV_INT("/metrics.h=", metrics[3], 70),
    KORV_INT("/sgraphtype=", sgraphtype, 2),
    KORV_INT("/sgraphsize=", sgraphsize, 2),
    KORV_INT("/sgraphmnmx=", sgraphmnmx, 0),
    KORV_INT("/mgraphtype=", mapTemplate.graphType, 0),
    KORV_INITIAL("/invroipix=", mapTemplate.invroipix, 0),
    KORV_INT("/FrameStyle=", axisTemplate.FrameStyle, 1),
    KORV_INT("/FramexDepth=", axisTemplate.FramexDepth, 1),
    KORV_INT("/FrameyDepth=", axisTemplate.FrameyDepth, 1),
    KORV_INT("/xbGrid=", axisTemplate.xbGrid, 0),
    KORV_INT("/ybGrid=", axisTemplate.ybGrid, 0),
    KORV_INT("/xGridDepth=", axisTemplate.xGridDepth, 1),
    KORV_INT("/yGridDepth=", axisTemplate.yGridDepth, 1),
    KORV_INT("/xGridStyle=", axisTemplate.xGridStyle, 2),
    KORV_INT("/yGridStyle=", axisTemplate.yGridStyle, 2),
    KORV_INT("/xbTickTop=", axisTemplate.xbTickTop, 1),
    KORV_INT("/xbTickBottom=", axisTemplate.xbTickBottom, 0),
    KORV_INT("/ybTickLeft=", axisTemplate.ybTickLeft, 0),
    KORV_INT("/ybTickRight=", axisTemplate.ybTickRight, 1),
    KORV_INT("/xTickSize=", axisTemplate.xTickSize, 4),
    KORV_INT("/yTickSize=", axisTemplate.yTickSize, 4),
    KORV_INT("/xTickDepth=", axisTemplate.xTickDepth, 1),
    KORV_INT("/yTickDepth=", axisTemplate.yTickDepth, 1),
    KORV_INT("/xcaluse=", axisTemplate.xcaluse, 0),
    KORV_INT("/ycaluse=", axisTemplate.ycaluse, 0),
    KORV_INT("/autoscale=", autoscale, 1),
    KORV_INT("/autoscmin=", autoscmin, 0),
    KORV_INT("/scaletype=", scaletype, 1),
    KORV_INT("/minval=", minval, 0),
    KORV_INT("/maxval=", maxval, 100),
    KORV_INT("/autoscalescope=", autoscalescope, 0),
    KORV_INT("/autoscminscope=", autoscminscope, 0),
    KORV_INT("/scaletypescope=", scaletypescope, 1),
    KORV_INT("/minvalscope=", minvalscope, 0),
    KORV_INT("/maxvalscope=", maxvalscope, 65535),
    KORV_INT("/colsctype=", colsctype, 0),
    KORV_INT("/regshape=", regshape, 1),
    KORV_INT("/updateall=", updateall, 1),
    KORV_INT("/updaterate=", updaterate, 2000),
    KORV_INT("/cursorid=", cursorid, 4),
    KORV_INT("/toolbar=", toolbar, 1),
    KORV_INT("/statusbar=", statusbar, 1),
    KORV_INT("/statusbox=", statusbox, 1),
    KORV_INT("/threshold=", threshold, 1),
    KORV_INT("/slicexpos=", slicexpos, 0),
    KORV_INT("/sliceypos=", sliceypos, 0),
    KORV_INT("/fontsize=", fontsize, 8),
    KORV_INT("/custfxpos=", custfxpos, 0),
    KORV_INT("/custfypos=", custfypos, 0),
    OptionKey{"/lfoptions=", OptionKind::Hex, KORV_FIELD(lfoptions), 0xff, false},
    KORV_INITIAL("/maxiter=", maxiter, 40),
    {"/logfile=", OptionKind::LogFile, nullptr, 0, false},
    KORV_FKEY(1), KORV_FKEY(2), KORV_FKEY(3), KORV_FKEY(4), KORV_FKEY(5), KORV_FKEY(6),
    KORV_FKEY(7), KORV_FKEY(8), KORV_FKEY(9), KORV_FKEY(10), KORV_FKEY(11), KORV_FKEY(12),
    {"/toolcmds=", OptionKind::ToolCmds, nullptr, 0, false},
    {"/usertool", OptionKind::UserTool, nullptr, 0, false},
};
const int kOptionKeyCount = static_cast<int>(sizeof kOptionKeys / sizeof kOptionKeys[0]);

#undef KORV_FIELD
#undef KORV_INT
#undef KORV_INITIAL
#undef KORV_FKEY

namespace {

// Keeps the name as typed, cut to the buffer, and matches that cut copy against the device
// families. The fields taken from the family row change together.
void ApplyDevice(const char* value)
{
    CopyBounded(gOptions.device, sizeof gOptions.device, value);
    const int family = MatchDeviceFamily(gOptions.device);
    // An unknown name leaves the family, library, tool count and first channel as they were,
    // though device already holds the new text.
    if (family < 0) return;
    const DeviceFamilyRow& row = kDeviceFamilyTable[family];
    gOptions.family = family;
    CopyBounded(gOptions.dataLibrary, sizeof gOptions.dataLibrary, row.dataLibrary);
    gOptions.toolCount = row.tools;
    gOptions.firstChannel = row.firstChannel;
}

// Adds one tool at the end of the list; a line with a missing number or a tool out of range
// changes nothing.
void AppendUserTool(const char* value)
{
    // "%d %d": an entry index (ignored) and a tool number.
    int32_t index = 0;
    int32_t tool = 0;
    const char* p = value;
    if (!ReadInt(p, &index)) return;
    while (*p == ' ' || *p == '\t') ++p;
    // The first number is stepped over by hand, sign and digits, so that the second read starts
    // behind it: for " 3 17" it starts at " 17".
    if (*p == '-' || *p == '+') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (!ReadInt(p, &tool)) return;
    // toolCount is 0 until a device row has matched, so until then no tool is accepted. The last
    // test keeps the write below inside userTools.
    if (tool < 0 || tool >= gOptions.toolCount || gOptions.userToolCount >= kMaxUserTools) return;
    gOptions.userTools[gOptions.userToolCount++] = tool;
}

void ApplyKey(const OptionKey& k, const char* value)
{
    switch (k.kind) {
    case OptionKind::Int:
        // The number goes straight into the field with no range check, so code that uses an option
        // must cope with any 32-bit value.
        ReadInt(value, k.field(gOptions));
        break;
    case OptionKind::Hex: {
        uint32_t v = 0;
        // Read as unsigned so that all 32 bits can be given; the field changes only when the read
        // succeeds.
        if (ReadHex(value, &v)) *k.field(gOptions) = static_cast<int32_t>(v);
        break;
    }
    case OptionKind::LogFile:
        CopyBounded(gOptions.logfile, sizeof gOptions.logfile, value);
        break;
    case OptionKind::FKey:
        CopyBounded(gOptions.fkeys[k.value], sizeof gOptions.fkeys[k.value], value);
        break;
    case OptionKind::ToolCmds:
        // Only the count is cleared. The "/usertool" lines that follow then fill the list from
        // slot 0; without this key they are appended to the tools already listed.
        gOptions.userToolCount = 0;
        break;
    case OptionKind::UserTool:
        AppendUserTool(value);
        break;
    case OptionKind::Device:
        ApplyDevice(value);
        break;
    }
}

} // namespace

void ParseOptionLine(const char* line)
{
    for (int i = 0; i < kOptionKeyCount; ++i) {
        const OptionKey& k = kOptionKeys[i];
        if (PrefixMatches(line, k.key)) {
            ApplyKey(k, line + std::strlen(k.key));
            return;
        }
    }
}

// Runs through the same table as the parser, so a new Int or Hex row gets its default without
// further code. The values that have no such row are set one by one after the loop.
void SetOptionDefaults()
{
    for (int i = 0; i < kOptionKeyCount; ++i) {
        const OptionKey& k = kOptionKeys[i];
        // The kind is tested before field is called, because the other kinds have a null field.
        if (!k.initial && (k.kind == OptionKind::Int || k.kind == OptionKind::Hex)) *k.field(gOptions) = k.value;
    }
    gOptions.mapTemplate.width = 128;
    gOptions.mapTemplate.height = 128;
    gOptions.isoTemplate = kIsoDefaults;
    CopyBounded(gOptions.logfile, sizeof gOptions.logfile, "DATA.TXT");
    // Sets the count but not the entries: with the list from program load, the 24 tools are 0, 2,
    // 3 and so on up to 24.
    gOptions.userToolCount = kDefaultUserToolCount;
}

// Takes a command line that starts with "/" as a single option line; anything else, null included,
// selects the built-in device line and lets "VORLIX.INI" be read as well.
void InitOptions(const char* commandLine)
{
    const bool option = commandLine && commandLine[0] == '/';
    ParseOptionLine(option ? commandLine : "/device=NUBIS");
    // Runs after the command line, so of the values given there only the device fields and the
    // options marked initial outlast this step. It must come before the option files, whose values
    // it would otherwise wipe out.
    SetOptionDefaults();
    if (!option) LoadOptionFile("VORLIX.INI");
    LoadOptionFile("VORLIX.CFG");
    LoadCommentLabels("COMMENT.TXT");
    // Comes last because an option file may hold a "/device=" line that changes the family whose
    // settings are read here.
    ReadDeviceIni();
}
