/*
 * Derives from the server's status records whether a measurement runs, and the status bar's text
 * and colour. It touches no window and keeps no state of its own; the caller passes in the
 * records, the settings and the UpdateState that SettleRunningState changes. The text is chosen in
 * order: replay first, then list-file recording, then the plain acquisition state.
 */
#include "StatusRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceFamily.h"
#include "ServerData.h"
#include "TextLines.h"

namespace {

// The red byte is the lowest and blue the highest, as in a COLORREF: 0x7FFF is red 255 with green
// 127.
constexpr uint32_t kGreen = 0x00007F00;  // RGB(0, 127, 0)
constexpr uint32_t kOrange = 0x00007FFF; // RGB(255, 127, 0)
constexpr uint32_t kRed = 0x000000FF;    // RGB(255, 0, 0)

bool AnyState(const StatusData* status, int records, uint32_t bits)
{
    for (int k = 0; k < records; ++k)
        if (status[k].state & bits) return true;
    return false;
}

// The list files' base name without its extension.
std::string BaseName(const char* name, size_t size)
{
    char text[256];
    CopyBounded(text, sizeof text, name, size);
    char* dot = std::strrchr(text, '.');
    // A dot followed by a path separator belongs to a folder and stays: "run.lst" becomes "run",
    // but "a.b\run" is kept whole.
    if (dot && !std::strpbrk(dot, "\\/")) *dot = '\0';
    return text;
}

// A format without a number conversion may be used too, as snprintf ignores surplus arguments.
std::string Format(const char* format, const std::string& name, double value)
{
    char text[400];
    std::snprintf(text, sizeof text, format, name.c_str(), value);
    return text;
}

} // namespace

// Fewer than three modules still give three records: 1 becomes 3.
int RunningTestRecords(int modules)
{
    return std::clamp(modules, 3, kModuleRecords);
}

bool AcquisitionRunning(const StatusData* status, int records)
{
    for (int k = 0; k < records; ++k)
        if (status[k].state != 0) return true;
    return false;
}

// A change must last two ticks. With liveUpdate 0 and running 1, the first tick only sets
// stateToggle, the second sets liveUpdate to 1, and both return true; the third returns false. A
// value that falls back after one tick clears the toggle and liveUpdate stays.
bool SettleRunningState(UpdateState& u, int32_t running)
{
    u.runningAtTick = running;
    if (running == u.liveUpdate) {
        u.stateToggle = 0;
        return false;
    }
    if (!u.stateToggle) {
        u.stateToggle = 1;
    } else {
        u.liveUpdate = running;
        u.stateToggle = 0;
    }
    return true;
}

// At least one record is needed: the replay and list-file branches read status[0] whatever the
// count.
StatusBarLine StatusBarText(int family, const ReplaySetting& replay, const DatSetting& dat, const StatusData* status,
                            int records, double listFileMb)
{
    StatusBarLine line;
    const bool listFamily = family == FamilyPeln || family == FamilyRizev || family == FamilyKorv;
    // The colour looks at all records, and one running record outweighs others still reading out.
    line.color = AnyState(status, records, StatusState::Running) ? kGreen
               : AnyState(status, records, StatusState::ReadingOut | 4u) ? kOrange
                                                                        : kRed;
    if (replay.use) {
        if (status[0].state & StatusState::Running) {
            char name[sizeof replay.filename];
            CopyBounded(name, sizeof name, replay.filename, sizeof replay.filename);
            line.text = Format(listFamily ? "REPLAY: ON                      %s from %.0lf"
                                          : "REPLAY: ON                      %s from %.0lf sec",
                               name, replay.rangestart);
        } else {
            line.text = "REPLAY: OFF";
        }
        return line;
    }
    if (listFamily && (dat.savedata & 2u)) {
        const std::string base = BaseName(dat.lumname, sizeof dat.lumname);
        const bool size = listFileMb > 0;
        // The whole state word of the first record is compared here, not single bits.
        switch (status[0].state) {
        case 1:
            line.text = Format(size ? "Acquisition: ON                    recording %s.lst (%.0lf Mb)"
                                    : "Acquisition: ON                    recording %s.lst",
                               base, listFileMb);
            break;
        case 3:
            line.text = Format(size ? "OFF, Reading...                    recording %s.lst (%.0lf Mb)"
                                    : "OFF, Reading...                    recording %s.lst",
                               base, listFileMb);
            break;
        default:
            line.text = "Acquisition: OFF";
            break;
        }
        return line;
    }
    // The order ranks the states: calibrating appears only when no record is running or reading
    // out.
    if (AnyState(status, records, StatusState::Running)) line.text = "Acquisition: ON ";
    else if (AnyState(status, records, StatusState::ReadingOut | 4u)) line.text = "OFF, Reading... ";
    else if (!AnyState(status, records, 0x10u)) line.text = "Acquisition: OFF";
    else line.text = "Calibrating... ";
    return line;
}
