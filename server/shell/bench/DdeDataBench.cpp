// The "DATA" text of the DDE server for a spectrum of 2^20 channels: built on the
// user-interface thread, so it must take a small fraction of a second. Counts of every width
// (the longest lines, 10 digits) and of a sparse spectrum (mostly "0").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Dde.h"

namespace {

constexpr uint32_t kChannels = 1u << 20;

std::vector<uint32_t> Counts(bool full)
{
    std::vector<uint32_t> counts(kChannels);
    std::mt19937 random(7);
    for (uint32_t& c : counts) c = full ? random() : (random() % 16 == 0 ? random() % 1000 : 0);
    return counts;
}

void DataText(benchmark::State& state, bool full)
{
    const std::vector<uint32_t> counts = Counts(full);
    size_t bytes = 0;
    for (auto _ : state) {
        // As the server does it: the block sized for the lines, then the lines in one pass.
        const size_t lines = DdeDataLines(kChannels, kChannels, counts.data());
        std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(DdeDataTextBytes(lines))),
                                                          &std::free);
        bytes = BuildDdeDataText(counts.data(), lines, block.get());
        benchmark::DoNotOptimize(block.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["text_bytes"] = static_cast<double>(bytes);
}

void BM_DdeDataText_2e20_TenDigits(benchmark::State& state) { DataText(state, true); }
void BM_DdeDataText_2e20_Sparse(benchmark::State& state) { DataText(state, false); }
BENCHMARK(BM_DdeDataText_2e20_TenDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdeDataText_2e20_Sparse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
