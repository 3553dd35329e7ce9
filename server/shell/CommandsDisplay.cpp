// The rows of the control language for the display program and the ROIs: commands sent to the
// display frame (a missing frame makes the send nothing), the deletion of all ROIs, which the
// server does itself when no frame runs, and the ROIs looked up by name.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ControlLanguage.h"
#include "Evaluation.h"
#include "Notify.h"
#include "ProiLib.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

// The module letter at the row's argument position, upper-cased; the frame takes its
// character code plus 35 (100 for "A").
int Letter(const CommandCall& call)
{
    return std::toupper(static_cast<unsigned char>(call.Argument()[0]));
}

constexpr int kLetterToFrame = 35;

// What the frame would do when it is absent: spectrum s loses its rectangular ROIs.
void ClearRectRois(int s)
{
    gSetting[s].roicount = 0;
    if (double* values = SpecValues(s))
        std::fill(values + SpectrumValue::peak, values + SpectrumValue::peak + SpectrumValue::kPeaks, 0.0);
    StoreSpectrumSetting(s);
}

} // namespace

int FindNamedRoi(const char* text)
{
    char name[kRoiNameLen];
    const size_t n = strnlen(text, kRoiNameLen - 1);
    std::memcpy(name, text, n);
    name[n] = '\0';
    int found = FindRoiByName(name);
    if (found == 0 && ProiLoaded()) found = FindProiByName(name);
    return found;
}

int CmdFrameLetter(const CommandCall& call)
{
    SendFrameCommand(call.row.value, Letter(call) + kLetterToFrame);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdFrame(const CommandCall& call)
{
    SendFrameCommand(call.row.value, 0);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdDeleteRoisLetter(const CommandCall& call)
{
    const int letter = Letter(call);
    if (FrameExists()) {
        SendFrameCommand(call.row.value, letter + kLetterToFrame);
    } else {
        const int s = letter - 'A';
        if (s < 0 || s >= kMaxModules) {
            call.reply.Replace(kReplyInvalid);
            return kCmdDone;
        }
        ClearRectRois(s);
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdDeleteRois(const CommandCall& call)
{
    if (FrameExists()) {
        SendFrameCommand(call.row.value, 0);
    } else {
        if (RefuseSpectrum(call)) return kCmdDone;
        ClearRectRois(call.index);
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdYProj(const CommandCall& call)
{
    long long n = 0;
    ScanDecimal(call.Argument(), n);
    if (FrameExists()) SendFrameCommand(call.row.value, static_cast<intptr_t>(ClampToInt(n)) + 99);
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdDelNamedRoi(const CommandCall& call)
{
    if (const int found = FindNamedRoi(call.Argument())) {
        if (FrameExists()) SendFrameCommand(call.row.value, found);
        else DeleteSpectrumRoi(found);
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}

int CmdSelNamedRoi(const CommandCall& call)
{
    if (FrameExists()) {
        if (const int found = FindNamedRoi(call.Argument())) SendFrameCommand(call.row.value, found);
    }
    call.reply.Replace(kReplyOk);
    return kCmdDone;
}
