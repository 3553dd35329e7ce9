// Random control files through RunCmdFile with the real interpreter and its doubles: the input
// is the file (any bytes: binary, CR alone, zero bytes, over-long lines, no final line feed);
// a hash of it picks the spectrum index and what happens while the file waits for a run: it
// is resumed, dropped by a user's Halt, shrunk, or removed, and DDE executes wait for it.
// Besides the sanitizers, every step checks the automation state against the suspension and
// that every waiting execute is answered once the file has ended.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ControlLanguage.h"
#include "DataLib.h"
#include "Dde.h"
#include "Doubles.h"
#include "ShellFuzz.h"
#include "FakeRovud.h"
#include "FuzzInput.h"
#include "Interpreter.h"
#include "MemorySections.h"
#include "ServerState.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "SpectrumMemory.h"

namespace {

constexpr char kFile[] = "korv_cmdfiles_fuzz.ctl";
constexpr int kMaxSteps = 12;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "command files fuzz: %s\n", what);
        std::abort();
    }
}

void Write(const std::string& bytes)
{
    FILE* f = std::fopen(kFile, "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// "caldn " pulses the DACs n times: a huge n only makes the run slow. The keyword is spoilt.
std::string Tamed(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i + 5 <= text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) == 'c' &&
            std::tolower(static_cast<unsigned char>(text[i + 1])) == 'a' &&
            std::tolower(static_cast<unsigned char>(text[i + 2])) == 'l' &&
            std::tolower(static_cast<unsigned char>(text[i + 3])) == 'd' &&
            std::tolower(static_cast<unsigned char>(text[i + 4])) == 'n')
            text[i] = 'x';
    return text;
}

void CheckState()
{
    const bool suspended = gShell.SuspendedCmdFile.state != 0;
    const bool active = (gShell.AutomationState.load() & AutomationBits::CmdFileActive) != 0;
    Check(!suspended || active, "a suspended file without the automation bit");
    Check(suspended || DdeDeferredCount() == 0, "an execute left waiting after the file ended");
    Check(std::memchr(gShell.SuspendedCmdFile.name, 0, sizeof gShell.SuspendedCmdFile.name) != nullptr, "name not terminated");
    Check(gShell.CurrentSelection >= 0 && gShell.CurrentSelection < kMaxSpectra, "selection outside the spectra");
}

int gConversation, gClient;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShellFuzz();
    return 0;
}

extern "C" const char* const* KorvFuzzTokens()
{
    return ControlTokens({"\n", "\r", "\r\n", ";", " ", "range=", "roimin=",
                          "[CHNA", "]", "start\n", "cont\n", "halt\n", "ZM_C\n", "waitinfo 1000 x\n"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint64_t h = InputHash(data, size);
    ResetServer(1 + static_cast<int>((h >> 8) % kMaxModules), true); // the sections made once stay
    gDef.nused = gDef.nbase;
    gShell.WaitInfoCancel = static_cast<int32_t>((h >> 12) & 1);
    DdeAddConversation(&gConversation, &gClient);
    DoubleDdePostResult = (h >> 13) & 1;
    DoubleLog().clear();

    const std::string text = Tamed(data, size);
    Write(text);
    static const int kIndexes[] = {0, 1, 3, 7, 63, -1, 64};
    RunCmdFile(kFile, kIndexes[(h >> 16) % std::size(kIndexes)]);
    CheckState();

    uint64_t step = h;
    for (int i = 0; i < kMaxSteps && gShell.SuspendedCmdFile.state != 0; ++i) {
        step = step * 6364136223846793005ull + 1442695040888963407ull;
        if ((step >> 58) & 1) DdeDeferAck(&gConversation, &gClient, static_cast<uintptr_t>(i + 1));
        if (((step >> 57) & 1) == 0) gReader.SuspendCode = 2; // a settings reading waits for this file
        switch ((step >> 60) % 8) {
        case 0: DropSuspendedCmdFile(); break;                                       // a user's Halt
        case 1: std::remove(kFile); RunCmdFile(nullptr, gShell.SuspendedCmdFile.index); break; // vanished
        case 2: Write(text.substr(0, (step >> 20) % (text.size() + 1))); break;      // shrunk
        default: break;
        }
        if (gShell.SuspendedCmdFile.state != 0) RunCmdFile(nullptr, gShell.SuspendedCmdFile.index); // the run ended
        CheckState();
        if (gShell.SuspendedCmdFile.state != 0 && (step >> 59) % 4 == 0) Write(text);
    }
    if (gShell.SuspendedCmdFile.state != 0) DropSuspendedCmdFile();
    CheckState();
    std::remove(kFile);
    if (DoubleLog().size() > 100000) DoubleLog().clear();
    return 0;
}
