// Fuzz target of the event decoders: random settings of a run and random blocks
// (DecoderFuzzInput.h), decoded through the decoder choice by the word-by-word loops alone and
// with the faster forms of the loops (SSE2 and AVX2); all must leave the same counts,
// statistics, status, sweep state and hand-offs.
// Every count must land inside a mapped section (the sanitizers watch the sections) and, but
// for the pair and derived spectra, whose sums are taken when asked for, be accounted for in
// the status of its spectrum.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DecoderFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzrun;
    static EvalRun run;
    const bool trace = std::getenv("KORV_FUZZ_TRACE") != nullptr;
    auto settings = [trace](RunSetup& setup, Source&) {
        if (trace)
            std::fprintf(stderr, "modules %d model %u code %x tofnum %d range %u sweepmode %x prena %x cycles %d tagbits %d fold %d\n",
                         setup.modules, setup.model, setup.timePatch, setup.tofnum, setup.range, setup.sweepmode,
                         setup.prena, setup.cycles, setup.tagbits, setup.folding);
        return Change::Tamper;
    };
    const DecodeOutcome wordByWord = RunInput(run, data, size, DecodePath::Scalar, settings);
    // SSE2, then AVX2 (SSE2 again where the processor lacks it): the run's state stays that
    // of the batched path for the checks below.
    for (DecodePath path : {DecodePath::Sse2, DecodePath::Avx2}) {
        if (RunInput(run, data, size, path, settings) == wordByWord) continue;
        std::fprintf(stderr, "the faster forms of the loops (%s) and the word-by-word loops differ\n",
                     path == DecodePath::Sse2 ? "SSE2" : "AVX2");
        std::abort();
    }
    Source in(data, size); // for the layout texts below

    // Every count lies in the mapped part of its section and was added to its spectrum's
    // status (the spectra from nbase up, pair and derived, have none).
    for (int s = 0; s < kMaxSpectra; ++s) {
        const std::vector<uint32_t>& counts = run.counts[s];
        for (size_t c = gSections.MappedChannels[s]; c < counts.size(); ++c) {
            if (counts[c] == 0) continue;
            std::fprintf(stderr, "spectrum %d: count at channel %zu beyond the section\n", s, c);
            std::abort();
        }
        if (s >= gDef.nbase) continue;
        if (static_cast<double>(run.Total(s)) == gStatus[s].totalsum) continue;
        std::fprintf(stderr, "spectrum %d: %llu counts, total %.0f\n", s,
                     static_cast<unsigned long long>(run.Total(s)), gStatus[s].totalsum);
        std::abort();
    }
    // The format table's texts for any code and speed code: at most their lines, each ended
    // within its row.
    for (void (*text)(uint16_t, int, LayoutText*) : {ListHeaderText, InspectionText}) {
        LayoutText t;
        std::memset(&t, 0x55, sizeof t);
        text(static_cast<uint16_t>(in.Below(0x10000)), static_cast<int>(in.Below(12)) - 2, &t);
        bool whole = t.count >= 0 && t.count <= kLayoutLines;
        for (int i = 0; whole && i < t.count; ++i) whole = std::memchr(t.line[i], '\0', kLayoutLineLen) != nullptr;
        if (!whole) {
            std::fprintf(stderr, "a layout text with %d lines, or a line beyond its row\n", t.count);
            std::abort();
        }
    }
    run.TakeLog();
    return 0;
}
