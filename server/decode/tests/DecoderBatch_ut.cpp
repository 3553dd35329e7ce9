// The batched plain loops against the word-by-word loop: random runs of the fuzz target's
// generator, for every decoder and both numberings, decoded both ways (the batched path with
// SSE2 and, where the processor has it, AVX2) must leave the same counts, statistics and
// status, and the formats with sweep counter the same sweep state and S values. Half of the runs keep to the settings the batched path takes (no presets, pairing,
// folding or time differences, nothing changed behind the decoders' back but, now and then,
// ranges beyond 2^31), so that it is walked often; the rest are the fuzz target's own.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderFuzzInput.h"

namespace {

using namespace fuzzrun;

constexpr uint16_t kCodes[] = {0x18, 0x5, 0x25, 0x2D, 0x1, 0x1C, 0x9, 0xD, 0x11, 0x15, 0x21, 0x29, 0x31, 0x35};

struct Pick {
    uint16_t code;
    uint32_t model;
    bool calm;
    Change operator()(RunSetup& s, Source& in) const
    {
        s.timePatch = code;
        s.model = model;
        if (!calm) return Change::Tamper;
        s.sweepmode &= SweepMode::TagBits | SweepMode::Endless | 0x00FF0000u | (in.Chance(10) ? SweepMode::OneHotTags : 0);
        s.evpreset = 0;
        s.prena = 0;
        s.swpreset = 0;
        s.folding = 0;
        s.presetScaled = false;
        s.isumPairs = 0;
        // The sweep-counter formats hand nothing on to derived spectra (mostly); mostly every
        // input has its spectrum and none pairs edges.
        s.swMask = 0;
        if (!in.Chance(20)) s.slotMask = 0;
        if (in.Chance(70)) s.tofnum = kMaxInputs;
        if (in.Chance(70))
            for (uint32_t& t : s.threshold) t = in.Chance(50) ? 0x2092Cu : 0x92Cu;
        if (in.Chance(70)) s.cycles = 1 + static_cast<int32_t>(in.Below(8));
        // Times before the first channel, binned with a shift.
        if (in.Chance(25)) {
            s.fstchan = 1 + in.Below(3);
            s.bitshift = 1 + in.Below(3);
        }
        if (!in.Chance(25)) return Change::None;
        // Ranges beyond 2^31 with times before the first channel: channels that are negative
        // as 32-bit values.
        if (in.Chance(50)) s.fstchan = 1 + in.Below(3);
        if (in.Chance(50)) s.bitshift = 0;
        return Change::WideRanges;
    }
};

TEST(DecoderBatch, BatchedPathCountsAsTheWordByWordLoop)
{
    static EvalRun run;
    std::mt19937_64 seeds(20261215);
    const DecodePath paths[] = {DecodePath::Sse2, DecodePath::Avx2};
    for (uint16_t code : kCodes) {
        const unsigned long long batchedBefore = BatchedBlocks();
        for (uint32_t model : {4u, 6u}) {
            for (int n = 0; n < 150; ++n) {
                std::vector<uint8_t> data(16 + seeds() % 64);
                for (uint8_t& byte : data) byte = static_cast<uint8_t>(seeds());
                const Pick pick{code, model, n % 2 == 0};
                const DecodeOutcome expected = RunInput(run, data.data(), data.size(), DecodePath::Scalar, pick);
                for (DecodePath path : paths) {
                    const DecodeOutcome got = RunInput(run, data.data(), data.size(), path, pick);
                    ASSERT_TRUE(got.counts == expected.counts) << "code " << code << " model " << model << " run " << n;
                    ASSERT_EQ(got.status, expected.status) << "code " << code << " model " << model << " run " << n;
                    ASSERT_EQ(got.values, expected.values) << "code " << code << " model " << model << " run " << n;
                    ASSERT_EQ(got.modules, expected.modules) << "code " << code << " model " << model << " run " << n;
                    ASSERT_EQ(got.flags, expected.flags) << "code " << code << " model " << model << " run " << n;
                    ASSERT_EQ(got.log, expected.log) << "code " << code << " model " << model << " run " << n;
                    ASSERT_EQ(got.sweeps, expected.sweeps) << "code " << code << " model " << model << " run " << n;
                    ASSERT_TRUE(got.slotS == expected.slotS) << "code " << code << " model " << model << " run " << n;
                }
            }
        }
        // The comparison means something only when the batched path was walked, for every
        // format.
        EXPECT_GT(BatchedBlocks() - batchedBefore, 100u) << "code " << code;
        std::printf("code 0x%X: %llu blocks batched\n", code, BatchedBlocks() - batchedBefore);
    }
}

} // namespace
