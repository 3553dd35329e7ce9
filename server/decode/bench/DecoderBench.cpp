// Speed of the event decoders: 1e7 words of a realistic stream (one START per sweep, a few
// stop events on the module's inputs at times of a flat background with two peaks, a rare
// data_lost mark and counter word, sweep counters and counter stamps where the format has
// them; no presets), decoded in blocks of the readout's size.
// For comparison, a pass that only reads the same words. The time-difference rows take an
// Endless stream in time order: one reference (STOP1, falling edge) per sweep, the stops of
// the sweep after it (with sweep counter: a START, the reference at time 10 and the stops,
// the counter rising); the worst partner search of the interleaved pairs, against a partner
// buffer kept near full; the worst reference search of a sweep-counter format (the whole ring)
// and the flush of a full stop buffer.
//   decode_bench [Google Benchmark options]   (tools/bench.sh builds and runs it)
#include <cstdint>
#include <algorithm>
#include <ctime>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Conditions.h"
#include "Decode.h"
#include "DecodePath.h"
#include "Doubles.h"
#include "EvalRun.h"
#include "EventDecoder.h"
#include "Evaluation.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "WordEncoder.h"

namespace {

constexpr uint32_t kWords = 10000000;
constexpr uint32_t kRange = 4096;       // channels per spectrum (and sub-spectrum)
constexpr uint32_t kBlockBytes = 262144; // "blocksize=" of the readout

// The stream of one module with eight inputs; `tags` fills the tag field (the S field of
// formats with counter stamps but without sweep counter). Formats with sweep counter number
// the sweeps, the counter rising through its wraps, and carry counter stamps in their S field.
std::vector<unsigned char> MakeStream(uint16_t code, bool tags, int speed = 6)
{
    const WordEncoder words(code, speed);
    const bool sField = words.Format().s1.bits != 0;
    const bool sweepS = sField && words.Format().sweeps.bits != 0;
    std::mt19937_64 stamps(20240603);
    uint64_t sweep = 0;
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
        ++sweep;
        const uint64_t s1 = sweepS ? stamps() : 0;
        const uint64_t s2 = sweepS ? stamps() : 0;
        put(words.Encode({.code = 6, .sweep = sweep, .s1 = s1, .s2 = s2}));
        for (int i = stops(rng); i > 0; --i) {
            const int p = percent(rng);
            double t = p < 40 ? peak1(rng) : p < 70 ? peak2(rng) : static_cast<double>(flat(rng));
            if (t < 0) t = 0;
            EventFields f{.code = input(rng), .falling = percent(rng) < 50, .time = static_cast<uint64_t>(t)};
            if (tags) (sField ? f.s1 : f.tag) = tag(rng);
            f.sweep = sweep;
            if (sweepS) {
                f.s1 = s1;
                f.s2 = s2;
            }
            f.lost = percent(rng) == 0 && percent(rng) < 10;
            put(words.Encode(f));
        }
        if (percent(rng) == 0 && percent(rng) == 0)
            put(width == 4 ? MakeCounterWordLow32(CounterReg::Sweeps, n) : MakeCounterWord64(CounterReg::Sweeps, n));
    }
    return out;
}

// An Endless stream of 0x1 in time order: sweep k's reference at k x kPeriod, its stops after it.
constexpr uint64_t kPeriod = 5000;
std::vector<unsigned char> MakeDiffStream()
{
    const WordEncoder words(0x1);
    std::mt19937_64 rng(20240602);
    std::uniform_int_distribution<int> stops(1, 6);
    std::uniform_int_distribution<int> input(10, 15);
    std::uniform_int_distribution<uint64_t> flat(0, kRange - 1);
    std::vector<unsigned char> out(size_t{kWords} * 8);
    uint32_t n = 0;
    std::vector<uint64_t> times;
    for (uint64_t base = kPeriod; n < kWords; base += kPeriod) {
        const uint64_t ref = words.Encode({.code = 9, .falling = true, .time = base});
        std::memcpy(out.data() + size_t{n++} * 8, &ref, 8);
        times.clear();
        for (int i = stops(rng); i > 0; --i) times.push_back(flat(rng));
        std::sort(times.begin(), times.end());
        for (uint64_t t : times) {
            if (n == kWords) break;
            const uint64_t w = words.Encode({.code = input(rng), .time = base + t});
            std::memcpy(out.data() + size_t{n++} * 8, &w, 8);
        }
    }
    return out;
}

// A stream of a format with sweep counter in time-difference mode, in time order: per sweep a
// START word, the reference (STOP1, falling edge) at time 10 and the stops of the sweep after
// it; the sweep counter rising through its wraps.
std::vector<unsigned char> MakeSweepDiffStream(uint16_t code)
{
    const WordEncoder words(code);
    const uint32_t width = EventWidthOf(code);
    std::mt19937_64 rng(20240604);
    std::uniform_int_distribution<int> stops(1, 6);
    std::uniform_int_distribution<int> input(10, 15);
    std::uniform_int_distribution<uint64_t> flat(0, kRange - 1);
    std::vector<unsigned char> out(size_t{kWords} * width);
    uint32_t n = 0;
    auto put = [&](uint64_t w) {
        if (n < kWords) std::memcpy(out.data() + size_t{n++} * width, &w, width);
    };
    std::vector<uint64_t> times;
    for (uint64_t sweep = 1; n < kWords; ++sweep) {
        put(words.Encode({.code = 6, .sweep = sweep}));
        put(words.Encode({.code = 9, .falling = true, .time = 10, .sweep = sweep}));
        times.clear();
        for (int i = stops(rng); i > 0; --i) times.push_back(flat(rng));
        std::sort(times.begin(), times.end());
        for (uint64_t t : times) put(words.Encode({.code = input(rng), .time = 10 + t, .sweep = sweep}));
    }
    return out;
}

// The pass that only reads the words of a stream (BM_ReadOnly32, BM_ReadOnly64).
template <typename Word>
__attribute__((noinline)) uint64_t ReadPassOf(const std::vector<unsigned char>& stream)
{
    uint64_t sum = 0;
    for (size_t at = 0; at < stream.size(); at += sizeof(Word)) {
        Word w;
        std::memcpy(&w, stream.data() + at, sizeof w);
        sum += w;
    }
    return sum;
}
uint64_t ReadPass(const std::vector<unsigned char>& stream, uint32_t width)
{
    return width == 4 ? ReadPassOf<uint32_t>(stream) : ReadPassOf<uint64_t>(stream);
}

// Words per second of the read-only pass over a stream of `width`-byte words: the best of
// twenty passes in processor time, as the rows count theirs; measured once per width.
double ReadOnlyRate(uint32_t width)
{
    static double rate[9] = {};
    if (rate[width] > 0) return rate[width];
    const std::vector<unsigned char> stream(size_t{kWords} * width, 1);
    double best = 1e30;
    for (int pass = 0; pass < 20; ++pass) {
        const std::clock_t begin = std::clock();
        benchmark::DoNotOptimize(ReadPass(stream, width));
        best = std::min(best, static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC);
    }
    return rate[width] = kWords / best;
}

// One pass of a decoder over a stream in blocks of the readout's size; kept a function of its
// own so that tools/decode-ipw.sh counts the instructions of the decoding alone.
__attribute__((noinline)) void DecodeStream(EventDecoder decoder, const std::vector<unsigned char>& stream,
                                            uint32_t width)
{
    for (size_t at = 0; at < stream.size(); at += kBlockBytes) {
        const size_t bytes = std::min<size_t>(kBlockBytes, stream.size() - at);
        decoder(0, stream.data() + at, static_cast<uint32_t>(bytes / width));
    }
}

void Decode(benchmark::State& state, EventDecoder decoder, const RunSetup& setup, bool tags,
            void (*afterStart)() = nullptr)
{
    static EvalRun run;
    // Every decoding row runs twice: word by word (batched:0) and on the batched path where
    // the block takes it (batched:1, AVX2 where the processor has it); a few rows also on the
    // batched path with SSE2 only (batched:2).
    const DecodePath paths[] = {DecodePath::Scalar, DecodePath::Auto, DecodePath::Sse2};
    SetDecodePath(paths[state.range(0)]);
    run.Start(setup);
    if (afterStart) afterStart();
    const bool diff = (setup.sweepmode & SweepMode::TimeDiff) != 0;
    const bool sweeps = FindWordFormat(setup.timePatch)->sweeps.bits != 0;
    const std::vector<unsigned char> stream = !diff   ? MakeStream(setup.timePatch, tags, setup.speed)
                                              : sweeps ? MakeSweepDiffStream(setup.timePatch)
                                                       : MakeDiffStream();
    const uint32_t width = EventWidthOf(setup.timePatch);
    double earlier = 0; // counted in the passes before the last restart
    const unsigned long long batchedBefore = BatchedBlocks();
    for (auto _ : state) {
        if (diff) { // every pass is a run of its own: a fresh ring and fresh buffers
            state.PauseTiming();
            for (const StatusData& status : gStatus) earlier += status.totalsum;
            run.Start(setup);
            if (afterStart) afterStart();
            state.ResumeTiming();
        }
        DecodeStream(decoder, stream, width);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWords);
    state.counters["words"] = kWords; // per pass
    // Against the pass that only reads the same words: its time over the decoder's.
    state.counters["of_read"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWords / ReadOnlyRate(width), benchmark::Counter::kIsRate);
    // The share of the blocks that the batched plain loops took.
    const double blocks = static_cast<double>(state.iterations()) *
                          static_cast<double>((stream.size() + kBlockBytes - 1) / kBlockBytes);
    state.counters["batched"] = static_cast<double>(BatchedBlocks() - batchedBefore) / blocks;
    // Events counted in a spectrum, per pass over the stream.
    double counted = earlier;
    for (const StatusData& status : gStatus) counted += status.totalsum;
    state.counters["counted"] = benchmark::Counter(counted / static_cast<double>(state.iterations()));
    SetDecodePath(DecodePath::Auto);
}

void ReadOnly(benchmark::State& state, uint16_t code)
{
    const std::vector<unsigned char> stream = MakeStream(code, false);
    const uint32_t width = EventWidthOf(code);
    for (auto _ : state) benchmark::DoNotOptimize(ReadPass(stream, width));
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

constexpr RunSetup kPlain{.range = kRange, .roimin = 800, .roimax = 1000};

RunSetup Plain(uint16_t code, int speed = 6, uint32_t sweepmode = 0)
{
    RunSetup s = kPlain;
    s.timePatch = code;
    s.speed = speed;
    s.sweepmode = sweepmode;
    if (sweepmode & SweepMode::TagBits) {
        s.cycles = 4;
        s.tagbits = 2;
    }
    return s;
}

// 0x25 and 0x2d: loop A, and loop C with the S field as tags.
void BM_EvalTime36S22_25(benchmark::State& state) { Decode(state, EvalTime36S22, Plain(0x25), false); }
void BM_EvalTime36S22_2D(benchmark::State& state) { Decode(state, EvalTime36S22, Plain(0x2D), false); }
void BM_EvalTime36S22_25Tags(benchmark::State& state)
{
    Decode(state, EvalTime36S22, Plain(0x25, 6, SweepMode::TagBits), true);
}
void BM_EvalTime36S22_2DTags(benchmark::State& state)
{
    Decode(state, EvalTime36S22, Plain(0x2D, 6, SweepMode::TagBits), true);
}

// 0x1 at speed codes 3 and 6: loop A, the Endless channel, loop C.
void BM_EvalTime53Tag_1(benchmark::State& state, int speed, uint32_t sweepmode, bool tags)
{
    Decode(state, EvalTime53Tag, Plain(0x1, speed, sweepmode), tags);
}

// 0x1 with time differences in Endless mode, without and with the three pairs.
void BM_EvalTime53DiffEndless_1(benchmark::State& state, uint32_t pairs)
{
    RunSetup s = Plain(0x1, 6, SweepMode::TimeDiff | SweepMode::Endless);
    s.isumPairs = pairs;
    for (uint16_t& d : s.minChannel) d = 8;
    Decode(state, EvalTime53DiffEndless, s, false);
}

// The formats with sweep counter in their plain loop (loop A); the S formats with the scaler
// spectra of the plan, whose start words leave their S value in the sweep's slot.
void BM_Sweep(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    RunSetup s = Plain(code);
    s.scaler = (code & 0x20) != 0;
    Decode(state, decoder, s, false);
}

// The tag formats in the tag loop (loop C): two binary tag bits pick one of four sub-spectra.
void BM_SweepTags(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    Decode(state, decoder, Plain(code, 6, SweepMode::TagBits), true);
}

// The time-difference loop (loop B): one reference per sweep, the stream in time order.
void BM_SweepDiff(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    Decode(state, decoder, Plain(code, 6, SweepMode::TimeDiff), false);
}

// Software sequential cycles (loop D): 100 sweeps per cycle, four cycles, sequences enough.
void BM_SweepCycles(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    RunSetup s = Plain(code, 6, SweepMode::SeqCycles);
    s.swpreset = 100;
    s.cycles = 4;
    s.sequences = 1000000;
    s.presetScaled = true;
    Decode(state, decoder, s, false);
}

// Loop A with every hand-off to the derived spectra on: inputs 1 and 2 feed the sweep history
// and the sweep slots, start words leave their S value. The evaluation's doubles keep no log
// here: the row measures the decoder's side of the hand-offs and the sweep slots.
void BM_SweepHandOffs(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    RunSetup s = Plain(code);
    s.swMask = 3;
    s.slotMask = 3;
    s.scaler = true;
    DoubleLogOff = true;
    Decode(state, decoder, s, false);
    DoubleLogOff = false;
}

// Derived spectra of inputs 1 and 2 of the module (spectra 0 and 1), planned as a start plans
// them: a SUM, a DIF, a 64 x 64 MAP and a COP of input 1 gated by a condition on input 2 in
// channels 1000..2999 (one-parameter).
void PlanFourDerivedSpectra()
{
    static std::vector<uint32_t> counts[4];
    static RoiPairs rois{};
    const uint32_t sources = 0x8000u | 0x8001u << 16;
    const struct {
        uint32_t active;
        uint32_t param;
        uint32_t range;
        int32_t xdim;
    } spectra[4] = {
        {KindSum | 1u << 8, sources, kRange, 0},
        {KindDif | 1u << 8, sources, kRange, 0},
        {KindMap, sources, 4096, 64},
        {KindCop | 1u << 16, 0x8000u, kRange, 0},
    };
    const int base = gDef.nbase;
    for (int k = 0; k < 4; ++k) {
        const int s = base + k;
        gSetting[s].active = spectra[k].active;
        gSetting[s].param = spectra[k].param;
        gSetting[s].range = spectra[k].range;
        gSetting[s].xdim = spectra[k].xdim;
        counts[k].assign(spectra[k].range, 0);
        gSections.views[s].countsview = counts[k].data();
        gSections.MappedChannels[s] = spectra[k].range;
    }
    rois.pair[0] = RoiPair{1000, 3000};
    gSetting[1].roicount = 1;
    gSections.views[1].roiview = &rois;
    ConditionTable[0] = ConditionDef{};
    ConditionTable[0].flags = CondRect;
    ConditionTable[0].ref = 1u | 1u << 16;
    ConditionCount = 1;
    gDef.nused = base + 4;
    BuildEvalPlan();
}

// Loop A collecting the sweeps of inputs 1 and 2 into slots and evaluating four derived
// spectra per slot; against BM_Sweep of the same format, which plans none.
void BM_SweepDerived(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    RunSetup s = Plain(code);
    s.slotMask = 3;
    Decode(state, decoder, s, false, PlanFourDerivedSpectra);
}

// The same collection of inputs 1 and 2 into sweep slots with no derived spectrum planned:
// what the decoder's side costs, against which BM_SweepDerived shows the evaluation's.
void BM_SweepCollectOnly(benchmark::State& state, EventDecoder decoder, uint16_t code)
{
    RunSetup s = Plain(code);
    s.slotMask = 3;
    Decode(state, decoder, s, false);
}

// The worst reference search of loop B: every entry of the ring but the oldest lies after the
// stop events, so each of them walks the whole ring.
void BM_SweepDiffWholeRingSearch(benchmark::State& state)
{
    static EvalRun run;
    run.Start(Plain(0x11, 6, SweepMode::TimeDiff));
    const int64_t early = (int64_t{1} << 27) + 5; // sweep 1, time 5
    for (uint32_t i = 0; i < kSlotCount; ++i) gEval.RefRing[0][i] = static_cast<uint64_t>(early + (int64_t{1000} << 27));
    gEval.RefRing[0][0] = static_cast<uint64_t>(early);
    gEval.RefWaiting[0] = 0;
    const WordEncoder words(0x11);
    std::vector<uint64_t> block(1000, words.Encode({.code = 10, .time = 100, .sweep = 1}));
    for (auto _ : state) EvalTime22Sweep20Tag16(0, block.data(), static_cast<uint32_t>(block.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}

// The flush of a full stop buffer: 65536 stops wait for the first reference, the last one
// fills the buffer and flushes every buffer against itself; per stop event.
void BM_SweepDiffFullBufferFlush(benchmark::State& state)
{
    static EvalRun run;
    const RunSetup s = Plain(0x11, 6, SweepMode::TimeDiff);
    const WordEncoder words(0x11);
    std::vector<uint64_t> block(kSlotCount, words.Encode({.code = 10, .time = 100, .sweep = 1}));
    for (auto _ : state) {
        state.PauseTiming();
        run.Start(s);
        state.ResumeTiming();
        EvalTime22Sweep20Tag16(0, block.data(), static_cast<uint32_t>(block.size()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}

// The worst partner search: the reference pair found, the partner buffer holding 65000 events
// too early to pair, so every event of the pair walks all of them and is held.
void BM_PairIsumEventWorstSearch(benchmark::State& state)
{
    static EvalRun run;
    RunSetup s = Plain(0x1, 6, SweepMode::TimeDiff | SweepMode::Endless);
    s.isumPairs = 1;
    run.Start(s);
    gEval.RefRing[0][0] = 1000000;
    gEval.RefPairState[0][0] = 1;
    gEval.RefPairSum[0][0] = 2000000;
    const WordEncoder words(0x1);
    constexpr uint32_t kHeld = 65000;
    for (uint32_t i = 0; i < kHeld; ++i) gEval.StopBuffer[0][2][i] = words.Encode({.code = 11, .time = 1000 + i});
    gEval.StopCount[0][2] = kHeld;
    const uint64_t w = words.Encode({.code = 10, .time = 1000500});
    SlotCounters nroi{}, ntot{};
    for (auto _ : state) {
        gEval.StopCount[0][1] = 0; // the held event is let go again
        benchmark::DoNotOptimize(PairIsumEvent(0, 0, 10, 1000500, w, nroi, ntot));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["partners"] = kHeld;
}

// Several modules decoding at once, each on its own thread, as their Buffer Write threads do:
// a run of four modules of format 0x9 (0x18, 0x5) whose every module takes the same stream.
// Items are the words of one module; with threads the time is each thread's, so a rate that
// falls as threads are added shows decoders that contend for memory they share.
template <uint16_t Code, EventDecoder Decoder>
void BM_ModulesAtOnce(benchmark::State& state)
{
    static EvalRun run;
    static std::vector<unsigned char> stream;
    if (state.thread_index() == 0) {
        SetDecodePath(state.range(0) != 0 ? DecodePath::Auto : DecodePath::Scalar);
        RunSetup s = Plain(Code);
        s.modules = 4;
        run.Start(s);
        if (stream.empty()) stream = MakeStream(Code, false);
    }
    const int m = state.thread_index();
    const uint32_t width = EventWidthOf(Code);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kBlockBytes) {
            const size_t bytes = std::min<size_t>(kBlockBytes, stream.size() - at);
            Decoder(m, stream.data() + at, static_cast<uint32_t>(bytes / width));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWords);
}

} // namespace

#define KORV_BOTH_PATHS ->ArgName("batched")->Arg(0)->Arg(1)
BENCHMARK(BM_ModulesAtOnce<0x09, EvalTime38Sweep20>)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(2)->Threads(4)->UseRealTime() KORV_BOTH_PATHS;
BENCHMARK(BM_ModulesAtOnce<0x18, EvalTime26>)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4)->UseRealTime() KORV_BOTH_PATHS;
BENCHMARK(BM_ModulesAtOnce<0x05, EvalTime42Tag16>)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4)->UseRealTime() KORV_BOTH_PATHS;
BENCHMARK(BM_ReadOnly32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalTime26)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS->Arg(2);
BENCHMARK_CAPTURE(BM_Sweep, EvalTime16Sweep10_1C, EvalTime16Sweep10, 0x1C)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK(BM_ReadOnly64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sweep, EvalTime38Sweep20_9, EvalTime38Sweep20, 0x09)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime30Sweep20Tag8_D, EvalTime30Sweep20Tag8, 0x0D)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime22Sweep20Tag16_11, EvalTime22Sweep20Tag16, 0x11)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime16Sweep26Tag16_15, EvalTime16Sweep26Tag16, 0x15)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime16Sweep20S22_31, EvalTime16Sweep20S22, 0x31)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime16Sweep20S22_35, EvalTime16Sweep20S22, 0x35)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime24Sweep10S24_21, EvalTime24Sweep10S24, 0x21)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_Sweep, EvalTime24Sweep10S24_29, EvalTime24Sweep10S24, 0x29)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepTags, EvalTime30Sweep20Tag8_D, EvalTime30Sweep20Tag8, 0x0D)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepTags, EvalTime22Sweep20Tag16_11, EvalTime22Sweep20Tag16, 0x11)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepTags, EvalTime16Sweep26Tag16_15, EvalTime16Sweep26Tag16, 0x15)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepDiff, EvalTime16Sweep10_1C, EvalTime16Sweep10, 0x1C)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepDiff, EvalTime22Sweep20Tag16_11, EvalTime22Sweep20Tag16, 0x11)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepDiff, EvalTime38Sweep20_9, EvalTime38Sweep20, 0x09)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepCycles, EvalTime22Sweep20Tag16_11, EvalTime22Sweep20Tag16, 0x11)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepHandOffs, EvalTime16Sweep20S22_31, EvalTime16Sweep20S22, 0x31)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepCollectOnly, EvalTime38Sweep20_9, EvalTime38Sweep20, 0x09)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_SweepDerived, EvalTime38Sweep20_9, EvalTime38Sweep20, 0x09)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK(BM_SweepDiffWholeRingSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepDiffFullBufferFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalTime42Tag16)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS->Arg(2);
BENCHMARK(BM_EvalTime42Tag16Tags)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS->Arg(2);
BENCHMARK(BM_EvalTime36S22_25)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK(BM_EvalTime36S22_2D)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK(BM_EvalTime36S22_25Tags)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK(BM_EvalTime36S22_2DTags)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53Tag_1, Speed3, 3, 0u, false)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53Tag_1, Speed3Endless, 3, SweepMode::Endless, false)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53Tag_1, Speed3Tags, 3, SweepMode::TagBits, true)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53Tag_1, Speed6, 6, 0u, false)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53Tag_1, Speed6Endless, 6, SweepMode::Endless, false)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53Tag_1, Speed6Tags, 6, SweepMode::TagBits, true)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53DiffEndless_1, NoPairs, 0u)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK_CAPTURE(BM_EvalTime53DiffEndless_1, ThreePairs, 7u)->Unit(benchmark::kMillisecond) KORV_BOTH_PATHS;
BENCHMARK(BM_PairIsumEventWorstSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
