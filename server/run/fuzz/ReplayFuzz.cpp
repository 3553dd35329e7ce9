// Random data parts of list files, binary and ASCII, 4- and 8-byte events, through the replay's
// block reader and through whole replays into module A's decoder. Besides the sanitizers, every
// block is checked: whole words only, never more than a block, binary words as they stand in
// the file, no more text words than the characters can hold, and the end reached after finitely
// many blocks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EvalRun.h"
#include "Evaluation.h"
#include "Replay.h"
#include "Settings.h"
#include "ShellState.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "replay fuzz: %s\n", what);
        std::abort();
    }
}

std::string FileName()
{
    return "/tmp/korv_replay_fuzz_" + std::to_string(getpid()) + ".lst";
}

void Write(const std::string& name, const std::string& text)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    Check(f != nullptr, "cannot write the list file");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The block reader alone.
void Blocks(const std::string& name, const std::string& data, int format, int width)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    Check(f != nullptr, "cannot open the list file");
    static uint8_t buffer[kReplayBufferBytes];
    size_t offset = 0;
    for (size_t blocks = 0;; ++blocks) {
        Check(blocks <= data.size() / 4 + 2, "the data does not end");
        const ReplayBlock b = ReadReplayBlock(f, format, width, buffer);
        Check(b.bytes <= kReplayBlockBytes, "more than a block");
        Check(b.bytes % static_cast<uint32_t>(width) == 0, "a partial word handed over");
        Check(!b.malformed || b.end, "malformed data that does not end");
        if (format != 0) {
            Check(offset + b.bytes <= data.size(), "more binary words than the file holds");
            Check(std::memcmp(buffer, data.data() + offset, b.bytes) == 0, "binary words changed");
        } else {
            // A 4-byte word is a token of one digit or more with white space between tokens, an
            // 8-byte event a line of 16 digits: the words read so far need that many characters.
            const size_t words = (offset + b.bytes) / static_cast<size_t>(width);
            const size_t least = width == 4 ? (words == 0 ? 0 : 2 * words - 1) : 16 * words;
            Check(least <= data.size(), "more ASCII words than the characters can hold");
        }
        offset += b.bytes;
        if (b.end) break;
    }
    std::fclose(f);
}

// A whole replay through the ticks into the decoder of a format with or without sweeps.
void Replay(const std::string& name, int format, uint16_t code, int speed)
{
    static EvalRun run;
    run.Start({.timePatch = code, .range = 256});
    SetDataFormat(0, code, &gTav[0]);
    gIni.replver = 1;
    gReplay.use = 1;
    gReplay.speed = speed;
    std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", name.c_str());
    ReplayState& r = gShell.ReplayState;
    uint8_t* buffer = r.buffer;
    r.buffer = nullptr;
    std::free(buffer);
    r.listFormat = format;
    StartReplay(0);
    Check(r.file != nullptr, "the replay did not start");
    for (int ticks = 0; !r.endReached; ++ticks) {
        Check(ticks < 4000, "the replay does not end");
        ReplayTimerProc();
    }
    StopReplay();
    Check(r.file == nullptr && gStatus[0].state == 0, "the stop left the replay running");
    std::free(r.buffer);
    r.buffer = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const int format = mode & 1;
    const int width = (mode & 2) ? 8 : 4;
    const std::string name = FileName();
    Write(name, body);
    Blocks(name, body, format, width);
    const uint16_t code = width == 8 ? 0x09 : 0x18;
    Write(name, "[KORV A]\r\n[DATA]\r\n" + body);
    Replay(name, format, code, (mode >> 2) & 1 ? 1 : 10);
    std::remove(name.c_str());
    return 0;
}
