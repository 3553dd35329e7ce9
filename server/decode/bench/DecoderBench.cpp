// Speed of the event decoders: 1e7 words of a realistic stream (one START per sweep, a few
// stop events on the module's inputs at times of a flat background with two peaks, a rare
// data_lost mark and counter word; no presets), decoded in blocks of the readout's size.
// For comparison, a pass that only reads the same words.
//   decode_bench [Google Benchmark options]   (tools/bench.sh builds and runs it)
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "EvalRun.h"
#include "EventDecoder.h"
#include "Evaluation.h"
#include "Settings.h"
#include "WordEncoder.h"

namespace {

constexpr uint32_t kWords = 10000000;
constexpr uint32_t kRange = 4096;       // channels per spectrum (and sub-spectrum)
constexpr uint32_t kBlockBytes = 262144; // "blocksize=" of the readout

// The stream of one module with eight inputs; `tags` fills the tag field of 0x5 words.
std::vector<unsigned char> MakeStream(uint16_t code, bool tags)
{
    const WordEncoder words(code);
    const uint32_t width = EventWidthOf(code);
    std::mt19937_64 rng(20240601);
    std::uniform_int_distribution<int> stops(1, 6);
    std::uniform_int_distribution<int> input(9, 15);
    std::uniform_int_distribution<uint64_t> flat(0, kRange - 1);
    std::normal_distribution<double> peak1(900.0, 40.0), peak2(2600.0, 120.0);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<uint64_t> tag(0, 3);
    std::vector<unsigned char> out(size_t{kWords} * width);
    uint32_t n = 0;
    auto put = [&](uint64_t w) {
        if (n < kWords) std::memcpy(out.data() + size_t{n++} * width, &w, width);
    };
    while (n < kWords) {
        put(words.Encode({.code = 6}));
        for (int i = stops(rng); i > 0; --i) {
            const int p = percent(rng);
            double t = p < 40 ? peak1(rng) : p < 70 ? peak2(rng) : static_cast<double>(flat(rng));
            if (t < 0) t = 0;
            EventFields f{.code = input(rng), .falling = percent(rng) < 50, .time = static_cast<uint64_t>(t)};
            if (tags) f.tag = tag(rng);
            f.lost = percent(rng) == 0 && percent(rng) < 10;
            put(words.Encode(f));
        }
        if (percent(rng) == 0 && percent(rng) == 0)
            put(width == 4 ? MakeCounterWordLow32(CounterReg::Sweeps, n) : MakeCounterWord64(CounterReg::Sweeps, n));
    }
    return out;
}

void Decode(benchmark::State& state, EventDecoder decoder, const RunSetup& setup, bool tags)
{
    static EvalRun run;
    run.Start(setup);
    const std::vector<unsigned char> stream = MakeStream(setup.timePatch, tags);
    const uint32_t width = EventWidthOf(setup.timePatch);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kBlockBytes) {
            const size_t bytes = std::min<size_t>(kBlockBytes, stream.size() - at);
            decoder(0, stream.data() + at, static_cast<uint32_t>(bytes / width));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWords);
    // Events counted in a spectrum, per pass over the stream.
    double counted = 0;
    for (const StatusData& status : gStatus) counted += status.totalsum;
    state.counters["counted"] = benchmark::Counter(counted / static_cast<double>(state.iterations()));
}

void ReadOnly(benchmark::State& state, uint16_t code)
{
    const std::vector<unsigned char> stream = MakeStream(code, false);
    const uint32_t width = EventWidthOf(code);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t at = 0; at < stream.size(); at += width) {
            uint64_t w = 0;
            std::memcpy(&w, stream.data() + at, width);
            sum += w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWords);
}

void BM_ReadOnly32(benchmark::State& state) { ReadOnly(state, 0x18); }
void BM_ReadOnly64(benchmark::State& state) { ReadOnly(state, 0x5); }

void BM_EvalTime26(benchmark::State& state)
{
    Decode(state, EvalTime26, {.timePatch = 0x18, .range = kRange, .roimin = 800, .roimax = 1000}, false);
}

// Loop A: 0x5 with tags switched off.
void BM_EvalTime42Tag16(benchmark::State& state)
{
    Decode(state, EvalTime42Tag16, {.timePatch = 0x5, .range = kRange, .roimin = 800, .roimax = 1000}, false);
}

// Loop C, the usual one of 0x5: two binary tag bits select one of four sub-spectra.
void BM_EvalTime42Tag16Tags(benchmark::State& state)
{
    Decode(state, EvalTime42Tag16,
           {.timePatch = 0x5, .range = kRange, .roimin = 800, .roimax = 1000, .sweepmode = SweepMode::TagBits,
            .cycles = 4, .tagbits = 2},
           true);
}

} // namespace

BENCHMARK(BM_ReadOnly32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalTime26)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnly64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalTime42Tag16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalTime42Tag16Tags)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
