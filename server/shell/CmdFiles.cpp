// Control files (".ctl", ".cnf"): lines of the control language run one after the other. A
// line that starts something that ends later (a run, a continue, a calibration by measurement)
// suspends the file; the end of that run resumes it at the next line.
#include "CmdFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Dde.h"
#include "DataFiles.h"
#include "FileCalls.h"
#include "Interpreter.h"
#include "SectionTable.h"
#include "Settings.h"
#include "ShellState.h"
#include "SettingsReader.h"
#include "SpectrumMemory.h"
#include "WaitInfo.h"

namespace {

// The start or continue that the line being run posted (its command id), 0 for none.
uint32_t gLineStartCmd;

} // namespace

long FindChar(const char* text, char c)
{
    if (!text || c == '\0') return -1;
    const char* at = std::strchr(text, c);
    return at ? static_cast<long>(at - text) : -1;
}

bool ReadControlLine(FILE* file, char* buffer, size_t maxChars)
{
    size_t n = 0;
    bool textEnded = false; // a CR or a zero byte ended the text; the rest up to LF is passed over
    int c = std::getc(file);
    if (c == EOF) {
        buffer[0] = '\0';
        return false;
    }
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (textEnded) continue;
        if (c == '\r' || c == '\0') {
            textEnded = true;
            continue;
        }
        if (n < maxChars) buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return true;
}

int RunCmdFile(const char* name, int spectrum)
{
    SuspendedCmdFile& cmd = gShell.SuspendedCmdFile;
    const bool resuming = cmd.state != 0;
    if (!resuming) {
        if (!name || std::strlen(name) >= sizeof cmd.name) return 1;
        std::memcpy(cmd.name, name, std::strlen(name) + 1);
    }
    FILE* file = OpenTextFile(cmd.name).release();
    // A suspended file that cannot be reopened stays suspended (a user's Halt drops it).
    if (!file) return 1;

    gShell.AutomationState.fetch_or(AutomationBits::CmdFileActive, std::memory_order_relaxed);
    // What the file's lines change takes effect when it ends or waits, as a line's does at once.
    const std::unique_ptr<SettingsImage> before = TakeSettingsImage();
    // The file's "ZM_" lines move its own index only: the module chosen over the command link
    // is the link's again when the file ends or waits.
    const int32_t linkSelection = gShell.CurrentSelection;
    const int32_t linkPending = gShell.SelectionPending;
    int index = spectrum;
    if (resuming) {
        // A position past the end of a file that shrank meanwhile is its end.
        if (!FileSeek(file, cmd.pos)) std::fseek(file, 0, SEEK_END);
        cmd.state = 0;
    } else {
        // An "End" pressed on an earlier, unrelated message must not stop this file.
        gShell.WaitInfoCancel = 0;
    }

    char line[kCmdLineChars + 1];
    while (ReadControlLine(file, line, kCmdLineChars)) {
        if (line[0] == '\0' || line[0] == ';') continue;
        gLineStartCmd = 0;
        const int r = ExecCmdFileLine(line, &index);
        if (r == 0) continue;
        if (r > 0) break;
        const int64_t next = FileTell(file);
        // A suspending line that was the file's last ends the file: nothing waits for the run.
        if (!ReadControlLine(file, line, kCmdLineChars)) break;
        cmd.state = 1;
        cmd.pos = next;
        cmd.index = index;
        cmd.startCmd = gLineStartCmd;
        break;
    }

    std::fclose(file);
    // Every end of a file's reading, suspended or not: a file may have changed ranges and
    // systems, and the clients that let go of their sections take the new ones (a file resumed
    // at the end of a run, or run at the start-up, has no command after it that would tell them).
    ApplySettings(before.get());
    gShell.CurrentSelection = linkSelection;
    gShell.SelectionPending = linkPending;
    if (cmd.state != 0) return 0;

    gShell.AutomationState.fetch_and(~AutomationBits::CmdFileActive, std::memory_order_relaxed);
    // A settings reading that ran this file with "run" waits for its end.
    if (gReader.SuspendCode == 2) {
        gReader.SuspendCode = 1;
        LoadSpectrumData(gReader.SuspendIndex, 1, 0, 0);
    }
    DdeAnswerDeferredAcks(true);
    return 0;
}

void NoteCmdFileStart(uint32_t commandId) { gLineStartCmd = commandId; }

bool TakeCmdFileStart(uint32_t commandId)
{
    SuspendedCmdFile& cmd = gShell.SuspendedCmdFile;
    if (cmd.state != 1 || cmd.startCmd == 0 || cmd.startCmd != commandId) return false;
    cmd.startCmd = 0;
    return true;
}

void ResumeCmdFileWithoutRun()
{
    // A user's Halt meanwhile has dropped the file.
    if (gShell.SuspendedCmdFile.state != 1) return;
    RunCmdFile(nullptr, gShell.SuspendedCmdFile.index);
}

void DropSuspendedCmdFile()
{
    // A file that is running (the Halt came from inside one of its lines) keeps running.
    if (gShell.SuspendedCmdFile.state == 0) return;
    gShell.SuspendedCmdFile.state = 0;
    gShell.SuspendedCmdFile.startCmd = 0;
    gShell.AutomationState.fetch_and(~AutomationBits::CmdFileActive, std::memory_order_relaxed);
    DdeAnswerDeferredAcks(false);
}
