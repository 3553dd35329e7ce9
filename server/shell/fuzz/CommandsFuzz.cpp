// Random lines, indexes and reply sizes through the control language: ExecCmdLine with a reply
// buffer of an exact size, and the command-line path of "LUMNEARCONTROL" with the command slot
// written as another process might leave it (80 bytes, no terminator). Besides the
// sanitizers, every run checks that a reply is terminated within its buffer and that the state
// the rest of the server indexes with stays in range.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ControlLanguage.h"
#include "DataLib.h"
#include "Doubles.h"
#include "ShellFuzz.h"
#include "Evaluation.h"
#include "FakeRovud.h"
#include "FuzzInput.h"
#include "Interpreter.h"
#include "MemorySections.h"
#include "ProiLib.h"
#include "ServerState.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "commands fuzz: %s\n", what);
        std::abort();
    }
}

template <size_t N>
bool Terminated(const char (&field)[N])
{
    return std::memchr(field, 0, N) != nullptr;
}

// The index may start out of range (a caller's bad index); a line that changes it (a section
// head of a settings line) leaves it on a spectrum.
void CheckState(int before, int index)
{
    Check(index == before || (index >= 0 && index < kMaxSpectra), "index moved outside the spectra");
    Check(gShell.CurrentSelection >= 0 && gShell.CurrentSelection < kMaxSpectra, "selection outside the spectra");
    const CommandHooks& h = gShell.CommandHooks;
    for (const CommandHook* hook : {&h.onstart, &h.onstop, &h.onlast, &h.onsequence})
        Check(Terminated(hook->text), "hook text not terminated");
    Check(h.oncycle.count >= 0 && h.oncycle.count < kCycleHooks, "oncycle count out of range");
    for (const auto& entry : h.oncycle.entries) Check(Terminated(entry), "oncycle entry not terminated");
    for (const SettingData& d : gSetting) Check(d.roicount >= 0 && d.roicount <= kMaxRois, "ROI count out of range");
}

// A buffer of exactly `size` bytes (the sanitizers see every write past it) that starts
// without a terminator: whatever a command writes must end inside it.
void CheckReply(const std::vector<char>& before, const char* reply, size_t size)
{
    if (size == 0 || std::memcmp(before.data(), reply, size) == 0) return;
    Check(std::memchr(reply, 0, size) != nullptr, "reply not terminated within its buffer");
}

// "caldn " pulses the DACs n times: a huge n only makes the run slow.
bool TooSlow(const char* line)
{
    const ControlKeyword* k = MatchControlKeyword(line);
    long long n = 0;
    return k && std::strcmp(k->keyword, "caldn ") == 0 && ScanDecimal(line + 6, n) && n > 64;
}

void Reset(uint64_t h)
{
    ResetServer(1 + static_cast<int>((h >> 8) % kMaxModules), true); // the sections made once stay
    gDef.nused = std::min(kMaxSpectra, gDef.nbase + static_cast<int>((h >> 12) % 8));
    gDef.sysdef = static_cast<uint32_t>(h >> 16) & 0xFF;
    gIni.factory = static_cast<int32_t>((h >> 24) & 1);
    gIni.RunCounter = static_cast<int32_t>((h >> 25) & 7);
    DoubleFrameExists = (h >> 28) & 1;
    DoubleRemotePortOpen = (h >> 29) & 1;
    if ((h >> 31) & 1) gProi.CreateProi = [](int, int, int, int, const int32_t*, const int32_t*, int, int) { return -1; };
    else gProi = ProiLibApi{};
    gShell.AutomationState = static_cast<uint32_t>((h >> 32) & 7);
    gShell.SuspendedCmdFile.state = static_cast<int32_t>((h >> 35) & 1);
    gStatus[(h >> 36) % kMaxModules].state = static_cast<uint32_t>((h >> 38) & 1);
    gShell.CurrentSelection = static_cast<int32_t>((h >> 40) % kMaxModules);
    for (int s = 0; s < kMaxSpectra; ++s) {
        gSetting[s].roicount = static_cast<int32_t>((h >> (s % 48)) % 4);
        if (RoiNames* names = gSections.roinameview[s]) std::snprintf(names->name[0], kRoiNameLen, "roi%d", s);
    }
    DoubleLog().clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShellFuzz();
    return 0;
}

extern "C" const char* const* KorvFuzzTokens()
{
    return ControlTokens({"\n", " ", "range=", "roimin=", "roi=10 20 ;", "[CHNA", "]", "off", "ZM_",
                          "8007", "6f", "70", "ffffffff", "-1", "2147483647", "99999999999", "KORV.INI",
                          "(3,2)", ")", ",", "roi3"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint64_t h = InputHash(data, size);
    Reset(h);
    static const size_t kReplySizes[] = {0, 1, 2, 3, 5, 16, 64, 1024, 15360};
    static const int kIndexes[] = {0, 1, 3, 7, 31, 63, 64, -1, -7, 1000};
    static const uint32_t kCodes[] = {777, 1123, 1124, 1125, 1126, 1137, 1139, 1141, 1301, 0, 1140, 0x10000 | 777};
    int index = kIndexes[h % std::size(kIndexes)];
    uint64_t step = h;

    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        std::string line(reinterpret_cast<const char*>(data) + start, end - start);
        start = end + 1;
        step = step * 6364136223846793005ull + 1442695040888963407ull;
        if (TooSlow(line.c_str())) continue;
        const int before = index;

        if ((step >> 60) & 1) {
            // "LUMNEARCONTROL": the slot filled as the writer left it.
            SpectrumTexts* texts = SpecTexts(0);
            std::memset(texts->cmdline, (step >> 52) & 1 ? 'x' : 0, sizeof texts->cmdline);
            std::memcpy(texts->cmdline, line.data(), std::min(line.size(), sizeof texts->cmdline));
            if (TooSlow(std::string(texts->cmdline, strnlen(texts->cmdline, sizeof texts->cmdline - 1)).c_str())) continue;
            const uint32_t code = kCodes[(step >> 40) % std::size(kCodes)];
            const intptr_t lParam = static_cast<intptr_t>(step >> 8) ^ static_cast<intptr_t>((step >> 44) & 1 ? -1 : 0);
            HandleNearControl(nullptr, code, lParam);
            Check(std::memchr(texts->reply, 0, ReplyBytes(0)) != nullptr, "reply area not terminated");
        } else {
            // ExecCmdLine with a reply of an exact size.
            const size_t replySize = kReplySizes[(step >> 40) % std::size(kReplySizes)];
            std::vector<char> before(replySize, 'Q');
            char* reply = replySize ? static_cast<char*>(std::malloc(replySize)) : nullptr;
            if (reply) std::memcpy(reply, before.data(), replySize);
            const int r = ExecCmdLine(line.c_str(), &index, reply, replySize);
            Check(r == 0 || r == -1 || r == -2, "result outside 0, -1, -2");
            CheckReply(before, reply, replySize);
            std::free(reply);
        }
        CheckState(before, index);
        if (DoubleLog().size() > 100000) DoubleLog().clear();
    }
    return 0;
}
