// The command lines of other programs: "LUMNEARCONTROL", whose sender writes a command line
// into the command slot of spectrum 0's text section (80 bytes at offset 800), sends the
// message with a code, and reads the reply from offset 1024 to the section's end; and the
// serial link, whose library hands its lines over in the link's own slot and reply. Everything
// that comes with the message is another process's: the slot need not be terminated, and ROI
// references are checked before anything is touched.
#include <cstring>

#include "CmdFiles.h"
#include "ControlLanguage.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "Messages.h"
#include "Notify.h"
#include "Operations.h"
#include "RemotePort.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace {

// Codes of wParam (low 16 bits).
enum NearCode : uint32_t {
    NearRunLine = 777,      // the line for gShell.CurrentSelection; an empty line does nothing
    NearRunSelected = 1123, // the line for gShell.CurrentSelection
    NearRunSpectrum1 = 1124, // 1124..1126: the line for spectrum 1, 2, 3
    NearRunSpectrum3 = 1126,
    NearDigOut = 1137,      // lParam: output byte and mask of module A
    NearFindRoi = 1139,     // the line is a ROI name
    NearRoiSum = 1141,      // lParam: a ROI reference
    NearDeleteRoi = 1301,   // lParam: a ROI reference
};

constexpr size_t kSlotChars = sizeof SpectrumTexts::cmdline;
constexpr uint32_t kShapedRoiFirst = 100; // ROI numbers from 100 on are shaped ROIs' ids

// The command slot copied out: at most 79 characters and a terminator, whatever the writer
// left in the 80 bytes.
void TakeCommandLine(const SpectrumTexts& texts, char (&line)[kSlotChars])
{
    const size_t n = strnlen(texts.cmdline, kSlotChars - 1);
    std::memcpy(line, texts.cmdline, n);
    line[n] = '\0';
}

// A ROI reference of another process names a spectrum that exists and is in use: a
// rectangular ROI's spectrum in the low 16 bits, a shaped ROI's from its id.
bool RoiReferenceOk(uint32_t reference)
{
    const uint32_t r = reference >> 16;
    if (r == 0) return false;
    const uint32_t s = r < kShapedRoiFirst ? (reference & 0xFFFF) : r / kShapedRoiFirst - 1;
    return s < kMaxSpectra && gSetting[s].active != 0;
}

intptr_t RunCommandLine(uint32_t code, intptr_t lParam)
{
    SpectrumTexts* texts = SpecTexts(0);
    if (!texts) return 0;
    char line[kSlotChars];
    TakeCommandLine(*texts, line);
    if (code == NearRunLine && line[0] == '\0') return 0;
    const int index = code >= NearRunSpectrum1 ? static_cast<int>(code - NearRunSpectrum1) + 1 : gShell.CurrentSelection;
    return RunClientLine(line, index, texts->reply, ReplyBytes(0), lParam != 0);
}

} // namespace

intptr_t RunClientLine(const char* line, int index, char* replyText, size_t replySize, bool answerSettings)
{
    ReplyBuffer reply(replyText, replySize);
    reply.Clear();
    // The sender waits for the reply: a line that would change the run, the spectra or the
    // settings inside another operation's message loop is refused, a report is given.
    if (OperationGateClosed() && !ControlLineOnlyReports(line)) {
        reply.Replace(kReplyFailed);
        return 0;
    }
    OperationScope operation;
    const ControlLineResult r = RunControlLine(line, &index, reply, answerSettings);
    if (r.read == -1) return 0;
    if (r.read == 0 && !r.refused) gShell.CurrentSelection = index;
    if (IsSpectrum(index)) {
        CalcSpectrumSums(index);
        if (gRovud.StoreStatusData) gRovud.StoreStatusData(&gStatus[index], index);
    }
    return 1;
}

intptr_t RunRemoteLine()
{
    RemoteLineSlot& slot = gRemote.slot;
    char line[sizeof slot.line];
    const size_t n = strnlen(slot.line, sizeof line - 1);
    std::memcpy(line, slot.line, n);
    line[n] = '\0';
    // Taken once: a message that comes again without a new line runs nothing.
    std::memset(slot.line, 0, sizeof slot.line);
    return RunClientLine(line, gShell.CurrentSelection, slot.reply, sizeof slot.reply, true);
}

namespace {
} // namespace

intptr_t HandleNearControl(void*, uintptr_t wParam, intptr_t lParam)
{
    const uint32_t code = static_cast<uint32_t>(wParam & 0xFFFF);
    const uint32_t reference = static_cast<uint32_t>(lParam);
    switch (code) {
    case NearRunLine:
    case NearRunSelected:
    case NearRunSpectrum1:
    case NearRunSpectrum1 + 1:
    case NearRunSpectrum3:
        return RunCommandLine(code, lParam);
    case NearDigOut: {
        const uint32_t word = static_cast<uint32_t>(lParam) & 0xFFFF;
        gTav[0].digval = word & 0xFF;
        return SetDigOutByte(0, word);
    }
    case NearFindRoi: {
        SpectrumTexts* texts = SpecTexts(0);
        if (!texts) return 0;
        char line[kSlotChars];
        TakeCommandLine(*texts, line);
        return FindNamedRoi(line);
    }
    case NearRoiSum:
        return RoiReferenceOk(reference) ? CalcRoiSum(static_cast<int>(reference)) : 0;
    case NearDeleteRoi:
        if (OperationGateClosed()) return 0;
        return RoiReferenceOk(reference) ? DeleteSpectrumRoi(static_cast<int>(reference)) : 0;
    default:
        return 0;
    }
}
