// Speed of the list-file replay against the decoding it feeds: the same binary list of 32-bit
// and 64-bit words (one START per sweep, a few stop events on random inputs and times) replayed
// from a file at speed 100000 (StartReplay, the ticks until the end, StopReplay), and the same
// words handed to module A's data-block handler straight from memory in blocks of the replay's
// size. The replay's rate is to stay at or above 80 % of the decoding's.
//   replay_bench [Google Benchmark options]   (tools/bench.sh builds and runs it)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Doubles.h"
#include "EvalRun.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Replay.h"
#include "Settings.h"
#include "ShellState.h"
#include "WordEncoder.h"

namespace {

constexpr uint32_t kWords = 4000000;

std::vector<unsigned char> MakeStream(uint16_t code)
{
    const WordEncoder words(code, 6);
    const uint32_t width = EventWidthOf(code);
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> stops(1, 6), input(9, 15);
    std::uniform_int_distribution<uint64_t> time(0, 4095);
    std::vector<unsigned char> out(size_t{kWords} * width);
    uint64_t sweep = 0;
    const char* misfit = nullptr;
    for (uint32_t n = 0; n < kWords;) {
        ++sweep;
        const uint64_t start = words.Encode({.code = 8, .time = 0, .sweep = sweep & 0xFFFFF}, &misfit);
        std::memcpy(out.data() + size_t{n++} * width, &start, width);
        for (int k = stops(rng); k > 0 && n < kWords; --k) {
            const uint64_t w = words.Encode({.code = input(rng), .time = time(rng), .sweep = sweep & 0xFFFFF}, &misfit);
            std::memcpy(out.data() + size_t{n++} * width, &w, width);
        }
    }
    return out;
}

void Prepare(EvalRun& run, uint16_t code)
{
    run.Start({.timePatch = code, .range = 4096});
    SetDataFormat(0, code, &gTav[0]);
    DoubleLogOff = true;
}

void BM_Decode(benchmark::State& state)
{
    const auto code = static_cast<uint16_t>(state.range(0));
    const std::vector<unsigned char> stream = MakeStream(code);
    EvalRun run;
    Prepare(run, code);
    // The evaluation state of a replay start, as the replay decodes with it.
    PrepareReplayStart(0);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kReplayBlockBytes)
            HandleDataBlock(0, stream.data() + at, static_cast<uint32_t>(std::min<size_t>(kReplayBlockBytes, stream.size() - at)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_Replay(benchmark::State& state)
{
    const auto code = static_cast<uint16_t>(state.range(0));
    const std::vector<unsigned char> stream = MakeStream(code);
    const std::string name = "/tmp/korv_replay_bench_" + std::to_string(getpid()) + ".lst";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fputs("[KORV A]\r\n[DATA]\r\n", f);
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    EvalRun run;
    Prepare(run, code);
    gIni.replver = 1;
    gReplay.use = 1;
    gReplay.speed = kReplayMaxSpeed;
    std::snprintf(gReplay.filename, sizeof gReplay.filename, "%s", name.c_str());
    gShell.ReplayState.listFormat = 1;
    for (auto _ : state) {
        StartReplay(0);
        while (!gShell.ReplayState.endReached) ReplayTimerProc();
        StopReplay();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    std::free(gShell.ReplayState.buffer);
    gShell.ReplayState.buffer = nullptr;
    std::remove(name.c_str());
}

BENCHMARK(BM_Decode)->Arg(0x18)->Arg(0x09)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay)->Arg(0x18)->Arg(0x09)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
